/*
 * Keeps the page files and the definition file of one folder, on disk and in the shared
 * CacheMemory that holds the definition values and last page header. save_page stamps the header
 * in memory, encodes the picture as JPEG or BMP and writes the page file through write_cache_file.
 * load_page checks the file exists, reads it under a size cap, decodes the page file, then decodes
 * its picture. A page failing any of these is deleted along with the definition file, and the user
 * is told. Page numbers run 1..max_pages, and the counting and deleting loops assume no gaps.
 */
#include "mDialogs/pages/cache_store.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <cerrno>
#include <filesystem>

#include "documents/jpeg/jpeg_picture.h"
#include "fileio/checked_write.h"
#include "mDialogs/pages/page_grid.h"
#include "seams/prompts.h"

namespace zolt {

namespace {

namespace fs = std::filesystem;

// A page file holds at most a page picture (4,172,000 pixels, 4 bytes each
// in the worst BMP) and the cells of 999 pages of 300: far below this.
constexpr std::size_t max_page_file_bytes = 96u * 1024u * 1024u;
// Passed as the size cap to read_file_bytes, so a larger definition file is reported as
// unreadable.
constexpr std::size_t max_definition_bytes = 64u * 1024u;
constexpr int page_jpeg_quality = 90;

// With an error_code nothing throws; any failure to stat gives false. fs::status follows links, so
// a link to a regular file counts as one.
bool is_regular_file(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));
}

// False both when nothing was there and on error; delete_page_files_from stops on that false.
bool remove_file(const std::string& path)
{
    std::error_code ec;
    return fs::remove(path, ec);
}

// A link placed where a cache file goes is removed first, so writing the
// cache can never replace a file elsewhere.
bool write_cache_file(const std::string& path, std::string_view bytes, fileio::WriteError& err)
{
    // symlink_status does not follow the link, so the removal deletes the link itself, not its
    // target.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec)))
        fs::remove(path, ec);
    return fileio::write_file(path, bytes, &err);
}

// Failures of making the file at all, as against failing while writing it.
bool cannot_create(int code)
{
    // save_page uses this to tell the user the path cannot hold a cache, without deleting the old
    // page or setting the error state.
    return code == EACCES || code == EPERM || code == EROFS || code == ENOENT || code == ENOTDIR ||
           code == EISDIR || code == EINVAL || code == ENAMETOOLONG || code == ELOOP;
}

QString from_bytes(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

CacheMemory& program_cache_memory()
{
    // A function-local static, built on first call (thread-safe in C++11), so every CacheStore
    // made with the default shares it.
    static CacheMemory memory;
    return memory;
}

bool encode_page_picture(const QImage& page, PageSaveMode mode, std::string& out, std::string& error)
{
    if (page.isNull()) {
        error = "no page image";
        return false;
    }
    if (mode == PageSaveMode::Bitmap) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "bmp");
        if (!writer.write(page.convertToFormat(QImage::Format_RGB32))) {
            error = writer.errorString().toStdString();
            return false;
        }
        out.assign(bytes.constData(), std::size_t(bytes.size()));
        return true;
    }
    // Packed rows are needed because QImage pads each scanline to 4 bytes: width 5 gives 15 bytes
    // of pixels in a 16-byte line, so each row is copied separately.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    DecodedPicture picture;
    picture.width = rgb.width();
    picture.height = rgb.height();
    const std::size_t stride = std::size_t(rgb.width()) * 3;
    picture.rgb.resize(stride * std::size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), stride, picture.rgb.data() + stride * std::size_t(y));
    std::vector<std::uint8_t> jpeg;
    if (!encode_jpeg(picture, page_jpeg_quality, jpeg, error))
        return false;
    out.assign(jpeg.begin(), jpeg.end());
    return true;
}

bool decode_page_picture(const std::string& bytes, PageSaveMode mode, QImage& out, std::string& error)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (mode == PageSaveMode::Jpeg) {
        DecodedPicture picture;
        if (!decode_jpeg(data, bytes.size(), picture, error, JpegLimits{std::uint64_t(max_page_pixels)}))
            return false;
        // This QImage wraps picture.rgb without copying; the conversion below makes the copy that
        // outlives picture.
        QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
        out = image.convertToFormat(QImage::Format_RGB32);
        return true;
    }
    // fromRawData does not copy, which is fine because bytes outlives the reader here.
    QByteArray array = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The size comes from the BMP header before any pixel is decoded; the product is taken in long
    // long so large sides cannot overflow.
    if (!size.isValid() || size.isEmpty() || static_cast<long long>(size.width()) * size.height() > max_page_pixels) {
        error = "not a page picture";
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        error = reader.errorString().toStdString();
        return false;
    }
    out = image.convertToFormat(QImage::Format_RGB32);
    return true;
}

