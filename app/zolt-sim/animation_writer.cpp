/*
 * Plans the timing of an animated WebP picture of a run and encodes it with libwebp's animation
 * encoder. plan_animation checks the frame count and durations, and fixes the step length and the
 * first frame's step. An AnimationWriter is then used in order: start, then add for each frame at
 * plan.timestamp(n), then finish at plan.end_ms, which writes the file. The writer owns the
 * encoder pointer and releases it in its destructor.
 */
#include "animation_writer.h"

#include "fileio/checked_write.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <limits>

#include <webp/encode.h>
#include <webp/mux.h>

namespace zolt::cli {

namespace {

// Lossless frames: each frame is stored as its change from the one before,
// and lossy changes leave trails of the moving bones on the background that
// add up over a run. The still background costs its size once, in the first
// frame. The effort (0..100) trades encoding time for size.
constexpr float lossless_effort = 25.0f;
// WebP canvases are at most this wide and high.
constexpr int max_side = 16383;

}  // namespace

bool plan_animation(const Settings& settings, long long steps, long long every, AnimationPlan& plan,
                    std::string& error)
{
    const ValueTables values;
    // A speed outside 1..5 gives an interval of 0, which the next line raises to 1 ms.
    const long long interval =
        settings.speed >= 1 && settings.speed <= 5 ? values.interval_values[std::size_t(settings.speed)] : 0;
    plan.step_ms = std::max(1LL, interval);
    // Frames are drawn at each multiple of `every` and at the last step, so the first one comes at
    // step `every`, or at `steps` when the run is shorter. A run of 0 steps has only the frame
    // after Execute.
    plan.first_step = steps == 0 ? 0 : std::min(every, steps);
    // Ceiling division plus the final partial frame. For example, steps 10 and every 4 give frames
    // at 4, 8 and 10: 10/4 = 2, plus 1 for the remainder, is 3.
    const long long frames = steps == 0 ? 1 : steps / every + (steps % every != 0 ? 1 : 0);
    if (frames > max_animation_frames) {
        error = "an animation holds at most " + std::to_string(max_animation_frames) + " frames (" +
                std::to_string(frames) + " asked for); take a larger --every";
        return false;
    }
    // Every frame, the last included, lasts `every` steps, so that duration must fit the 24-bit
    // millisecond field.
    if (every * plan.step_ms > max_frame_ms) {
        error = "a frame of " + std::to_string(every) + " steps lasts longer than an animation can store";
        return false;
    }
    // With steps 10, every 4 and step_ms 20, first_step is 4 and end is (10-4+4)*20 = 200. The
    // timestamps are 0, 80 and 120, and the last frame lasts 80 ms up to 200.
    const long long end = (steps - plan.first_step + every) * plan.step_ms;
    if (end > std::numeric_limits<int>::max()) {
        error = "the animation would last longer than it can store";
        return false;
    }
    plan.end_ms = int(end);
    return true;
}

AnimationWriter::~AnimationWriter()
{
    if (encoder_)
        WebPAnimEncoderDelete(encoder_);
}

bool AnimationWriter::start(int width, int height, std::string& error)
{
    if (width < 1 || height < 1 || width > max_side || height > max_side) {
        error = "an animation is at most " + std::to_string(max_side) + " pixels wide and high";
        return false;
    }
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
        error = "the WebP library does not match its headers";
        return false;
    }
    // In WebP a loop count of 0 means endless looping.
    options.anim_params.loop_count = 0;  // play again and again
    encoder_ = WebPAnimEncoderNew(width, height, &options);
    if (!encoder_) {
        error = "cannot start the WebP encoder";
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool AnimationWriter::add(const QImage& frame, int timestamp_ms, std::string& error)
{
    // Format_RGBA8888 keeps the bytes in R,G,B,A order on any host, which is the order
    // WebPPictureImportRGBA reads. Passing bytesPerLine as the stride skips any row padding.
    const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.width() != width_ || rgba.height() != height_) {
        error = "a frame of another size";
        return false;
    }
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        error = "the WebP library does not match its headers";
        return false;
    }
    // In lossless mode libwebp reads `quality` as encoding effort rather than fidelity.
    config.lossless = 1;
    config.quality = lossless_effort;
    picture.use_argb = 1;
    picture.width = width_;
    picture.height = height_;
    bool ok = WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine())) != 0;
    ok = ok && WebPAnimEncoderAdd(encoder_, &picture, timestamp_ms, &config) != 0;
    // The frame is already compressed once WebPAnimEncoderAdd returns, so the picture is freed on
    // success and on failure alike.
    WebPPictureFree(&picture);
    if (!ok)
        error = std::string("cannot encode a frame: ") + WebPAnimEncoderGetError(encoder_);
    return ok;
}

bool AnimationWriter::finish(int end_ms, const std::string& path, std::string& error)
{
    WebPData data;
    WebPDataInit(&data);
    // Adding a null frame at end_ms sets the last frame's duration. Assemble then builds the whole
    // file in `data`, which is cleared on every path.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, end_ms, nullptr) || !WebPAnimEncoderAssemble(encoder_, &data)) {
        error = std::string("cannot assemble the animation: ") + WebPAnimEncoderGetError(encoder_);
        WebPDataClear(&data);
        return false;
    }
    fileio::WriteError failure;
    const bool written =
        fileio::write_file(path, std::string_view(reinterpret_cast<const char*>(data.bytes), data.size), &failure);
    WebPDataClear(&data);
    if (!written)
        error = "cannot write " + path + ": " + std::strerror(failure.code);
    return written;
}

}  // namespace zolt::cli
