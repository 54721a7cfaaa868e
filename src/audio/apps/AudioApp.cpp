// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/apps/AudioApp.h"

#include "audio/apps/AudioProcessCatalog.h"

// Stores every field before calling icon(), which needs the bundle id and pid. The workspace is
// consulted only here, and the object keeps no reference to it. setIcon() emits iconChanged()
// while the object is still being built, when no connection can exist yet.
AudioApp::AudioApp(QString id, std::optional<QString> bundleID, std::int32_t pid,
                   std::vector<coreaudio::AudioObjectID> processObjectIDs, QString name, bool isRunningOutput,
                   const Workspace& workspace, QObject* parent)
    : QObject(parent), m_id(std::move(id)), m_bundleID(std::move(bundleID)), m_pid(pid),
      m_processObjectIDs(std::move(processObjectIDs)), m_name(std::move(name)),
      m_isRunningOutput(isRunningOutput)
{
    setIcon(icon(m_bundleID, m_pid, workspace));
}

// Replaces the process list wholesale rather than appending. It emits nothing, so anything bound
// to this object's icon property sees no change.
void AudioApp::merge(std::vector<coreaudio::AudioObjectID> processObjectIDs, QString name,
                     bool isRunningOutput, std::int32_t /*pid*/)
{
    m_processObjectIDs = std::move(processObjectIDs);
    m_name = std::move(name);
    m_isRunningOutput = isRunningOutput;
}

// For example, a helper id that is not installed itself still gets its parent application's icon
// through parentBundleID(). That happens only when the parent is installed.
AppIcon AudioApp::icon(const std::optional<QString>& bundleID, std::int32_t pid, const Workspace& workspace)
{
    // An installed application found without an icon falls through to the running process's.
    if (bundleID) {
        std::optional<QString> path = workspace.urlForApplication(*bundleID);
        if (!path) {
            if (const auto parent = AudioProcessCatalog::parentBundleID(*bundleID, workspace))
                path = workspace.urlForApplication(*parent);
        }
        if (path) {
            AppIcon found = workspace.iconForFile(*path);
            if (!found.isNull())
                return found;
        }
    }

    // This branch is reached with or without a bundle id: a bundle id whose application is
    // missing, or whose icon is null, ends up here too.
    const auto running = workspace.runningApplication(pid);
    if (!running)
        return {};
    if (!running->icon.isNull())
        return running->icon;
    // The running process has no icon of its own, so its application file's icon is used. A
    // process that is not running gives an empty AppIcon.
    if (running->bundlePath)
        return workspace.iconForFile(*running->bundlePath);
    return {};
}

void AudioApp::setIcon(AppIcon icon)
{
    m_icon = std::move(icon);
    Q_EMIT iconChanged();
}
