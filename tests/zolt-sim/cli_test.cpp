/*
 * Tests zolt-sim's pack, info and run commands, mostly by calling run_cli in-process with string
 * streams in place of stdout and stderr, and a few times by starting the built program as a child
 * process. Each test gets its own folder under the system temporary directory, and TearDown
 * removes it. Most tests pack a JSON model there, then read it back through info or step it with
 * run, comparing the printed JSON text exactly. Failure tests check exit code 2 and a message on
 * stderr. They also check that no output file appeared or that an old one kept its bytes.
 */
#include "cli.h"
#include "jpeg_samples.h"
#include "limited_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zolt::cli::run_cli;

// Owns the per-test folder and the two capture streams; every helper resolves bare names inside
// that folder, so tests never build full paths themselves.
class ZoltSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Adding the process id keeps two test processes running the same test from sharing a
        // folder, e.g. pid 4242 running InfoPrintsWhatPackRead gets
        // zolt-sim-test-4242-InfoPrintsWhatPackRead.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("zolt-sim-test-" + std::to_string(::getpid()) + "-" + info->name());
        fs::create_directories(dir_);
    }
    // remove_all deletes the whole tree, including the per-case subfolders of the disk-full test,
    // whose permissions are restored inside the test so this can succeed.
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Truncates on every call, so one name can be rewritten across loop iterations; returning the
    // full path lets the call sit directly in an argument list.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // Reads raw bytes; a missing file gives an empty string rather than an error.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Clearing both streams first means assertions see only the latest command's output, which
    // matters in the loops that call cli many times.
    int cli(std::vector<std::string> args)
    {
        out_.str("");
        err_.str("");
        return run_cli(args, out_, err_);
    }

    // Always uses m.json and m.qdf, so each call replaces the previous model; a nonzero exit is
    // recorded as a failure but the path is still returned.
    std::string pack(const std::string& json)
    {
        const std::string qdf = path("m.qdf");
        EXPECT_EQ(cli({"pack", write("m.json", json), qdf}), 0) << err_.str();
        return qdf;
    }

    fs::path dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Every key is given, in the order info prints them, so info's output can be compared with this
// text character for character; x1 = -5 checks that a negative coordinate survives the round trip.
const std::string full_model =
    "{\"client\": [640, 480], \"base_width\": 10, \"gravity\": 3, \"resistance\": true, \"friction\": true, "
    "\"edge_bounce\": true, \"speed\": 2, \"base_color\": 255, \"bones\": ["
    "{\"x1\": -5, \"y1\": 100, \"x2\": 200, \"y2\": 100, \"width\": 15, \"color\": 65280, \"fixed1\": true, "
    "\"fixed2\": false, \"contact\": true}, "
    "{\"x1\": 200, \"y1\": 100, \"x2\": 200, \"y2\": 300, \"width\": 1, \"color\": 0, \"fixed1\": false, "
    "\"fixed2\": true, \"contact\": false}], "
    "\"torques\": [{\"bone1\": 1, \"end1\": 2, \"bone2\": 2, \"end2\": 1, \"level\": -4}], \"background_bytes\": 0}";

// Round trip: info must print exactly the packed JSON plus one newline.
TEST_F(ZoltSim, InfoPrintsWhatPackRead)
{
    const std::string qdf = pack(full_model);
    ASSERT_EQ(cli({"info", qdf}), 0) << err_.str();
    EXPECT_EQ(out_.str(), full_model + "\n");
}

TEST_F(ZoltSim, PackTakesNewsDefaultsForMissingSettings)
{
    // 1.5 comes back as 2 and 2.5 also as 2, as rounding halves to the even integer would give,
    // and the bone takes width 5 and colour 16777215 from the defaulted base settings.
    const std::string qdf = pack("{\"bones\": [{\"x1\": 1.5, \"y1\": 2.5, \"x2\": 3, \"y2\": 4}]}");
    ASSERT_EQ(cli({"info", qdf}), 0);
    EXPECT_EQ(out_.str(),
              "{\"client\": [960, 690], \"base_width\": 5, \"gravity\": 1, \"resistance\": false, \"friction\": false, "
              "\"edge_bounce\": false, \"speed\": 4, \"base_color\": 16777215, \"bones\": [{\"x1\": 2, \"y1\": 2, "
              "\"x2\": 3, \"y2\": 4, \"width\": 5, \"color\": 16777215, \"fixed1\": false, \"fixed2\": false, "
              "\"contact\": false}], \"torques\": [], \"background_bytes\": 0}\n");
}

