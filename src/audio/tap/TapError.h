// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why building a tap failed: one case per failing step. The first four carry the status of the
// call that failed. The user text is fixed English with the raw status, for the log and the
// engine's last error message; the panel says the same failure in the interface's language from
// its kind and status.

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

    static TapError tapCreationFailed(coreaudio::OSStatus status)
    {
        return {Kind::tapCreationFailed, status};
    }
    static TapError aggregateCreationFailed(coreaudio::OSStatus status)
    {
        return {Kind::aggregateCreationFailed, status};
    }
    static TapError ioProcCreationFailed(coreaudio::OSStatus status)
    {
        return {Kind::ioProcCreationFailed, status};
    }
    static TapError startFailed(coreaudio::OSStatus status) { return {Kind::startFailed, status}; }
    static TapError noProcesses() { return {Kind::noProcesses, 0}; }
    static TapError noOutputDevice() { return {Kind::noOutputDevice, 0}; }
    static TapError aggregateNotReady() { return {Kind::aggregateNotReady, 0}; }
    static TapError audioSystemStopped() { return {Kind::audioSystemStopped, 0}; }

    Kind kind() const { return m_kind; }
    // The failing call's status; 0 for the cases that carry none.
    coreaudio::OSStatus status() const { return m_status; }
    QString userText() const;

    friend bool operator==(const TapError&, const TapError&) = default;

private:
    TapError(Kind kind, coreaudio::OSStatus status) : m_kind(kind), m_status(status) {}

    Kind m_kind;
    coreaudio::OSStatus m_status;
};
