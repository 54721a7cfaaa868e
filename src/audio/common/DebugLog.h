// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The developer trace: plain-text lines, off by default, that follow each tap's activation, its
// first IO cycle and, now and then, the meters. Separate from the program's log categories.
//
// Whether it is on, and where its lines go, the program decides at start-up from its command line
// and its settings, and hands over with configure() on the main thread, so that an IO thread never
// has to decide anything; until then the trace is off. Lines go to the chosen file, else to
// standard error; the file is emptied when the first line is about to be written.
//
// Each line is "[Quillmere] " + message + "\n", written with a single write call and no lock.

#include <QString>
#include <QStringList>

#include <utility>

namespace DebugLog {

// What the program chose for the trace.
struct Choice {
    bool enabled = false;
    QString filePath; // empty: standard error
};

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

// Takes `choice` (and forgets an open file). The program calls it once at start-up; tests call it
// again, or reset(), which switches the trace off. Neither may race with a line being written.
void configure(const Choice& choice);
void reset();

} // namespace DebugLog
