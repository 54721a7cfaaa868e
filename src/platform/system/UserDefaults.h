// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's stored settings: values kept in memory, each typed so a bool, a number, a text, a list
// of texts (empty and one-element lists included) and data read back exactly as written. The file
// form is UserDefaultsFormat's; reading and writing the file is UserDefaultsFile's.
//
// A change is in memory at once, so every reader sees it, and the call returns without touching
// the disk: a fader drag changes a value at every pointer move. The store's own writer thread
// writes the file writeDelay after the first change not yet written (later changes ride along);
// changes made while a write runs start the next write as soon as it ends, so a crash loses at
// most about that much, never the file. synchronize() writes at once on the calling thread; the
// program calls it on an orderly quit, and a store that is destroyed does the same.
//
// A write is made from memory: what the store last wrote, with the keys changed since. Only when
// the file is not the one the store last wrote or read (another store wrote it, it was edited by
// hand, it could not be read before) is it read again, and the changed keys applied to what it
// holds now, so what was written meanwhile to other keys is kept. A file reached through a link is
// written only while it holds nothing but values of the shapes the store writes: a link to another
// program's file never has that file rewritten.
//
// A change that would make the file larger than its reader takes (the size limit) is refused and
// logged, so the file always reads back. A write that fails keeps every change in memory and is
// tried again after 0.5 s, then after twice as long each time up to 30 s, until one succeeds (and
// at synchronize()); each cause of failure is logged once, with the file and the reason.
//
// Threads: the store's methods are called from one thread (the main thread); the writer thread
// sees only the copy of the values handed to it under m_mutex, and holds that lock only to take
// the copy and to plan the next write, never while it reads or writes the file. m_fileMutex keeps
// writes to one at a time, each taking its copy under it, so a write never replaces a newer one;
// it is taken before m_mutex, never after.

#include "platform/system/Clock.h"
#include "platform/system/UserDefaultsFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class UserDefaults {
public:
    static constexpr std::chrono::milliseconds standardWriteDelay{500};
    static constexpr std::chrono::milliseconds firstRetryDelay{500};
    static constexpr std::chrono::milliseconds longestRetryDelay{30'000};

    struct Options {
        std::chrono::milliseconds writeDelay = standardWriteDelay;
        std::shared_ptr<Clock> clock = Clock::system();
        // The largest file the store reads, and so writes.
        qint64 sizeLimit = UserDefaultsFile::maximumSize;
        // Makes a step of reading or writing the file fail (tests).
        UserDefaultsFile::StepFault fault;
    };

    explicit UserDefaults(const QString& filePath, std::chrono::milliseconds writeDelay = standardWriteDelay);
    UserDefaults(const QString& filePath, Options options);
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
    // Keeps the key's old value (and logs it, once until a change of the key is taken) when the
    // new one would make the file larger than the size limit.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes every change not written yet, now, on the calling thread. True when the file holds
    // every change.
    bool synchronize();
    // True when the last write reached the disk.
    bool lastWriteSucceeded() const;

private:
    void noteChange(const QString& key);
    // Counts the key's member of the file text at `size` bytes (0: not in the file).
    void countMember(const QString& key, qint64 size);
    void runWriter();
    // Writes what changed since the last write that reached the disk; true when nothing is left.
    bool writeChanges();
    bool writeToFile(const QVariantMap& values, const QSet<QString>& keys, QString* failure);
    // Takes what a reading found as what the file holds; false, with why, when the file may not be
    // written.
    bool adoptReading(const UserDefaultsFile::Reading& reading, const QVariantMap& heldValues,
                      QString* failure);
    void reportWrite(bool written, const QString& failure);

    UserDefaultsFile m_file;
    QString m_filePath;
    std::chrono::milliseconds m_writeDelay;
    const std::shared_ptr<Clock> m_clock;

    // The thread the store is used from reads and changes these alone.
    QVariantMap m_values;
    QHash<QString, qint64> m_memberSizes; // bytes each key takes in the file's text
    qint64 m_membersSize = 0;
    qint64 m_members = 0;
    QSet<QString> m_loggedRefusals;

    // Handed from the store's thread to whichever thread writes, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QVariantMap m_valuesToWrite;
    QSet<QString> m_unwrittenKeys; // changed since the last write that reached the disk
    std::optional<Clock::SteadyTimePoint> m_writeAt;
    std::chrono::milliseconds m_retryDelay = firstRetryDelay; // after the next failed write
    bool m_stopping = false;

    // Under m_fileMutex: what the file holds as the store last wrote or read it, and which file
    // that was; none when the file must be read before it is written.
    std::mutex m_fileMutex;
    std::optional<QVariantMap> m_written;
    std::optional<UserDefaultsFile::Identity> m_writtenIdentity;
    QSet<QString> m_loggedFailures; // since the last write that succeeded
    std::atomic<bool> m_lastWriteSucceeded{true};

    std::thread m_writer;
};
