// Checked replacement of files, with failures made by the system itself:
// a file size limit in a child process, folders the writer may not change,
// links, folders and FIFOs where a file was expected.
#include "fileio/checked_write.h"
#include "limited_child.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test works inside its own temporary folder under /tmp, which is made world-writable so an
// unprivileged child can also write there.
class CheckedWrite : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/fileio-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ::chmod(root_.c_str(), 0777);
    }
    void TearDown() override
    {
        // The permissions are restored first, because a test can leave a folder at 0555, and rm
        // -rf could not then remove what is inside it.
        std::system(("chmod -R u+rwx '" + root_ + "' && rm -rf '" + root_ + "'").c_str());
    }

    std::string at(const std::string& name) const { return root_ + "/" + name; }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file in binary mode. A missing file reads as an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Lists the names in a folder without "." and "..". A folder that cannot be opened gives an
    // empty set.
    std::set<std::string> listing(const std::string& folder) const
    {
        std::set<std::string> names;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.insert(e->d_name);
            ::closedir(d);
        }
        return names;
    }

    // Runs one write in a limited child; 0 on success, else the errno seen.
    static int write_in_child(const std::string& path, const std::string& bytes, rlim_t size_limit,
                              bool unprivileged)
    {
        return zolt::testing_support::run_in_limited_child(size_limit, unprivileged, [&] {
            fileio::WriteError err;
            const bool ok = fileio::write_file(path, bytes, &err);
            // Maps the outcome to an int: 0 on success, the error code when it is between 1 and
            // 97, and 97 for any other code.
            return ok ? 0 : (err.code > 0 && err.code < 98 ? err.code : 97);
        });
    }

    std::string root_;
};

