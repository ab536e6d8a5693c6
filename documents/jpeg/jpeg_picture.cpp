/*
 * Decodes and encodes JPEG through libjpeg within a budget of pixels, memory and scan work, and
 * keeps loaded files in JpegPicture. Every decode runs inside with_decompressor_from, whose error
 * manager longjmps back on libjpeg errors, damaging warnings, too many scans or too much scan
 * work, so each public call returns false with a message instead of exiting. check_header refuses
 * sizes, memory needs and data lengths the budget or the file cannot support before anything is
 * allocated. decode_jpeg fills a whole RGB buffer from memory; stream_jpeg_file reads a file
 * through a large-buffer source and hands rows, possibly scaled down, to a sink.
 */
#include "jpeg_picture.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <fstream>

#include <sys/stat.h>

#include <jpeglib.h>
#include <jerror.h>

namespace zolt {

namespace {

// pub must stay the first member: the handlers receive only cinfo->err and cast it back to
// ErrorManager. jump is set by each decode's or encode's setjmp, and message holds the text
// returned as the error.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The work budget, charged scan by scan by the progress monitor.
    std::uint64_t max_scan_samples = 0;
    // scan_samples sums the coefficients of every scan charged so far; charged_scan is the number
    // of the last scan charged.
    std::uint64_t scan_samples = 0;
    int charged_scan = 0;
};

// Stores the reason and jumps to the active setjmp, so a refusal ends the decode exactly as a
// libjpeg error does.
[[noreturn]] void refuse(j_common_ptr cinfo, const char* why)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", why);
    std::longjmp(err->jump, 1);
}

// libjpeg's default handler calls exit(); we jump back instead.
void on_error(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about a truncated file or corrupt data would otherwise decode as
// grey filler, so they make the picture damaged. A few warnings describe
// odd but intact files and are let through.
void on_message(j_common_ptr cinfo, int level)
{
    // Levels 0 and above are trace messages and are ignored; only warnings (level -1) are judged.
    if (level >= 0)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
        return;
    default:
        on_error(cinfo);
    }
}

// Counts the 8 x 8 blocks of one component, multiplied in 64 bits so that large frames cannot
// overflow.
std::uint64_t blocks_of(const jpeg_component_info& c)
{
    return std::uint64_t(c.width_in_blocks) * c.height_in_blocks;
}

// Called before every row of MCUs that libjpeg reads, so each scan is seen
// when it starts and charged once.
void on_progress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // The scan count is checked on every call, before any charge is made.
    if (d->input_scan_number > max_progressive_scans)
        refuse(cinfo, "too many scans");
    // A scan is charged once, at its first call: each component in it adds its blocks times 64. A
    // full-resolution component of a 4000 x 3000 picture costs 500 x 375 x 64 = 12,000,000 per
    // scan, so the total grows with the number of scans.
    if (d->input_scan_number > err->charged_scan) {
        err->charged_scan = d->input_scan_number;
        for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
            if (d->cur_comp_info[i] != nullptr)
                err->scan_samples += blocks_of(*d->cur_comp_info[i]) * DCTSIZE2;
        if (err->scan_samples > err->max_scan_samples)
            refuse(cinfo, "scans cost more than the decoding budget");
    }
}

