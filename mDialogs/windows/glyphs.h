#pragma once
// The small button pictures of the dialog's windows ("PREVIEWGLYPH",
// "FRONTPG", "NEXTPG", "ZOOMIN", "ZOOMOUT"), drawn here at their sizes
// instead of kept as bitmap resources.

#include <QIcon>

namespace zolt {

enum class Glyph { Preview, FrontPage, NextPage, ZoomIn, ZoomOut };

QIcon glyph_icon(Glyph glyph);

}  // namespace zolt