// The packed file is a 12536-byte record followed by the background's bytes unchanged, and info
// reports their count as background_bytes.
TEST_F(ZoltSim, PackEmbedsTheBackgroundAsItIs)
{
    const auto jpeg = zolt::testing_support::sample_jpeg(4, 5);
    const std::string picture(jpeg.begin(), jpeg.end());
    const std::string qdf = path("bg.qdf");
    ASSERT_EQ(cli({"pack", write("m.json", "{}"), qdf, "--background", write("p.jpg", picture)}), 0) << err_.str();
    const std::string bytes = read("bg.qdf");
    // ASSERT rather than EXPECT, because substr(12536) below throws if the file is shorter.
    ASSERT_EQ(bytes.size(), 12536 + picture.size());
    EXPECT_EQ(bytes.substr(12536), picture);
    ASSERT_EQ(cli({"info", qdf}), 0);
    EXPECT_NE(out_.str().find("\"background_bytes\": " + std::to_string(picture.size()) + "}"), std::string::npos);
}

TEST_F(ZoltSim, SpeedWithoutAMenuItemIsKept)
{
    // Each value, including 0 and the top value 65535, must be printed back as given;
    // RefusesBadModels shows 65536 is refused.
    for (const char* speed : {"0", "1", "5", "6", "65535"}) {
        const std::string qdf = pack(std::string("{\"speed\": ") + speed + "}");
        ASSERT_EQ(cli({"info", qdf}), 0) << err_.str();
        // The trailing comma anchors the end of the number, so for speed 6 an output of 60 would
        // not match.
        EXPECT_NE(out_.str().find(std::string("\"speed\": ") + speed + ","), std::string::npos) << out_.str();
    }
}

TEST_F(ZoltSim, KeysMayComeInAnyOrder)
{
    // The torque names bone 1 before the bones come; the bone takes the base
    // width and colour given after it.
    const std::string qdf = pack(
        "{\"torques\": [{\"level\": 5, \"end2\": 1, \"bone2\": 1, \"end1\": 2, \"bone1\": 1}], "
        "\"bones\": [{\"y2\": 4, \"x2\": 3, \"y1\": 2, \"x1\": 1}], \"base_color\": 7, \"base_width\": 2, "
        "\"client\": [300, 200]}");
    ASSERT_EQ(cli({"info", qdf}), 0) << err_.str();
    // Output keeps the fixed key order however the input was ordered, and the torque that named
    // bone 1 before any bone existed is kept unchanged.
    EXPECT_EQ(out_.str(),
              "{\"client\": [300, 200], \"base_width\": 2, \"gravity\": 1, \"resistance\": false, \"friction\": false, "
              "\"edge_bounce\": false, \"speed\": 4, \"base_color\": 7, \"bones\": [{\"x1\": 1, \"y1\": 2, "
              "\"x2\": 3, \"y2\": 4, \"width\": 2, \"color\": 7, \"fixed1\": false, \"fixed2\": false, "
              "\"contact\": false}], \"torques\": [{\"bone1\": 1, \"end1\": 2, \"bone2\": 1, \"end2\": 1, "
              "\"level\": 5}], \"background_bytes\": 0}\n");
}

// For each bad background the command must exit 2 with a message, create no new target, and leave
// an existing target's contents as they were.
TEST_F(ZoltSim, PackRefusesABackgroundThatIsNotAPicture)
{
    const auto jpeg = zolt::testing_support::sample_jpeg(16, 16);
    const std::string good(jpeg.begin(), jpeg.end());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The explicit length 20 keeps the embedded zero byte; without it construction would stop
    // there. The last case is 12536 zero bytes, the length of a packed record without background.
    const Case cases[] = {
        {"empty", ""},
        {"start marker and text", std::string("\xFF\xD8\x00 picture bytes \xFF\xD9", 20)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"a skeleton file", std::string(12536, '\0')},
    };
    const std::string json = write("m.json", "{}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli({"pack", json, path("new.qdf"), "--background", write("p.jpg", c.bytes)}), 2);
        EXPECT_FALSE(err_.str().empty());
        EXPECT_FALSE(fs::exists(path("new.qdf")));
        write("old.qdf", "old contents");
        // p.jpg was written with this case's bytes in the call just above, so the same bad picture
        // is tried against an existing target.
        EXPECT_EQ(cli({"pack", json, path("old.qdf"), "--background", path("p.jpg")}), 2);
        EXPECT_EQ(read("old.qdf"), "old contents");
    }
}

