// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Collects the program's log messages while it lives, so a test can check what was logged and
// how often. Built without a category it keeps every message as "category: message"; built
// with one it keeps only that category's messages, as they were logged. Messages may come from any
// thread while the test reads them.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <mutex>

class LogCapture {
public:
    LogCapture() : LogCapture(nullptr) {}
    explicit LogCapture(const char* category) : m_category(category)
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int count(const QString& text) const
    {
        const std::lock_guard lock(m_mutex);
        int n = 0;
        for (const QString& message : m_messages)
            n += message.contains(text) ? 1 : 0;
        return n;
    }
    QStringList messages() const
    {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    static std::atomic<LogCapture*>& current()
    {
        static std::atomic<LogCapture*> capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* capture = current();
        if (!capture)
            return;
        const char* category = context.category ? context.category : "";
        const std::lock_guard lock(capture->m_mutex);
        if (!capture->m_category)
            capture->m_messages.append(QString::fromLatin1(category) + QStringLiteral(": ") + message);
        else if (qstrcmp(category, capture->m_category) == 0)
            capture->m_messages.append(message);
    }

    const char* m_category;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_messages;
};
