// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why building a tap failed: one case per failing step, and the reason it failed there. The first
// four kinds carry the status of the call that failed, and their reason is read from it here, where
// the audio system's status codes are known; the others have the reason their kind implies. The
// user text is fixed English with the raw status, for the log and the engine's last error message;
// the panel says the same failure in the interface's language from its kind and reason.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <QString>

class TapError {
public:
    enum class Kind {
        tapCreationFailed,
        aggregateCreationFailed,
        ioProcCreationFailed,
        startFailed,
        noProcesses,
        noOutputDevice,
        aggregateNotReady,
        // The sound server itself went away: no tap can be built until it is back.
        audioSystemStopped,
    };

    enum class Reason {
        // The sound server (or our own checks of its answer) turned the request down.
        refused,
        // A round trip to the sound server, or a device it was building, did not finish in time.
        tooLate,
        // The application's stream is no longer in the graph.
        streamGone,
        // The output device is no longer there.
        deviceGone,
        // The sound server itself went away.
        serverStopped,
    };

    static TapError tapCreationFailed(coreaudio::OSStatus status)
    {
        return {Kind::tapCreationFailed, status, reasonFor(status)};
    }
    static TapError aggregateCreationFailed(coreaudio::OSStatus status)
    {
        return {Kind::aggregateCreationFailed, status, reasonFor(status)};
    }
    static TapError ioProcCreationFailed(coreaudio::OSStatus status)
    {
        return {Kind::ioProcCreationFailed, status, reasonFor(status)};
    }
    static TapError startFailed(coreaudio::OSStatus status)
    {
        return {Kind::startFailed, status, reasonFor(status)};
    }
    static TapError noProcesses() { return {Kind::noProcesses, 0, Reason::streamGone}; }
    static TapError noOutputDevice() { return {Kind::noOutputDevice, 0, Reason::deviceGone}; }
    static TapError aggregateNotReady() { return {Kind::aggregateNotReady, 0, Reason::tooLate}; }
    static TapError audioSystemStopped() { return {Kind::audioSystemStopped, 0, Reason::serverStopped}; }

    Kind kind() const { return m_kind; }
    Reason reason() const { return m_reason; }
    // The failing call's status; 0 for the cases that carry none.
    coreaudio::OSStatus status() const { return m_status; }
    QString userText() const;

    friend bool operator==(const TapError&, const TapError&) = default;

private:
    TapError(Kind kind, coreaudio::OSStatus status, Reason reason)
        : m_kind(kind), m_status(status), m_reason(reason)
    {
    }

    // What a failed call's status says of the cause.
    static Reason reasonFor(coreaudio::OSStatus status);

    Kind m_kind;
    coreaudio::OSStatus m_status;
    Reason m_reason;
};
