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
// The result must equal that sum bit for bit. The source is read once, row
// by row as it is decoded, and never held whole:
//
// - Banded (the usual way): every weight inside a span is exactly 1, so a
//   target pixel's sum splits into integer block sums (inner rows x inner
//   columns, the edge columns over the inner rows, the edge rows over the
//   inner columns, four corners) weighted by the at most four fractional
//   edge weights: about a dozen extended-precision operations per target
//   pixel instead of two per source pixel. Inner rows only add into
//   per-column sums (a plain vectorisable loop); a band's blocks are cut
//   from them when it ends.
//   Both that sum and the literal one are made of the same weights, all
//   terms non-negative, each operation off by at most 2^-64 of the running
//   total; so for n covered source pixels both quotients (below 256) lie
//   within (n + 32) 256 2^-62 of the exact one. Unless the quotient lies
//   that close to a half (twice that, for margin) both round alike; the
//   rare pixel that does is summed again the literal way from the source
//   rows of its band, which are kept for that.
// - Sequential, when a band's rows would take more than the memory limit
//   (a very tall picture made very short): every target pixel keeps its
//   running literal sum, and each row adds into it in the literal order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>

namespace thumbs {

class AreaAverager {
public:
    // Bytes of source rows the banded way may keep; above it the sequential
    // way is taken.
    static constexpr std::size_t default_band_limit = 32u * 1024 * 1024;

    // Source and target sides at least 1.
    AreaAverager(int source_w, int source_h, int target_w, int target_h,
                 std::size_t band_limit = default_band_limit);

    // Source rows must come in order 0, 1, 2 ...; rgb holds source_w pixels
    // as R, G, B bytes.
    void add_row(const std::uint8_t* rgb);
    // Where the next row can be written before add_row() to spare a copy;
    // null when rows are not kept.
    std::uint8_t* row_slot();
    // After the last row: the target as a 24-bit picture (Format_RGB32).
    QImage result() const { return out_; }
    bool banded() const { return banded_; }

    // The source cells under one target column or row: first .. last, the
    // fractional weights of the two edge cells, the span [lo, hi].
    struct Span {
        int first;
        int last;
        long double w_first;
        long double w_last;
        long double lo;
        long double hi;
    };

private:
    // Integer sums of one target pixel's blocks, per channel R G B.
    struct Blocks {
        std::int64_t inner[3];       // inner rows x inner columns
        std::int64_t first_col[3];   // first column over inner rows
        std::int64_t last_col[3];
        std::int64_t first_row[3];   // first row over inner columns
        std::int64_t last_row[3];
        std::int32_t corner[4][3];   // first/first, first/last, last/first, last/last
    };

    void add_row_banded(int r, const std::uint8_t* rgb);
    void add_row_sequential(int r, const std::uint8_t* rgb);
    void finish_row_banded(int v);
    void take_column_sums(int v);
    long double literal_sum(int u, int v, int channel) const;
    void put(int u, int v, const long double* sums);

    int W_, H_, w_, h_;
    long double area_;
    std::vector<Span> cols_;
    std::vector<Span> rows_;
    bool banded_ = true;
    int next_row_ = 0;
    int band_ = 0;  // first target row still taking source rows
    QImage out_;

    // banded
    std::vector<Blocks> blocks_;             // w * h
    std::vector<std::int64_t> row_inner_;    // w * 3, the current row's inner sums
    std::vector<std::uint32_t> column_sums_; // W * 3, the current band's inner rows
    std::vector<std::uint8_t> ring_;         // the last ring_rows_ source rows
    int ring_rows_ = 0;

    // sequential
    std::vector<long double> col_weights_;   // per target column, its cells' weights
    std::vector<std::size_t> col_offsets_;
    std::vector<long double> sums_;          // w * h * 3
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
QImage area_average(const QImage& src24, int w, int h,
                    std::size_t band_limit = AreaAverager::default_band_limit);

}  // namespace thumbs
