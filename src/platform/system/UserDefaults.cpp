// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaults.h"

#include "platform/system/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& standardFilePath()
{
    static QString path;
    return path;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, std::chrono::milliseconds writeDelay)
    : m_file(filePath), m_filePath(filePath), m_writeDelay(writeDelay)
{
    // The standard store is destroyed at exit and may still log then: its category must outlive it,
    // so it is made before the store is.
    (void)lcPlatform();
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_file.removeLeftovers();
    m_values = m_file.read().values.value_or(QVariantMap());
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
    m_values.insert(key, value);
    noteChange(key);
}

void UserDefaults::remove(const QString& key)
{
    m_values.remove(key);
    noteChange(key);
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
        if (!m_writeAt) {
            m_writeAt = SteadyClock::now() + m_writeDelay;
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
        } else if (SteadyClock::now() < *m_writeAt) {
            m_wake.wait_until(lock, *m_writeAt);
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
    {
        const std::lock_guard lock(m_mutex);
        // A failed write is not retried on a timer of its own: the next change or synchronize()
        // tries again.
        m_writeAt.reset();
        if (m_unwrittenKeys.isEmpty())
            return true;
        values = m_valuesToWrite;
        keys.swap(m_unwrittenKeys);
    }

    QString failure;
    bool written = false;
    const UserDefaultsFile::Reading current = m_file.read();
    if (current.unreadableLeftInPlace) {
        failure = QStringLiteral("%1: unreadable settings we could not keep aside").arg(m_filePath);
    } else {
        // Whatever the disk holds now, else (no file, an empty or an unreadable one) what we hold.
        QVariantMap merged = current.values.value_or(values);
        for (const QString& key : std::as_const(keys)) {
            const auto it = values.constFind(key);
            if (it == values.constEnd())
                merged.remove(key);
            else
                merged.insert(key, *it);
        }
        written = m_file.write(merged, &failure);
    }
    if (!written) {
        const std::lock_guard lock(m_mutex);
        m_unwrittenKeys.unite(keys);
    }
    reportWrite(written, failure);
    return written;
}

void UserDefaults::reportWrite(bool written, const QString& failure)
{
    m_lastWriteSucceeded.store(written, std::memory_order_release);
    if (written) {
        m_loggedFailure.clear();
        return;
    }
    if (failure == m_loggedFailure)
        return;
    m_loggedFailure = failure;
    qCWarning(lcPlatform).noquote()
        << QStringLiteral(
               "settings not saved (%1); the changes are kept and saved at the next change or at quit")
               .arg(failure);
}
