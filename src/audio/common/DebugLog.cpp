// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/common/DebugLog.h"

#include "platform/system/UserDefaults.h"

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

struct Choice {
    bool enabled = false;
    QString filePath; // empty: standard error
};

// Both values are decided once, under the mutex; afterwards the IO thread only reads atomics.
std::mutex decisionMutex;
std::atomic<bool> decided{false};
std::atomic<bool> enabled{false};
QString chosenPath;

// The trace file is opened when the first line is written; until then the descriptor is unopened.
constexpr int unopened = -2;
std::mutex fileMutex;
std::atomic<int> fileDescriptor{unopened};

Choice choose(const Switches& commandLine, const UserDefaults& defaults)
{
    Choice choice;
    choice.enabled = commandLine.verbose || commandLine.logFileSwitch || !commandLine.logFile.isEmpty() ||
                     defaults.value(QStringLiteral("debugVerbose")).toBool();
    choice.filePath = !commandLine.logFile.isEmpty()
                          ? commandLine.logFile
                          : defaults.value(QStringLiteral("debugLogPath")).toString();
    return choice;
}

void adopt(const Choice& choice)
{
    chosenPath = choice.filePath;
    enabled.store(choice.enabled, std::memory_order_relaxed);
    decided.store(true, std::memory_order_release);
}

void decideOnce()
{
    if (decided.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(decisionMutex);
    if (decided.load(std::memory_order_relaxed))
        return;
    adopt(choose(Switches{}, UserDefaults::standard()));
}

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

void settleChoices()
{
    decideOnce();
}

bool isEnabled()
{
    decideOnce();
    return enabled.load(std::memory_order_relaxed);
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

void configure(const Switches& commandLine, const UserDefaults& defaults)
{
    forgetFile();
    std::lock_guard lock(decisionMutex);
    adopt(choose(commandLine, defaults));
}

void reset()
{
    forgetFile();
    std::lock_guard lock(decisionMutex);
    decided.store(false, std::memory_order_release);
    enabled.store(false, std::memory_order_relaxed);
    chosenPath.clear();
}

} // namespace DebugLog
