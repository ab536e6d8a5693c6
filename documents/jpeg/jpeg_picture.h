#pragma once
// A JPEG picture that keeps its compressed bytes exactly as read, so a saved
// skeleton file carries the picture without re-encoding.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// Pictures above this many pixels are refused: a small hostile file can
// otherwise announce gigabytes of pixels.
constexpr std::uint64_t max_picture_pixels = 100'000'000;
constexpr int max_progressive_scans = 500;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, rows top to bottom
};

// Decodes JPEG bytes. Any damage, truncation included, is a failure with a
// reason in `error`; libjpeg is never allowed to end the process. Progressive
// files with more scans than any real encoder writes are refused too, since
// they only serve to make decoding take minutes.
bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error,
                 std::uint64_t max_pixels = max_picture_pixels);

// Reads only the header: width and height. Same failure rules.
bool read_jpeg_size(const std::uint8_t* data, std::size_t size, int& width, int& height, std::string& error,
                    std::uint64_t max_pixels = max_picture_pixels);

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
