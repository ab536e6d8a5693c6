#pragma once
// One animated WebP picture of a run, through libwebp's animation encoder.
// Each frame is compressed when it is added: memory holds the compressed
// frames and the encoder's previous canvas, never the raw frames.

#include <string>

#include "sim/model.h"

struct WebPAnimEncoder;
class QImage;

namespace zolt::cli {

// An animation's frame durations are stored in 24 bits of milliseconds.
constexpr long long max_frame_ms = 0xFFFFFF;
// Bounds the encoding time and the compressed data held until the end.
constexpr long long max_animation_frames = 10000;

// When each frame of `render` is shown. A step lasts the timer interval of
// the file's speed, and at least 1 ms (the timer counts an interval of 0 as
// 1 when it measures lag); the frame of step n starts where the first
// frame's step ends, and the last frame lasts K steps like the others.
struct AnimationPlan {
    long long first_step = 0;
    long long step_ms = 1;
    int end_ms = 0;
    int timestamp(long long n) const { return int((n - first_step) * step_ms); }
};

// The plan for frames every `every` steps (and the last) of `steps` steps;
// false with a message when the animation would be too long to store.
bool plan_animation(const Settings& settings, long long steps, long long every, AnimationPlan& plan,
                    std::string& error);

class AnimationWriter {
public:
    AnimationWriter() = default;
    ~AnimationWriter();
    AnimationWriter(const AnimationWriter&) = delete;
    AnimationWriter& operator=(const AnimationWriter&) = delete;

    bool start(int width, int height, std::string& error);
    // `frame` is shown from `timestamp_ms` until the next frame's timestamp.
    bool add(const QImage& frame, int timestamp_ms, std::string& error);
    // The last frame is shown until `end_ms`; writes the file.
    bool finish(int end_ms, const std::string& path, std::string& error);

private:
    WebPAnimEncoder* encoder_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace zolt::cli
