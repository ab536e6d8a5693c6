#pragma once
// The Rename section of WININIT.INI, which the system works through at its
// next start: target=source lines, "NUL" as target deletes the source.

#include <string>
#include <string_view>

namespace rigup {

// The text with every line of the Rename section(s) kept, in file order,
// gathered into one section at the end, and `line` appended last unless the
// section holds that very line already.
std::string AddRenameLine(std::string_view ini_text, std::string_view line);

}  // namespace rigup
