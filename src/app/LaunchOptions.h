// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the command line asks of the program.

#include "audio/common/DebugLog.h"

#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

struct LaunchOptions {
    // The built-in demo scenario, used when no --scenario names another.
    static constexpr const char* demoScenario = ":/scenarios/demo.json";

    // Which audio system to run on: "auto" (PipeWire when its daemon answers and no simulated
    // scenario or recording was asked for, else the simulated demo), "sim" or "pipewire".
    QString backend = QStringLiteral("auto");
    QString scenarioPath = QString::fromLatin1(demoScenario);
    bool scenarioGiven = false;
    QString simRecordDir;
    QString defaultsPath;
    bool noAudio = false;
    bool verbose = false;
    QString logFile;
    // --logfile was given; logFile stays empty when no path followed it (it was the last argument,
    // or --no-audio came next), and the trace then goes where the user defaults say.
    bool logFileSwitch = false;
    bool showHelp = false;
    bool showVersion = false;
    // Arguments the program does not know, in the order given. A desktop or session manager may
    // pass its own; they are named to the user and otherwise ignored.
    QStringList unknownArguments;

    // Parses the arguments (the first is the program). When a known option is misused (missing
    // its value, a value out of its choices) returns none and sets *error to a message for the user.
    // "--no-audio" is always the switch, never an option's value.
    static std::optional<LaunchOptions> parse(const QStringList& arguments, QString* error);
    static QString helpText();

    // The developer trace these options ask for, with the user's settings filling in what the
    // command line leaves open: on with --verbose or --logfile, else when "debugVerbose" is true;
    // to the file --logfile names, else to the "debugLogPath" setting when not empty, else to
    // standard error.
    DebugLog::Choice debugTrace(const UserDefaults& defaults) const;
};
