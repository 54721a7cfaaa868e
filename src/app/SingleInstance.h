// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps Quillmere to one running instance per user session, so a second launch never taps every
// application a second time. The running instance holds an exclusive lock on a file in the
// session's runtime folder and listens on a local socket beside it; a later launch finds the lock
// taken, hands its request over through the socket and exits. The kernel lets go of the lock
// however the holder ends, so a crashed instance's leftovers never block the next start.

#include "platform/system/Clock.h"

#include <QObject>
#include <QString>

#include <memory>

class SingleInstanceListener;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The endpoint lives in the folder runtimeFolder() chooses, or in `runtimeDir`. The clock
    // decides when a connected launch that says nothing is let go.
    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(const QString& runtimeDir, std::shared_ptr<Clock> clock = Clock::system(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // The session's runtime folder when there is one (`sessionFolder`, Qt's runtime location, is
    // empty when Qt found none it could trust); else quillmere-<uid> in `tempFolder`, created with
    // mode 0700 and taken only when it is a folder (not a link) of this user that no one else may
    // enter. Empty, with *problem set to one line saying why, when there is no such folder.
    static QString runtimeFolder(const QString& sessionFolder, const QString& tempFolder, QString* problem);

    // Tries to become the session's one running instance. Returns false when another instance is
    // running and has been handed this launch's request: the caller exits with status 0.
    bool claim();

Q_SIGNALS:
    void activationRequested(); // a second launch asked us to come forward

private:
    bool handOverToRunningInstance() const;

    QString m_folderProblem; // why there is no folder to hold the endpoint, when there is none
    QString m_lockPath;
    QString m_socketPath;
    std::shared_ptr<Clock> m_clock;
    int m_lockFd = -1;
    SingleInstanceListener* m_listener = nullptr;
};
