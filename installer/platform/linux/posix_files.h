#pragma once
// Small POSIX file helpers shared by the Linux layer. Results are errno
// values, 0 for success.

#include <string>
#include <sys/types.h>
#include <vector>

namespace rigup {

struct PosixEntry {
    std::string name;
    bool folder = false;  // a link is not a folder
};

// Sorted by name; "." and ".." included. Refuses a link as the folder.
int ListPosixFolder(const std::string& folder, std::vector<PosixEntry>& entries);
bool MakePosixPath(const std::string& folder);
// Refuses anything but a regular file of at most 16 MiB.
int ReadPosixFile(const std::string& path, std::string& bytes);
// Writes a sibling file and renames it over `path`.
int ReplacePosixFile(const std::string& path, const std::string& bytes, mode_t mode);
// Copies through a sibling file renamed over `to`, so a link at `to` is
// replaced and never written through.
int CopyPosixFile(const std::string& from, const std::string& to);

// Below a root folder: each folder of `relative` is opened from the one
// before it with O_NOFOLLOW, so no link below the root is ever followed
// (ELOOP or ENOTDIR instead). "" is the root itself.
int ListPosixFolderBelow(const std::string& root, const std::string& relative,
                         std::vector<PosixEntry>& entries);
// Makes the missing folders on the way (0755).
int CopyPosixFileBelow(const std::string& from, const std::string& root, const std::string& relative);
int DeletePosixFileBelow(const std::string& root, const std::string& relative);
int RemovePosixFolderBelow(const std::string& root, const std::string& relative);
// Copies to a path that must not exist, then reads both back and compares.
int CopyPosixFileExclusive(const std::string& from, const std::string& to);

}  // namespace rigup
