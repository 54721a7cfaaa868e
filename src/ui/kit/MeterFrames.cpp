// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterFrames.h"

#include <QElapsedTimer>
#include <QTimerEvent>

MeterFrames& MeterFrames::shared()
{
    // Made on first use and never deleted, so it outlives every meter following it.
    static MeterFrames* frames = new MeterFrames;
    return *frames;
}

qint64 MeterFrames::now() const
{
    // A test's time source replaces the real clock.
    if (m_timeSource)
        return m_timeSource();
    // The real clock starts on the first call to now(), so times count from then.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void MeterFrames::follow(QObject* owner, Frame frame)
{
    // At most one entry per owner: a second follow only swaps the frame.
    for (Follower& follower : m_followers) {
        if (follower.owner == owner) {
            follower.frame = std::move(frame);
            return;
        }
    }
    m_followers.append({owner, std::move(frame)});
    // An owner that goes stops asking for frames at once, so the clock never runs for nobody.
    connect(owner, &QObject::destroyed, this, &MeterFrames::forget, Qt::UniqueConnection);
    // An already running timer keeps its rhythm; only an idle clock is started.
    if (!m_timer.isActive())
        m_timer.start(frameMilliseconds, Qt::PreciseTimer, this);
}

void MeterFrames::forget(QObject* owner)
{
    // Also drops entries whose QPointer has already gone null.
    m_followers.removeIf(
        [owner](const Follower& follower) { return !follower.owner || follower.owner == owner; });
    if (m_followers.isEmpty())
        m_timer.stop();
}

void MeterFrames::setTimeSource(std::function<qint64()> source)
{
    m_timeSource = std::move(source);
}

void MeterFrames::runFrame()
{
    const qint64 time = now();
    // A frame may follow or drop owners: it runs over the followers as they were.
    const QList<Follower> followers = std::exchange(m_followers, {});
    for (const Follower& follower : followers) {
        // A frame that returns false, or whose owner went during the frame, is not followed again.
        if (follower.owner && follower.frame(time))
            follow(follower.owner, follower.frame);
    }
    // Stops once no frame asked for another.
    if (m_followers.isEmpty())
        m_timer.stop();
}

void MeterFrames::timerEvent(QTimerEvent* event)
{
    // Only this object's own timer runs frames; other timers go to QObject.
    if (event->timerId() == m_timer.timerId())
        runFrame();
    else
        QObject::timerEvent(event);
}
