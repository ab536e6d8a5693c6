#pragma once
// A JPEG picture that keeps its compressed bytes exactly as read, so a saved
// skeleton file carries the picture without re-encoding.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// The budget of one decode. Every picture a camera or phone makes passes
// (baseline up to 50 MP, progressive with the usual ten or so scans); any
// other input stays within about 2 s and 300 MB on a small machine.
//
// Pixels: 50 MP, counted in binary so that 8192 x 6144 sensors fit.
constexpr std::uint64_t max_picture_pixels = 50ull << 20;
// Memory: the RGB output (3 bytes a pixel) plus, for progressive and other
// multi-scan files, libjpeg's whole-picture coefficient buffer (128 bytes a
// block). A 50 MP 4:2:0 progressive picture needs 3 + 3 bytes a pixel.
constexpr std::uint64_t max_decode_bytes = 320ull << 20;
// Work: every scan is charged the samples of the components it covers, so a
// file cannot make libjpeg walk a big picture hundreds of times. Sixteen full
// passes over 50 MP leave room for the usual progressions (about eight).
constexpr std::uint64_t max_scan_samples = 16 * max_picture_pixels;
// No encoder writes more scans; far fewer bytes than that can ask for them.
constexpr int max_progressive_scans = 500;

struct JpegLimits {
    std::uint64_t max_pixels = max_picture_pixels;
    std::uint64_t max_bytes = max_decode_bytes;
    std::uint64_t max_scan_samples = zolt::max_scan_samples;
};

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, rows top to bottom
};

// Decodes JPEG bytes. Any damage, truncation included, is a failure with a
// reason in `error`; libjpeg is never allowed to end the process. A picture
// beyond the limits is refused the same way: its declared size, memory and
// data size are checked from the header before anything big is allocated,
// and its scans are charged as they arrive.
bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error,
                 const JpegLimits& limits = {});

// Reads only the header: width and height. Same checks, no decoding.
bool read_jpeg_size(const std::uint8_t* data, std::size_t size, int& width, int& height, std::string& error,
                    const JpegLimits& limits = {});

// Encodes RGB pixels as a baseline JPEG.
bool encode_jpeg(const DecodedPicture& picture, int quality, std::vector<std::uint8_t>& out, std::string& error);

class JpegPicture {
public:
    // Takes the bytes and checks that they decode; on failure the picture is
    // left as it was. The image decoded on the way is handed out on request.
    bool load(std::vector<std::uint8_t> bytes, std::string& error, DecodedPicture* decoded = nullptr);
    bool load_file(const std::string& path, std::string& error, DecodedPicture* decoded = nullptr);
    void clear();

    bool empty() const { return bytes_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Decodes the kept bytes again (they were checked at load).
    bool decode(DecodedPicture& out, std::string& error) const;

private:
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
};

// Reads a whole file, refusing ones above `limit` bytes.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& out, std::string& error,
                     std::size_t limit = 512u * 1024u * 1024u);

// Decoding a JPEG file row by row, for callers that reduce the picture as it
// arrives and so never hold it whole.
class JpegRowSink {
public:
    virtual ~JpegRowSink() = default;
    // The header is read: the picture is width x height. Set cover_w and
    // cover_h to let the decoder shrink by DCT scaling (n/8, n = 1..8) to the
    // smallest output that is still at least that large; leave them 0 for
    // full size. Return false (with a reason) to refuse the picture.
    virtual bool begin(int width, int height, int& cover_w, int& cover_h, std::string& error) = 0;
    // The output size is fixed; rows 0 .. out_h-1 follow, out_w R, G, B
    // bytes each. Return false to refuse.
    virtual bool start(int out_w, int out_h, std::string& error) = 0;
    virtual void row(const std::uint8_t* rgb) = 0;
    // Where the next row may be decoded to spare a copy (out_w * 3 bytes),
    // or null for the decoder's own buffer.
    virtual std::uint8_t* row_buffer() { return nullptr; }
};

struct JpegStreamOptions {
    // Faster inverse DCT and plain chroma upsampling: for pictures that are
    // only stretched afterwards, where exact pixels do not matter.
    bool fast = false;
    // Polled between scanlines; when set the decode ends with error "stopped".
    const std::atomic<bool>* stop = nullptr;
    std::uint64_t max_pixels = max_picture_pixels;
    // Bound on libjpeg's whole-picture buffers (progressive files keep every
    // coefficient); a file that needs more is refused.
    long max_memory = 128L * 1024 * 1024;
};

// Same failure rules as decode_jpeg; the file is read through a stream, never
// loaded whole.
bool stream_jpeg_file(const std::string& path, JpegRowSink& sink, std::string& error,
                      const JpegStreamOptions& options = {});

}  // namespace zolt
