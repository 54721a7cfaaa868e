// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/tap/TapError.h"

QString TapError::userText() const
{
    const QString status = QString::number(m_status);
    switch (m_kind) {
    case Kind::tapCreationFailed:
        return QStringLiteral("Could not create the audio tap (OSStatus ") + status + QStringLiteral(").");
    case Kind::aggregateCreationFailed:
        return QStringLiteral("Could not create the aggregate device (OSStatus ") + status +
               QStringLiteral(").");
    case Kind::ioProcCreationFailed:
        return QStringLiteral("Could not install the audio callback (OSStatus ") + status +
               QStringLiteral(").");
    case Kind::startFailed:
        return QStringLiteral("Could not start audio rendering (OSStatus ") + status + QStringLiteral(").");
    case Kind::noProcesses:
        return QStringLiteral("The app has no live audio process.");
    case Kind::noOutputDevice:
        return QStringLiteral("No output device is available.");
    case Kind::aggregateNotReady:
        return QStringLiteral("The aggregate device did not become ready.");
    case Kind::audioSystemStopped:
        return QStringLiteral("The sound server stopped; reconnecting.");
    }
    return {};
}

TapError::Reason TapError::reasonFor(coreaudio::OSStatus status)
{
    // On PipeWire a failed call answers one of these: the server gone, a round trip to it that did
    // not come back, a stream or a sink that is no longer in the graph, or a request the server (or
    // our own checks of it) turned down.
    switch (status) {
    case coreaudio::kAudioHardwareNotRunningError:
        return Reason::serverStopped;
    case coreaudio::kAudioHardwareUnspecifiedError:
        return Reason::tooLate;
    case coreaudio::kAudioHardwareBadObjectError:
        return Reason::streamGone;
    case coreaudio::kAudioHardwareBadDeviceError:
        return Reason::deviceGone;
    default:
        return Reason::refused;
    }
}
