// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on the store's thread (the main thread) and on its writer thread; see UserDefaults.h for
// what each lock guards.
#include "UserDefaults.h"

#include "platform/system/Log.h"
#include "platform/system/UserDefaultsFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString& standardFilePath()
{
    static QString path;
    return path;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, std::chrono::milliseconds writeDelay)
    : UserDefaults(filePath, [writeDelay] {
          Options options;
          options.writeDelay = writeDelay;
          return options;
      }())
{
}

UserDefaults::UserDefaults(const QString& filePath, Options options)
    : m_file(filePath, options.sizeLimit, std::move(options.fault)), m_filePath(filePath),
      m_writeDelay(options.writeDelay), m_clock(std::move(options.clock))
{
    // The standard store is destroyed at exit and may still log then: its category must outlive it,
    // so it is made before the store is.
    (void)lcPlatform();
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_file.removeLeftovers();
    const UserDefaultsFile::Reading reading = m_file.read();
    m_values = reading.values.value_or(QVariantMap());
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        countMember(it.key(), UserDefaultsFormat::memberSize(it.key(), it.value()));
    QString failure;
    if (!adoptReading(reading, m_values, &failure) && !reading.failure.isEmpty()) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("settings file could not be read (%1): started with the defaults; the file "
                              "stays as it is and is read again before it is written")
                   .arg(reading.failure);
        // A write that fails for the same reason has been told already.
        m_loggedFailures.insert(failure);
    }
    m_writer = std::thread([this] { runWriter(); });
}

UserDefaults::~UserDefaults()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
    synchronize();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults([] {
        if (!standardFilePath().isEmpty())
            return standardFilePath();
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/quillmere/defaults.json");
    }());
    return defaults;
}

void UserDefaults::setStandardFilePath(const QString& filePath)
{
    standardFilePath() = filePath;
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    return m_values.value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const qint64 size = UserDefaultsFormat::memberSize(key, value);
    const qint64 before = m_memberSizes.value(key, 0);
    if (size > before) {
        // A file past the limit would be refused at the next start, every setting with it.
        const qint64 members = m_members + (before == 0 ? 1 : 0);
        const qint64 textSize = UserDefaultsFormat::textSize(m_membersSize - before + size, members);
        if (textSize > m_file.sizeLimit()) {
            if (!m_loggedRefusals.contains(key)) {
                m_loggedRefusals.insert(key);
                qCWarning(lcPlatform).noquote()
                    << QStringLiteral("setting %1 not changed: the settings file %2 would take %3 bytes, "
                                      "more than the %4 it may take to be read back")
                           .arg(key, m_filePath)
                           .arg(textSize)
                           .arg(m_file.sizeLimit());
            }
            return;
        }
    }
    m_loggedRefusals.remove(key);
    countMember(key, size);
    m_values.insert(key, value);
    noteChange(key);
}

void UserDefaults::remove(const QString& key)
{
    m_loggedRefusals.remove(key);
    countMember(key, 0);
    m_values.remove(key);
    noteChange(key);
}

void UserDefaults::countMember(const QString& key, qint64 size)
{
    const qint64 before = m_memberSizes.value(key, 0);
    m_membersSize += size - before;
    m_members += (size > 0 ? 1 : 0) - (before > 0 ? 1 : 0);
    if (size > 0)
        m_memberSizes.insert(key, size);
    else
        m_memberSizes.remove(key);
}

bool UserDefaults::synchronize()
{
    return writeChanges();
}

bool UserDefaults::lastWriteSucceeded() const
{
    return m_lastWriteSucceeded.load(std::memory_order_acquire);
}

void UserDefaults::noteChange(const QString& key)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_valuesToWrite = m_values; // shares the map's data; the next change detaches our copy
        m_unwrittenKeys.insert(key);
        // After a failed write the retry is already planned: a change neither hastens nor delays it.
        if (!m_writeAt) {
            m_writeAt = m_clock->steadyNow() + m_writeDelay;
            wake = true;
        }
    }
    if (wake)
        m_wake.notify_one();
}

