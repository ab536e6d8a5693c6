#pragma once
// The area-averaging resampler of the BiLinear zoom mode.
//
// Source W x H, target w x h, in extended precision (long double):
//   sx = W / w, sy = H / h, area = (W * H) / w / h
//   target pixel (u, v) covers x0 = u sx .. x1 = (u + 1) sx - 0.000001 and
//   y0 = v sy .. y1 = (v + 1) sy - 0.000001;
//   channel = round_half_even( sum over rows floor(y0)..floor(y1), cols
//             floor(x0)..floor(x1) of (wx * wy) * pixel  /  area )
// where a column's weight wx is the part of [col, col + 1) inside [x0, x1]
// by four cases (1; col + 1 - x0; x1 - col; x1 - x0), wy likewise.
//
// The result must equal that sum bit for bit, so the additions keep its
// order: per target pixel, rows top to bottom, columns left to right. What
// makes this fast is only the layout: the source is read once, row by row
// as it is decoded, each row adding into the running sums of the target
// pixels that cover it; the weights are worked out once per column and per
// row instead of once per pixel, and products with a weight of exactly 1
// are skipped (they are exact, so skipping them changes no bit).

#include <cstdint>
#include <vector>

#include <QImage>

namespace thumbs {

class AreaAverager {
public:
    // source and target sides at least 1.
    AreaAverager(int source_w, int source_h, int target_w, int target_h);

    // Source rows must come in order 0, 1, 2 ...; rgb holds source_w pixels
    // as R, G, B bytes.
    void add_row(const std::uint8_t* rgb);
    // After the last row: the target as a 24-bit picture (Format_RGB32).
    QImage result() const;

private:
    struct Column {
        int first;                  // first source column
        int count;                  // number of source columns
        std::size_t weight_offset;  // into col_weights_
    };
    struct Row {
        int first;
        int last;
        long double y0;
        long double y1;
    };

    int W_, H_, w_, h_;
    long double area_;
    std::vector<Column> columns_;
    std::vector<long double> col_weights_;
    std::vector<Row> rows_;
    std::vector<long double> sums_;  // w * h * 3, R G B
    int next_row_ = 0;
    int band_ = 0;  // first target row whose band may still take source rows
};

// The weight of source cell [cell, cell + 1) in the span [lo, hi], by the
// four cases of the rule.
inline long double cell_weight(long double cell, long double lo, long double hi)
{
    if (cell > lo && cell + 1 < hi)
        return 1;
    if (cell <= lo && cell + 1 < hi)
        return (cell + 1) - lo;
    if (cell > lo && cell + 1 >= hi)
        return hi - cell;
    return hi - lo;
}

// The whole picture at once; src24 is read as 24-bit colour (alpha ignored).
// A null picture, a side below 1 or a target side below 1 gives a null image.
QImage area_average(const QImage& src24, int w, int h);

}  // namespace thumbs
