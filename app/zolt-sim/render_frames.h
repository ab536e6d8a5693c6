#pragma once
// Run frames as the window presents them, written as PNG files.

#include <iosfwd>
#include <string>

#include "documents/skeleton_codec.h"
#include "render/surface.h"
#include "sim/model.h"

namespace zolt::cli {

class FrameRenderer {
public:
    // Decodes the document's background, stretches it over its client area
    // and makes the output folder. False with a reason on failure.
    bool start(const SkeletonDocument& doc, const std::string& out_dir, std::string& error);
    // Draws the frame of step `n` (copying the joints into `pose`), saves it
    // and prints its line.
    bool write(Model& model, long long n, std::ostream& out);

private:
    std::string dir_;
    TDirectDrawSurface composition_;
    TDirectDrawSurface display_;
};

}  // namespace zolt::cli
