// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The developer trace: plain-text lines, off by default, that follow each tap's activation, its
// first IO cycle and, now and then, the meters. Separate from the program's log categories.
//
// On when the command line asks for it (--verbose, or --logfile with or without a path after it),
// else when the user default "debugVerbose" is true. Lines go to the command line's file, else to
// the user default
// "debugLogPath" when it is not empty, else to standard error; the file is emptied when the first
// line is about to be written. The program makes both choices with configure() on the main thread
// at start-up, so that an IO thread never has to; without that, first use makes them from
// UserDefaults::standard() alone.
//
// Each line is "[Quillmere] " + message + "\n", written with a single write call and no lock.

#include <QString>
#include <QStringList>

#include <utility>

class UserDefaults;

namespace DebugLog {

// What the command line says of the trace.
struct Switches {
    bool verbose = false;
    QString logFile; // empty: no path given
    // --logfile was given, also as the last argument with no path after it.
    bool logFileSwitch = false;
};

// Makes both choices now, on the calling thread, if no use or configure() has made them yet.
void settleChoices();

bool isEnabled();

// Writes one line when the trace is on.
void log(const QString& message);

// Builds the message only when the trace is on, so a switched-off trace costs one flag test:
//     DebugLog::log([&] { return QStringLiteral("meter ") + id; });
template <typename MessageProducer>
requires std::is_invocable_r_v<QString, MessageProducer>
void log(MessageProducer&& produceMessage)
{
    if (isEnabled())
        log(QString(std::forward<MessageProducer>(produceMessage)()));
}

// Text forms the trace lines use: a float in its shortest form that reads back as the same 32-bit
// value, always with a fraction or an exponent (0.0, 0.25, 1e-05); a list of texts as
// ["a", "b"].
QString formatFloat(float value);
QString formatList(const QStringList& items);

// Makes both choices now from the command line's switches and the defaults (and forgets an open
// file). The program calls it once at start-up; tests call it again, with reset(), which forgets
// both choices so the next use decides afresh. Neither may race with a line being written.
void configure(const Switches& commandLine, const UserDefaults& defaults);
void reset();

} // namespace DebugLog
