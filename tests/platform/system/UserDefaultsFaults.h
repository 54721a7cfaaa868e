// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Steps of reading and writing the settings file made to fail on demand (a full disk, no free
// descriptor), counted, with the injected clock's time of every write, and a write that can be
// held until the test lets it go. The store calls it on its writer thread and on the test's.

#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "platform/system/UserDefaultsFile.h"

#include <QElapsedTimer>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class UserDefaultsFaults {
public:
    using Step = UserDefaultsFile::Step;

    explicit UserDefaultsFaults(std::shared_ptr<ManualClock> clock) : m_clock(std::move(clock)) {}

    // The store's options: this clock, these faults, the standard delay unless told.
    UserDefaults::Options options(std::chrono::milliseconds writeDelay = UserDefaults::standardWriteDelay)
    {
        UserDefaults::Options options;
        options.writeDelay = writeDelay;
        options.clock = m_clock;
        options.fault = [this](Step step) { return take(step); };
        return options;
    }

    // From now on `step` fails with `error` (0: succeeds again).
    void fail(Step step, int error) { m_errors[index(step)].store(error); }
    int taken(Step step) const { return m_taken[index(step)].load(); }
    std::vector<Clock::SteadyTimePoint> writeTimes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_writeTimes;
    }

    // The next write stops at its writing step until release(); waitUntilHeld() returns once it is
    // there.
    void holdNextWrite()
    {
        const std::lock_guard lock(m_mutex);
        m_holdNext = true;
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

private:
    static std::size_t index(Step step) { return std::size_t(step); }

    int take(Step step)
    {
        if (step == Step::Write) {
            std::unique_lock lock(m_mutex);
            m_writeTimes.push_back(m_clock->steadyNow());
            if (m_holdNext) {
                m_holdNext = false;
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_held; });
            }
        }
        m_taken[index(step)].fetch_add(1);
        return m_errors[index(step)].load();
    }

    std::shared_ptr<ManualClock> m_clock;
    std::array<std::atomic<int>, 5> m_errors{};
    std::array<std::atomic<int>, 5> m_taken{};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::SteadyTimePoint> m_writeTimes;
    bool m_holdNext = false;
    bool m_held = false;
};

// Polls `done` until it holds or 10 s have passed (the writer thread acts at once on the manual
// clock; the bound only keeps a broken store from hanging the test).
inline bool eventually(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 10'000)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
