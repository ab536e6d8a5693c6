/*
 * Draws run frames through FrameRenderer onto two surfaces. The composition surface holds the
 * background stretched to the frame size, and the display surface receives each painted frame.
 * start or start_sized must come before draw or write; write draws, encodes to PNG, saves into the
 * folder given to start and prints one JSON line.
 */
#include "render_frames.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <ostream>

#include "documents/jpeg/jpeg_picture.h"
#include "fileio/checked_write.h"
#include "render/scene.h"

namespace zolt::cli {

bool FrameRenderer::start(const SkeletonDocument& doc, const std::string& out_dir, std::string& error)
{
    // The client size is limited to 1..16384 on each side.
    if (doc.client_width < 1 || doc.client_height < 1 || doc.client_width > 16384 || doc.client_height > 16384) {
        error = "client size out of range";
        return false;
    }
    if (!start_sized(doc, QSize(doc.client_width, doc.client_height), error))
        return false;
    if (!out_dir.empty() && !QDir().mkpath(QString::fromStdString(out_dir))) {
        error = "cannot create " + out_dir;
        return false;
    }
    dir_ = out_dir;
    return true;
}

bool FrameRenderer::start_sized(const SkeletonDocument& doc, QSize size, std::string& error)
{
    // Without a background picture, a 1x1 surface filled with 0 is stretched over the whole frame.
    TDirectDrawSurface background;
    background.SetSize(1, 1);
    background.Fill(0);
    if (!doc.background.empty()) {
        DecodedPicture picture;
        // The decoder's own message is replaced by a fixed one.
        if (!decode_jpeg(doc.background.data(), doc.background.size(), picture, error)) {
            error = "background picture cannot be decoded";
            return false;
        }
        background.LoadFromPicture(picture);
    }
    composition_.SetSize(size.width(), size.height());
    display_.SetSize(size.width(), size.height());
    composition_.StretchDraw(QRect(QPoint(0, 0), size), background);
    return true;
}

const QImage& FrameRenderer::draw(Model& model)
{
    paint_run_frame(display_, composition_, model);
    // The canvas is released before the image is read, so the returned image holds the finished
    // frame.
    display_.Canvas().Release();
    return display_.image();
}

std::optional<QByteArray> png_bytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

bool FrameRenderer::write(Model& model, long long n, std::ostream& out)
{
    draw(model);
    char name[32];
    // For example, step 42 is saved as "frame_000042.png".
    std::snprintf(name, sizeof name, "frame_%06lld.png", n);
    const std::optional<QByteArray> png = png_bytes(display_.image());
    // Nothing is printed when encoding or writing fails.
    if (!png || !fileio::write_file(dir_ + "/" + name, std::string_view(png->constData(), std::size_t(png->size()))))
        return false;
    out << "{\"step\": " << n << ", \"frame\": \"" << name << "\"}\n";
    return true;
}

}  // namespace zolt::cli
