/*
 * Draws patterned lines the way a pen does with MoveTo and LineTo. StyleLineInit resets a record
 * and binds it to a canvas and kind, StyleLineMoveTo sets the current point and restarts the
 * pattern, and StyleLineTo draws to a new point and makes that point current. Kind 1 draws one
 * solid stroke. Kinds 2 to 12 walk their pattern row piece by piece, turning point sizes into
 * pixels with the canvas's pixels per inch. Phase and Rest carry the pattern across calls, so
 * joined segments continue a dash instead of restarting it.
 */
#include "editor/styleline/style_line.h"

#include <QPoint>
#include <QPolygon>
#include <cmath>
#include <numbers>

namespace zolt {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

struct Vec {
    double x;
    double y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }

Vec dir(double phi) { return {std::cos(phi), std::sin(phi)}; }

// Rounds where a value reaches the canvas; absurd sizes are held to a range
// the canvas's integers can take.
int px(double v)
{
    if (std::isnan(v))
        return 0;
    if (v > 1e9)
        v = 1e9;
    if (v < -1e9)
        v = -1e9;
    return round_half_even(v);
}

QPoint pt(Vec v) { return QPoint(px(v.x), px(v.y)); }

void solid_pen(TDirectDrawSurfaceCanvas& c, std::uint32_t colour, double width)
{
    c.pen.color = colour;
    c.pen.width = px(width);
    c.pen.style = PenStyle::Solid;
    c.pen.mode = PenMode::Copy;
}

void line(TDirectDrawSurfaceCanvas& c, Vec a, Vec b)
{
    const QPoint p = pt(a), q = pt(b);
    c.MoveTo(p.x(), p.y());
    c.LineTo(q.x(), q.y());
}

// A stroke out to `b` and back again, as the marks are drawn.
void there_and_back(TDirectDrawSurfaceCanvas& c, Vec a, Vec b)
{
    const QPoint p = pt(a), q = pt(b);
    c.MoveTo(p.x(), p.y());
    c.LineTo(q.x(), q.y());
    c.LineTo(p.x(), p.y());
}

// A negative pattern colour means the record's colour: -1 gives fallback, while 0xFFFFFF is used
// as given.
std::uint32_t colour_or(std::int32_t entry, std::uint32_t fallback)
{
    return entry < 0 ? fallback : std::uint32_t(entry);
}

// One stretch to draw: the pattern entry, its start a and end b in pixels, direction theta in
// radians, widths w and e in pixels, the record's edge width in points, and whether it resumes a
// piece cut by the previous line.
struct Piece {
    const TStylePiece& entry;
    Vec a, b;
    double theta;
    double w, e;
    double edge_width;
    bool continuation;
};

void draw_piece(TDirectDrawSurfaceCanvas& c, const TStyleLine& line_rec, const Piece& p)
{
    const std::uint32_t colour = colour_or(p.entry.color, line_rec.Color);
    const std::uint32_t edge = colour_or(p.entry.edge_color, line_rec.EdgeColor);
    const Vec a = p.a;
    const double th = p.theta, w = p.w;
    const auto dash = [&] {
        solid_pen(c, colour, w);
        line(c, a, p.b);
    };
    switch (p.entry.kind) {
    case spDash:
        dash();
        break;
    case spBarredDash:
        dash();
        // Marks sit at a piece's start. A continuation begins at a corner rather than at the
        // piece's real start, so it draws only the dash.
        if (!p.continuation)
            there_and_back(c, a + 2 * w * dir(th + 90 * kDegree), a + 2 * w * dir(th - 90 * kDegree));
        break;
    case spLeftTickedDash:
        dash();
        if (!p.continuation)
            there_and_back(c, a, a + 3 * w * dir(th - 90 * kDegree));
        break;
    case spRightTickedDash:
        dash();
        if (!p.continuation)
            there_and_back(c, a, a + 3 * w * dir(th + 90 * kDegree));
        break;
    case spCrossedDash:
        dash();
        if (!p.continuation) {
            // Two strokes at ±45 degrees through the start form an X reaching 2w each way.
            there_and_back(c, a + 2 * w * dir(th - 45 * kDegree), a + 2 * w * dir(th + 135 * kDegree));
            there_and_back(c, a + 2 * w * dir(th + 45 * kDegree), a + 2 * w * dir(th - 135 * kDegree));
        }
        break;
    case spDottedDash:
        dash();
        if (!p.continuation) {
            c.brush.color = colour;
            // A circle of radius w, filled with the brush that StyleLineTo set to solid.
            c.Ellipse(px(a.x - w), px(a.y - w), px(a.x + w), px(a.y + w));
        }
        break;
    case spBand:
    case spRailedBand: {
        // Half-width offsets to either side give the band's four corners.
        const Vec left = (w / 2) * dir(th - 90 * kDegree);
        const Vec right = (w / 2) * dir(th + 90 * kDegree);
        const QPoint c1 = pt(a + left), c2 = pt(p.b + left), c3 = pt(p.b + right), c4 = pt(a + right);
        const bool edged = p.edge_width > 0;
        c.brush.color = colour;
        // A plain band outlines the whole polygon with the edge pen. A railed band fills with no
        // outline and then draws only its two long sides.
        if (p.entry.kind == spBand && edged)
            solid_pen(c, edge, p.e);
        else
            c.pen.style = PenStyle::Clear;
        c.Polygon(QPolygon({c1, c2, c3, c4}));
        if (p.entry.kind == spRailedBand && edged) {
            solid_pen(c, edge, p.e);
            c.MoveTo(c1.x(), c1.y());
            c.LineTo(c2.x(), c2.y());
            c.MoveTo(c4.x(), c4.y());
            c.LineTo(c3.x(), c3.y());
        }
        break;
    }
    default:  // gaps and unknown codes
        break;
    }
}

}  // namespace

