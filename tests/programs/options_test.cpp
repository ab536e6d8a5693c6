// Both programs started as a user or a script starts them.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The child's exit code, or -1 when it did not exit normally, and the full text it wrote to stdout
// and stderr.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the file whole in binary mode; if the file cannot be opened, the iterator range is empty
// and so is the result.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `program` with `args` in a sandbox home, so that an installer run by
// mistake would land there and be seen.
class Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the process id, so separate test processes do not share it. It
        // is emptied first, so leftovers from an earlier run with the same id cannot pass for new
        // output.
        home_ = fs::temp_directory_path() / ("zolt-options-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
    }
    void TearDown() override { fs::remove_all(home_); }

    Result run(const std::string& program, const std::vector<std::string>& args)
    {
        const fs::path out = home_ / "out.txt";
        const fs::path err = home_ / "err.txt";
        const pid_t pid = ::fork();
        // Only the child runs this block, so each setenv changes the child's environment and
        // leaves the test process's own untouched.
        if (pid == 0) {
            ::setenv("HOME", home_.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
            ::setenv("RIGUP_REGISTRY", (home_ / "registry").c_str(), 1);
            ::setenv("RIGUP_UNATTENDED", "1", 1);
            ::setenv("RIGUP_REBOOT_COMMAND", "true", 1);
            // _exit with 127 on a failed redirect or exec keeps the child from running the test
            // process's atexit handlers or flushing its copied stdio buffers.
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                ::_exit(127);
            // execv takes a null-terminated array of char pointers with the program path first;
            // the strings stay alive until exec replaces the process.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        // waitpid blocks until the child ends, so both output files are complete before they are
        // read.
        int status = 0;
        ::waitpid(pid, &status, 0);
        Result r;
        // A child killed by a signal gives -1, which matches neither the 0 nor the 2 that the
        // tests expect.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    // These are the four folders the environment in run points into the sandbox; any of them
    // existing means a program wrote there.
    bool home_untouched() const
    {
        for (const char* made : {"data", "config", "state", "registry"})
            if (fs::exists(home_ / made))
                return false;
        return true;
    }

    fs::path home_;
};

TEST_F(Programs, HelpAndVersionArePrintedWithStatusZero)
{
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string starts;
    } cases[] = {
        {ZOLT_SIM_BINARY, {"--help"}, "zolt-sim: "},
        {ZOLT_SIM_BINARY, {"-h"}, "zolt-sim: "},
        {ZOLT_SIM_BINARY, {"--version"}, "zolt-sim 3.28\n"},
        {ZOLT_SIM_BINARY, {"thumbnail", "--help"}, "usage: zolt-sim thumbnail IN.qdf OUT.png --size N\n"},
        {ZOLT_SIM_BINARY, {"render", "-h"}, "usage: zolt-sim render FILE.qdf --steps N --every K"},
        {RIGUP_BINARY, {"--help"}, "usage: rigup "},
        {RIGUP_BINARY, {"-h"}, "usage: rigup "},
        {RIGUP_BINARY, {"--version"}, "rigup 3.28\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.program, c.args);
        EXPECT_EQ(r.status, 0) << c.program << " " << c.args[0];
        // rfind with position 0 returns 0 only when the output begins with the expected text.
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const Result help = run(ZOLT_SIM_BINARY, {"--help"});
    // The general help must name each subcommand after two spaces of indent and before a space.
    for (const char* command : {"info", "pack", "run", "render", "thumbnail"})
        EXPECT_NE(help.out.find(std::string("  zolt-sim ") + command + " "), std::string::npos) << command;
    EXPECT_TRUE(home_untouched());
}

TEST_F(Programs, BadArgumentsAreAUsageErrorWithStatusTwo)
{
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {ZOLT_SIM_BINARY, {}, "usage:"},
        {ZOLT_SIM_BINARY, {"--frobnicate"}, "unknown command \"--frobnicate\""},
        {ZOLT_SIM_BINARY, {"--version", "extra"}, "unknown command"},
        {ZOLT_SIM_BINARY, {"thumbnail", "a.qdf", "b.png"}, "usage: zolt-sim thumbnail"},
        {ZOLT_SIM_BINARY, {"thumbnail", "a.qdf", "b.png", "--size", "0"}, "--size"},
        {RIGUP_BINARY, {"--uninstall"}, "unknown option --uninstall"},
        {RIGUP_BINARY, {"/r", "--force"}, "unknown option --force"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.program, c.args);
        // A usage error must exit with 2, explain itself on stderr and print nothing on stdout.
        EXPECT_EQ(r.status, 2) << c.program;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(home_untouched()) << "a refused option must not start the installer";
}

}  // namespace
