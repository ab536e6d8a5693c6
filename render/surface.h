#pragma once
// Drawing surfaces and their canvases. A surface is an RGB32 image; its one
// canvas keeps pen and brush settings between uses, as drawing code expects.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "render/colour.h"

namespace zolt {

struct DecodedPicture;

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PenStyle { Solid, Clear };
enum class PenMode { Copy, Xor, Not };
enum class BrushStyle { Solid, Clear };
enum class PenCap { Flat, Round };

// Raster operations of rectangle copies, by their classic codes.
enum class CopyMode : std::uint32_t {
    SrcCopy = 0x00CC0020,
    SrcAnd = 0x008800C6,
    SrcInvert = 0x00660046,  // XOR
};

class TDirectDrawSurface;

class TDirectDrawSurfaceCanvas {
public:
    explicit TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface) : surface_(surface) {}
    ~TDirectDrawSurfaceCanvas() { Release(); }
    TDirectDrawSurfaceCanvas(const TDirectDrawSurfaceCanvas&) = delete;
    TDirectDrawSurfaceCanvas& operator=(const TDirectDrawSurfaceCanvas&) = delete;

    struct Pen {
        PenStyle style = PenStyle::Solid;
        std::uint32_t color = 0;
        int width = 1;
        PenMode mode = PenMode::Copy;
        PenCap cap = PenCap::Flat;
        bool operator==(const Pen&) const = default;
    } pen;
    struct Brush {
        std::uint32_t color = 0xFFFFFF;
        BrushStyle style = BrushStyle::Solid;
    } brush;

    void MoveTo(int x, int y) { pos_ = QPoint(x, y); }
    void LineTo(int x, int y);
    QPoint PenPos() const { return pos_; }
    void Polygon(const QPolygon& points);
    void Ellipse(int x1, int y1, int x2, int y2);
    // Copies `source_rect` of `source` onto `dest` with a raster operation.
    void CopyRect(const QRect& dest, const QImage& source, const QRect& source_rect, CopyMode mode);
    void FillRect(const QRect& r);
    int pixels_per_inch() const { return 96; }

    // Ends drawing; the next use begins again with the same settings.
    void Release();

private:
    friend class TDirectDrawSurface;
    QPainter& painter();
    void apply_pen(QPainter& p);
    void apply_brush(QPainter& p) const;

    TDirectDrawSurface& surface_;
    std::unique_ptr<QPainter> painter_;
    // What the painter was last given, so unchanged pens are not rebuilt.
    Pen applied_pen_;
    bool pen_applied_ = false;
    PenMode applied_mode_ = PenMode::Copy;
    QPoint pos_;
};

class TDirectDrawSurface {
public:
    TDirectDrawSurface() : canvas_(*this) {}
    TDirectDrawSurface(const TDirectDrawSurface&) = delete;
    TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

    void SetSize(int width, int height);
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool IsEmpty() const { return image_.isNull(); }

    void Draw(int x, int y, TDirectDrawSurface& source);        // copy, opaque
    void StretchDraw(const QRect& rect, TDirectDrawSurface& source);  // opaque, aspect not kept
    void Fill(std::uint32_t colour);
    // Reads a JPEG file, resizes to the picture and draws it at (0, 0).
    // Throws PictureError on a missing or undecodable file.
    void LoadFromFile(const QString& path);
    void LoadFromPicture(const DecodedPicture& picture);

    TDirectDrawSurfaceCanvas& Canvas() { return canvas_; }
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }

private:
    friend class TDirectDrawSurfaceCanvas;
    QImage image_;
    TDirectDrawSurfaceCanvas canvas_;
};

}  // namespace zolt
