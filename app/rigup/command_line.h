#pragma once
// The options a Linux user tries first. The installer's own jobs keep their
// Windows-era arguments ("/r", "/x", anything else installs), which the
// uninstall entry and the temporary copy pass; an argument in the GNU option
// form ("--...") is never one of them, so an unknown one is refused instead
// of starting an installation.

#include <iosfwd>
#include <optional>

namespace rigup::app {

constexpr int exit_usage = 2;

// The exit status when the arguments are answered here (help, version, a
// usage error); nothing when the installer should run.
std::optional<int> answer_options(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace rigup::app
