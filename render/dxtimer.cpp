/*
 * Drives OnTimer from idle passes: the zero-interval QTimer calls IdlePass, which ticks once
 * Interval ms have passed on the clock and passes how many intervals elapsed. The frame rate is
 * recounted about once a second.
 */
#include "render/dxtimer.h"

#include <QGuiApplication>
#include <chrono>
#include <cmath>

namespace zolt {

std::uint32_t TDXTimer::steady_ms()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TDXTimer::TDXTimer(QObject* parent) : QObject(parent), clock_(&TDXTimer::steady_ms)
{
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, [this] {
        // Skipped passes leave last_tick_ alone, so the first tick after reactivation reports the
        // whole inactive gap as lag.
        if (active_only_ && QGuiApplication::applicationState() != Qt::ApplicationActive)
            return;
        IdlePass();
    });
}

void TDXTimer::restart_clocks()
{
    last_tick_ = clock_();
    rate_start_ = last_tick_;
    rate_count_ = 0;
}

void TDXTimer::SetEnabled(bool on)
{
    enabled_ = on;
    if (on) {
        restart_clocks();
        idle_.start();
    } else {
        idle_.stop();
    }
}

void TDXTimer::IdlePass()
{
    if (!enabled_)
        return;
    const std::uint32_t now = clock_();
    // Unsigned subtraction stays correct across the 32-bit millisecond wrap.
    const std::uint32_t elapsed = now - last_tick_;
    if (elapsed < interval_)
        return;
    last_tick_ = now;
    // Interval 0 ticks every pass. Interval 16 with 50 ms elapsed gives lag 3.
    const std::uint32_t divisor = interval_ < 1 ? 1 : interval_;
    int lag = static_cast<int>(elapsed / divisor);
    if (lag < 1)
        lag = 1;
    ++rate_count_;
    const std::uint32_t rate_elapsed = now - rate_start_;
    if (rate_elapsed >= 1000) {
        frame_rate_ = static_cast<int>(std::lround(double(rate_count_) * 1000.0 / double(rate_elapsed)));
        rate_count_ = 0;
        rate_start_ = now;
    }
    if (OnTimer)
        OnTimer(lag);
}

}  // namespace zolt
