// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frames the meters repaint in. Meters fed twenty times a second fade all the time, and every
// frame of a shown window costs far more than the few segments it changes (a wake-up, a painter
// per widget, a round trip to the display server, the flush), so the meters do not each repaint
// on every animation tick or meter tick: they share this one clock, which gives them a frame
// about thirty times a second while any of them has something to show, and all of them repaint
// in that same frame. Fades stay linear in time; only the frames that sample them are fewer.
//
// Main thread only. Tests give it a time source of their own and run its frames by hand.

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class MeterFrames : public QObject {
    Q_OBJECT
public:
    static constexpr int frameMilliseconds = 33;
    // Called in a frame with the clock's time; returns whether it wants the next frame too.
    using Frame = std::function<bool(qint64 time)>;

    static MeterFrames& shared();

    // The clock's time in milliseconds.
    qint64 now() const;
    // Runs `frame` in each frame from the next one on, until it returns false or `owner` is
    // destroyed; an owner already followed has its frame replaced.
    void follow(QObject* owner, Frame frame);
    // Whether any frame is still asked for (the clock runs only then).
    bool isRunning() const { return !m_followers.isEmpty(); }

    // For tests: the clock's time source (milliseconds, never going back; the real monotonic
    // clock when null), and a frame run at once.
    void setTimeSource(std::function<qint64()> source);
    void runFrame();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    MeterFrames() = default;
    void forget(QObject* owner);

    struct Follower {
        QPointer<QObject> owner;
        Frame frame;
    };
    QList<Follower> m_followers;
    QBasicTimer m_timer;
    std::function<qint64()> m_timeSource;
};
