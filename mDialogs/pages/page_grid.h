#pragma once
// The grid of a thumbnail page and the captions under its thumbnails.
//
//   cell_width = size + 20            when TW < size
//              = TW + size - 70       otherwise          (TW 96, size 90: 116)
//   columns    = (scroll box width - 20) / cell_width, rounded down (at least 1)
//   rows       = pictures on the page / columns, rounded up
//   page image = (cell_width * columns + 17) x ((size + 60) * rows + 25),
//                refused above 4,172,000 pixels
//   chars      = cell_width / (TW / 12), both rounded down (116, 96: 14)
//
// TW is the width of "12345678.jpg" in the thumbnail font, "ＭＳ ゴシック"
// 12 points, which maps to IPAGothic with the same metrics: 8 pixels a
// character at 96 dots per inch, so 96.

#include <QFont>
#include <QString>
#include <optional>

namespace zolt {

inline constexpr long long max_page_pixels = 4'172'000;

struct PageGrid {
    int cell_width = 0;
    int columns = 0;
    int rows = 0;
    int width = 0;   // of the page image
    int height = 0;
    int chars = 0;   // caption characters a line
};

int cell_width_for(int tw, int samnaile_size);
// Caption characters a line in a cell that wide.
int caption_chars(int cell_width, int tw);

// The grid for `pictures_on_page` (the smaller of the folder's pictures and
// the count a page), or nothing when the page image would exceed the limit.
std::optional<PageGrid> plan_page(int pictures_on_page, int samnaile_size, int scroll_width, int tw);

// The thumbnail font, with the gothic faces mapped to their IPA fonts.
QFont thumbnail_font();
// TW: "12345678.jpg" measured in that font on a 96-dpi page image.
int measure_tw();

struct CaptionLines {
    QString first;
    QString second;  // empty when the name fits one line
};

// A name at least `chars` columns wide is cut after `chars` - 1 columns and
// the next `chars` - 1 go on the second line; the rest is not shown. Columns
// count as the gothic font draws them: one for a half-width character, two
// for a full-width one, and a character is never cut in half.
CaptionLines split_caption(const QString& name, int chars);

}  // namespace zolt