// Runs the real program in a limited child; its exit code, or 97 if it could not start.
int run_limited(const std::vector<std::string>& args, rlim_t size_limit, bool unprivileged)
{
    // Opened before the child drops to the unprivileged user, who may not be
    // able to reach a build tree in a private home folder.
    std::string bin = ZOLT_SIM_BINARY;
    const int program = ::open(bin.c_str(), O_RDONLY | O_CLOEXEC);
    // 96 tells a binary that cannot be opened apart from a child that could not exec, which gives
    // 97.
    if (program < 0)
        return 96;
    // The lambda runs in the child; its return value is reached only if fexecve fails, since a
    // successful exec replaces the process image.
    const int result = zolt::testing_support::run_in_limited_child(size_limit, unprivileged, [&] {
        // The child's error messages go to /dev/null instead of the test's own stderr.
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        // argv[0] is the binary path; the pointers refer into bin and args, which the lambda
        // captures by reference and which outlive the exec call.
        std::vector<char*> argv{bin.data()};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::fexecve(program, argv.data(), environ);
        return 97;
    });
    ::close(program);
    return result;
}

// A pack that fails partway must leave the target byte for byte as it was and no other file in its
// folder. Failures come from a file-size limit at several offsets, a folder the unprivileged child
// cannot write, and a target that is a folder.
TEST_F(ZoltSim, PackThatCannotWriteLeavesTheOldFileByteForByte)
{
    const auto jpeg = zolt::testing_support::sample_jpeg(64, 64);
    const std::string picture(jpeg.begin(), jpeg.end());
    write("pic.jpg", picture);
    const std::string json = write("m.json", full_model);
    ::chmod(dir_.c_str(), 0777);
    struct Case {
        const char* name;
        rlim_t limit;
        bool read_only_folder;
        bool target_is_folder;
    };
    // Limits are byte counts into the output: 0 fails the first write, 5000 falls inside the
    // 12536-byte record, 12546 is ten bytes into the picture, and the fourth stops one byte short
    // of the whole file.
    const Case cases[] = {
        {"disk full at once", 0, false, false},
        {"disk full within the record", 5000, false, false},
        {"disk full within the picture", 12536 + 10, false, false},
        {"disk full at the last byte", 12536 + picture.size() - 1, false, false},
        {"read-only folder", RLIM_INFINITY, true, false},
        {"target is a folder", RLIM_INFINITY, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        fs::create_directories(folder);
        const std::string target = (folder / "old.qdf").string();
        std::string old;
        if (c.target_is_folder) {
            fs::create_directories(target);
        } else {
            old = "a good old file " + std::string(20000, 'o');
            std::ofstream(target, std::ios::binary) << old;
            ::chmod(target.c_str(), 0666);
        }
        // 0555 leaves the folder readable but not writable; this case runs the child unprivileged
        // because root would ignore these permission bits.
        if (c.read_only_folder)
            ::chmod(folder.c_str(), 0555);
        EXPECT_EQ(run_limited({"pack", json, target, "--background", path("pic.jpg")}, c.limit, c.read_only_folder), 2);
        ::chmod(folder.c_str(), 0755);
        if (c.target_is_folder)
            EXPECT_TRUE(fs::is_directory(target));
        else
            EXPECT_EQ(read((fs::path(c.name) / "old.qdf").string()), old);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder))
            left.push_back(e.path().filename().string());
        // Any temporary file the command made beside the target must be gone, whatever failed.
        EXPECT_EQ(left, std::vector<std::string>{"old.qdf"}) << "no temporary file stays";
    }
    // With room enough the same command replaces the file.
    const std::string target = (dir_ / "disk full at once" / "old.qdf").string();
    // A limit of exactly 12536 + picture size succeeds where size - 1 failed, so the limit needs
    // only the file's own length.
    EXPECT_EQ(run_limited({"pack", json, target, "--background", path("pic.jpg")}, 12536 + picture.size(), false), 0);
    EXPECT_EQ(read("disk full at once/old.qdf").size(), 12536 + picture.size());
    EXPECT_EQ(read("disk full at once/old.qdf").substr(12536), picture);
}

