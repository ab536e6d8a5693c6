#pragma once
#include <QColor>
#include <cstdint>

namespace zolt {

// Model colours keep red in the low byte.
inline QColor to_qcolor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline std::uint32_t from_qcolor(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// Integer pixel position of a model coordinate: nearest, halves to even.
int round_half_even(double v);

}  // namespace zolt
