// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The processes the audio system knows about, and the name shown for a group of them. Read
// afresh on every pass of the engine; nothing is cached.

#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/workspace/Workspace.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace AudioProcessCatalog {

// One process object of the audio system.
struct Entry {
    std::int32_t pid = 0;            // always above 0
    std::optional<QString> bundleID; // none when missing, unreadable or empty
    coreaudio::AudioObjectID processObjectID = 0;
    bool isRunningOutput = false;
    // The name the process gives its audio (a PipeWire stream's application name); none when the
    // audio system has no such name.
    std::optional<QString> name;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Every process object with a readable process id above 0, in the system's order.
std::vector<Entry> entries();

// For a helper's id ("org.example.Browser.helper.Renderer") the id before ".helper", when that
// application is installed; none otherwise.
std::optional<QString> parentBundleID(const QString& bundleID, const Workspace& workspace);

// The name to list a process group under; the parent application's name for helpers, else the
// running application's, the installed application's, the name the process gives its audio, the
// last part of the bundle id, the executable's file name, or "PID <n>". Possibly empty when an
// installed application's display name is.
QString displayName(std::int32_t pid, const std::optional<QString>& bundleID, const Workspace& workspace,
                    const std::optional<QString>& audioName = std::nullopt);

} // namespace AudioProcessCatalog
