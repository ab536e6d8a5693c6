#pragma once

namespace zolt {
// Maps the gothic faces the texts and layouts were made for onto the IPA
// fonts with the same metrics, and makes them the application's font.
void apply_gothic_fonts();
// Only the mapping, for code that draws text without a window (page images).
void map_gothic_faces();
}