CacheStore::CacheStore(CacheLocations where, Prompts& prompts, int& error_state, CacheSettings settings,
                       CacheMemory& memory)
    : where_(std::move(where)), prompts_(prompts), error_state_(error_state), settings_(settings), memory_(memory)
{
}

std::string CacheStore::page_path(int n) const
{
    return page_file_name(where_.cache_base_path, n);
}

bool CacheStore::page_exists(int n) const
{
    return n >= 1 && n <= max_pages && is_regular_file(page_path(n));
}

void CacheStore::read_definition_file(int& current_page)
{
    const std::string& path = where_.definition_file_path;
    // A missing file resets memory to defaults and writes them; the write result is not checked,
    // and page 1 is chosen either way.
    if (!is_regular_file(path)) {
        memory_.definition = DefinitionValues{};
        fileio::WriteError err;
        write_cache_file(path, encode_definition(memory_.definition), err);
        current_page = 1;
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, bytes, error, max_definition_bytes) ||
        !decode_definition(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           memory_.definition)) {
        // current_page keeps the caller's value here.
        prompts_.message(cache_messages::definition_unreadable);
        return;
    }
    current_page = memory_.definition.page;
}

void CacheStore::write_definition_file(int scroll, int current_page)
{
    // Memory is updated even when saving is off, so the values carry to the next dialog run.
    memory_.definition.version = definition_version;
    memory_.definition.scroll = scroll;
    memory_.definition.page = current_page;
    if (!settings_.save_samnaile)
        return;
    fileio::WriteError err;
    write_cache_file(where_.definition_file_path, encode_definition(memory_.definition), err);
}

int CacheStore::count_page_files() const
{
    int n = 0;
    // Counts only the unbroken run from page 1: with files 1, 2 and 4 present, this returns 2.
    while (n < max_pages && page_exists(n + 1))
        ++n;
    return n;
}

bool CacheStore::save_page(int n, const QImage& page, const std::vector<ThumbCell>& cells,
                           const std::string& abort_marker)
{
    if (!settings_.save_samnaile)
        return true;
    const std::string path = page_path(n);
    // The header in memory changes before the write, so it matches the last attempt even when
    // saving fails.
    memory_.header.count = settings_.samnaile_count;
    memory_.header.abort_marker = abort_marker;
    PageFile file;
    file.header = memory_.header;
    file.cells = cells;
    std::string error;
    bool written = encode_page_picture(page, settings_.save_mode, file.picture, error);
    fileio::WriteError err;
    if (written) {
        written = write_cache_file(path, encode_page_file(file), err);
        // A creation failure returns at once and leaves any old file in place; other failures fall
        // through to removal below.
        if (!written && cannot_create(err.code)) {
            prompts_.message(QString::fromStdString(path) + cache_messages::cannot_save_suffix);
            return false;
        }
    }
    if (!written) {
        // The old page no longer matches the cells in memory.
        remove_file(path);
        if (settings_.show_errors)
            prompts_.message(cache_messages::cannot_write);
        error_state_ = error_save_failed;
        return false;
    }
    return true;
}

LoadResult CacheStore::load_page(int n, LoadedPage& out)
{
    // Only cells are cleared; header and image are left as they were unless the load succeeds.
    out.cells.clear();
    const std::string path = page_path(n);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!page_exists(n))
        return LoadResult::Missing;
    if (!read_file_bytes(path, bytes, error, max_page_file_bytes)) {
        drop_damaged_page(n);
        prompts_.message(cache_messages::damaged_page);
        return LoadResult::Damaged;
    }
    // An empty file counts as missing and is neither deleted nor reported.
    if (bytes.empty())
        return LoadResult::Missing;
    PageFile file;
    PageDecodeError damage;
    if (!decode_page_file(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file,
                          damage)) {
        prompts_.message(cache_messages::damaged_page);
        drop_damaged_page(n);
        return LoadResult::Damaged;
    }
    // Set before the picture is decoded, so a page whose picture fails still replaces the header
    // in memory.
    memory_.header = file.header;
    QImage image;
    if (!decode_page_picture(file.picture, settings_.save_mode, image, error)) {
        drop_damaged_page(n);
        prompts_.message(from_bytes(error));
        return LoadResult::Damaged;
    }
    out.header = std::move(file.header);
    out.image = std::move(image);
    out.cells = std::move(file.cells);
    return LoadResult::Loaded;
}

void CacheStore::delete_page_files_from(int n)
{
    // Stops at the first page that cannot be removed, normally the first missing one; n below 1
    // starts at page 1.
    for (int k = std::max(1, n); k <= max_pages; ++k)
        if (!remove_file(page_path(k)))
            break;
}

void CacheStore::discard_cache()
{
    remove_file(page_path(1));
    remove_file(where_.definition_file_path);
}

void CacheStore::drop_damaged_page(int n)
{
    remove_file(page_path(n));
    remove_file(where_.definition_file_path);
}

}  // namespace zolt
