#pragma once
// Whole-file writes of zolt-sim's pictures: every byte checked, and no
// partial file left behind when a write fails (a full disk, a file-size
// limit, a folder that is not there).

#include <cstdint>
#include <span>
#include <string>

namespace zolt::cli {

// False with a message naming the path and the reason.
bool write_output_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace zolt::cli
