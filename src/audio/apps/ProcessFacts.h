// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one process object of the audio system says of itself, as the backend reports it. Which
// application that makes it is the catalog's to decide (AudioProcessCatalog).

#include <QString>

#include <cstdint>
#include <optional>

struct ProcessFacts {
    std::int32_t pid = 0; // always above 0
    // The application id the process gives itself (a PipeWire client's application.id).
    std::optional<QString> bundleID;
    // The id of the sandboxed application (a Flatpak) it runs in.
    std::optional<QString> sandboxAppID;
    // The file name of the program it runs, as it told the audio system.
    std::optional<QString> executableName;
    // The name it gives its audio (a PipeWire stream's application name).
    std::optional<QString> name;

    friend bool operator==(const ProcessFacts&, const ProcessFacts&) = default;
};