// Runs body on a decompressor reading through set_source. Everything body
// keeps across libjpeg calls must be trivially destructible or live outside,
// since an error jumps back here.
template <typename SetSource, typename Body>
bool with_decompressor_from(const JpegLimits& limits, std::string& error, SetSource set_source, Body body)
{
    // cinfo and err live in the frame the longjmp returns to, so both are still valid when the
    // error branch destroys the decompressor.
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    err.max_scan_samples = limits.max_scan_samples;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    err.pub.emit_message = on_message;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = on_progress;
    // setjmp comes before the first libjpeg call that can fail; a jump lands here with the message
    // already written, and the decompressor is destroyed before returning false.
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Without this hook on_progress never runs, and neither the scan limit nor the budget would
    // apply.
    cinfo.progress = &progress;
    set_source(cinfo);
    const bool ok = body(cinfo, error);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// A file source with a large buffer: libjpeg-turbo decodes a block with its
// fast Huffman path only while a whole MCU's worth of bytes is buffered, and
// the stdio source's 4 KB buffer leaves most blocks on the slow path.
struct FileSource {
    jpeg_source_mgr pub;
    std::FILE* file;
    JOCTET* buffer;
    bool started;
};

constexpr std::size_t file_source_buffer = 256 * 1024;
const JOCTET fake_eoi[2] = {0xFF, JPEG_EOI};

void file_source_init(j_decompress_ptr) {}
void file_source_term(j_decompress_ptr) {}

boolean file_source_fill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    const std::size_t n = std::fread(src->buffer, 1, file_source_buffer, src->file);
    // Nothing read: an empty file is an error at once, while an end after some data is a truncated
    // file.
    if (n == 0) {
        if (!src->started)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file: the warning makes it damaged (see on_message).
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = fake_eoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->started = true;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

// A skip longer than the buffer refills it, subtracting what each fill held, until the rest lies
// inside the buffer.
void file_source_skip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        file_source_fill(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// The struct and its buffer come from libjpeg's permanent pool, so jpeg_destroy_decompress frees
// them; the FILE stays the caller's to close. bytes_in_buffer 0 makes the first read call
// file_source_fill.
void file_source(j_decompress_ptr cinfo, std::FILE* file)
{
    auto* src = static_cast<FileSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(FileSource)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, file_source_buffer));
    src->file = file;
    src->started = false;
    src->pub.init_source = file_source_init;
    src->pub.fill_input_buffer = file_source_fill;
    src->pub.skip_input_data = file_source_skip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = file_source_term;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

template <typename Body>
bool with_decompressor(const std::uint8_t* data, std::size_t size, const JpegLimits& limits, std::string& error,
                       Body body)
{
    // Null data or fewer than four bytes are refused before libjpeg is set up.
    if (data == nullptr || size < 4) {
        error = "not a JPEG file";
        return false;
    }
    return with_decompressor_from(
        limits, error,
        [&](jpeg_decompress_struct& cinfo) { jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size)); }, body);
}

// Rounds v up to a multiple of to: round_up(375, 2) = 376; a non-positive to leaves v unchanged.
std::uint64_t round_up(std::uint64_t v, int to)
{
    return to > 0 ? (v + std::uint64_t(to) - 1) / std::uint64_t(to) * std::uint64_t(to) : v;
}

// The checks a header must pass before anything is allocated for it.
bool check_header(jpeg_decompress_struct& cinfo, std::size_t size, const JpegLimits& limits, std::string& error)
{
    const std::uint64_t pixels = std::uint64_t(cinfo.image_width) * cinfo.image_height;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || pixels > limits.max_pixels) {
        error = "picture size out of range";
        return false;
    }
    const bool multi_scan = jpeg_has_multiple_scans(&cinfo);
    std::uint64_t all_blocks = 0, fewest_blocks = UINT64_MAX, coefficient_bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        all_blocks += blocks_of(c);
        fewest_blocks = std::min(fewest_blocks, blocks_of(c));
        // A multi-scan decode keeps every coefficient, padded to whole sampling factors, as 2-byte
        // JCOEF values: three full-resolution components of a 4000 x 3000 picture need 3 x 500 x
        // 375 x 64 x 2 = 72,000,000 bytes on top of the 36,000,000 of RGB output.
        coefficient_bytes += round_up(c.width_in_blocks, c.h_samp_factor) * round_up(c.height_in_blocks, c.v_samp_factor) *
                             DCTSIZE2 * sizeof(JCOEF);
    }
    const std::uint64_t output_bytes = pixels * 3;
    const std::uint64_t needed = output_bytes + (multi_scan ? coefficient_bytes : 0);
    if (needed > limits.max_bytes) {
        error = "picture needs more memory than the decoding budget";
        return false;
    }
    // Huffman coding spends at least one bit on every block of a scan. A
    // single scan covers every block; a progression at least starts with the
    // DC scan of one component. Fewer bytes than that are a truncated file or
    // a lying header, refused before its buffers are made.
    if (!cinfo.arith_code) {
        // Example: a 7000 x 7000 frame with three full-resolution components has 875 x 875 blocks
        // each, 2,296,875 in all, so a baseline file of about 287,109 bytes or fewer is refused.
        const std::uint64_t least_bits = multi_scan ? fewest_blocks : all_blocks;
        if (std::uint64_t(size) * 8 < least_bits) {
            error = "too little data for the declared size";
            return false;
        }
    }
    return true;
}

