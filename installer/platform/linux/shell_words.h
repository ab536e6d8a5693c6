#pragma once
// Command-line text as a POSIX shell splits it (quotes and backslashes, no
// expansion), and the quoting desktop entries want for their Exec key.

#include <string>
#include <string_view>
#include <vector>

namespace rigup {

std::vector<std::string> SplitShellWords(std::string_view text);

// One Exec argument: always quoted, reserved characters escaped, '%' doubled.
std::string DesktopExecArgument(std::string_view word);

// A value of a desktop entry key with the string escapes applied.
std::string DesktopEntryValue(std::string_view value);

}  // namespace rigup
