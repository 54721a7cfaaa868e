// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns SIGINT and SIGTERM into a queued Qt signal, so the program quits in order on the main
// thread instead of dying inside a signal handler.
//
// The handlers are installed by the first watcher and stay for the life of the process: a signal
// that comes after the event loop has returned, while the program tears itself down, must not
// end it by the default action halfway through (taps left in place, settings unwritten). Such a
// signal is only noted, and the teardown already under way finishes the quit it asks for.

#include <QObject>

class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignals();
};