TEST_F(CheckedWrite, CreatesAndReplacesWithExactBytes)
{
    struct Case {
        const char* name;
        std::string old_bytes; // empty: no file before
        std::string new_bytes;
    };
    // A little over 3 MiB, enough to take many writes.
    const std::string big(3 * 1024 * 1024 + 7, 'q');
    const Case cases[] = {
        {"new file", "", "hello"},
        {"replace longer with shorter", "0123456789", "ab"},
        {"replace with nothing", "keep?", ""},
        {"binary with zero bytes", "x", std::string("\0\x8d\x9c\0", 4)},
        {"several megabytes", "old", big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = at("f.qdf");
        ::unlink(path.c_str());
        if (!c.old_bytes.empty())
            put(path, c.old_bytes);
        // The error is preloaded with stale values to show that a success resets code to 0.
        fileio::WriteError err{5, "stale"};
        ASSERT_TRUE(fileio::write_file(path, c.new_bytes, &err)) << err.what;
        EXPECT_EQ(err.code, 0);
        EXPECT_EQ(read(path), c.new_bytes);
        // Only the target file remains, so no temporary file is left beside it.
        EXPECT_EQ(listing(root_), std::set<std::string>{"f.qdf"});
    }
}

TEST_F(CheckedWrite, PermissionsOfAnExistingFileAreKept)
{
    const std::string path = at("p");
    put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(fileio::write_file(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(CheckedWrite, NewFileTakesTheUmask)
{
    // The umask is restored before any assertion runs, so a failure cannot leave it changed for
    // later tests.
    const mode_t previous = ::umask(027);
    const bool ok = fileio::write_file(at("n"), "x");
    ::umask(previous);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(at("n").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // 0666 less 027
}

TEST_F(CheckedWrite, LinkedTargetReplacesTheFileBehindTheLink)
{
    ASSERT_EQ(::mkdir(at("real").c_str(), 0755), 0);
    put(at("real/doc.qdf"), "old");
    struct Case {
        const char* link;
        const char* points_to;
    };
    const Case cases[] = {
        {"abs.qdf", nullptr}, // absolute, filled in below
        {"rel.qdf", "real/doc.qdf"},
        {"chain.qdf", "rel.qdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The abs case has a null points_to, so its target becomes the absolute path of
        // real/doc.qdf. The chain case goes through rel.qdf before reaching the file.
        const std::string target = c.points_to ? c.points_to : at("real/doc.qdf");
        ASSERT_EQ(::symlink(target.c_str(), at(c.link).c_str()), 0);
        const std::string bytes = std::string("via ") + c.link;
        ASSERT_TRUE(fileio::write_file(at(c.link), bytes));
        struct stat st {};
        // lstat inspects the link itself, which must still be a link after the write instead of
        // being replaced by a plain file.
        ASSERT_EQ(::lstat(at(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(read(at("real/doc.qdf")), bytes);
    }
    // No temporary or extra files are left in the folder that holds the real file.
    EXPECT_EQ(listing(at("real")), std::set<std::string>{"doc.qdf"});
}

TEST_F(CheckedWrite, DanglingLinkCreatesTheNamedFile)
{
    // The link's relative target resolves in the link's own folder, so the write creates made.qdf
    // next to it.
    ASSERT_EQ(::symlink("made.qdf", at("link.qdf").c_str()), 0);
    ASSERT_TRUE(fileio::write_file(at("link.qdf"), "abc"));
    EXPECT_EQ(read(at("made.qdf")), "abc");
}

TEST_F(CheckedWrite, RefusedTargetsStayAsTheyWere)
{
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
    put(at("folder/inside"), "in");
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("loop2", at("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", at("loop2").c_str()), 0);
    struct Case {
        std::string path;
        int code;
    };
    // Each case expects a failure with the given code: a folder gives EISDIR, a FIFO gives EINVAL,
    // a two-link loop gives ELOOP, and a missing parent folder or an empty path gives ENOENT.
    const Case cases[] = {
        {at("folder"), EISDIR},
        {at("fifo"), EINVAL},
        {at("loop1"), ELOOP},
        {at("missing/f"), ENOENT},
        {"", ENOENT},
    };
    const auto before = listing(root_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fileio::WriteError err;
        EXPECT_FALSE(fileio::write_file(c.path, "new", &err));
        EXPECT_EQ(err.code, c.code);
        EXPECT_FALSE(err.what.empty());
    }
    // The failed writes leave no new or changed entries in the root or in the folder.
    EXPECT_EQ(listing(root_), before);
    EXPECT_EQ(listing(at("folder")), std::set<std::string>{"inside"});
}

TEST_F(CheckedWrite, FullDiskLeavesTheOldFileByteForByte)
{
    // The size limit stands in for a full disk: writes past it fail with EFBIG.
    struct Case {
        const char* name;
        rlim_t limit;
        std::size_t new_size;
    };
    // Limits and sizes are in bytes. The failure can come before any data fits, inside the first
    // block, after several blocks, or one byte past the limit.
    const Case cases[] = {
        {"nothing fits", 0, 10},
        {"fails within the first block", 100, 12536},
        {"fails after several blocks", 8192, 12536 + 50000},
        {"one byte over", 12536, 12537},
    };
    const std::string old_bytes = "old skeleton bytes\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(at("doc.qdf"), old_bytes);
        const int code = write_in_child(at("doc.qdf"), std::string(c.new_size, 'N'), c.limit, false);
        EXPECT_EQ(code, EFBIG);
        EXPECT_EQ(read(at("doc.qdf")), old_bytes);
        // After each failure, only doc.qdf remains, still holding its old bytes.
        EXPECT_EQ(listing(root_), std::set<std::string>{"doc.qdf"});
    }
    // At the limit exactly, the write succeeds.
    EXPECT_EQ(write_in_child(at("doc.qdf"), std::string(12536, 'N'), 12536, false), 0);
    EXPECT_EQ(read(at("doc.qdf")), std::string(12536, 'N'));
}

TEST_F(CheckedWrite, ReadOnlyFolderLeavesTheOldFile)
{
    ASSERT_EQ(::mkdir(at("ro").c_str(), 0755), 0);
    put(at("ro/doc.qdf"), "old");
    ASSERT_EQ(::chmod(at("ro/doc.qdf").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(at("ro").c_str(), 0555), 0);
    // The file itself is writable; only the folder is not, so nothing may
    // fall back to writing the file in place.
    EXPECT_EQ(write_in_child(at("ro/doc.qdf"), "new", RLIM_INFINITY, true), EACCES);
    EXPECT_EQ(read(at("ro/doc.qdf")), "old");
    EXPECT_EQ(listing(at("ro")), std::set<std::string>{"doc.qdf"});
}

} // namespace
