// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/apps/AudioProcessFilter.h"

namespace AudioProcessFilter {

const QSet<QString>& hiddenBundleIDs()
{
    // Built on the first call and shared afterwards; C++ makes that first initialisation happen
    // once even across threads. The program's own id is included, so its own processes never
    // appear in the list.
    static const QSet<QString> ids{
        QStringLiteral("com.apple.audio.coreaudiod"),
        QStringLiteral("com.apple.controlcenter"),
        QStringLiteral("com.apple.notificationcenterui"),
        QStringLiteral("com.apple.UserNotificationCenter"),
        QStringLiteral("com.apple.loginwindow"),
        QStringLiteral("com.apple.WindowServer"),
        QStringLiteral("com.apple.Spotlight"),
        QStringLiteral("com.apple.systemsound"),
        QStringLiteral("com.apple.audio.AudioComponentRegistrar"),
        QStringLiteral("com.apple.accessibility.heard"),
        QStringLiteral("com.apple.Siri"),
        QStringLiteral("com.apple.assistantd"),
        QStringLiteral("com.apple.speech.speechsynthesisd"),
        // Their counterparts on a Linux desktop: the sound server and its session manager, the
        // speech service, and the desktop shells that play event sounds.
        QStringLiteral("org.pipewire.PipeWire"),
        QStringLiteral("org.freedesktop.WirePlumber"),
        QStringLiteral("speech-dispatcher"),
        QStringLiteral("org.gnome.Shell"),
        QStringLiteral("org.kde.plasmashell"),
        QString::fromLatin1(ownBundleID),
    };
    return ids;
}

std::optional<QString> serviceBundleID(const QString& executableName)
{
    // Both sound-server daemons map to one id, so they resolve to a single hidden group. Every id
    // in this table appears in hiddenBundleIDs(), so identify() hides whatever it maps.
    static const std::pair<const char*, const char*> services[] = {
        {"pipewire", "org.pipewire.PipeWire"},
        {"pipewire-pulse", "org.pipewire.PipeWire"},
        {"wireplumber", "org.freedesktop.WirePlumber"},
        {"speech-dispatcher", "speech-dispatcher"},
    };
    for (const auto& [name, id] : services) {
        // The comparison is exact and case-sensitive, so a renamed or differently cased program is
        // not matched.
        if (executableName == QLatin1String(name))
            return QString::fromLatin1(id);
    }
    // Any program whose name starts with "sd_", such as "sd_foo", is taken as the speech service.
    if (executableName.startsWith(QLatin1String("sd_"))) // speech-dispatcher's output modules
        return QStringLiteral("speech-dispatcher");
    return std::nullopt;
}

} // namespace AudioProcessFilter
