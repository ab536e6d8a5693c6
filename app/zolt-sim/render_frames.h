#pragma once
// Run frames as the window presents them, written as PNG files.

#include <iosfwd>
#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "documents/skeleton_codec.h"
#include "render/surface.h"
#include "sim/model.h"

namespace zolt::cli {

// The picture as PNG file bytes; none when it cannot be encoded.
std::optional<QByteArray> png_bytes(const QImage& image);

class FrameRenderer {
public:
    // Decodes the document's background, stretches it over its client area
    // and makes the output folder (none when `out_dir` is empty). False with
    // a reason on failure.
    bool start(const SkeletonDocument& doc, const std::string& out_dir, std::string& error);
    // As start, without a folder, for frames of `size` (the bones drawn at
    // that size are the caller's to scale).
    bool start_sized(const SkeletonDocument& doc, QSize size, std::string& error);
    // Draws the frame of step `n` (copying the joints into `pose`).
    const QImage& draw(Model& model);
    const QImage& image() const { return display_.image(); }
    // Draws the frame of step `n`, saves it and prints its line.
    bool write(Model& model, long long n, std::ostream& out);

private:
    std::string dir_;
    TDirectDrawSurface composition_;
    TDirectDrawSurface display_;
};

}  // namespace zolt::cli
