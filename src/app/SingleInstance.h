// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps Quillmere to one running instance per user session, so a second launch never taps every
// application a second time. The running instance holds an exclusive lock on a file in the
// session's runtime folder and listens on a local socket beside it; a later launch finds the lock
// taken, hands its request over through the socket and exits. The kernel lets go of the lock
// however the holder ends, so a crashed instance's leftovers never block the next start.

#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The endpoint lives in $XDG_RUNTIME_DIR (Qt's runtime location), or in `runtimeDir`.
    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(const QString& runtimeDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tries to become the session's one running instance. Returns false when another instance is
    // running and has been handed this launch's request: the caller exits with status 0.
    bool claim();

Q_SIGNALS:
    void activationRequested(); // a second launch asked us to come forward

private:
    bool handOverToRunningInstance() const;
    void readRequests();

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};
