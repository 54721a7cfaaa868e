// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntryIndexLoader.h"

DesktopEntryIndexLoader::DesktopEntryIndexLoader(QStringList dataFolders, std::shared_ptr<Clock> clock,
                                                 QObject* parent)
    : QObject(parent), m_dataFolders(std::move(dataFolders)), m_clock(std::move(clock)),
      m_index(std::make_shared<const DesktopEntryIndex>())
{
    std::lock_guard lock(m_mutex);
    m_lastCheck = m_clock->now();
    startReading(nullptr);
}

DesktopEntryIndexLoader::~DesktopEntryIndexLoader()
{
    // Once the thread is gone nothing more is queued to this object, and what is queued already
    // dies with it.
    stop();
}

void DesktopEntryIndexLoader::stop()
{
    std::jthread reader;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        reader = std::move(m_reader);
    }
    // A reading that has just ended may have queued its hand-over already: takeIn() then finds no
    // thread left to join.
    reader.request_stop();
    if (reader.joinable())
        reader.join();
    std::lock_guard lock(m_mutex);
    m_reading = false;
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntryIndexLoader::index()
{
    std::lock_guard lock(m_mutex);
    const Clock::TimePoint now = m_clock->now();
    // A clock set back makes a look due at once rather than never.
    if (m_hasRead && !m_reading && !m_stopped && (now < m_lastCheck || now - m_lastCheck >= rescanInterval)) {
        m_lastCheck = now;
        startReading(m_index);
    }
    return m_index;
}

bool DesktopEntryIndexLoader::isReading() const
{
    std::lock_guard lock(m_mutex);
    return m_reading;
}

void DesktopEntryIndexLoader::startReading(std::shared_ptr<const DesktopEntryIndex> current)
{
    m_reading = true;
    m_reader =
        std::jthread([this, folders = m_dataFolders, current = std::move(current)](std::stop_token stop) {
            // Looking at the folders is a stat each, but there may be hundreds of them: it is done
            // here too, never on the caller's thread.
            std::shared_ptr<const DesktopEntryIndex> fresh;
            if (!current || !current->isCurrent())
                fresh = std::make_shared<const DesktopEntryIndex>(DesktopEntryIndex::scan(folders, stop));
            if (stop.stop_requested())
                return; // half read, and no one left to take it
            QMetaObject::invokeMethod(
                this, [this, fresh = std::move(fresh)] { takeIn(fresh); }, Qt::QueuedConnection);
        });
}

void DesktopEntryIndexLoader::takeIn(std::shared_ptr<const DesktopEntryIndex> fresh)
{
    const bool changed = fresh != nullptr;
    {
        std::lock_guard lock(m_mutex);
        // The thread has handed its result over; all it has left is to end. After stop() it is
        // gone already.
        if (m_reader.joinable())
            m_reader.join();
        m_reading = false;
        m_hasRead = true;
        if (changed)
            m_index = std::move(fresh);
    }
    if (changed)
        Q_EMIT indexChanged();
}
