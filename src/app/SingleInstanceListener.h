// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The running instance's end of the single-instance socket: it accepts later launches, reads the
// one line each says and answers it with a short line of its own, which tells the launch that its
// request was taken. Anyone of the user's own processes can connect, so nothing a client does may
// cost the program its listener or its file descriptors: a client has a short time to say its
// line, and only a few are held at once. A client taken in keeps its place until it has said its
// line or its time is up; later ones wait in the socket's queue meanwhile, so connections that say
// nothing cannot push out a launch that is about to speak. When the program runs out of
// descriptors the longest-waiting client makes room for the newcomer (or, with none held, the
// newcomer is turned away) and the listener listens on (said once).

#include "platform/system/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

class SingleInstanceListener : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds requestDeadline{1000};
    static constexpr std::size_t maxClients = 32;

    // The clock decides when a client's time is up.
    explicit SingleInstanceListener(std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~SingleInstanceListener() override; // stops listening and removes the socket file

    // Listens on a new socket at `path` (any file there must be gone), reachable by this user only.
    // False with *error set when it cannot.
    bool listen(const QString& path, QString* error);

Q_SIGNALS:
    void lineReceived(const QByteArray& line); // with its line feed

private:
    struct Client {
        QLocalSocket* socket;
        Clock::TimePoint deadline;
    };

    void acceptPending();
    void tellOutOfDescriptors(int error); // once
    // Takes one waiting connection off the queue and closes it; false when none was waiting or
    // none could be taken.
    bool refuseOneConnection();
    void admit(int descriptor);
    void readLine(QLocalSocket* socket);
    // Takes connections off the queue only while there is room for them.
    void updateAccepting();
    void drop(QLocalSocket* socket);
    void dropLateClients();
    void armDeadlineTimer();

    std::shared_ptr<Clock> m_clock;
    QString m_path;
    int m_listenFd = -1;
    // Held open for the moment an accept fails for lack of descriptors: closing it frees one to
    // take the waiting connection off the queue, so the listener is not woken for it forever.
    int m_spareFd = -1;
    bool m_toldOutOfDescriptors = false;
    // No descriptor was left even to turn a connection away: accepting waits for one to be freed.
    bool m_waitingForDescriptor = false;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_deadlineTimer = nullptr;
    std::deque<Client> m_clients; // oldest first
};
