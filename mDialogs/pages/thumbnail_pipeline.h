#pragma once
// Thumbnails of a page's pictures, decoded on worker threads ahead of the
// thread that draws the page and handed out in the page's order.
//
// Memory stays bounded: at most `window` pictures are claimed and not yet
// handed out, each worker decodes one picture at a time, and a picture
// whose declared size is out of range is refused before any pixel memory
// is allocated.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

namespace thumbs {

enum class ZoomMode { ReSampling, BiLinear };

struct ThumbSize {
    int w;
    int h;
};

// The thumbnail's size for a picture of picture_w x picture_h pixels: the
// longer side becomes samnaile_size (small pictures are enlarged too), the
// other one follows the scale rounded to 1/10000. A side can come out as 0
// for a picture more than 20,000 times longer than wide.
ThumbSize thumbnail_size(int picture_w, int picture_h, int samnaile_size);

struct DecodedThumb {
    int index = 0;          // position in the path list
    bool ok = false;        // false: the picture could not be loaded; see error
    int picture_width = 0;  // the picture's own size
    int picture_height = 0;
    QImage thumb;           // thumbnail_size() of the picture, ready to draw 1:1
    std::string error;
};

// Decodes one picture into its thumbnail: what each worker does. `stop` is
// polled while decoding, so a long decode ends soon after it is set.
DecodedThumb make_thumbnail(const std::string& path, int samnaile_size, ZoomMode mode, const QColor& background,
                            const std::atomic<bool>* stop = nullptr);

class ThumbnailPipeline {
public:
    // Decodes paths[first .. first+count-1] (clamped to the list). threads 0:
    // one per core.
    ThumbnailPipeline(std::vector<std::string> paths, int first, int count, int samnaile_size, ZoomMode mode,
                      QColor background, int threads = 0);
    ~ThumbnailPipeline();
    ThumbnailPipeline(const ThumbnailPipeline&) = delete;
    ThumbnailPipeline& operator=(const ThumbnailPipeline&) = delete;

    // The next picture in order, or nullopt when it is not ready within
    // timeout_ms, after stop() or when every picture was handed out.
    std::optional<DecodedThumb> next(int timeout_ms);
    // True once every picture was handed out.
    bool finished() const;
    // Asks the workers to end; decodes in progress give up between scanlines.
    // Returns at once; the destructor waits for the workers.
    void stop();

private:
    void work();

    const std::vector<std::string> paths_;
    const int first_;
    const int end_;
    const int size_;
    const ZoomMode mode_;
    const QColor background_;
    int window_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, DecodedThumb> ready_;
    int next_claim_ = 0;
    int next_out_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

}  // namespace thumbs
