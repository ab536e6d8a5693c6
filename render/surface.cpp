/*
 * A software surface on an RGB32 QImage, whose canvas draws through a QPainter created on first
 * use and kept until Release. Direct image writes (Draw's fast path, SetSize, Fill,
 * LoadFromPicture) release it first. The canvas remembers the last pen applied, and calls that
 * change the composition mode clear that memory.
 */
#include "render/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "documents/jpeg/jpeg_picture.h"

namespace zolt {

int round_half_even(double v)
{
    // 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
    return static_cast<int>(std::nearbyint(v));  // default rounding mode: ties to even
}

QPainter& TDirectDrawSurfaceCanvas::painter()
{
    // Opened once and reused by every drawing call until Release ends it.
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&surface_.image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

void TDirectDrawSurfaceCanvas::Release()
{
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    pen_applied_ = false;
}

void TDirectDrawSurfaceCanvas::apply_pen(QPainter& p)
{
    // When the pen compares equal to the one already applied, the painter is left as it is.
    if (pen_applied_ && applied_pen_ == pen)
        return;
    pen_applied_ = true;
    applied_pen_ = pen;
    if (pen.style == PenStyle::Clear) {
        p.setPen(Qt::NoPen);
        // A clear pen still resets the mode, so an earlier Xor or Not does not carry into brush
        // fills.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    QPen qpen(to_qcolor(pen.color));
    qpen.setWidth(pen.width < 1 ? 1 : pen.width);
    qpen.setCapStyle(pen.cap == PenCap::Round ? Qt::RoundCap : Qt::FlatCap);
    qpen.setJoinStyle(pen.cap == PenCap::Round ? Qt::RoundJoin : Qt::MiterJoin);
    p.setPen(qpen);
    switch (pen.mode) {
    case PenMode::Copy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    // These are raster ops, so the same Xor line drawn twice restores the pixels.
    case PenMode::Xor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case PenMode::Not: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    }
}

void TDirectDrawSurfaceCanvas::apply_brush(QPainter& p) const
{
    if (brush.style == BrushStyle::Clear)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(to_qcolor(brush.color));
}

void TDirectDrawSurfaceCanvas::LineTo(int x, int y)
{
    // With no image only the position moves, so a later LineTo still starts here.
    if (surface_.IsEmpty()) {
        pos_ = QPoint(x, y);
        return;
    }
    QPainter& p = painter();
    apply_pen(p);
    if (pen.style != PenStyle::Clear) {
        if (pos_ == QPoint(x, y)) {
            // A zero-length segment leaves no mark with flat caps.
            if (pen.cap == PenCap::Round)
                p.drawPoint(pos_);
        } else {
            p.drawLine(QLineF(pos_, QPointF(x, y)));
        }
    }
    pos_ = QPoint(x, y);
}

void TDirectDrawSurfaceCanvas::Polygon(const QPolygon& points)
{
    if (surface_.IsEmpty())
        return;
    QPainter& p = painter();
    apply_pen(p);
    apply_brush(p);
    p.drawPolygon(points);
}

void TDirectDrawSurfaceCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (surface_.IsEmpty())
        return;
    QPainter& p = painter();
    apply_pen(p);
    apply_brush(p);
    // The end corner is exclusive: Ellipse(0,0,10,10) uses QRect (0,0) to (9,9), which is 10 by
    // 10.
    p.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

void TDirectDrawSurfaceCanvas::FillRect(const QRect& r)
{
    if (surface_.IsEmpty())
        return;
    // Uses the brush colour even when the brush style is Clear, and ignores the pen.
    painter().fillRect(r, to_qcolor(brush.color));
}

void TDirectDrawSurfaceCanvas::CopyRect(const QRect& dest, const QImage& source, const QRect& source_rect, CopyMode mode)
{
    if (surface_.IsEmpty() || source.isNull())
        return;
    QPainter& p = painter();
    switch (mode) {
    case CopyMode::SrcCopy: p.setCompositionMode(QPainter::CompositionMode_Source); break;
    case CopyMode::SrcAnd: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case CopyMode::SrcInvert: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    }
    // Other formats are converted to RGB32 first, so the raster ops combine pixels of one format.
    const QImage& src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    p.drawImage(dest, src, source_rect);
    // The mode is reset and the pen forgotten, so the next stroke reapplies its own mode.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    pen_applied_ = false;
}

void TDirectDrawSurface::SetSize(int width, int height)
{
    canvas_.Release();
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

void TDirectDrawSurface::Draw(int x, int y, TDirectDrawSurface& source)
{
    if (IsEmpty() || source.IsEmpty())
        return;
    // Ends the source's painter so that no painter is open on the image being read.
    source.canvas_.Release();
    // Needs only the origin and matching formats, and copies just the overlap. A 640x480 source
    // into 800x600 fills the top-left 640x480 and leaves the rest.
    if (x == 0 && y == 0 && source.image_.format() == image_.format()) {
        // Whole-frame copies happen every frame: plain row copies beat the painter.
        canvas_.Release();
        const int rows = std::min(image_.height(), source.image_.height());
        const qsizetype bytes = qsizetype(std::min(image_.width(), source.image_.width())) * 4;
        for (int row = 0; row < rows; ++row)
            std::memcpy(image_.scanLine(row), source.image_.constScanLine(row), std::size_t(bytes));
        return;
    }
    QPainter& p = canvas_.painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), source.image_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas_.pen_applied_ = false;
}

void TDirectDrawSurface::StretchDraw(const QRect& rect, TDirectDrawSurface& source)
{
    if (IsEmpty() || source.IsEmpty() || rect.isEmpty())
        return;
    source.canvas_.Release();
    QPainter& p = canvas_.painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Smoothing is turned on only for this stretch.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(rect, source.image_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas_.pen_applied_ = false;
}

void TDirectDrawSurface::Fill(std::uint32_t colour)
{
    if (IsEmpty())
        return;
    canvas_.Release();
    image_.fill(to_qcolor(colour));
}

void TDirectDrawSurface::LoadFromFile(const QString& path)
{
    DecodedPicture picture;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A read or decode failure throws PictureError with the error text and leaves the surface
    // untouched.
    if (!read_file_bytes(path.toStdString(), bytes, error) || !decode_jpeg(bytes.data(), bytes.size(), picture, error))
        throw PictureError(error);
    LoadFromPicture(picture);
}

void TDirectDrawSurface::LoadFromPicture(const DecodedPicture& picture)
{
    canvas_.Release();
    QImage img(picture.width, picture.height, QImage::Format_RGB32);
    // Rows are packed RGB with no padding, so pixel (x, y) starts at y*width*3 + 3x.
    const std::size_t stride = std::size_t(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* src = picture.rgb.data() + stride * std::size_t(y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < picture.width; ++x)
            dst[x] = qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
    }
    image_ = std::move(img);
}

}  // namespace zolt
