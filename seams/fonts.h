#pragma once

namespace zolt {
// Maps the gothic faces the texts and layouts were made for onto the IPA
// fonts with the same metrics, and makes them the application's font.
void apply_gothic_fonts();
}
