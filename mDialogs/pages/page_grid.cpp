/*
 * Derives the page grid from the thumbnail size, the scroll box width and TW, the measured caption
 * width. plan_page computes the cell width first and the columns, rows, image size and caption
 * width from it. split_caption breaks names into at most two lines counted in gothic-font columns.
 */
#include "mDialogs/pages/page_grid.h"

#include <QFontMetrics>
#include <QImage>
#include <algorithm>

#include "seams/fonts.h"

namespace zolt {

namespace {

// Half-width in the gothic faces: ASCII and the half-width katakana.
int columns_of(char32_t c)
{
    // U+0000 to U+007F and U+FF61 to U+FF9F take one column; every other code point takes two.
    return (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
}

}  // namespace

int cell_width_for(int tw, int samnaile_size)
{
    return tw < samnaile_size ? samnaile_size + 20 : tw + samnaile_size - 70;
}

std::optional<PageGrid> plan_page(int pictures_on_page, int samnaile_size, int scroll_width, int tw)
{
    PageGrid g;
    g.cell_width = cell_width_for(tw, samnaile_size);
    // A box narrower than one cell still gets one column, not a division by zero.
    g.columns = std::max(1, (scroll_width - 20) / std::max(1, g.cell_width));
    // Rows round up: 50 pictures in 7 columns take 8 rows. Zero pictures give 0 rows and a page 25
    // pixels high.
    g.rows = (std::max(0, pictures_on_page) + g.columns - 1) / g.columns;
    const long long w = static_cast<long long>(g.cell_width) * g.columns + 17;
    const long long h = static_cast<long long>(samnaile_size + 60) * g.rows + 25;
    // The size is checked in 64 bits before it is narrowed to int, so an oversized grid is refused
    // rather than wrapped.
    if (w * h > max_page_pixels)
        return std::nullopt;
    g.width = static_cast<int>(w);
    g.height = static_cast<int>(h);
    g.chars = caption_chars(g.cell_width, tw);
    return g;
}

int caption_chars(int cell_width, int tw)
{
    // TW / 12 is the pixel width of one column. The max keeps a TW below 12 from dividing by zero.
    return cell_width / std::max(1, tw / 12);
}

QFont thumbnail_font()
{
    map_gothic_faces();
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSize(12);
    return f;
}

int measure_tw()
{
    const QImage probe(1, 1, QImage::Format_RGB32);  // 96 dpi, whatever the screen
    return QFontMetrics(thumbnail_font(), &probe).horizontalAdvance(QStringLiteral("12345678.jpg"));
}

CaptionLines split_caption(const QString& name, int chars)
{
    const std::u32string text = name.toStdU32String();
    int width = 0;
    for (char32_t c : text)
        width += columns_of(c);
    // A name narrower than `chars` takes one line. With chars 14, a 13-column name fits, while a
    // 14-column one splits into 13 columns and 1.
    if (width < chars)
        return {name, {}};
    const int limit = chars - 1;
    std::u32string lines[2];
    std::size_t k = 0;
    for (auto& line : lines) {
        int used = 0;
        // A two-column character that would cross the limit ends the line there, so that line may
        // be one column short.
        while (k < text.size() && used + columns_of(text[k]) <= limit) {
            used += columns_of(text[k]);
            line += text[k++];
        }
    }
    return {QString::fromStdU32String(lines[0]), QString::fromStdU32String(lines[1])};
}

}  // namespace zolt
