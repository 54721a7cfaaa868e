// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Wall-clock time and short blocking sleeps, injectable so that hold-offs and timeouts can be
// tested without waiting.

#include <chrono>
#include <memory>

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Blocks the caller (the platform's usleep).
    virtual void sleepFor(std::chrono::microseconds duration) = 0;

    // The real clock, shared by the running program.
    static std::shared_ptr<Clock> system();
};

// A clock that only moves when told to; a sleep moves it by the slept time at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1'800'000'000)));
    TimePoint now() const override;
    void sleepFor(std::chrono::microseconds duration) override;
    void advance(Duration duration);
    int sleepCount() const { return m_sleeps; }

private:
    TimePoint m_now;
    int m_sleeps = 0;
};
