// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/apps/AudioProcessCatalog.h"

#include "audio/apps/AudioProcessFilter.h"
#include "audio/devices/CoreAudioProperties.h"

#include <algorithm>

using namespace coreaudio;

namespace {

// The last component of a path, as a file manager names it: trailing slashes do not count.
QString lastPathComponent(QString path)
{
    // Strips trailing slashes but stops at one character, so the root survives. For example,
    // "/usr/bin/foo//" becomes "foo", "///" becomes "/", and a name with no slash comes back
    // whole, because lastIndexOf gives -1 and mid starts at 0.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Treats an empty property like an unreadable one. identify() and describeApplication() then only
// ever see present, non-empty text.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

AudioProcessCatalog::AudioProcessCatalog(const Workspace& workspace) : m_workspace(workspace) {}

std::vector<AudioProcessCatalog::Entry> AudioProcessCatalog::entries()
{
    std::vector<Entry> result;
    // Reads the properties fresh from the system on each call; nothing here is cached.
    for (AudioObjectID object : CoreAudioProperties::readObjectList(
             kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList)) {
        const auto pid = CoreAudioProperties::readValue<SInt32>(object, kAudioProcessPropertyPID);
        if (!pid || *pid <= 0)
            continue;
        const auto running =
            CoreAudioProperties::readValue<UInt32>(object, kAudioProcessPropertyIsRunningOutput);
        auto fact = [object](AudioObjectPropertySelector selector) {
            return nonEmpty(CoreAudioProperties::readString(object, selector));
        };
        result.push_back(Entry{
            object, running == 1u,
            ProcessFacts{*pid, fact(kAudioProcessPropertyBundleID), fact(kAudioProcessPropertySandboxAppID),
                         fact(kAudioProcessPropertyExecutableName), fact(kAudioObjectPropertyName)}});
    }
    return result;
}

AudioProcessCatalog::Identity AudioProcessCatalog::identify(const ProcessFacts& facts,
                                                            const Workspace& workspace)
{
    Identity identity;
    // The first source present wins, so a process giving both ids is grouped by its own id and its
    // sandbox id is ignored. The workspace is asked only when neither id exists and the executable
    // is not a known service.
    if (facts.bundleID)
        identity.bundleID = facts.bundleID;
    else if (facts.sandboxAppID)
        identity.bundleID = facts.sandboxAppID;
    else if (facts.executableName) {
        identity.bundleID = AudioProcessFilter::serviceBundleID(*facts.executableName);
        if (!identity.bundleID)
            identity.bundleID = nonEmpty(workspace.desktopIDForBinary(*facts.executableName));
    }
    // Depends only on the resolved bundle id. A process that resolves to no id is never hidden,
    // and processes sharing an id always agree on this flag.
    identity.isHidden =
        identity.bundleID && AudioProcessFilter::hiddenBundleIDs().contains(*identity.bundleID);
    return identity;
}

std::vector<AudioProcessCatalog::Group> AudioProcessCatalog::groups()
{
    // A process object id is never reused: one that is not listed has gone for good, and its
    // identity goes with it.
    QHash<AudioObjectID, Resolved> identities;
    std::vector<Group> groups;
    QHash<QString, std::size_t> index;
    for (const Entry& entry : entries()) {
        // The cached identity is reused only when every reported fact is equal. A change in any of
        // them, even just the audio name, resolves the process again.
        const auto known = m_identities.constFind(entry.processObjectID);
        const Resolved& resolved = *identities.insert(
            entry.processObjectID, known != m_identities.cend() && known->facts == entry.facts
                                       ? *known
                                       : Resolved{entry.facts, identify(entry.facts, m_workspace)});
        const Identity& identity = resolved.identity;
        // For example, two processes with no id and pids 40 and 41 become separate groups "pid:40"
        // and "pid:41". Two that resolve to the same bundle id share one group, which keeps the
        // first one's pid.
        const QString id = identity.bundleID ? *identity.bundleID
                                             : QStringLiteral("pid:") + QString::number(entry.facts.pid);
        const auto found = index.constFind(id);
        if (found == index.cend()) {
            index.insert(id, groups.size());
            groups.push_back(Group{id,
                                   entry.facts.pid,
                                   identity.bundleID,
                                   {entry.processObjectID},
                                   entry.isRunningOutput,
                                   entry.facts.name,
                                   identity.isHidden});
        } else {
            Group& group = groups[*found];
            group.processes.push_back(entry.processObjectID);
            // The group counts as running when any of its processes is.
            group.running = group.running || entry.isRunningOutput;
            if (!group.audioName)
                group.audioName = entry.facts.name;
        }
    }
    // The old map is dropped with the swap, so identities of processes missing from this pass are
    // gone for good.
    m_identities.swap(identities);
    return groups;
}

QString AudioProcessCatalog::name(const Group& group) const
{
    return displayName(group.pid, group.bundleID, m_workspace, group.audioName);
}

// Clears both lists first, so a reused description never keeps names from an earlier application.
// Without a bundle id the description is left with its process list alone.
void AudioProcessCatalog::describeApplication(CATapDescription& description,
                                              const std::optional<QString>& bundleID)
{
    description.bundleIDs.clear();
    description.executableNames.clear();
    if (!bundleID)
        return;
    description.bundleIDs.push_back(*bundleID);
    for (AudioObjectID object : description.processes) {
        auto fact = [object](AudioObjectPropertySelector selector) {
            return nonEmpty(CoreAudioProperties::readString(object, selector));
        };
        // Reads live properties, not the cache. Processes that give any id are covered by the
        // bundle id already; only the programs of those that give none are added.
        if (fact(kAudioProcessPropertyBundleID) || fact(kAudioProcessPropertySandboxAppID))
            continue;
        const auto program = fact(kAudioProcessPropertyExecutableName);
        // A linear search keeps each program name once, even when several processes run it.
        if (program && std::find(description.executableNames.begin(), description.executableNames.end(),
                                 *program) == description.executableNames.end())
            description.executableNames.push_back(*program);
    }
}

std::optional<QString> AudioProcessCatalog::parentBundleID(const QString& bundleID,
                                                           const Workspace& workspace)
{
    // Only the first ".helper" counts, and only with something before it. For example,
    // "org.example.Browser.helper.Renderer" finds it at index 19, giving the prefix
    // "org.example.Browser". An id that starts with ".helper" gives none.
    const qsizetype helper = bundleID.indexOf(QLatin1String(".helper"), 0, Qt::CaseSensitive);
    if (helper <= 0)
        return std::nullopt;
    const QString prefix = bundleID.left(helper);
    if (!workspace.urlForApplication(prefix))
        return std::nullopt;
    return prefix;
}

QString AudioProcessCatalog::displayName(std::int32_t pid, const std::optional<QString>& bundleID,
                                         const Workspace& workspace, const std::optional<QString>& audioName)
{
    if (bundleID) {
        if (const auto parent = parentBundleID(*bundleID, workspace)) {
            const auto running = workspace.runningApplications(*parent);
            if (!running.empty() && running.front().localizedName &&
                !running.front().localizedName->isEmpty())
                return *running.front().localizedName;
            // Returned even when empty, so an installed parent whose display name is empty yields
            // an empty string.
            if (const auto path = workspace.urlForApplication(*parent))
                return workspace.displayNameAtPath(*path);
        }
    }

    // Asked for every group, so a running, non-helper name beats the installed application's
    // display name.
    if (const auto running = workspace.runningApplication(pid)) {
        const auto& name = running->localizedName;
        // Helper processes carry names like "Foo Helper"; the group deserves a better one.
        if (name && !name->isEmpty() && !name->contains(QLatin1String("Helper"), Qt::CaseSensitive))
            return *name;
    }

    if (bundleID) {
        if (const auto path = workspace.urlForApplication(*bundleID)) {
            const QString name = workspace.displayNameAtPath(*path);
            // An installed application with an empty display name falls through past this branch.
            // Because the bundle id is set, it then skips the no-id fallbacks and gets "PID <n>".
            if (!name.isEmpty())
                return name;
        } else {
            // An application without a desktop entry names itself better than its id's last word.
            if (audioName && !audioName->isEmpty())
                return *audioName;
            const QStringList parts = bundleID->split(QLatin1Char('.'), Qt::SkipEmptyParts);
            // For example, "org.example.Player" gives "Player". An id made only of dots has no
            // parts and is returned as it is.
            return parts.isEmpty() ? *bundleID : parts.last();
        }
    }

    // The audio name and executable path are used only for processes with no bundle id. Processes
    // with a bundle id return above, or end at "PID <n>".
    if (!bundleID) {
        if (audioName && !audioName->isEmpty())
            return *audioName;
        const auto path = workspace.executablePath(pid);
        if (path && !path->isEmpty())
            return lastPathComponent(*path);
    }
    return QStringLiteral("PID %1").arg(pid);
}
