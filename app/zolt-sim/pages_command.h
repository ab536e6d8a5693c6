#pragma once
// zolt-sim pages DIR: a folder's thumbnail pages built headless with the
// dialog's own code, the cache files written beside the pictures.

#include <iosfwd>
#include <string>
#include <vector>

namespace zolt::cli {

// args: the arguments after "pages". One JSON line per page on `out`.
int run_pages(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zolt::cli
