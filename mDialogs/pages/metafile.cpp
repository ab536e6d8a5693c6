#include "metafile.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include "documents/jpeg/jpeg_picture.h"

namespace thumbs {

namespace {

// Metafiles are small; a larger file is not one we try to play.
constexpr std::size_t max_metafile_bytes = 16u * 1024 * 1024;
// libwmf's bundled drawing layer keeps font caches in globals.
std::mutex wmf_mutex;
// The own size is taken at the screen resolution the program was made for.
constexpr double screen_dpi = 96;
// Sides beyond this are not a picture anyone draws; they only cost memory.
constexpr unsigned max_side = 32767;

bool has_extension(const std::string& path, const char* ext)
{
    if (path.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - 4 + i])) != ext[i])
            return false;
    return true;
}

// One libwmf session over the file's bytes, scanned and ready to play.
class WmfSession {
public:
    explicit WmfSession(std::vector<std::uint8_t>& bytes)
    {
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None) {
            if (api_)
                wmf_api_destroy(api_);
            api_ = nullptr;
            return;
        }
        ok_ = wmf_mem_open(api_, bytes.data(), static_cast<long>(bytes.size())) == wmf_E_None;
        opened_ = ok_;
        ok_ = ok_ && wmf_scan(api_, 0, &bbox_) == wmf_E_None;
        // The scan finds the extent of what is drawn; a placeable file names
        // its own frame, which is what a drawing of the file fills.
        float frame_w = 0, frame_h = 0;
        if (ok_ && wmf_size(api_, &frame_w, &frame_h) == wmf_E_None && frame_w > 0 && frame_h > 0 &&
            api_->File->placeable != 0) {
            bbox_.TL = {0, 0};
            bbox_.BR = {frame_w, frame_h};
        }
    }
    ~WmfSession()
    {
        if (api_) {
            if (opened_)
                wmf_mem_close(api_);
            wmf_api_destroy(api_);
        }
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    bool ok() const { return api_ != nullptr && ok_; }
    wmfAPI* api() const { return api_; }
    wmfD_Rect& bbox() { return bbox_; }

private:
    wmfAPI* api_ = nullptr;
    wmfD_Rect bbox_{};
    bool ok_ = false;
    bool opened_ = false;
};

}  // namespace

bool Metafile::load(const std::string& path, std::string& error)
{
    width_ = height_ = 0;
    bytes_.clear();
    if (has_extension(path, ".emf")) {
        // No maintained library of the system plays enhanced metafiles
        // (libUEMF reads and writes their records but draws nothing).
        error = "EMF pictures cannot be shown";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!zolt::read_file_bytes(path, bytes, error, max_metafile_bytes))
        return false;
    std::lock_guard lock(wmf_mutex);
    WmfSession session(bytes);
    unsigned w = 0, h = 0;
    if (!session.ok() || wmf_display_size(session.api(), &w, &h, screen_dpi, screen_dpi) != wmf_E_None) {
        error = "not a readable metafile";
        return false;
    }
    if (w == 0 || h == 0 || w > max_side || h > max_side) {
        error = "metafile size out of range";
        return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    bytes_ = std::move(bytes);
    return true;
}

QImage Metafile::render(int w, int h, const QColor& background, std::string& error) const
{
    if (bytes_.empty() || w < 1 || h < 1 || unsigned(w) > max_side || unsigned(h) > max_side) {
        error = "no metafile to draw";
        return {};
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        error = "out of memory";
        return {};
    }
    std::vector<std::uint8_t> bytes = bytes_;
    std::lock_guard lock(wmf_mutex);
    WmfSession session(bytes);
    if (!session.ok()) {
        error = "not a readable metafile";
        return {};
    }
    auto* device = WMF_GD_GetData(session.api());
    device->type = wmf_gd_image;
    device->bbox = session.bbox();
    device->width = static_cast<unsigned>(w);
    device->height = static_cast<unsigned>(h);
    if (wmf_play(session.api(), 0, &session.bbox()) != wmf_E_None || device->gd_image == nullptr) {
        error = "the metafile could not be played";
        return {};
    }
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (pixels == nullptr) {
        error = "the metafile could not be played";
        return {};
    }
    // The drawing layer's pixels: 7-bit alpha (0 opaque, 127 clear) above
    // 8-bit red, green, blue; laid over the background, premultiplied.
    const QRgb under = qPremultiply(background.rgba());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto p = static_cast<std::uint32_t>(pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
            const int a = 255 - (int((p >> 24) & 0x7F) * 255 + 63) / 127;
            const auto mix = [&](int top, int below) { return (top * a + below * (255 - a) + 127) / 255; };
            line[x] = qRgba(mix(int((p >> 16) & 0xFF), qRed(under)), mix(int((p >> 8) & 0xFF), qGreen(under)),
                            mix(int(p & 0xFF), qBlue(under)), mix(255, qAlpha(under)));
        }
    }
    return out;
}

}  // namespace thumbs
