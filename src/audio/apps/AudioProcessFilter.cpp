// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/apps/AudioProcessFilter.h"

namespace AudioProcessFilter {

const QSet<QString>& hiddenBundleIDs()
{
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

} // namespace AudioProcessFilter