void UserDefaults::runWriter()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_writeAt) {
            m_wake.wait(lock);
        } else if (m_clock->steadyNow() < *m_writeAt) {
            m_clock->waitUntil(m_wake, lock, *m_writeAt);
        } else {
            lock.unlock();
            writeChanges();
            lock.lock();
        }
    }
}

bool UserDefaults::writeChanges()
{
    const std::lock_guard fileLock(m_fileMutex);
    QVariantMap values;
    QSet<QString> keys;
    Clock::SteadyTimePoint started;
    {
        const std::lock_guard lock(m_mutex);
        started = m_clock->steadyNow();
        m_writeAt.reset();
        if (m_unwrittenKeys.isEmpty())
            return true;
        values = m_valuesToWrite;
        keys.swap(m_unwrittenKeys);
    }

    QString failure;
    const bool written = writeToFile(values, keys, &failure);
    {
        const std::lock_guard lock(m_mutex);
        if (written) {
            m_retryDelay = firstRetryDelay;
            // What changed during this write has waited for it already: the next write starts now.
            if (!m_unwrittenKeys.isEmpty())
                m_writeAt = m_clock->steadyNow();
        } else {
            m_unwrittenKeys.unite(keys);
            // Counted from the attempt's start, so a slow failing write does not stretch the wait.
            m_writeAt = started + m_retryDelay;
            m_retryDelay = std::min(m_retryDelay * 2, longestRetryDelay);
        }
    }
    // When synchronize() wrote on another thread, the writer waits for a time that has changed.
    m_wake.notify_one();
    reportWrite(written, failure);
    return written;
}

bool UserDefaults::writeToFile(const QVariantMap& values, const QSet<QString>& keys, QString* failure)
{
    const UserDefaultsFile::Place place = m_file.place();
    if (!m_written || place.identity != m_writtenIdentity) {
        // Someone else wrote the file since, or it was never read: what it holds now is the base,
        // so what they wrote to other keys stays.
        if (!adoptReading(m_file.read(), values, failure))
            return false;
    }
    QVariantMap merged = *m_written;
    for (const QString& key : keys) {
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            merged.remove(key);
        else
            merged.insert(key, *it);
    }
    const QByteArray text = UserDefaultsFormat::text(merged);
    if (text.size() > m_file.sizeLimit()) {
        // Only what another store wrote meanwhile can bring this about: the store refuses such
        // changes of its own.
        *failure = QStringLiteral("%1 would take %2 bytes, more than the %3 it may take to be read back")
                       .arg(m_filePath)
                       .arg(text.size())
                       .arg(m_file.sizeLimit());
        return false;
    }
    const std::optional<UserDefaultsFile::Identity> identity = m_file.write(place, text, failure);
    if (!identity)
        return false;
    m_written = std::move(merged);
    m_writtenIdentity = identity;
    return true;
}

bool UserDefaults::adoptReading(const UserDefaultsFile::Reading& reading, const QVariantMap& heldValues,
                                QString* failure)
{
    if (!reading.failure.isEmpty()) {
        *failure = QStringLiteral("could not read %1").arg(reading.failure);
        return false;
    }
    if (reading.unreadableLeftInPlace) {
        *failure = QStringLiteral("%1: unreadable settings we could not keep aside").arg(m_filePath);
        return false;
    }
    if (reading.throughLink && reading.holdsOtherShapes) {
        // Likely another program's file: rewriting it would drop every value we do not write.
        *failure = QStringLiteral("%1 links to a file that holds values of other kinds than settings, "
                                  "which is not written through the link")
                       .arg(m_filePath);
        return false;
    }
    // No file, or an empty one: nothing to keep but what the store holds.
    m_written = reading.values.value_or(heldValues);
    m_writtenIdentity = reading.identity;
    return true;
}

void UserDefaults::reportWrite(bool written, const QString& failure)
{
    m_lastWriteSucceeded.store(written, std::memory_order_release);
    if (written) {
        m_loggedFailures.clear();
        return;
    }
    if (m_loggedFailures.contains(failure))
        return;
    m_loggedFailures.insert(failure);
    qCWarning(lcPlatform).noquote()
        << QStringLiteral("settings not saved (%1); the changes are kept and saving is tried again until it "
                          "succeeds")
               .arg(failure);
}
