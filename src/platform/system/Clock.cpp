// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <thread>

namespace {

// Reads the real system and steady clocks and blocks for real.
class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    SteadyTimePoint steadyNow() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   SteadyTimePoint deadline) override
    {
        // Returns on notification, timeout or a spurious wake-up; callers recheck.
        wake.wait_until(lock, deadline);
    }
};

} // namespace

// Reuses now()'s time since its epoch as steady ticks. A manual clock's steady time therefore
// moves exactly when advance() or sleepFor() moves it.
Clock::SteadyTimePoint Clock::steadyNow() const
{
    return SteadyTimePoint(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(now().time_since_epoch()));
}

void Clock::waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                      SteadyTimePoint deadline)
{
    // Returns at once once the deadline has passed. Otherwise it waits at most 1 ms, since a test
    // clock's advance notifies no one; the caller loops and rechecks.
    if (steadyNow() < deadline)
        wake.wait_for(lock, std::chrono::milliseconds(1));
}

std::shared_ptr<Clock> Clock::system()
{
    // One instance, created on the first call and shared afterwards.
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(TimePoint start) : m_start(start) {}

Clock::TimePoint ManualClock::now() const
{
    // The acquire load pairs with the acq_rel add, so a reader on another thread sees a completed
    // advance.
    return m_start + Duration(m_elapsed.load(std::memory_order_acquire));
}

void ManualClock::sleepFor(std::chrono::microseconds duration)
{
    // Relaxed is enough: the count guards no other data.
    m_sleeps.fetch_add(1, std::memory_order_relaxed);
    advance(std::chrono::duration_cast<Duration>(duration));
}

void ManualClock::advance(Duration duration)
{
    m_elapsed.fetch_add(duration.count(), std::memory_order_acq_rel);
}
