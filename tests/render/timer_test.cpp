/*
 * Drives the frame timer with a hand-set millisecond clock instead of real time. The fixture
 * installs a clock that returns clock.now and records every lag passed to OnTimer. Each check sets
 * clock.now and then calls IdlePass, so the timer sees time move only when the test moves it.
 */
#include "render/dxtimer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct ManualClock {
    // The value is arbitrary, since each test sets now before it enables the timer.
    std::uint32_t now = 5000;
};

struct TimerFixture : testing::Test {
    ManualClock clock;
    zolt::TDXTimer timer;
    std::vector<int> lags;

    void SetUp() override
    {
        timer.SetClock([this] { return clock.now; });
        timer.OnTimer = [this](int lag) { lags.push_back(lag); };
    }
    void pass_at(std::uint32_t t)
    {
        clock.now = t;
        timer.IdlePass();
    }
};

TEST_F(TimerFixture, TicksOnlyWhenIntervalHasPassed)
{
    struct Case {
        std::uint32_t interval;
        std::uint32_t at;       // ms after enabling
        bool ticks;
        int lag;
    };
    // The lag is the elapsed time divided by the interval, rounded down: 7 / 2 = 3 and 45 / 20 =
    // 2. With interval 0 it is the elapsed time itself, but at least 1.
    const Case cases[] = {
        {2, 1, false, 0}, {2, 2, true, 1}, {2, 7, true, 3},
        {20, 19, false, 0}, {20, 45, true, 2},
        {0, 0, true, 1},  // every idle pass, lag at least 1
        {0, 3, true, 3},
    };
    for (const Case& c : cases) {
        lags.clear();
        timer.SetInterval(c.interval);
        clock.now = 10000;
        timer.SetEnabled(true);
        pass_at(10000 + c.at);
        timer.SetEnabled(false);
        ASSERT_EQ(lags.size(), c.ticks ? 1u : 0u) << "interval " << c.interval << " at " << c.at;
        if (c.ticks) {
            EXPECT_EQ(lags[0], c.lag) << "interval " << c.interval << " at " << c.at;
        }
    }
}

TEST_F(TimerFixture, DisabledTimerNeverTicks)
{
    timer.SetInterval(0);
    // The timer has not been enabled, so this idle pass sends nothing.
    pass_at(6000);
    EXPECT_TRUE(lags.empty());
    timer.SetEnabled(true);
    timer.SetEnabled(false);
    pass_at(7000);
    EXPECT_TRUE(lags.empty());
}

TEST_F(TimerFixture, FrameRateIsUpdatedAfterAFullSecond)
{
    timer.SetInterval(10);
    clock.now = 0;
    timer.SetEnabled(true);
    for (std::uint32_t t = 10; t <= 990; t += 10)
        pass_at(t);
    EXPECT_EQ(timer.FrameRate(), 0) << "no full second yet";
    // 100 ticks counted since enabling at 0, over exactly 1000 ms.
    pass_at(1000);  // 100 ticks in 1000 ms
    EXPECT_EQ(timer.FrameRate(), 100);
    // 3 ticks over the next 1500 ms: round(3 * 1000 / 1500) = 2
    pass_at(1500);
    pass_at(2000);
    pass_at(2500);
    EXPECT_EQ(timer.FrameRate(), 2);
}

TEST_F(TimerFixture, EnablingRestartsTheClocks)
{
    timer.SetInterval(20);
    clock.now = 100;
    timer.SetEnabled(true);
    timer.SetEnabled(false);
    clock.now = 5000;
    timer.SetEnabled(true);
    pass_at(5010);
    EXPECT_TRUE(lags.empty()) << "the interval counts from enabling, not from the first enable";
    pass_at(5020);
    ASSERT_EQ(lags.size(), 1u);
    EXPECT_EQ(lags[0], 1);
}

TEST_F(TimerFixture, ClockWrapDoesNotStall)
{
    timer.SetInterval(5);
    // 0xFFFFFFFE plus 5 wraps to 3 in 32-bit unsigned arithmetic, so the unsigned difference 3 -
    // 0xFFFFFFFE gives 5 ms, one interval.
    clock.now = 0xFFFFFFFEu;
    timer.SetEnabled(true);
    pass_at(3);  // 5 ms later across the wrap
    ASSERT_EQ(lags.size(), 1u);
    EXPECT_EQ(lags[0], 1);
}

}  // namespace
