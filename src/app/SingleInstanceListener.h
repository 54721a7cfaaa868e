// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The running instance's end of the single-instance socket: it accepts later launches and reads
// the one line each says. Anyone of the user's own processes can connect, so nothing a client does
// may cost the program its listener or its file descriptors: a client has a short time to say its
// line, only a few are held at once (a newcomer pushes the longest-waiting one out), and when the
// program runs out of descriptors the longest-waiting client makes room for the newcomer (or, with
// none held, the newcomer is turned away) and the listener listens on (said once).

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
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_deadlineTimer = nullptr;
    std::deque<Client> m_clients; // oldest first
};
