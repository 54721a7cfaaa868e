// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Wall-clock time, time that only moves forward, short blocking sleeps and timed waits,
// injectable so that hold-offs, retries and timeouts can be tested without waiting.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;
    // Never set back with the wall clock: delays and retries are measured on it.
    using SteadyTimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // The real clock's steady time; a clock of a test's tells its now() on the steady scale.
    virtual SteadyTimePoint steadyNow() const;
    // Blocks the caller (the platform's usleep).
    virtual void sleepFor(std::chrono::microseconds duration) = 0;
    // Waits on `wake`, whose mutex `lock` holds, until it is notified or steadyNow() reaches
    // `deadline`. It may return before either, so the caller checks its condition and the time
    // again. A clock of a test's moves when the test moves it, which notifies no one, so it waits
    // a millisecond at most.
    virtual void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                           SteadyTimePoint deadline);

    // The real clock, shared by the running program.
    static std::shared_ptr<Clock> system();
};

// A clock that only moves when told to; a sleep moves it by the slept time at once. Any thread may
// read it while a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1'800'000'000)));
    TimePoint now() const override;
    void sleepFor(std::chrono::microseconds duration) override;
    void advance(Duration duration);
    int sleepCount() const { return m_sleeps.load(std::memory_order_relaxed); }

private:
    const TimePoint m_start;
    std::atomic<Duration::rep> m_elapsed{0};
    std::atomic<int> m_sleeps{0};
};
