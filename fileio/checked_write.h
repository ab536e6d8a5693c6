#pragma once

#include <string>
#include <string_view>

namespace fileio {

// Why a write failed: the errno value and a short description of the step.
struct WriteError {
    int code = 0;
    std::string what;
};

// Replaces the file at `path` with `bytes`, or leaves it alone.
//
// The bytes go to a new temporary file in the target's folder (name not
// guessable, created exclusively); every write, fsync and close is checked,
// then the temporary file is renamed over the target and the folder is
// synced. On any failure the temporary file is removed, the target keeps
// every byte it had, and false is returned with *err filled.
//
// A symbolic link as target is followed: the file it names is replaced and
// the link stays. An existing target keeps its permission bits; a new file
// gets 0666 less the umask. A target that exists but is not a regular file
// (folder, FIFO, device) is refused.
bool write_file(const std::string& path, std::string_view bytes, WriteError* err = nullptr);

} // namespace fileio
