// Fuzz harness of the JPEG picture object: a load succeeds within the decoding
// budget with a consistent image, or fails and keeps the picture it had.
#include <cstdlib>

#include "documents/jpeg/jpeg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zolt::JpegPicture picture;
    std::string error;
    zolt::DecodedPicture decoded;
    if (!picture.load(std::vector<std::uint8_t>(data, data + size), error, &decoded)) {
        if (!picture.empty() || error.empty())
            std::abort();
        return 0;
    }
    const std::uint64_t pixels = std::uint64_t(decoded.width) * std::uint64_t(decoded.height);
    if (decoded.width != picture.width() || decoded.height != picture.height() || pixels == 0 ||
        pixels > zolt::max_picture_pixels || decoded.rgb.size() != pixels * 3 || picture.bytes().size() != size)
        std::abort();
    return 0;
}
