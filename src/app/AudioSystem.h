// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio system the program runs on, installed as the audio backend with its workspace: the
// session's PipeWire daemon or the simulated one. start() makes the choice the command line asks
// for; shutdown() lets go of it on the way out, after the engine has released every tap.

#include <QString>

#include <memory>

class QLocale;
struct LaunchOptions;

class AudioSystem {
public:
    // "pipewire" connects to the session's daemon or fails; "sim" runs the scenario; "auto" is
    // PipeWire when its daemon answers and no scenario or recording was asked for, else the
    // scenario. None with *error set, for the user, when the chosen system cannot start.
    static std::unique_ptr<AudioSystem> start(const LaunchOptions& options, QString* error);

    virtual ~AudioSystem() = default;

    // The interface language, in which installed applications are named where the system reads
    // the desktop's entries.
    virtual void setLocale(const QLocale& locale) = 0;

    // Uninstalls the backend and stops it; later calls do nothing.
    virtual void shutdown() = 0;
};