void StyleLineInit(TDirectDrawSurfaceCanvas& canvas, std::uint8_t kind, TStyleLine& line)
{
    // Defaults give Phase 0, Rest -1, Width 1 and EdgeWidth -1, so a fresh pen starts at the first
    // entry and draws no band edges.
    line = TStyleLine{};
    line.Canvas = &canvas;
    line.Kind = kind;
}

void StyleLineMoveTo(TStyleLine& line, std::int32_t x, std::int32_t y)
{
    line.X = x;
    line.Y = y;
    // Moving breaks the line: the pattern restarts at entry 0 and no cut piece carries over.
    line.Phase = 0;
    line.Rest = -1.0;
}

void StyleLineTo(TStyleLine& line, std::int32_t x, std::int32_t y)
{
    const Vec p0{double(line.X), double(line.Y)};
    const Vec p1{double(x), double(y)};
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx);
    const Vec u = dir(theta);

    // Without a canvas, or with a kind outside 1 to 12, only the current point moves.
    if (line.Canvas && line.Kind >= 1 && line.Kind <= 12) {
        TDirectDrawSurfaceCanvas& c = *line.Canvas;
        const double dpi = c.pixels_per_inch();
        // A phase set from outside the row would index past it.
        if (line.Phase < 0 || line.Phase >= StylePatternEntries)
            line.Phase = 0;
        // Kind 1 reads row 0 for colour and width only; any other kind k uses row k - 2.
        const int row = line.Kind == 1 ? 0 : line.Kind - 2;
        const TStylePiece* pattern = StylePatterns[row];
        const TStylePiece& first = pattern[line.Phase];
        // Points to pixels: at 96 dpi a Width of 3 points gives 96*3/72 = 4 px. An entry width of
        // 1 or more overrides the record's Width.
        const double w = dpi * (first.width >= 1 ? double(first.width) : line.Width) / 72.0;
        const double e = dpi * line.EdgeWidth / 72.0;

        if (line.Kind == 1) {
            solid_pen(c, colour_or(first.color, line.Color), w);
            c.MoveTo(line.X, line.Y);
            c.LineTo(x, y);
        } else {
            // Piece lengths scale with Width as well, so thicker lines get longer dashes. For
            // example, length 5 at 96 dpi with Width 3 gives 96*5/72*3 = 20 px.
            const auto piece_length = [&](int phase) { return dpi * pattern[phase].length / 72.0 * line.Width; };
            // A Rest other than -1 means the previous call stopped inside a piece, and that
            // remainder is drawn first.
            bool continuation = line.Rest != -1.0;
            double s = continuation ? line.Rest : piece_length(line.Phase);
            // The negated test also turns NaN into 1, so the first piece spans at least one pixel.
            if (!(s >= 1.0))
                s = 1.0;
            c.brush.style = BrushStyle::Solid;
            double pos = 0.0;
            while (pos < length) {
                double over = -1.0;
                const TStylePiece& entry = pattern[line.Phase];
                // A piece that runs past the end is cut to fit and the excess is kept. For
                // example, a 20 px dash starting at 15 on a 25 px line draws 10 px and carries 10.
                if (pos + s > length) {
                    over = pos + s - length;
                    s = length - pos;
                }
                draw_piece(c, line,
                           Piece{entry, p0 + pos * u, p0 + (pos + s) * u, theta, w, e, line.EdgeWidth, continuation});
                const double prev = pos;
                pos += s;
                // A zero-length piece would never reach the end, so the loop stops.
                if (pos == prev)
                    break;
                if (over == -1.0) {
                    const int next = line.Phase + 1;
                    // At the end of the row, marked by spEnd or by the last slot, the pattern
                    // wraps to entry 0.
                    line.Phase = next < StylePatternEntries && pattern[next].kind != spEnd ? next : 0;
                    s = piece_length(line.Phase);
                }
                // Rest is -1 after a finished piece, or the uncut remainder that the next
                // StyleLineTo resumes with its marks suppressed.
                line.Rest = over;
                if (over > -1.0)
                    break;
                // Only the first piece of a call can be a continuation.
                continuation = false;
            }
        }
    }
    // The end point becomes current even when nothing was drawn.
    line.X = x;
    line.Y = y;
}

}  // namespace zolt
