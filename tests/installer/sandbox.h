/*
 * SetUp makes a folder with mkdtemp, records the old value of every variable it redirects, points
 * them into the folder and creates the home and temporary subfolders; TearDown restores the old
 * values before deleting the folder. The reboot command is a script appending one "reboot" line
 * per call to a reboots file, so a test counts reboots by reading it. The helpers read whole
 * files, write files with chosen permissions, wait for output of programs started in the
 * background and list a folder.
 */
#pragma once
// A sandbox for the real Linux layer: HOME, the XDG folders, the registry,
// TMPDIR and the reboot command all point into a fresh temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rigup_test {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

inline std::string Slurp(const fs::path& path)
{
    // A missing or unreadable file yields an empty string, which WaitForFile treats as not yet
    // written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

inline const fs::perms exec = fs::perms::owner_all;

// Started programs run on their own; wait (boundedly) for their trace.
inline std::string WaitForFile(const fs::path& path)
{
    // Up to ten seconds for the file to appear, then up to one more second until it ends in a
    // newline, so a half-written last line is not returned; after either limit the text is
    // returned as it stands.
    for (int i = 0; i < 1000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = Slurp(path);
    for (int i = 0; i < 100 && (text.empty() || text.back() != '\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = Slurp(path);
    }
    return text;
}

// Everything below a folder, relative, links not followed.
inline Texts Tree(const fs::path& root)
{
    Texts out;
    std::error_code ec;
    // With the error_code a missing root gives an empty list instead of an exception; sorting
    // makes the list comparable.
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(fs::relative(it->path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

class Sandbox : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rigup-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        const std::map<std::string, fs::path> env{
            {"HOME", root / "home"},
            {"XDG_DATA_HOME", root / "home/.local/share"},
            {"XDG_CONFIG_HOME", root / "home/.config"},
            {"XDG_STATE_HOME", root / "home/.local/state"},
            {"RIGUP_REGISTRY", root / "registry"},
            {"TMPDIR", root / "tmp"},
            {"RIGUP_REBOOT_COMMAND", root / "bin/reboot-recorder"},
        };
        for (const auto& [name, value] : env) {
            const char* old = std::getenv(name.c_str());
            // An unset variable is saved as nullopt so TearDown unsets it again rather than
            // leaving it set to empty.
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        fs::create_directories(root / "home");
        fs::create_directories(root / "tmp");
        Write(root / "bin/reboot-recorder", "#!/bin/sh\necho reboot >> '" + (root / "reboots").string() + "'\n", exec);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    std::map<std::string, std::optional<std::string>> saved;
};

}  // namespace rigup_test
