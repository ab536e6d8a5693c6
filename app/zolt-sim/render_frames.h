#pragma once
// `zolt-sim render`: PNG frames of a run drawn by the window's scene code.

#include <iosfwd>
#include <string>
#include <vector>

namespace zolt::cli {

int cmd_render_args(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zolt::cli
