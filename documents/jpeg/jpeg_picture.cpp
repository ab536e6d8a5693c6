#include "jpeg_picture.h"

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <fstream>

#include <jpeglib.h>
#include <jerror.h>

namespace zolt {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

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

void on_progress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > max_progressive_scans) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "more than %d scans", max_progressive_scans);
            std::longjmp(err->jump, 1);
        }
    }
}

// Runs body on a decompressor reading through set_source. Everything body
// keeps across libjpeg calls must be trivially destructible or live outside,
// since an error jumps back here.
template <typename SetSource, typename Body>
bool with_decompressor_from(std::string& error, SetSource set_source, Body body)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    err.pub.emit_message = on_message;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = on_progress;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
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
bool with_decompressor(const std::uint8_t* data, std::size_t size, std::string& error, Body body)
{
    if (data == nullptr || size < 4) {
        error = "not a JPEG file";
        return false;
    }
    return with_decompressor_from(
        error, [&](jpeg_decompress_struct& cinfo) { jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size)); },
        body);
}

bool check_size(const jpeg_decompress_struct& cinfo, std::uint64_t max_pixels, std::string& error)
{
    const std::uint64_t pixels = std::uint64_t(cinfo.image_width) * cinfo.image_height;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || pixels > max_pixels) {
        error = "picture size out of range";
        return false;
    }
    return true;
}

}  // namespace

bool read_jpeg_size(const std::uint8_t* data, std::size_t size, int& width, int& height, std::string& error,
                    std::uint64_t max_pixels)
{
    return with_decompressor(data, size, error, [&](jpeg_decompress_struct& cinfo, std::string& e) {
        jpeg_read_header(&cinfo, TRUE);
        if (!check_size(cinfo, max_pixels, e))
            return false;
        width = static_cast<int>(cinfo.image_width);
        height = static_cast<int>(cinfo.image_height);
        return true;
    });
}

bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error,
                 std::uint64_t max_pixels)
{
    DecodedPicture result;
    const bool ok = with_decompressor(data, size, error, [&](jpeg_decompress_struct& cinfo, std::string& e) {
        jpeg_read_header(&cinfo, TRUE);
        if (!check_size(cinfo, max_pixels, e))
            return false;
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        result.width = static_cast<int>(cinfo.output_width);
        result.height = static_cast<int>(cinfo.output_height);
        const std::size_t stride = std::size_t(result.width) * 3;
        result.rgb.resize(stride * std::size_t(result.height));
        while (cinfo.output_scanline < cinfo.output_height) {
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
    return decode_jpeg(bytes_.data(), bytes_.size(), out, error);
}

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

bool stream_jpeg_file(const std::string& path, JpegRowSink& sink, std::string& error, const JpegStreamOptions& options)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    const bool ok = with_decompressor_from(
        error, [&](jpeg_decompress_struct& cinfo) { file_source(&cinfo, file); },
        [&](jpeg_decompress_struct& cinfo, std::string& e) {
            cinfo.mem->max_memory_to_use = options.max_memory;
            jpeg_read_header(&cinfo, TRUE);
            if (!check_size(cinfo, options.max_pixels, e))
                return false;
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
                if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
                    e = "stopped";
                    return false;
                }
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
