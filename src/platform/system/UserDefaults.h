// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's stored settings: values kept in memory, each typed so a bool, a number, a text, a list
// of texts (empty and one-element lists included) and data read back exactly as written. The file
// form and how it is read and written are UserDefaultsFile's.
//
// A change is in memory at once, so every reader sees it, and the call returns without touching
// the disk: a fader drag changes a value at every pointer move. The store's own writer thread
// writes the file writeDelay after the first change not yet written (later changes ride along),
// so a crash loses at most that much, never the file. synchronize() writes at once on the
// calling thread; the program calls it on an orderly quit, and a store that is destroyed does
// the same.
//
// A write applies the keys changed since the last write to what the file holds at that moment
// (else to what the store holds), so what another store wrote to other keys meanwhile is kept.
// A write that fails keeps every change in memory and is tried again at the next change and at
// synchronize(); each new cause of failure is logged once, with the file and the reason.
//
// Threads: the store's methods are called from one thread (the main thread); the writer thread
// sees only the copy of the values handed to it under m_mutex, and holds that lock only to take
// the copy, never while it reads or writes the file. m_fileMutex keeps writes to one at a time,
// each taking its copy under it, so a write never replaces a newer one.

#include "platform/system/UserDefaultsFile.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class UserDefaults {
public:
    static constexpr std::chrono::milliseconds standardWriteDelay{500};

    explicit UserDefaults(const QString& filePath, std::chrono::milliseconds writeDelay = standardWriteDelay);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's store: $XDG_CONFIG_HOME/quillmere/defaults.json unless
    // setStandardFilePath (from --defaults) chose another file before first use.
    static UserDefaults& standard();
    static void setStandardFilePath(const QString& filePath);

    QString filePath() const;
    bool contains(const QString& key) const;
    // An invalid QVariant when the key is missing. Types read back: bool, double (numbers),
    // QString, QStringList, QByteArray.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes every change not written yet, now, on the calling thread. True when the file holds
    // every change.
    bool synchronize();
    // True when the last write reached the disk.
    bool lastWriteSucceeded() const;

private:
    using SteadyClock = std::chrono::steady_clock;

    void noteChange(const QString& key);
    void runWriter();
    // Writes what changed since the last write that reached the disk; true when nothing is left.
    bool writeChanges();
    void reportWrite(bool written, const QString& failure);

    UserDefaultsFile m_file;
    QString m_filePath;
    std::chrono::milliseconds m_writeDelay;
    // The thread the store is used from reads and changes these alone.
    QVariantMap m_values;

    // Handed from the store's thread to whichever thread writes, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QVariantMap m_valuesToWrite;
    QSet<QString> m_unwrittenKeys; // changed since the last write that reached the disk
    std::optional<SteadyClock::time_point> m_writeAt;
    bool m_stopping = false;

    std::mutex m_fileMutex;
    QString m_loggedFailure; // under m_fileMutex
    std::atomic<bool> m_lastWriteSucceeded{true};

    std::thread m_writer;
};