// For a whole decode, after check_header: what libjpeg allocates for itself
// stays within what the output leaves of the budget.
void cap_decoder_memory(jpeg_decompress_struct& cinfo, const JpegLimits& limits)
{
    // check_header has already kept output_bytes within max_bytes, so the subtraction cannot wrap;
    // 4 MiB is added on top, and the sum is capped at LONG_MAX to fit the long field.
    const std::uint64_t output_bytes = std::uint64_t(cinfo.image_width) * cinfo.image_height * 3;
    cinfo.mem->max_memory_to_use = long(std::min<std::uint64_t>(limits.max_bytes - output_bytes + (4u << 20), LONG_MAX));
}

}  // namespace

bool read_jpeg_size(const std::uint8_t* data, std::size_t size, int& width, int& height, std::string& error,
                    const JpegLimits& limits)
{
    // Reads only the header, but runs the same check_header that decode_jpeg applies before
    // decoding.
    return with_decompressor(data, size, limits, error, [&](jpeg_decompress_struct& cinfo, std::string& e) {
        jpeg_read_header(&cinfo, TRUE);
        if (!check_header(cinfo, size, limits, e))
            return false;
        width = static_cast<int>(cinfo.image_width);
        height = static_cast<int>(cinfo.image_height);
        return true;
    });
}

bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error,
                 const JpegLimits& limits)
{
    // result lives outside the lambda, so its vector is destroyed normally even when an error
    // jumps out of the body, and out changes only on success.
    DecodedPicture result;
    const bool ok = with_decompressor(data, size, limits, error, [&](jpeg_decompress_struct& cinfo, std::string& e) {
        jpeg_read_header(&cinfo, TRUE);
        if (!check_header(cinfo, size, limits, e))
            return false;
        cap_decoder_memory(cinfo, limits);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        result.width = static_cast<int>(cinfo.output_width);
        result.height = static_cast<int>(cinfo.output_height);
        const std::size_t stride = std::size_t(result.width) * 3;
        // Reserved, not filled: pages are touched only as rows arrive, so a
        // file that ends early costs only the rows it really had.
        result.rgb.reserve(stride * std::size_t(result.height));
        while (cinfo.output_scanline < cinfo.output_height) {
            // Each row grows the vector by one stride within the reserved capacity, so data()
            // never moves and the row pointer stays valid.
            result.rgb.resize(result.rgb.size() + stride);
            JSAMPROW row = result.rgb.data() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        return true;
    });
    if (ok)
        out = std::move(result);
    return ok;
}

// Encodes the RGB rows with libjpeg's defaults at the given quality, with baseline forced;
// jpeg_mem_dest allocates the output, which is copied to out and freed here on both paths.
bool encode_jpeg(const DecodedPicture& picture, int quality, std::vector<std::uint8_t>& out, std::string& error)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < std::size_t(picture.width) * std::size_t(picture.height) * 3) {
        error = "no picture to encode";
        return false;
    }
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    // Declared before setjmp so the error branch can free whatever jpeg_mem_dest had allocated.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t(picture.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.rgb.data() + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(buffer, buffer + length);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

// The bytes are decoded in full first; size and bytes are replaced only if that succeeds, so a
// failed load leaves the previous picture as it was.
bool JpegPicture::load(std::vector<std::uint8_t> bytes, std::string& error, DecodedPicture* decoded)
{
    DecodedPicture probe;
    if (!decode_jpeg(bytes.data(), bytes.size(), probe, error))
        return false;
    width_ = probe.width;
    height_ = probe.height;
    bytes_ = std::move(bytes);
    if (decoded)
        *decoded = std::move(probe);
    return true;
}

