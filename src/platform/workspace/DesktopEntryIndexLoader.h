// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the index of the installed applications current without making anyone wait for it.
// Reading thousands of desktop entries takes seconds, so it happens on a thread of the loader's
// own: once at construction, and again whenever a look at the folders (due at most every
// rescanInterval and started by the lookup that finds it due) shows one of them changed. Until
// the first reading completes the index is empty, and lookups answer as for an application that
// is not installed.
//
// Threads: index() may be called from any thread; it only takes a short lock. The reading
// thread never touches the loader's state: it hands its result to the loader's own thread (the
// main thread) as one queued call, which swaps the new index in and emits indexChanged() once.
// stop() (and the destructor) stops a reading in progress and waits for its thread: the program
// calls it in its orderly quit, since the reading uses the library's statics, which go at exit().

#include "DesktopEntryIndex.h"

#include "platform/system/Clock.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class DesktopEntryIndexLoader final : public QObject {
    Q_OBJECT
public:
    // How often at most the folders are looked at for changes.
    static constexpr std::chrono::seconds rescanInterval{5};

    DesktopEntryIndexLoader(QStringList dataFolders, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~DesktopEntryIndexLoader() override;

    // The index as last read; empty before the first reading completes. Starts a look at the
    // folders when one is due.
    std::shared_ptr<const DesktopEntryIndex> index();
    // Whether a reading or a look at the folders is under way (its result not taken in yet).
    bool isReading() const;
    // Ends a reading in progress, waits for its thread, and starts none again; index() keeps
    // answering with what was read.
    void stop();

Q_SIGNALS:
    // A new index replaced the previous one: the first reading completed, or a folder changed.
    void indexChanged();

private:
    // Under m_mutex: reads the folders on a new thread unless `current` is still up to date
    // (null: read them in any case).
    void startReading(std::shared_ptr<const DesktopEntryIndex> current);
    // The loader's thread: the reading is over; `fresh` is its new index, or null when the
    // folders had not changed.
    void takeIn(std::shared_ptr<const DesktopEntryIndex> fresh);

    const QStringList m_dataFolders;
    const std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_mutex; // guards everything below
    std::shared_ptr<const DesktopEntryIndex> m_index;
    bool m_hasRead = false;
    bool m_reading = false;
    bool m_stopped = false;
    Clock::TimePoint m_lastCheck;
    std::jthread m_reader;
};