TEST_F(ZoltSim, RunPrintsTheJointsOfTheFallingBone)
{
    // With the default gravity and no fixed ends, y goes from 100 to 100.02 at step 1
    // (TheProgramPacksAndRuns), 100.06 at step 2 and 100.12 at step 3, steps of 0.02, 0.04 and
    // 0.06, so the fall speeds up evenly.
    const std::string qdf = pack("{\"client\": [400, 300], \"bones\": [{\"x1\": 100, \"y1\": 100, \"x2\": 200, \"y2\": 100}]}");
    // --every 2 prints step 2, and the last step 3 is printed too even though 3 is not a multiple
    // of 2.
    ASSERT_EQ(cli({"run", qdf, "--steps", "3", "--every", "2"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "{\"step\": 2, \"joints\": [[100, 100.05999], [200, 100.05999]]}\n"
              "{\"step\": 3, \"joints\": [[100, 100.11998], [200, 100.11998]]}\n");
}

TEST_F(ZoltSim, RunNumbersJointsAsExecuteMergedThem)
{
    // End 1 of bone 3 is taken over by bone 2's joint (x = 0, 8, 4).
    const std::string qdf = pack(
        "{\"gravity\": 0, \"bones\": [{\"x1\": 100, \"y1\": 100, \"x2\": 100, \"y2\": 300}, "
        "{\"x1\": 108, \"y1\": 100, \"x2\": 400, \"y2\": 500}, {\"x1\": 104, \"y1\": 100, \"x2\": 700, \"y2\": 600}]}");
    ASSERT_EQ(cli({"run", qdf, "--steps", "0"}), 0) << err_.str();
    // Six bone ends give five joints: bone 3's first end has no entry of its own, and its second
    // end follows as the fifth joint, so numbering counts only the joints that remain. --steps 0
    // prints just step 0.
    EXPECT_EQ(out_.str(),
              "{\"step\": 0, \"joints\": [[100, 100], [100, 300], [108, 100], [400, 500], [700, 600]]}\n");
}

// Every bad model must exit 2, name the problem on stderr and write no output; messages locate the
// value with a path such as bones[0].x1.
TEST_F(ZoltSim, RefusesBadModels)
{
    std::string many_bones = "{\"bones\": [";
    // 500 bones, one more than the 499 the message names.
    for (int i = 0; i < 500; ++i)
        many_bones += std::string(i ? ", " : "") + "{\"x1\": 0, \"y1\": 0, \"x2\": 1, \"y2\": 1}";
    many_bones += "]}";
    const std::string bone = "{\"x1\": 0, \"y1\": 0, \"x2\": 1, \"y2\": 1}";
    struct Case {
        std::string json;
        std::string message;
    };
    // Parsing is strict: leading zeros, trailing commas, a lone surrogate escape, a bad escape and
    // data after the object are all refused. For the 100000 unclosed brackets the expected message
    // is about bones[0] not being an object, not invalid JSON. Ranges shown: gravity 6 and 1.5,
    // speed -1 and 65536, x1 40000, end 3 and level 6 are refused, as is a torque naming bone 2
    // when only one bone exists.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{\"gravity\": 1", "not valid JSON"},
        {"{\"gravity\": \"\\q\"}", "not valid JSON"},
        {std::string(200, '[') + std::string(200, ']'), "must be a JSON object"},
        {"{\"bones\": [" + std::string(100000, '[') + "]}", "bones[0]: expected an object"},
        {"{\"gravity\": {\"a\": 1}}", "gravity"},
        {"[]", "must be a JSON object"},
        {"{} {}", "not valid JSON"},
        {"{\"gravity\": 01}", "not valid JSON"},
        {"{\"gravity\": 1,}", "not valid JSON"},
        {"{\"bones\": [], \"x\\ud800\": 1}", "not valid JSON"},
        {"{\"a\xff\": 1}", "not valid JSON"},
        {"{\"gravity\": 1, \"gravity\": 2}", "duplicate key"},
        {"{\"bones\": [{\"x1\": 0, \"x1\": 0}]}", "bones[0].duplicate key \"x1\""},
        {"{\"bones\": [{\"x1\": 0, \"y1\": 0, \"x2\": 1, \"y2\": 1, \"z\": 1}]}", "bones[0].unknown key \"z\""},
        {"{\"gravty\": 1}", "unknown key \"gravty\""},
        {"{\"gravity\": 6}", "gravity"},
        {"{\"gravity\": 1.5}", "gravity"},
        {"{\"speed\": -1}", "speed"},
        {"{\"speed\": 65536}", "speed"},
        {"{\"resistance\": 1}", "resistance"},
        {"{\"client\": [640]}", "client"},
        {"{\"base_color\": -1}", "base_color"},
        {many_bones, "at most 499"},
        {"{\"bones\": [{\"x1\": 40000, \"y1\": 0, \"x2\": 1, \"y2\": 1}]}", "bones[0].x1"},
        {"{\"bones\": [{\"x1\": 0, \"y1\": 0, \"x2\": 1}]}", "bones[0].y2: missing"},
        {"{\"bones\": [" + bone + "], \"torques\": [{\"bone1\": 1, \"end1\": 1, \"bone2\": 2, \"end2\": 1, \"level\": 1}]}",
         "torques[0].bone2"},
        {"{\"torques\": [{\"bone1\": 1, \"end1\": 1, \"bone2\": 1, \"end2\": 2, \"level\": 1}]}", "torques[0].bone1"},
        {"{\"torques\": [{\"bone1\": 1, \"end1\": 1, \"bone2\": 1, \"end2\": 2}]}", "torques[0].level: missing"},
        {"{\"bones\": [" + bone + "], \"torques\": [{\"bone1\": 1, \"end1\": 3, \"bone2\": 1, \"end2\": 1, \"level\": 1}]}",
         "torques[0].end1"},
        {"{\"bones\": [" + bone + "], \"torques\": [{\"bone1\": 1, \"end1\": 1, \"bone2\": 1, \"end2\": 2, \"level\": 6}]}",
         "torques[0].level"},
    };
    for (const Case& c : cases) {
        // No case may leave out.qdf behind, even when the model is rejected late.
        EXPECT_EQ(cli({"pack", write("bad.json", c.json), path("out.qdf")}), 2) << c.message;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_FALSE(fs::exists(path("out.qdf"))) << c.message;
    }
}

// Bad command lines and unreadable files must exit 2, write a message and print nothing on stdout.
TEST_F(ZoltSim, RefusesBadArgumentsAndFiles)
{
    const std::string qdf = pack("{}");
    // One byte short of the 12536-byte record, so too short to be a packed file.
    const std::string short_file = write("short.qdf", std::string(12535, '\0'));
    // Longer than a record, so info must refuse it for its content, not its length.
    const std::string jpeg = write("pic.qdf", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(13000, 'x'));
    // run needs --steps as a whole non-negative number with no suffix, --every must be at least 1,
    // unknown options are refused, and the last target's folder does not exist. The pack cases use
    // m.json written by the pack case above them.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"info"},
        {"info", qdf, qdf},
        {"info", path("missing.qdf")},
        {"info", short_file},
        {"info", jpeg},
        {"run", qdf},
        {"run", qdf, "--steps"},
        {"run", qdf, "--steps", "-1"},
        {"run", qdf, "--steps", "3x"},
        {"run", qdf, "--steps", "3", "--every", "0"},
        {"run", qdf, "--steps", "3", "--fast"},
        {"run", short_file, "--steps", "3"},
        {"pack", write("m.json", "{}")},
        {"pack", path("missing.json"), path("o.qdf")},
        {"pack", path("m.json"), path("o.qdf"), "--background", path("missing.jpg")},
        {"pack", path("m.json"), (dir_ / "no" / "such" / "dir.qdf").string()},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_EQ(cli(args), 2) << joined;
        EXPECT_FALSE(err_.str().empty()) << joined;
        EXPECT_TRUE(out_.str().empty()) << joined;
    }
}

// Runs the built binary through the shell to check the real entry point: exit status, stdout
// redirected to a file, and the message a failed info writes to stderr.
TEST_F(ZoltSim, TheProgramPacksAndRuns)
{
    const std::string bin = ZOLT_SIM_BINARY;
    const std::string json = write("m.json", "{\"client\": [400, 300], \"bones\": [{\"x1\": 100, \"y1\": 100, \"x2\": 200, \"y2\": 100}]}");
    const std::string qdf = path("m.qdf");
    ASSERT_EQ(std::system((bin + " pack " + json + " " + qdf).c_str()), 0);
    const std::string out = path("out.txt");
    ASSERT_EQ(std::system((bin + " run " + qdf + " --steps 1 > " + out).c_str()), 0);
    EXPECT_EQ(read("out.txt"), "{\"step\": 1, \"joints\": [[100, 100.019997], [200, 100.019997]]}\n");
    // std::system returns a wait status, so it is decoded with WIFEXITED and WEXITSTATUS;
    // comparing with 0 above works because a zero status means a normal exit with code 0.
    const int status = std::system((bin + " info " + path("missing.qdf") + " 2> " + path("err.txt")).c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(read("err.txt").find("cannot read"), std::string::npos);
}

}  // namespace
