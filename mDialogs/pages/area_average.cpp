/*
 * Resamples an RGB picture by area averaging: each target pixel is the weighted mean of the source
 * cells its rectangle covers, with edge cells weighted by cell_weight and inner cells counting
 * fully. AreaAverager takes source rows in order through add_row and writes a target row once its
 * last source row has arrived. When the tallest target row fits band_limit, it keeps those rows in
 * a ring and sums in integers, re-adding cell by cell near a rounding tie. Otherwise it keeps long
 * double sums for every target pixel.
 */
#include "area_average.h"

#include <algorithm>
#include <cmath>

namespace thumbs {

namespace {

// Part of the rule, in the rule's own spelling: the offset that keeps a
// span's end just short of the next cell's start.
constexpr long double span_end_offset = 0.000001L;

// Column sums are 32-bit: 255 times this many rows still fits.
constexpr int max_band_rows = 16'000'000;

// Fixed-length chunks let the compiler use vector adds at -O2.
void add_to_column_sums(std::uint32_t* __restrict sum, const std::uint8_t* __restrict src, std::size_t n)
{
    constexpr std::size_t chunk = 32;
    std::size_t i = 0;
    for (; i + chunk <= n; i += chunk)
        for (std::size_t j = 0; j < chunk; ++j)
            sum[i + j] += src[i + j];
    for (; i < n; ++i)
        sum[i] += src[i];
}

AreaAverager::Span make_span(int index, long double step, int cells)
{
    AreaAverager::Span s{};
    // A source 10 wide scaled to 4 has step 2.5: target 1 spans 2.5 to 4.999999, which is cells 2
    // to 4, and cell 2 is shared with target 0.
    s.lo = index * step;
    s.hi = (index + 1) * step - span_end_offset;
    s.first = static_cast<int>(std::floor(s.lo));
    s.last = std::min(static_cast<int>(std::floor(s.hi)), cells - 1);
    s.w_first = cell_weight(s.first, s.lo, s.hi);
    // A span inside one cell has only w_first; w_last stays zero.
    s.w_last = s.last > s.first ? cell_weight(s.last, s.lo, s.hi) : 0;
    return s;
}

// With ties to even, 2.5 gives 2 and 3.5 gives 4; results are clamped to 0..255.
int to_channel(long double quotient)
{
    // nearbyint rounds in the current mode: to nearest, ties to even.
    return static_cast<int>(std::clamp(std::nearbyint(quotient), 0.0L, 255.0L));
}

}  // namespace

AreaAverager::AreaAverager(int source_w, int source_h, int target_w, int target_h, std::size_t band_limit)
    : W_(source_w), H_(source_h), w_(target_w), h_(target_h)
{
    const long double sx = static_cast<long double>(W_) / w_;
    const long double sy = static_cast<long double>(H_) / h_;
    // The source area one target pixel covers: 10 by 6 scaled to 4 by 3 gives 5.
    area_ = static_cast<long double>(W_) * static_cast<long double>(H_) / w_ / h_;
    for (int u = 0; u < w_; ++u)
        cols_.push_back(make_span(u, sx, W_));
    int band_rows = 1;
    for (int v = 0; v < h_; ++v) {
        rows_.push_back(make_span(v, sy, H_));
        // band_rows becomes the most source rows that any target row touches; the ring holds that
        // many, so all rows of a target row are present when it finishes.
        band_rows = std::max(band_rows, rows_.back().last - rows_.back().first + 1);
    }
    out_ = QImage(w_, h_, QImage::Format_RGB32);
    banded_ = std::size_t(band_rows) * std::size_t(W_) * 3 <= band_limit && band_rows <= max_band_rows;
    if (banded_) {
        ring_rows_ = band_rows;
        ring_.resize(std::size_t(ring_rows_) * std::size_t(W_) * 3);
        // One Blocks per target pixel, the row's inner sums per target column, and one 32-bit sum
        // per source column and channel.
        blocks_.assign(std::size_t(w_) * std::size_t(h_), Blocks{});
        row_inner_.resize(std::size_t(w_) * 3);
        column_sums_.assign(std::size_t(W_) * 3, 0u);
    } else {
        for (const Span& c : cols_) {
            // The weights of all columns sit in one flat array; col_offsets_ marks where each
            // target column's weights start.
            col_offsets_.push_back(col_weights_.size());
            for (int k = c.first; k <= c.last; ++k)
                col_weights_.push_back(cell_weight(k, c.lo, c.hi));
        }
        // Without banding, every target pixel keeps its three long double sums throughout.
        sums_.assign(std::size_t(w_) * std::size_t(h_) * 3, 0.0L);
    }
}

void AreaAverager::add_row(const std::uint8_t* rgb)
{
    // Rows beyond the height are ignored, and a null out_, as left by a failed allocation, makes
    // every call do nothing.
    if (next_row_ >= H_ || out_.isNull())
        return;
    const int r = next_row_++;
    // Skips target rows already written, so the loops below start at the first one still open.
    while (band_ < h_ && rows_[std::size_t(band_)].last < r)
        ++band_;
    if (banded_)
        add_row_banded(r, rgb);
    else
        add_row_sequential(r, rgb);
}

std::uint8_t* AreaAverager::row_slot()
{
    if (!banded_ || next_row_ >= H_)
        return nullptr;
    // This is the slot the next row will use; a caller that writes its row here lets
    // add_row_banded skip the copy.
    return &ring_[std::size_t(next_row_ % ring_rows_) * std::size_t(W_) * 3];
}

void AreaAverager::add_row_banded(int r, const std::uint8_t* rgb)
{
    const std::size_t stride = std::size_t(W_) * 3;
    std::uint8_t* slot = &ring_[std::size_t(r % ring_rows_) * stride];
    if (rgb != slot)
        std::copy_n(rgb, stride, slot);

    // A row is an inner row of at most one target row (the next band starts
    // at or after this band's last row); inner rows only add into the column
    // sums, split into blocks when the band ends.
    bool edge = false;
    // A source row shared by two target rows is the last row of one and the first row of the next;
    // in either role it needs the inner sums below.
    for (int v = band_; v < h_ && rows_[std::size_t(v)].first <= r; ++v)
        edge = edge || r == rows_[std::size_t(v)].first || r == rows_[std::size_t(v)].last;
    if (edge) {
        // The row's sum over each target column's inner cells (all weight 1).
        for (int u = 0; u < w_; ++u) {
            const Span& c = cols_[std::size_t(u)];
            std::int64_t s0 = 0, s1 = 0, s2 = 0;
            for (const std::uint8_t *p = rgb + std::size_t(c.first + 1) * 3, *end = rgb + std::size_t(c.last) * 3;
                 p < end; p += 3) {
                s0 += p[0];
                s1 += p[1];
                s2 += p[2];
            }
            row_inner_[std::size_t(u) * 3] = s0;
            row_inner_[std::size_t(u) * 3 + 1] = s1;
            row_inner_[std::size_t(u) * 3 + 2] = s2;
        }
    }

    for (int v = band_; v < h_ && rows_[std::size_t(v)].first <= r; ++v) {
        const Span& rw = rows_[std::size_t(v)];
        const bool first = r == rw.first;
        const bool last = !first && r == rw.last;
        if (!first && !last) {
            // Inner rows only add into the per-source-column sums; take_column_sums later splits
            // them by target column.
            add_to_column_sums(column_sums_.data(), rgb, stride);
            continue;
        }
        Blocks* b = &blocks_[std::size_t(v) * std::size_t(w_)];
        // Corners 0 and 1 are the first row's first and last cells; corners 2 and 3 are the last
        // row's.
        const int k = first ? 0 : 2;
        for (int u = 0; u < w_; ++u, ++b) {
            const Span& c = cols_[std::size_t(u)];
            const std::int64_t* inner = &row_inner_[std::size_t(u) * 3];
            const std::uint8_t* pf = rgb + std::size_t(c.first) * 3;
            const std::uint8_t* pl = rgb + std::size_t(c.last) * 3;
            const bool two = c.last > c.first;
            std::int64_t* row_sum = first ? b->first_row : b->last_row;
            for (int ch = 0; ch < 3; ++ch) {
                row_sum[ch] = inner[ch];
                b->corner[k][ch] = pf[ch];
                // A one-cell column stores zero here, matching its zero w_last.
                b->corner[k + 1][ch] = two ? pl[ch] : 0;
            }
        }
        // A one-row span is its own first and last row and is finished here too.
        if (r == rw.last)
            finish_row_banded(v);
    }
}

void AreaAverager::take_column_sums(int v)
{
    Blocks* b = &blocks_[std::size_t(v) * std::size_t(w_)];
    const std::uint32_t* sum = column_sums_.data();
    for (int u = 0; u < w_; ++u, ++b) {
        const Span& c = cols_[std::size_t(u)];
        const bool two = c.last > c.first;
        for (int ch = 0; ch < 3; ++ch) {
            std::int64_t inner = 0;
            for (int col = c.first + 1; col < c.last; ++col)
                inner += sum[std::size_t(col) * 3 + std::size_t(ch)];
            b->inner[ch] = inner;
            b->first_col[ch] = sum[std::size_t(c.first) * 3 + std::size_t(ch)];
            b->last_col[ch] = two ? sum[std::size_t(c.last) * 3 + std::size_t(ch)] : 0;
        }
    }
    // Zeroed so that the next target row's inner rows start from nothing.
    std::fill(column_sums_.begin(), column_sums_.end(), 0u);
}

void AreaAverager::finish_row_banded(int v)
{
    const Span& rw = rows_[std::size_t(v)];
    const bool two_rows = rw.last > rw.first;
    // Only spans of three or more rows have inner rows; for shorter spans, inner, first_col and
    // last_col keep the zeros they were created with.
    if (rw.last - rw.first >= 2)
        take_column_sums(v);
    const Blocks* b = &blocks_[std::size_t(v) * std::size_t(w_)];
    for (int u = 0; u < w_; ++u, ++b) {
        const Span& c = cols_[std::size_t(u)];
        const bool two_cols = c.last > c.first;
        const long double cells =
            static_cast<long double>(c.last - c.first + 1) * static_cast<long double>(rw.last - rw.first + 1);
        // Both sums within (n + 32) 2^-62 of 256 of each other; doubled for margin.
        const long double guard = std::ldexp((cells + 32) * 256, -61);
        long double sums[3];
        for (int ch = 0; ch < 3; ++ch) {
            // Inner cells count fully, edge columns by the column weights, edge rows by the row
            // weights and the four corners by both: the same weighted sum, regrouped.
            long double top = static_cast<long double>(b->first_row[ch]) + c.w_first * b->corner[0][ch];
            long double s = static_cast<long double>(b->inner[ch]) + c.w_first * b->first_col[ch];
            if (two_cols) {
                top += c.w_last * b->corner[1][ch];
                s += c.w_last * b->last_col[ch];
            }
            s += rw.w_first * top;
            if (two_rows) {
                long double bottom = static_cast<long double>(b->last_row[ch]) + c.w_first * b->corner[2][ch];
                if (two_cols)
                    bottom += c.w_last * b->corner[3][ch];
                s += rw.w_last * bottom;
            }
            const long double q = s / area_;
            const long double frac = q - std::floor(q);
            // Near a tie, the regrouped sum could round to the other side of .5 than the
            // cell-by-cell sum, so literal_sum recomputes it in the rule's order. With 9 cells,
            // guard is 41 · 256 · 2^-61, about 4.6e-15.
            sums[ch] = std::fabs(frac - 0.5L) <= guard ? literal_sum(u, v, ch) : s;
        }
        put(u, v, sums);
    }
}

long double AreaAverager::literal_sum(int u, int v, int channel) const
{
    const Span& c = cols_[std::size_t(u)];
    const Span& rw = rows_[std::size_t(v)];
    const std::size_t stride = std::size_t(W_) * 3;
    long double sum = 0;
    for (int row = rw.first; row <= rw.last; ++row) {
        const long double wy = cell_weight(row, rw.lo, rw.hi);
        // Every row of the span is still in its slot, because the span is no taller than the ring
        // and ends at the current row.
        const std::uint8_t* line = &ring_[std::size_t(row % ring_rows_) * stride];
        for (int col = c.first; col <= c.last; ++col) {
            const long double wx = cell_weight(col, c.lo, c.hi);
            sum += wx * wy * line[std::size_t(col) * 3 + std::size_t(channel)];
        }
    }
    return sum;
}

void AreaAverager::add_row_sequential(int r, const std::uint8_t* rgb)
{
    for (int v = band_; v < h_ && rows_[std::size_t(v)].first <= r; ++v) {
        const Span& rw = rows_[std::size_t(v)];
        // Each row adds once into every open target row it touches, weighted by wy.
        const long double wy = cell_weight(r, rw.lo, rw.hi);
        long double* sum = &sums_[std::size_t(v) * std::size_t(w_) * 3];
        for (int u = 0; u < w_; ++u, sum += 3) {
            const Span& c = cols_[std::size_t(u)];
            const long double* wx = &col_weights_[col_offsets_[std::size_t(u)]];
            const std::uint8_t* p = rgb + std::size_t(c.first) * 3;
            long double sr = sum[0], sg = sum[1], sb = sum[2];
            for (int k = 0; k <= c.last - c.first; ++k, p += 3) {
                const long double t = wx[k] * wy;
                sr += t * p[0];
                sg += t * p[1];
                sb += t * p[2];
            }
            sum[0] = sr;
            sum[1] = sg;
            sum[2] = sb;
        }
        // The target row is complete, so all of its pixels are written.
        if (r == rw.last)
            for (int u = 0; u < w_; ++u)
                put(u, v, &sums_[(std::size_t(v) * std::size_t(w_) + std::size_t(u)) * 3]);
    }
}

void AreaAverager::put(int u, int v, const long double* sums)
{
    reinterpret_cast<QRgb*>(out_.scanLine(v))[u] =
        qRgb(to_channel(sums[0] / area_), to_channel(sums[1] / area_), to_channel(sums[2] / area_));
}

QImage area_average(const QImage& src24, int w, int h, std::size_t band_limit)
{
    // A null source or a target smaller than 1 by 1 gives a null image.
    if (src24.isNull() || w < 1 || h < 1)
        return {};
    AreaAverager averager(src24.width(), src24.height(), w, h, band_limit);
    if (src24.format() == QImage::Format_RGB888) {
        for (int y = 0; y < src24.height(); ++y)
            averager.add_row(src24.constScanLine(y));
    } else {
        // Row by row, so a large picture is never held twice.
        for (int y = 0; y < src24.height(); ++y) {
            // Any other format is converted one row at a time; a failed conversion gives a null
            // image.
            const QImage row = src24.copy(0, y, src24.width(), 1).convertToFormat(QImage::Format_RGB888);
            if (row.isNull())
                return {};
            averager.add_row(row.constScanLine(0));
        }
    }
    return averager.result();
}

}  // namespace thumbs