bool JpegPicture::load_file(const std::string& path, std::string& error, DecodedPicture* decoded)
{
    std::vector<std::uint8_t> bytes;
    if (!read_file_bytes(path, bytes, error))
        return false;
    return load(std::move(bytes), error, decoded);
}

void JpegPicture::clear()
{
    bytes_.clear();
    width_ = 0;
    height_ = 0;
}

bool JpegPicture::decode(DecodedPicture& out, std::string& error) const
{
    // Decodes the stored bytes again on every call, with the default limits.
    return decode_jpeg(bytes_.data(), bytes_.size(), out, error);
}

// The size is found by seeking to the end and checked against limit before the buffer is
// allocated; an empty file succeeds with an empty vector, and out is touched only on success.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& out, std::string& error, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0 || static_cast<std::uint64_t>(end) > limit) {
        error = "cannot read " + path;
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), end)) {
        error = "cannot read " + path;
        return false;
    }
    out = std::move(bytes);
    return true;
}

// begin is told the full size and returns the size the output must cover, start gets the size
// actually decoded, and row gets each row in turn. The file is closed after with_decompressor_from
// returns, on errors too, since their jumps land inside it.
bool stream_jpeg_file(const std::string& path, JpegRowSink& sink, std::string& error, const JpegStreamOptions& options)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    struct stat st{};
    if (fstat(fileno(file), &st) != 0) {
        std::fclose(file);
        error = "cannot read " + path;
        return false;
    }
    JpegLimits limits;
    limits.max_pixels = options.max_pixels;
    const bool ok = with_decompressor_from(
        limits, error, [&](jpeg_decompress_struct& cinfo) { file_source(&cinfo, file); },
        [&](jpeg_decompress_struct& cinfo, std::string& e) {
            jpeg_read_header(&cinfo, TRUE);
            // The data is not in memory, so the too-little-data check uses the file size from
            // fstat.
            if (!check_header(cinfo, static_cast<std::size_t>(st.st_size), limits, e))
                return false;
            // Rows are handed on, never kept: only libjpeg's own buffers count.
            cinfo.mem->max_memory_to_use = options.max_memory;
            int cover_w = 0;
            int cover_h = 0;
            if (!sink.begin(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), cover_w,
                            cover_h, e))
                return false;
            cinfo.out_color_space = JCS_RGB;
            if (options.fast) {
                cinfo.dct_method = JDCT_IFAST;
                cinfo.do_fancy_upsampling = FALSE;
            }
            cinfo.scale_denom = 8;
            cinfo.scale_num = 8;
            // Picks the smallest scale n/8 whose output still covers the requested size: a 4000 x
            // 3000 file with a 90 x 90 cover stops at n = 1, giving 500 x 375. If no scale covers
            // it, n ends at 8, which is full size.
            if (cover_w > 0 && cover_h > 0) {
                for (unsigned n = 1; n <= 8; ++n) {
                    cinfo.scale_num = n;
                    jpeg_calc_output_dimensions(&cinfo);
                    if (cinfo.output_width >= JDIMENSION(cover_w) && cinfo.output_height >= JDIMENSION(cover_h))
                        break;
                }
            }
            jpeg_start_decompress(&cinfo);
            if (!sink.start(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), e))
                return false;
            // The row buffer lives in libjpeg's pool, so an error jump frees it.
            JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                       cinfo.output_width * 3, 1);
            while (cinfo.output_scanline < cinfo.output_height) {
                // Checked before every row, so a stop takes effect within one scan line; relaxed
                // ordering is enough, since only the flag itself is read.
                if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
                    e = "stopped";
                    return false;
                }
                // The sink may offer its own row to decode into; otherwise the pool row is used,
                // and either way sink.row gets the row that was filled.
                JSAMPROW target = sink.row_buffer();
                if (target == nullptr)
                    target = row[0];
                jpeg_read_scanlines(&cinfo, &target, 1);
                sink.row(target);
            }
            jpeg_finish_decompress(&cinfo);
            return true;
        });
    std::fclose(file);
    return ok;
}

}  // namespace zolt
