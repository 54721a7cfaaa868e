// SPDX-License-Identifier: GPL-3.0-or-later
#include "LaunchOptions.h"

#include "platform/system/UserDefaults.h"

namespace {

// One switch that takes a value, with the LaunchOptions member that parse() writes it into.
struct ValueOption {
    const char* name;
    QString LaunchOptions::*field;
};

const ValueOption valueOptions[] = {
    {"--backend", &LaunchOptions::backend},         {"--scenario", &LaunchOptions::scenarioPath},
    {"--sim-record", &LaunchOptions::simRecordDir}, {"--defaults", &LaunchOptions::defaultsPath},
    {"--logfile", &LaunchOptions::logFile},
};

struct FlagOption {
    const char* name;
    bool LaunchOptions::*field;
};

// Named because parse() also checks it as the one argument never taken as a value.
constexpr const char* noAudioSwitch = "--no-audio";

// Switches match the whole argument exactly, in this letter case.
const FlagOption flagOptions[] = {
    {noAudioSwitch, &LaunchOptions::noAudio},   {"--verbose", &LaunchOptions::verbose},
    {"--help", &LaunchOptions::showHelp},       {"-h", &LaunchOptions::showHelp},
    {"--version", &LaunchOptions::showVersion},
};

} // namespace

// Each argument after the program name is tried against every flag and every value option. For
// `--logfile --no-audio`, --logfile sets logFileSwitch with no path. The next turn then sets
// noAudio. For `--scenario --no-audio`, parsing ends with "--scenario needs a value".
std::optional<LaunchOptions> LaunchOptions::parse(const QStringList& arguments, QString* error)
{
    LaunchOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        bool matched = false;
        for (const FlagOption& flag : flagOptions) {
            if (argument == QLatin1String(flag.name)) {
                // A repeated flag just sets the same member true again.
                options.*flag.field = true;
                matched = true;
            }
        }
        for (const ValueOption& option : valueOptions) {
            const QString name = QLatin1String(option.name);
            if (argument == name) {
                matched = true;
                // False at the last argument, or when --no-audio comes next, so that switch is
                // never consumed as a value.
                const bool valueFollows =
                    i + 1 < arguments.size() && arguments.at(i + 1) != QLatin1String(noAudioSwitch);
                if (option.field == &LaunchOptions::logFile) {
                    // The trace's switch works alone too: its file then comes from the defaults.
                    options.logFileSwitch = true;
                    // This continue only moves to the next table entry. No other entry matches, so
                    // the outer loop goes on with the following argument.
                    if (!valueFollows)
                        continue;
                }
                // An empty string is rejected as a value, just as a missing one is.
                if (!valueFollows || arguments.at(i + 1).isEmpty()) {
                    *error = QStringLiteral("%1 needs a value").arg(name);
                    return std::nullopt;
                }
                // ++i consumes the value, so it is never read as a switch. `--defaults --verbose`
                // sets defaultsPath to "--verbose". A repeated option keeps its last value.
                options.*option.field = arguments.at(++i);
            }
        }
        if (!matched)
            options.unknownArguments.append(argument);
    }
    // Checked once all arguments are read, letter case included: `--backend Sim` is refused.
    if (options.backend != QLatin1String("auto") && options.backend != QLatin1String("sim") &&
        options.backend != QLatin1String("pipewire")) {
        *error = QStringLiteral("--backend must be auto, sim or pipewire");
        return std::nullopt;
    }
    // True when any argument equals "--scenario", even if it names the demo.
    options.scenarioGiven = arguments.contains(QStringLiteral("--scenario"));
    return options;
}

QString LaunchOptions::helpText()
{
    return QStringLiteral(
        "Usage: quillmere [options]\n"
        "\n"
        "Per-application volume, equaliser and routing for the desktop.\n"
        "\n"
        "Options:\n"
        "  --no-audio          run without tapping any application\n"
        "  --verbose           write the developer trace to standard error\n"
        "  --logfile [PATH]    write the developer trace to PATH (created or emptied first); without\n"
        "                      a PATH, to the file the debugLogPath setting names, else standard error\n"
        "  --backend KIND      auto, sim or pipewire (default auto: PipeWire when its daemon answers,\n"
        "                      unless a scenario or a recording is asked for; else the simulated demo)\n"
        "  --scenario FILE     simulated audio system: the scenario to run (default: the demo)\n"
        "  --sim-record DIR    simulated audio system: record each output device to DIR/<uid>.wav\n"
        "  --defaults FILE     the user defaults file (default: $XDG_CONFIG_HOME/quillmere/defaults.json)\n"
        "  --help              show this help\n"
        "  --version           show the version\n");
}

// On when any of the four holds. For `--logfile` alone with debugLogPath set to "trace.log", the
// trace is on and goes to trace.log. With `--logfile out.txt`, out.txt wins over the setting.
DebugLog::Choice LaunchOptions::debugTrace(const UserDefaults& defaults) const
{
    return {.enabled = verbose || logFileSwitch || !logFile.isEmpty() ||
                       defaults.value(QStringLiteral("debugVerbose")).toBool(),
            .filePath =
                !logFile.isEmpty() ? logFile : defaults.value(QStringLiteral("debugLogPath")).toString()};
}
