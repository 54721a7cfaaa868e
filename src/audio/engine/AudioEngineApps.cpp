// SPDX-License-Identifier: GPL-3.0-or-later
// The application list: the catalog's applications filtered by their stored states, named,
// sorted and matched with the taps.
#include "audio/engine/AudioEngine.h"

#include "audio/tap/AppTapController.h"
#include "platform/system/Log.h"
#include "platform/system/NameCollation.h"

#include <algorithm>

namespace {

bool sameProcessSet(std::vector<coreaudio::AudioObjectID> a, std::vector<coreaudio::AudioObjectID> b)
{
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return a == b;
}

} // namespace

void AudioEngine::refreshApps()
{
    const auto groups = m_catalog.groups();

    QSet<QString> listedIDs;
    AppList list;
    list.reserve(qsizetype(groups.size()));
    for (const AudioProcessCatalog::Group& group : groups) {
        if (group.isHidden)
            continue;
        const AppAudioState state = appState(group.id);
        if (state.isIgnored)
            continue;
        if (state.isUntouched() && !state.routeDeviceUIDs && !state.isPinned && !group.running)
            continue;
        // Naming asks the workspace and may read the application's bundle: only for what is listed.
        const QString name = m_catalog.name(group);
        if (name.isEmpty())
            continue;
        listedIDs.insert(group.id);

        std::shared_ptr<AudioApp> app = listedApp(group.id);
        const bool processesChanged = !app || !sameProcessSet(app->processObjectIDs(), group.processes);
        if (app) {
            app->merge(group.processes, name, group.running, group.pid);
        } else {
            app = std::make_shared<AudioApp>(group.id, group.bundleID, group.pid, group.processes, name,
                                             group.running, *m_workspace);
        }
        const auto controller = m_controllers.find(group.id);
        if (processesChanged && controller != m_controllers.end() && controller->second->isActive()) {
            // A tap whose application is a new object was kept while the audio system stopped; the
            // application's new processes play through it already, and it follows them from now on.
            const auto error = controller->second->app() == app ? controller->second->refreshProcesses()
                                                                : controller->second->refreshProcesses(app);
            if (error) {
                qCCritical(lcEngine).noquote()
                    << QStringLiteral("Tap refresh failed for %1: %2").arg(name, error->userText());
            }
        }
        list.append(std::move(app));
    }

    sortApps(list);
    publish(m_apps, list, &AudioEngine::appsChanged);

    const bool keepUnlisted = keepsUnlistedTaps();
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        if (listedIDs.contains(it->first) || keepUnlisted) {
            ++it;
            continue;
        }
        it->second->release();
        it = m_controllers.erase(it);
    }

    // Walks this pass's own list, not m_apps: a failed tap notifies observers, and one that lists
    // the applications again would otherwise free the list under this loop.
    for (const auto& app : std::as_const(list)) {
        if (app->isRunningOutput())
            ensureTap(app);
    }
    // A tapped application that has started playing may have a capture check to count.
    wakeMeterLoop();
}

bool AudioEngine::keepsUnlistedTaps()
{
    if (m_keepUnlistedTapsUntil && m_clock->steadyNow() >= *m_keepUnlistedTapsUntil)
        m_keepUnlistedTapsUntil.reset();
    return m_keepUnlistedTapsUntil.has_value();
}

void AudioEngine::sortApps(AppList& apps) const
{
    auto isPinned = [this](const AudioApp& app) { return appState(app.id()).isPinned; };
    std::stable_sort(apps.begin(), apps.end(), [&](const auto& a, const auto& b) {
        const bool pinnedA = isPinned(*a);
        const bool pinnedB = isPinned(*b);
        if (pinnedA != pinnedB)
            return pinnedA;
        if (a->isRunningOutput() != b->isRunningOutput())
            return a->isRunningOutput();
        return NameCollation::lessThan(a->name(), b->name());
    });
}

AudioEngine::AppList AudioEngine::playingApps() const
{
    AppList playing;
    for (const auto& app : m_apps) {
        if (app->isRunningOutput())
            playing.append(app);
    }
    return playing;
}

std::shared_ptr<AudioApp> AudioEngine::listedApp(const QString& id) const
{
    for (const auto& app : m_apps) {
        if (app->id() == id)
            return app;
    }
    return nullptr;
}
