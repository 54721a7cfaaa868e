// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <thread>

namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    void sleepFor(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(TimePoint start) : m_now(start) {}

Clock::TimePoint ManualClock::now() const
{
    return m_now;
}

void ManualClock::sleepFor(std::chrono::microseconds duration)
{
    ++m_sleeps;
    m_now += std::chrono::duration_cast<Duration>(duration);
}

void ManualClock::advance(Duration duration)
{
    m_now += duration;
}
