// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Made once and never closed: the handlers that write to it stay for the life of the process.
int signalSockets[2] = {-1, -1};

// Only async-signal-safe work here: one byte down the pair. Neither end blocks, so a storm of
// signals that nobody reads (the event loop has returned) fills the pair and the bytes past that
// are dropped: one waiting byte already says everything there is to say.
void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

bool installHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent)
{
    static const bool installed = installHandlers();
    if (!installed)
        return;
    auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignals);
}

UnixSignalWatcher::~UnixSignalWatcher() = default;

void UnixSignalWatcher::readSignals()
{
    // Everything waiting at once: a storm asks for one quit, not one per signal.
    char bytes[64];
    int signalNumber = 0;
    ssize_t count = 0;
    while ((count = ::read(signalSockets[1], bytes, sizeof bytes)) > 0)
        signalNumber = bytes[count - 1];
    if (signalNumber != 0)
        Q_EMIT terminationRequested(signalNumber);
}
