/*
 * Loads a picture whole for the preview windows and works out the panel's and the preview window's
 * display sizes. JPEG files go through decode_jpeg with a pixel limit and a file byte limit.
 * Metafiles are rendered at their own size on white. BMP and ICO go through QImageReader, which
 * takes the format from the extension. Any other extension gives a null image. Both sizing rules
 * share scale_of, a ratio kept as a whole number of ten-thousandths.
 */
#include "mDialogs/windows/picture_view.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <cstdint>

#include "documents/jpeg/jpeg_picture.h"
#include "mDialogs/pages/metafile.h"

namespace zolt {

namespace {

// Pictures read whole are refused above this: the preview shows them at
// their own size, 4 bytes a pixel.
constexpr std::int64_t max_preview_pixels = 32'000'000;
constexpr std::size_t max_jpeg_file_bytes = 256u * 1024u * 1024u;

// Gives target / side in ten-thousandths, rounded by nearbyint. For example, target 176 and side
// 400 give 4400. `side` must not be zero; both callers check for that first.
int scale_of(int target, int side)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(target) / side * 10000.0));
}

}  // namespace

QImage load_picture(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    // These are the path's 8-bit file-system bytes, for the readers that take a std::string path.
    const std::string native = QFile::encodeName(path).toStdString();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        DecodedPicture picture;
        JpegLimits limits;
        limits.max_pixels = std::uint64_t(max_preview_pixels);
        if (!read_file_bytes(native, bytes, error, max_jpeg_file_bytes) ||
            !decode_jpeg(bytes.data(), bytes.size(), picture, error, limits))
            return {};
        // This QImage only wraps the decoded RGB bytes. convertToFormat makes an image that owns
        // its pixels, so it outlives `picture`.
        const QImage view(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                          QImage::Format_RGB888);
        return view.convertToFormat(QImage::Format_RGB32);
    }
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        thumbs::Metafile meta;
        std::string error;
        // The product is taken in 64 bits so that two large sides cannot overflow an int.
        if (!meta.load(native, error) || std::int64_t(meta.width()) * meta.height() > max_preview_pixels)
            return {};
        return meta.render(meta.width(), meta.height(), Qt::white, error);
    }
    if (ext != QLatin1String("bmp") && ext != QLatin1String("ico"))
        return {};
    QImageReader reader(path, ext.toLatin1());
    // The format comes from the extension alone; the reader does not guess it from the content.
    reader.setDecideFormatFromContent(false);
    // The size is read from the header before read() decodes anything, so an oversized picture is
    // refused without allocating its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || std::int64_t(size.width()) * size.height() > max_preview_pixels)
        return {};
    return reader.read();
}

QSize panel_preview_size(QSize picture, int fw, int fh)
{
    const int pw = picture.width();
    const int ph = picture.height();
    if (pw < 1 || ph < 1)
        return {0, 0};
    int w = pw;
    int h = ph;
    // Example: a 400x300 picture in a 176x200 frame is not smaller both ways and is wider than
    // high. So w = 176, s = 4400 and h = 300 * 4400 / 10000 = 132, and the result is 175x131.
    if (!(pw < fw && ph < fh)) {
        if (pw > ph) {
            w = fw;
            h = static_cast<int>(std::int64_t(ph) * scale_of(fw, pw) / 10000);
        } else {
            h = fh;
            w = static_cast<int>(std::int64_t(pw) * scale_of(fh, ph) / 10000);
        }
    }
    h = std::min(h, fh);
    w = std::min(w, fw);
    // The 1 is taken off in every case, including own-size pictures: a 50x40 picture gives 49x39.
    return {w - 1, h - 1};
}

FitPlacement fit_to_screen(QSize picture, QSize screen)
{
    const auto apply = [](int side, int factor) {
        return static_cast<int>(std::round(static_cast<double>(side) * factor / 10000.0));
    };
    int w = picture.width();
    int h = picture.height();
    if (w > screen.width() && w > 0) {
        const int factor = scale_of(screen.width(), w);
        w = screen.width();
        h = apply(h, factor);
    }
    const int max_h = screen.height() - 90;
    if (h > max_h && h > 0) {
        const int factor = scale_of(max_h, h);
        h = max_h;
        w = apply(w, factor);
    }
    // Example: a 2000x1000 picture on a 1280x1024 screen gets factor 6400, w = 1280 and h = 640.
    // That is under 934, so the picture is placed at (0, 152).
    return {QPoint((screen.width() - w) / 2, (screen.height() - (h + 80)) / 2), QSize(w, h)};
}

}  // namespace zolt
