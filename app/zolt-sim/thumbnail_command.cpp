/*
 * Runs the thumbnail subcommand. It reads and decodes a skeleton file of at most 256 MiB and
 * shrinks the bones when the client area is larger than 4096 on its longer side. It draws the
 * first frame after apply_document and execute through FrameRenderer, fits it into N x N, and
 * writes it as a PNG. Every failure prints one message and returns exit_usage.
 */
#include "thumbnail_command.h"

#include "cli.h"
#include "fileio/checked_write.h"
#include "render_frames.h"

#include "documents/jpeg/jpeg_picture.h"
#include "sim/run_control.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>

namespace zolt::cli {

namespace {

constexpr std::size_t max_skeleton_file_bytes = 256u << 20;
// Stored client sizes go up to 65535 x 65535; a frame larger than this on
// its longer side is drawn at this size instead (bones scaled with it), so a
// hostile file costs at most 4096 x 4096 pixels before the final fit.
constexpr int max_drawn_side = 4096;

int fail(std::ostream& err, const std::string& message)
{
    err << "zolt-sim: " << message << '\n';
    return exit_usage;
}

// The whole string must be a number from 1 to max_thumbnail_size; a failed parse can still leave a
// value in `size`.
bool parse_size(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end && value >= 1 && value <= max_thumbnail_size;
}

}  // namespace

int run_thumbnail(const std::vector<std::string>& args, std::ostream& /*out*/, std::ostream& err)
{
    std::vector<std::string> files;
    int size = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size") {
            if (i + 1 == args.size() || !parse_size(args[++i], size))
                return fail(err, "--size needs a whole number 1.." + std::to_string(max_thumbnail_size));
        } else if (args[i].rfind("--", 0) == 0) {
            return fail(err, "unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    // Exactly two file names and a size are required. Because parse_size rejects 0, a size of 0
    // here means --size was never given.
    if (files.size() != 2 || size == 0)
        return fail(err, "usage: zolt-sim thumbnail IN.qdf OUT.png --size N");

    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(files[0], bytes, error, max_skeleton_file_bytes))
        return fail(err, "cannot read " + files[0]);
    DecodeResult decoded = decode_skeleton(bytes);
    if (!decoded.ok())
        return fail(err, files[0] + ": " + describe(decoded.error));
    SkeletonDocument& doc = decoded.document;
    if (doc.client_width < 1 || doc.client_height < 1)
        return fail(err, files[0] + ": client size out of range");

    // Open ends with Execute; the first frame shows the run-time joints,
    // which Execute takes from the bones as drawn.
    const int longer = std::max(doc.client_width, doc.client_height);
    // For example, a client of 8192 x 4096 gives scale 0.5, and the frame is drawn at 4096 x 2048.
    const double scale = longer > max_drawn_side ? double(max_drawn_side) / longer : 1.0;
    const QSize drawn(std::max(1, int(std::lround(doc.client_width * scale))),
                      std::max(1, int(std::lround(doc.client_height * scale))));
    if (scale < 1.0) {
        // Bones are indexed from 1 to bone_count, with end points 1 and 2. The end points and
        // width are scaled by the same factor as the frame, so the picture keeps its proportions.
        for (int i = 1; i <= doc.bone_count; ++i) {
            TBone& b = doc.bones[std::size_t(i)];
            for (int e = 1; e <= 2; ++e) {
                b.x[e] = float(b.x[e] * scale);
                b.y[e] = float(b.y[e] * scale);
            }
            // The width is rounded and kept at least 1. For example, width 5 at scale 0.5 becomes
            // 3, and width 1 stays 1.
            b.width = std::max(1, int(std::lround(b.width * scale)));
        }
    }
    FrameRenderer frames;
    if (!frames.start_sized(doc, drawn, error))
        return fail(err, files[0] + ": " + error);
    auto model = std::make_unique<Model>();
    apply_document(doc, *model);
    execute(*model);
    // The frame is fitted inside size x size with its aspect ratio kept. For example, 4096 x 2048
    // with --size 256 gives 256 x 128. It is then converted to 24-bit RGB before encoding.
    const QImage thumbnail =
        frames.draw(*model).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);

    const std::optional<QByteArray> png = png_bytes(thumbnail);
    if (!png)
        return fail(err, "cannot encode the thumbnail");
    fileio::WriteError written;
    if (!fileio::write_file(files[1], std::string_view(png->constData(), std::size_t(png->size())), &written))
        return fail(err, "cannot write " + files[1] + ": " + std::strerror(written.code));
    return exit_ok;
}

}  // namespace zolt::cli
