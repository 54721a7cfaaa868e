// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/apps/AudioProcessCatalog.h"

#include "audio/devices/CoreAudioProperties.h"

using namespace coreaudio;

namespace AudioProcessCatalog {

namespace {

// The last component of a path, as a file manager names it: trailing slashes do not count.
QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::vector<Entry> entries()
{
    std::vector<Entry> result;
    for (AudioObjectID object : CoreAudioProperties::readObjectList(
             kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList)) {
        const auto pid = CoreAudioProperties::readValue<SInt32>(object, kAudioProcessPropertyPID);
        if (!pid || *pid <= 0)
            continue;
        const auto running =
            CoreAudioProperties::readValue<UInt32>(object, kAudioProcessPropertyIsRunningOutput);
        result.push_back(Entry{
            *pid, nonEmpty(CoreAudioProperties::readString(object, kAudioProcessPropertyBundleID)), object,
            running == 1u, nonEmpty(CoreAudioProperties::readString(object, kAudioObjectPropertyName))});
    }
    return result;
}

std::optional<QString> parentBundleID(const QString& bundleID, const Workspace& workspace)
{
    const qsizetype helper = bundleID.indexOf(QLatin1String(".helper"), 0, Qt::CaseSensitive);
    if (helper <= 0)
        return std::nullopt;
    const QString prefix = bundleID.left(helper);
    if (!workspace.urlForApplication(prefix))
        return std::nullopt;
    return prefix;
}

QString displayName(std::int32_t pid, const std::optional<QString>& bundleID, const Workspace& workspace,
                    const std::optional<QString>& audioName)
{
    if (bundleID) {
        if (const auto parent = parentBundleID(*bundleID, workspace)) {
            const auto running = workspace.runningApplications(*parent);
            if (!running.empty() && running.front().localizedName &&
                !running.front().localizedName->isEmpty())
                return *running.front().localizedName;
            if (const auto path = workspace.urlForApplication(*parent))
                return workspace.displayNameAtPath(*path);
        }
    }

    if (const auto running = workspace.runningApplication(pid)) {
        const auto& name = running->localizedName;
        // Helper processes carry names like "Foo Helper"; the group deserves a better one.
        if (name && !name->isEmpty() && !name->contains(QLatin1String("Helper"), Qt::CaseSensitive))
            return *name;
    }

    if (bundleID) {
        if (const auto path = workspace.urlForApplication(*bundleID)) {
            const QString name = workspace.displayNameAtPath(*path);
            if (!name.isEmpty())
                return name;
        } else {
            // An application without a desktop entry names itself better than its id's last word.
            if (audioName && !audioName->isEmpty())
                return *audioName;
            const QStringList parts = bundleID->split(QLatin1Char('.'), Qt::SkipEmptyParts);
            return parts.isEmpty() ? *bundleID : parts.last();
        }
    }

    if (!bundleID) {
        if (audioName && !audioName->isEmpty())
            return *audioName;
        const auto path = workspace.executablePath(pid);
        if (path && !path->isEmpty())
            return lastPathComponent(*path);
    }
    return QStringLiteral("PID %1").arg(pid);
}

} // namespace AudioProcessCatalog
