// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps Quillmere to one running instance per user session, so a second launch never taps every
// application a second time. The running instance holds an exclusive lock on a file in the
// session's runtime folder and listens on a local socket beside it; a later launch finds the lock
// taken, hands its request over through the socket, waits for the short answer that says it was
// taken, and exits. The kernel lets go of the lock however the holder ends, so a crashed instance's
// leftovers never block the next start.
//
// A launch is never lost to a quit: the running instance stops listening as its quit begins, and a
// launch that finds nobody listening waits for the lock and runs itself once the instance is gone.
// A launch whose request goes unanswered says so, and runs itself only when the instance has gone
// by the hand-over deadline; one still listening then is merely slow, and is left the request.

#include "platform/system/Clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class SingleInstanceListener;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // How long a launch waits for the running instance to answer its request.
    static constexpr std::chrono::milliseconds answerDeadline{1000};
    // How long a launch waits, in all, for an instance that holds the lock but does not listen or
    // answer (it is starting, quitting or busy) to answer or to let go of the lock. Past it, a
    // launch that finds the instance still listening leaves; one that finds nobody listening runs
    // without the check.
    static constexpr std::chrono::milliseconds handOverDeadline{5000};

    // The endpoint lives in the folder runtimeFolder() chooses, or in `runtimeDir`. The clock
    // decides when a connected launch that says nothing is let go, and how long this launch waits.
    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(const QString& runtimeDir, std::shared_ptr<Clock> clock = Clock::system(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // The session's runtime folder when there is one (`sessionFolder`, Qt's runtime location, is
    // empty when Qt found none it could trust). Else a folder of this user's in `tempFolder` whose
    // name no other user can guess before it exists: quillmere-<uid>-<random>, the random part
    // kept in `stateFolder` (the user's own) so that every launch finds the same folder. It is
    // created with mode 0700 and taken only when it is a folder (not a link) of this user that no
    // one else may enter; one that someone else took is left to them, under a new random part.
    // Empty, with *problem set to one line saying why, when there is no such folder.
    static QString runtimeFolder(const QString& sessionFolder, const QString& tempFolder,
                                 const QString& stateFolder, QString* problem);

    // Tries to become the session's one running instance. Returns false when another instance is
    // running and has been handed this launch's request, or is running and did not answer (said
    // on stderr): the caller exits with status 0.
    bool claim();

    // The quit has begun: later launches are no longer taken in, so they run themselves once this
    // instance has ended. The lock is kept until then.
    void stopListening();

Q_SIGNALS:
    void activationRequested(); // a second launch asked us to come forward

private:
    enum class HandOver {
        locked,     // the lock is ours: this launch is the running instance
        handedOver, // the running instance answered
        unanswered, // the running instance is there but did not answer: leave it be
        timedOut,   // the lock stayed taken and nobody listened until the deadline
    };
    enum class Request { answered, unanswered, notListening };

    HandOver handOverOrLock();
    // Sends this launch's request and waits for the answer, up to answerDeadline.
    Request sendRequest();
    // A connected socket to the listener, or -1 with errno set (EAGAIN: its queue is full).
    int connectToListener() const;
    bool tryLock();

    QString m_folderProblem; // why there is no folder to hold the endpoint, when there is none
    QString m_lockPath;
    QString m_socketPath;
    std::shared_ptr<Clock> m_clock;
    int m_lockFd = -1;
    SingleInstanceListener* m_listener = nullptr;
};
