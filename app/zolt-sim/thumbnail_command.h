#pragma once
// zolt-sim thumbnail IN.qdf OUT.png --size N: the first frame of a skeleton
// file, as the window shows it after Open, fitted in N x N. File managers
// call it through the desktop's thumbnailer entry.

#include <iosfwd>
#include <string>
#include <vector>

namespace zolt::cli {

constexpr int max_thumbnail_size = 2048;

// args: the arguments after "thumbnail". 0, or 2 with a message on `err`.
int run_thumbnail(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zolt::cli
