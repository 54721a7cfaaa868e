// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Collects the messages of one logging category while it lives.

#include <QLoggingCategory>
#include <QStringList>

// The instance pointer is a single shared slot, so only one capture receives messages at a time.
class LogCapture {
public:
    explicit LogCapture(const char* category) : m_category(category)
    {
        // The pointer is set before the handler is installed, so the first message routed here
        // already finds this capture.
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The previous handler is restored first, so no message reaches handle() after the pointer
        // is cleared.
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& messages() const { return m_messages; }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* capture = current();
        // Messages with no category are dropped, and categories are compared by text rather than
        // by pointer.
        if (capture && context.category && qstrcmp(context.category, capture->m_category) == 0) {
            capture->m_messages.append(message);
        }
    }

    const char* m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
