// SPDX-License-Identifier: GPL-3.0-or-later
#include "TapErrorText.h"

#include "audio/tap/TapError.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "settings/LocalizationManager.h"

QString TapErrorText::key(const TapError& error)
{
    switch (error.kind()) {
    case TapError::Kind::noProcesses:
        return QStringLiteral("error.noStream");
    case TapError::Kind::noOutputDevice:
        return QStringLiteral("error.noOutputDevice");
    case TapError::Kind::aggregateNotReady:
        return QStringLiteral("error.outputsNotReady");
    case TapError::Kind::audioSystemStopped:
        return QStringLiteral("error.serverStopped");
    case TapError::Kind::tapCreationFailed:
    case TapError::Kind::aggregateCreationFailed:
    case TapError::Kind::ioProcCreationFailed:
    case TapError::Kind::startFailed:
        break;
    }
    // On PipeWire a failed call answers one of these: a round trip to the sound server that did
    // not come back, a stream or a sink that is no longer in the graph, or a request the server
    // (or our own checks of it) turned down.
    switch (error.status()) {
    case coreaudio::kAudioHardwareNotRunningError:
        return QStringLiteral("error.serverStopped");
    case coreaudio::kAudioHardwareUnspecifiedError:
        return QStringLiteral("error.serverUnfinished");
    case coreaudio::kAudioHardwareBadObjectError:
        return QStringLiteral("error.streamGone");
    case coreaudio::kAudioHardwareBadDeviceError:
        return QStringLiteral("error.deviceGone");
    default:
        return QStringLiteral("error.serverRefused");
    }
}

QString TapErrorText::text(const TapError& error, const LocalizationManager& localization)
{
    // The status goes in by replacement, never by handing the table's text to a format function.
    return localization.t(key(error)).replace(QStringLiteral("%d"), QString::number(error.status()));
}
