// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Collects the program's log messages while it lives, so a test can check what was logged and
// how often.

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Construction makes this capture Qt's message handler through the static pointer, and destruction
// restores the previous handler. Messages are recorded, not passed on to the handler it replaced.
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Counts messages that contain the text, not occurrences: a message holding it twice adds 1.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& message : m_messages)
            n += message.contains(text) ? 1 : 0;
        return n;
    }
    const QStringList& messages() const { return m_messages; }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    // Each message is stored as "category: text"; without a category it becomes ": text".
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* capture = current())
            capture->m_messages.append(QString::fromLatin1(context.category ? context.category : "") +
                                       QStringLiteral(": ") + message);
    }

    QtMessageHandler m_previous;
    QStringList m_messages;
};
