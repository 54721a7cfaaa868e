// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/common/DebugLog.h"

#include <QFile>

#include <atomic>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace DebugLog {

namespace {

constexpr int standardError = 2;
constexpr int noDescriptor = -1;

// Both values are set by configure() on the main thread, before any IO thread writes a line (the
// release store of `enabled` publishes the path); afterwards the IO thread only reads them.
std::mutex decisionMutex;
std::atomic<bool> enabled{false};
QString chosenPath;

// The trace file is opened when the first line is written; until then the descriptor is unopened.
constexpr int unopened = -2;
std::mutex fileMutex;
std::atomic<int> fileDescriptor{unopened};

int outputDescriptor()
{
    int descriptor = fileDescriptor.load(std::memory_order_acquire);
    if (descriptor == unopened) {
        std::lock_guard lock(fileMutex);
        descriptor = fileDescriptor.load(std::memory_order_relaxed);
        if (descriptor == unopened) {
            descriptor = noDescriptor;
            if (!chosenPath.isEmpty()) {
                // Replaces an existing file with an empty one and appends from there.
                descriptor = ::open(QFile::encodeName(chosenPath).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
            }
            fileDescriptor.store(descriptor, std::memory_order_release);
        }
    }
    return descriptor < 0 ? standardError : descriptor;
}

void forgetFile()
{
    std::lock_guard lock(fileMutex);
    const int descriptor = fileDescriptor.exchange(unopened, std::memory_order_acq_rel);
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace

bool isEnabled()
{
    return enabled.load(std::memory_order_acquire);
}

void log(const QString& message)
{
    if (!isEnabled())
        return;
    const QByteArray line = (QStringLiteral("[Quillmere] ") + message + QLatin1Char('\n')).toUtf8();
    [[maybe_unused]] const ssize_t written =
        ::write(outputDescriptor(), line.constData(), std::size_t(line.size()));
}

QString formatFloat(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString formatList(const QStringList& items)
{
    QStringList quoted;
    quoted.reserve(items.size());
    for (const QString& item : items)
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void configure(const Choice& choice)
{
    forgetFile();
    std::lock_guard lock(decisionMutex);
    chosenPath = choice.filePath;
    enabled.store(choice.enabled, std::memory_order_release);
}

void reset()
{
    configure(Choice{});
}

} // namespace DebugLog
