#pragma once
// JPEG files written through libjpeg directly, for the shapes the project's
// own encoder never makes: grey pictures, progressions, hand-made scan
// scripts.

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace zolt::testing_support {

// A w x h picture of `components` channels (1 grey, 3 RGB), sample(x, y, c)
// giving each sample, with libjpeg's simple progression or the scan script
// `scans` when not empty.
template <typename Sample>
std::vector<std::uint8_t> scripted_jpeg(int w, int h, int components, Sample&& sample,
                                        const std::vector<jpeg_scan_info>& scans = {}, bool simple_progression = false)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    jpeg_mem_dest(&c, &buf, &len);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    if (simple_progression)
        jpeg_simple_progression(&c);
    if (!scans.empty()) {
        c.scan_info = scans.data();
        c.num_scans = int(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(w) * std::size_t(components));
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < components; ++k)
                row[std::size_t(x) * std::size_t(components) + std::size_t(k)] = JSAMPLE(sample(x, y, k) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> out(buf, buf + len);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
}

}  // namespace zolt::testing_support
