#pragma once
// Patterned lines drawn the way a pen draws: the record keeps the current
// point and the place inside the pattern, so joined lines continue it.

#include <cstdint>

#include "render/surface.h"

namespace zolt {

// Piece kinds of a pattern entry.
enum StylePieceKind : std::int32_t {
    spEnd = 0,
    spGap = 1,
    spDash = 2,
    spBarredDash = 3,
    spLeftTickedDash = 4,
    spRightTickedDash = 5,
    spCrossedDash = 6,
    spDottedDash = 7,
    spBand = 8,
    spRailedBand = 9,
};

// One pattern entry. Negative colours stand for the record's colours, a
// width below 1 for its `Width`; width and length are in points.
struct TStylePiece {
    std::int32_t kind;
    std::int32_t color;
    std::int32_t edge_color;
    std::int32_t width;
    std::int32_t length;
};

inline constexpr int StylePatternRows = 11;
inline constexpr int StylePatternEntries = 7;

// Line kind k (2 ... 12) uses row k - 2; kind 1 reads only the colour and
// width of row 0's entries. Entries left out are zero: the end of the row.
inline constexpr TStylePiece StylePatterns[StylePatternRows][StylePatternEntries] = {
    {{spDash, -1, -1, -1, 1}, {spGap, 0, 0, 0, 1}},
    {{spDash, -1, -1, -1, 5}, {spGap, 0, 0, 0, 3}},
    {{spDash, -1, -1, -1, 5}, {spGap, 0, 0, 0, 2}, {spDash, -1, -1, -1, 1}, {spGap, 0, 0, 0, 2}},
    {{spDash, -1, -1, -1, 5}, {spGap, 0, 0, 0, 2}, {spDash, -1, -1, -1, 1}, {spGap, 0, 0, 0, 2},
     {spDash, -1, -1, -1, 1}, {spGap, 0, 0, 0, 2}},
    {{spBarredDash, -1, -1, -1, 5}},
    {{spLeftTickedDash, -1, -1, -1, 5}},
    {{spRightTickedDash, -1, -1, -1, 5}},
    {{spCrossedDash, -1, -1, -1, 10}},
    {{spDottedDash, -1, -1, -1, 10}},
    {{spBand, -1, -1, -1, 5}, {spRailedBand, 0xFFFFFF, -1, 0, 5}},
    {{spRailedBand, -1, -1, -1, 5}, {spRailedBand, 0xFFFFFF, -1, 0, 5}},
};

// One patterned-line pen; owned by the caller, no heap parts.
struct TStyleLine {
    TDirectDrawSurfaceCanvas* Canvas = nullptr;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::uint8_t Kind = 0;      // 1 ... 12; anything else draws nothing
    std::int32_t Phase = 0;     // current entry of the kind's pattern row
    double Rest = -1.0;         // pixels left of a piece cut by the previous line; -1 when none
    double Width = 1.0;         // points; also scales every pattern length
    double EdgeWidth = -1.0;    // points; 0 or less: bands without edges
    std::uint32_t Color = 0;
    std::uint32_t EdgeColor = 0;
};

void StyleLineInit(TDirectDrawSurfaceCanvas& canvas, std::uint8_t kind, TStyleLine& line);
void StyleLineMoveTo(TStyleLine& line, std::int32_t x, std::int32_t y);
void StyleLineTo(TStyleLine& line, std::int32_t x, std::int32_t y);

}  // namespace zolt
