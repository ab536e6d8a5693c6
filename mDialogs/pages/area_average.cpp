#include "area_average.h"

#include <cmath>

namespace thumbs {

namespace {

// Part of the rule, in the rule's own spelling: the offset that keeps a
// span's end just short of the next cell's start.
constexpr long double span_end_offset = 0.000001L;

}  // namespace

AreaAverager::AreaAverager(int source_w, int source_h, int target_w, int target_h)
    : W_(source_w), H_(source_h), w_(target_w), h_(target_h)
{
    const long double sx = static_cast<long double>(W_) / w_;
    const long double sy = static_cast<long double>(H_) / h_;
    area_ = static_cast<long double>(W_) * static_cast<long double>(H_) / w_ / h_;

    columns_.reserve(static_cast<std::size_t>(w_));
    for (int u = 0; u < w_; ++u) {
        const long double x0 = u * sx;
        const long double x1 = (u + 1) * sx - span_end_offset;
        const int c0 = static_cast<int>(std::floor(x0));
        const int c1 = std::min(static_cast<int>(std::floor(x1)), W_ - 1);
        Column col{c0, c1 - c0 + 1, col_weights_.size()};
        for (int c = c0; c <= c1; ++c)
            col_weights_.push_back(cell_weight(c, x0, x1));
        columns_.push_back(col);
    }
    rows_.reserve(static_cast<std::size_t>(h_));
    for (int v = 0; v < h_; ++v) {
        const long double y0 = v * sy;
        const long double y1 = (v + 1) * sy - span_end_offset;
        rows_.push_back({static_cast<int>(std::floor(y0)), std::min(static_cast<int>(std::floor(y1)), H_ - 1), y0, y1});
    }
    sums_.assign(std::size_t(w_) * std::size_t(h_) * 3, 0.0L);
}

void AreaAverager::add_row(const std::uint8_t* rgb)
{
    const int r = next_row_++;
    while (band_ < h_ && rows_[std::size_t(band_)].last < r)
        ++band_;
    for (int v = band_; v < h_ && rows_[std::size_t(v)].first <= r; ++v) {
        const Row& row = rows_[std::size_t(v)];
        const long double wy = cell_weight(r, row.y0, row.y1);
        long double* sum = &sums_[std::size_t(v) * std::size_t(w_) * 3];
        for (const Column& col : columns_) {
            const long double* wx = &col_weights_[col.weight_offset];
            const std::uint8_t* p = rgb + std::size_t(col.first) * 3;
            long double sr = sum[0], sg = sum[1], sb = sum[2];
            if (wy == 1) {
                // (wx * 1) * p == wx * p, and 1 * p == p: same bits.
                for (int k = 0; k < col.count; ++k, p += 3) {
                    if (wx[k] == 1) {
                        sr += p[0];
                        sg += p[1];
                        sb += p[2];
                    } else {
                        sr += wx[k] * p[0];
                        sg += wx[k] * p[1];
                        sb += wx[k] * p[2];
                    }
                }
            } else {
                for (int k = 0; k < col.count; ++k, p += 3) {
                    const long double t = wx[k] * wy;
                    sr += t * p[0];
                    sg += t * p[1];
                    sb += t * p[2];
                }
            }
            sum[0] = sr;
            sum[1] = sg;
            sum[2] = sb;
            sum += 3;
        }
    }
}

QImage AreaAverager::result() const
{
    QImage out(w_, h_, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const long double* sum = sums_.data();
    for (int v = 0; v < h_; ++v) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(v));
        for (int u = 0; u < w_; ++u, sum += 3) {
            // nearbyint rounds in the current mode: to nearest, ties to even.
            const auto channel = [&](long double s) {
                const long double c = std::nearbyint(s / area_);
                return static_cast<int>(std::clamp(c, 0.0L, 255.0L));
            };
            line[u] = qRgb(channel(sum[0]), channel(sum[1]), channel(sum[2]));
        }
    }
    return out;
}

QImage area_average(const QImage& src24, int w, int h)
{
    if (src24.isNull() || w < 1 || h < 1)
        return {};
    const QImage src = src24.format() == QImage::Format_RGB888 ? src24 : src24.convertToFormat(QImage::Format_RGB888);
    if (src.isNull())
        return {};
    AreaAverager averager(src.width(), src.height(), w, h);
    for (int y = 0; y < src.height(); ++y)
        averager.add_row(src.constScanLine(y));
    return averager.result();
}

}  // namespace thumbs
