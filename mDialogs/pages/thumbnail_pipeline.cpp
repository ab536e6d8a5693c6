/*
 * Turns picture files into thumbnails on worker threads. make_thumbnail chooses the decoder by
 * extension: JPEGs are streamed through a row sink, BMP and ICO are read whole with QImageReader,
 * and metafiles go through Metafile. Every path sizes its thumbnail with thumbnail_size and
 * reports failure as a DecodedThumb with an error and a null image. In ThumbnailPipeline, workers
 * claim indices in increasing order under the mutex and decode without it. They park the results
 * in ready_, keyed by index, and next hands them out strictly in index order. Claims stay within
 * window_ of the next index due, and stop_ both ends the workers and is passed to the JPEG reader.
 */
#include "thumbnail_pipeline.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include <QImageReader>
#include <QPainter>

#include "documents/jpeg/jpeg_picture.h"
#include "mDialogs/pages/area_average.h"
#include "mDialogs/pages/metafile.h"

namespace thumbs {

namespace {

// Pictures read whole (BMP, ICO, metafiles drawn at their own size) are
// refused above this many pixels: at 4 bytes each that is 100 MB per worker
// at worst. JPEGs are streamed and bounded by the JPEG reader.
constexpr std::int64_t max_whole_picture_pixels = 25'000'000;

// Scale of the size rule: ratios are kept to 1/10000.
constexpr int scale_unit = 10000;

// The result is the ratio times 10000. Size 90 on a side of 120 gives 7500.
int rounded_scale(int side, int samnaile_size)
{
    // Ties go to even, like every rounding of the program.
    return static_cast<int>(std::nearbyint(static_cast<long double>(samnaile_size) / side * scale_unit));
}

std::string lower_extension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// A JPEG's rows go straight into the averager (BiLinear, full size) or into
// a small DCT-scaled picture that is then stretched (ReSampling).
class ThumbSink final : public zolt::JpegRowSink {
public:
    ThumbSink(int samnaile_size, ZoomMode mode, DecodedThumb& out) : size_(samnaile_size), mode_(mode), out_(out) {}

    // The picture's own size is recorded before the size check, so a cell keeps it even when the
    // thumbnail is refused.
    bool begin(int width, int height, int& cover_w, int& cover_h, std::string& error) override
    {
        out_.picture_width = width;
        out_.picture_height = height;
        target_ = thumbnail_size(width, height, size_);
        if (target_.w < 1 || target_.h < 1) {
            error = "picture too narrow for a thumbnail";
            return false;
        }
        // In ReSampling the target size goes back to the reader through cover_w and cover_h; in
        // BiLinear they stay as the reader set them.
        if (mode_ == ZoomMode::ReSampling) {
            cover_w = target_.w;
            cover_h = target_.h;
        }
        return true;
    }

