// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who each process of the audio system is, and whether it is shown: the one place that turns
// what processes report of themselves (ProcessFacts) and what the workspace knows into
// applications. A process is resolved once, the first time a pass sees it, and again only when
// what it reports changes or the installed applications do (forgetIdentities()).

#include "audio/apps/ProcessFacts.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/workspace/Workspace.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AudioProcessCatalog {
public:
    // One process object of the audio system.
    struct Entry {
        coreaudio::AudioObjectID processObjectID = 0;
        bool isRunningOutput = false;
        ProcessFacts facts;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The application a process belongs to.
    struct Identity {
        // The application's bundle id: the id the process gives, else its sandbox's, else (for a
        // process that names only its program) the id the list hides a system service under or
        // the installed application that starts the program; none when nothing names it.
        std::optional<QString> bundleID;
        // A system service or this program: never listed.
        bool isHidden = false;

        friend bool operator==(const Identity&, const Identity&) = default;
    };

    // The processes of one application, in the order the system listed them.
    struct Group {
        // The application id: the bundle id, or "pid:<n>" when it has none.
        QString id;
        std::int32_t pid = 0; // the first process's
        std::optional<QString> bundleID;
        std::vector<coreaudio::AudioObjectID> processes;
        bool running = false;
        std::optional<QString> audioName; // the first process's that has one
        bool isHidden = false;
    };

    // `workspace` outlives the catalog.
    explicit AudioProcessCatalog(const Workspace& workspace);

    // Every process object with a readable process id above 0, in the system's order.
    static std::vector<Entry> entries();
    // Who a process is, from what it reports and what the workspace knows (asked at most once).
    static Identity identify(const ProcessFacts& facts, const Workspace& workspace);

    // One pass: every process of entries(), grouped by application in the order of each group's
    // first process. Only a process not seen before, or reporting something new, asks the
    // workspace; processes no longer listed are forgotten.
    std::vector<Group> groups();
    // The installed applications changed: every process is resolved again at the next pass.
    void forgetIdentities() { m_identities.clear(); }
    // The name to list a group under (see displayName below).
    QString name(const Group& group) const;

    // Names the application of `description`'s processes in it (CATapDescription::bundleIDs and
    // executableNames), so the audio system takes a new process of the application as it appears,
    // before a pass has seen it: its bundle id, and the programs its processes that give no id
    // run (those it was found by). An application without a bundle id is its processes alone.
    static void describeApplication(coreaudio::CATapDescription& description,
                                    const std::optional<QString>& bundleID);

    // For a helper's id ("org.example.Browser.helper.Renderer") the id before ".helper", when that
    // application is installed; none otherwise.
    static std::optional<QString> parentBundleID(const QString& bundleID, const Workspace& workspace);

    // The name to list a process group under; the parent application's name for helpers, else the
    // running application's, the installed application's, the name the process gives its audio, the
    // last part of the bundle id, the executable's file name, or "PID <n>". Possibly empty when an
    // installed application's display name is.
    static QString displayName(std::int32_t pid, const std::optional<QString>& bundleID,
                               const Workspace& workspace,
                               const std::optional<QString>& audioName = std::nullopt);

private:
    struct Resolved {
        ProcessFacts facts;
        Identity identity;
    };

    const Workspace& m_workspace;
    QHash<coreaudio::AudioObjectID, Resolved> m_identities;
};
