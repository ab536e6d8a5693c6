#pragma once
// The idle-driven frame timer. While enabled, a zero-interval QTimer keeps
// the event loop spinning and each idle pass checks the clock.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace zolt {

class TDXTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::uint32_t()>;

    explicit TDXTimer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t ms) { interval_ = ms; }
    bool ActiveOnly() const { return active_only_; }
    void SetActiveOnly(bool on) { active_only_ = on; }
    // Ticks per second over the last full second or more.
    int FrameRate() const { return frame_rate_; }

    // Tests drive time through this.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // One idle pass: ticks when Interval ms have passed. Public so tests can
    // drive it without an event loop.
    void IdlePass();

    std::function<void(int lag_count)> OnTimer;

    // Milliseconds of a monotonic clock.
    static std::uint32_t steady_ms();

private:
    void restart_clocks();

    QTimer idle_;
    Clock clock_;
    bool enabled_ = false;
    bool active_only_ = false;
    std::uint32_t interval_ = 0;
    std::uint32_t last_tick_ = 0;
    std::uint32_t rate_start_ = 0;
    int rate_count_ = 0;
    int frame_rate_ = 0;
};

}  // namespace zolt