    bool start(int out_w, int out_h, std::string& error) override
    {
        if (mode_ == ZoomMode::BiLinear) {
            // BiLinear feeds every decoded row of out_w x out_h into the averager, which reduces
            // it to the target size.
            averager_ = std::make_unique<AreaAverager>(out_w, out_h, target_.w, target_.h);
            return true;
        }
        scaled_ = QImage(out_w, out_h, QImage::Format_RGB888);
        if (scaled_.isNull()) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    void row(const std::uint8_t* rgb) override
    {
        if (averager_) {
            averager_->add_row(rgb);
            return;
        }
        // Rows fill scaled_ in order. When the reader decoded straight into the buffer from
        // row_buffer, rgb is that line and no copy is made.
        std::uint8_t* line = scaled_.scanLine(y_++);
        if (rgb != line)
            std::copy_n(rgb, std::size_t(scaled_.width()) * 3, line);
    }

    std::uint8_t* row_buffer() override
    {
        if (averager_)
            return averager_->row_slot();
        // Past the last row, null is returned and no buffer of scaled_ is offered.
        return y_ < scaled_.height() ? scaled_.scanLine(y_) : nullptr;
    }

    QImage finish() const
    {
        if (averager_)
            return averager_->result();
        // ReSampling's last step stretches the reduced picture to the exact target by nearest
        // sample.
        return scaled_.scaled(target_.w, target_.h, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }

private:
    int size_;
    ZoomMode mode_;
    DecodedThumb& out_;
    ThumbSize target_{0, 0};
    std::unique_ptr<AreaAverager> averager_;
    QImage scaled_;
    int y_ = 0;
};

void jpeg_thumbnail(const std::string& path, int samnaile_size, ZoomMode mode, const std::atomic<bool>* stop,
                    DecodedThumb& out)
{
    ThumbSink sink(samnaile_size, mode, out);
    zolt::JpegStreamOptions options;
    options.fast = mode == ZoomMode::ReSampling;
    options.stop = stop;
    // On failure the reader has set out.error and ok stays false. A stop request also ends here.
    if (!zolt::stream_jpeg_file(path, sink, out.error, options))
        return;
    out.thumb = sink.finish();
    out.ok = !out.thumb.isNull();
    if (!out.ok)
        out.error = "out of memory";
}

// The thumbnail of a picture held whole. Icons and metafiles (has_alpha) are
// stretched with their transparency for ReSampling, like a plain stretch-draw
// onto the page; for BiLinear they are first laid on the background.
void image_thumbnail(const QImage& picture, int samnaile_size, ZoomMode mode, const QColor& background,
                     DecodedThumb& out)
{
    out.picture_width = picture.width();
    out.picture_height = picture.height();
    const ThumbSize target = thumbnail_size(picture.width(), picture.height(), samnaile_size);
    if (target.w < 1 || target.h < 1) {
        out.error = "picture too narrow for a thumbnail";
        return;
    }
    if (mode == ZoomMode::ReSampling) {
        // The stretch takes the nearest sample and keeps any alpha, so clear parts of icons stay
        // clear on the page.
        out.thumb = picture.scaled(target.w, target.h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else if (picture.hasAlphaChannel()) {
        // Painting onto the background colour blends the alpha away before averaging; the RGB888
        // image holds no alpha.
        QImage flat(picture.size(), QImage::Format_RGB888);
        if (!flat.isNull()) {
            flat.fill(background);
            QPainter painter(&flat);
            painter.drawImage(0, 0, picture);
            painter.end();
            out.thumb = area_average(flat, target.w, target.h);
        }
    } else {
        out.thumb = area_average(picture, target.w, target.h);
    }
    out.ok = !out.thumb.isNull();
    if (!out.ok)
        out.error = "out of memory";
}

void qt_thumbnail(const std::string& path, const char* format, int samnaile_size, ZoomMode mode,
                  const QColor& background, DecodedThumb& out)
{
    QImageReader reader(QString::fromStdString(path), format);
    // The format comes from the extension only, so a file whose content is another format fails to
    // read.
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // size() reads only the header, so an oversized picture is refused before its pixels are
    // decoded. For example, 6000 x 5000 is 30,000,000 pixels, above the limit.
    if (!size.isValid() || size.isEmpty()) {
        out.error = "cannot read the picture: " + reader.errorString().toStdString();
        return;
    }
    if (std::int64_t(size.width()) * size.height() > max_whole_picture_pixels) {
        out.error = "picture size out of range";
        return;
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        out.error = "cannot read the picture: " + reader.errorString().toStdString();
        return;
    }
    if (std::strcmp(format, "bmp") == 0 && picture.hasAlphaChannel()) {
        // A bitmap is drawn with its alpha bytes ignored; only icons and
        // metafiles have clear parts.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        // Reinterpreting keeps the same bytes but marks the alpha byte unused, so every pixel
        // shows its stored colour opaquely.
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    }
    image_thumbnail(picture, samnaile_size, mode, background, out);
}

void metafile_thumbnail(const std::string& path, int samnaile_size, ZoomMode mode, const QColor& background,
                        DecodedThumb& out)
{
    Metafile meta;
    if (!meta.load(path, out.error))
        return;
    out.picture_width = meta.width();
    out.picture_height = meta.height();
    const ThumbSize target = thumbnail_size(meta.width(), meta.height(), samnaile_size);
    if (target.w < 1 || target.h < 1) {
        out.error = "picture too narrow for a thumbnail";
        return;
    }
    if (mode == ZoomMode::ReSampling) {
        // A metafile's stretch-draw plays its records into the rectangle.
        out.thumb = meta.render(target.w, target.h, Qt::transparent, out.error);
    } else {
        if (std::int64_t(meta.width()) * meta.height() > max_whole_picture_pixels) {
            out.error = "picture size out of range";
            return;
        }
        const QImage flat = meta.render(meta.width(), meta.height(), background, out.error);
        if (!flat.isNull())
            out.thumb = area_average(flat, target.w, target.h);
    }
    out.ok = !out.thumb.isNull();
    // An error already set by Metafile is kept; only a silent failure is blamed on memory.
    if (!out.ok && out.error.empty())
        out.error = "out of memory";
}

}  // namespace

ThumbSize thumbnail_size(int picture_w, int picture_h, int samnaile_size)
{
    // Any non-positive input gives 0 x 0, which every caller refuses as too narrow. A 1000 x 1
    // picture at size 90 also gets h = 0.
    if (picture_w < 1 || picture_h < 1 || samnaile_size < 1)
        return {0, 0};
    // side * s in 64 bits: in 32 it overflows for a tall thin picture (a
    // 1 x 3000 one has s = 900000 at size 90).
    int w = samnaile_size;
    // Worked case for size 90: 120 x 80 gives scale 7500 and h 60, so 90 x 60. For 80 x 120, h
    // first comes out as 135, so h becomes 90 and w = 80 * 7500 / 10000 = 60. Divisions truncate.
    int h = static_cast<int>(std::int64_t(picture_h) * rounded_scale(picture_w, samnaile_size) / scale_unit);
    if (h > samnaile_size) {
        h = samnaile_size;
        w = static_cast<int>(std::int64_t(picture_w) * rounded_scale(picture_h, samnaile_size) / scale_unit);
    }
    return {w, h};
}

DecodedThumb make_thumbnail(const std::string& path, int samnaile_size, ZoomMode mode, const QColor& background,
                            const std::atomic<bool>* stop)
{
    DecodedThumb out;
    const std::string ext = lower_extension(path);
    if (ext == ".jpg" || ext == ".jpeg")
        jpeg_thumbnail(path, samnaile_size, mode, stop, out);
    else if (ext == ".bmp")
        qt_thumbnail(path, "bmp", samnaile_size, mode, background, out);
    else if (ext == ".ico")
        qt_thumbnail(path, "ico", samnaile_size, mode, background, out);
    else if (ext == ".wmf" || ext == ".emf")
        metafile_thumbnail(path, samnaile_size, mode, background, out);
    else
        out.error = "not a picture file";
    // A decoder that failed without a message gets a generic one.
    if (!out.ok && out.error.empty())
        out.error = "cannot read the picture";
    // A failure never carries a partial image.
    if (!out.ok)
        out.thumb = QImage();
    return out;
}

// first and end are clamped to the list: 10 paths with first 8 and count 5 give end 10.
ThumbnailPipeline::ThumbnailPipeline(std::vector<std::string> paths, int first, int count, int samnaile_size,
                                     ZoomMode mode, QColor background, int threads)
    : paths_(std::move(paths)),
      first_(std::clamp(first, 0, static_cast<int>(paths_.size()))),
      end_(first_ + std::clamp(count, 0, static_cast<int>(paths_.size()) - first_)),
      size_(samnaile_size),
      mode_(mode),
      background_(background)
{
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more threads than pictures are started. An empty range still starts one thread, which
    // returns at once.
    threads = std::min(threads, std::max(1, end_ - first_));
    // Pictures claimed but not yet handed out: enough that a slow picture
    // does not leave the other workers idle, few enough that memory stays
    // a handful of thumbnails.
    window_ = 2 * threads + 2;
    next_claim_ = first_;
    next_out_ = first_;
    workers_.reserve(std::size_t(threads));
    for (int i = 0; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

ThumbnailPipeline::~ThumbnailPipeline()
{
    stop();
    for (std::thread& t : workers_)
        t.join();
}

void ThumbnailPipeline::work()
{
    for (;;) {
        int index = 0;
        {
            std::unique_lock lock(mutex_);
            // A worker sleeps while its claim would pass the window. It wakes when next() advances
            // next_out_ or when stop() is called.
            changed_.wait(lock, [&] { return stop_ || next_claim_ >= end_ || next_claim_ < next_out_ + window_; });
            if (stop_ || next_claim_ >= end_)
                return;
            index = next_claim_++;
        }
        // Decoding runs without the lock. Passing &stop_ lets the JPEG reader abandon a file
        // midway.
        DecodedThumb thumb = make_thumbnail(paths_[std::size_t(index)], size_, mode_, background_, &stop_);
        thumb.index = index;
        {
            std::lock_guard lock(mutex_);
            // A result finished after stop is dropped, and the worker exits.
            if (stop_)
                return;
            ready_.emplace(index, std::move(thumb));
        }
        changed_.notify_all();
    }
}

std::optional<DecodedThumb> ThumbnailPipeline::next(int timeout_ms)
{
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    // Only the next index in order ends the wait, so later pictures that are already ready wait in
    // ready_ until their turn.
    const bool got = changed_.wait_until(lock, deadline, [&] { return stop_ || next_out_ >= end_ || ready_.count(next_out_) > 0; });
    if (!got || stop_ || next_out_ >= end_)
        return std::nullopt;
    // Handing out a picture moves the window forward. The notify after unlocking lets a waiting
    // worker claim another index.
    auto node = ready_.extract(next_out_);
    ++next_out_;
    lock.unlock();
    changed_.notify_all();
    return std::move(node.mapped());
}

bool ThumbnailPipeline::finished() const
{
    std::lock_guard lock(mutex_);
    // True once every picture in the range has been handed out.
    return next_out_ >= end_;
}

void ThumbnailPipeline::stop()
{
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under the mutex so that a thread checking a wait predicate cannot miss the
        // change and sleep on.
        stop_ = true;
    }
    changed_.notify_all();
}

}  // namespace thumbs
