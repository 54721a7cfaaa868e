// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sim/Scenario.h"
#include "SimTestSupport.h"
#include "platform/sim/SimulatedWorkspace.h"

#include <QDir>

#include <gtest/gtest.h>

#include <set>

using namespace simtest;
using sim::Scenario;

namespace {

// One document sets every member the format accepts, and each value is checked in its typed field.
// The second device gives only uid, output and present, so its optional volume stays empty.
TEST(Scenario, ReadsEveryMemberOfTheFormat)
{
    // Each sampleRates entry is a [minimum, maximum] pair. Each output or input entry is a channel
    // count, and the entries are summed for the channel bound, so [1, 1] is two one-channel
    // entries. The process names the absent "usb" device, and that reference still resolves.
    const QByteArray json = R"({
      "devices": [
        { "uid": "speakers", "name": "Built-in Speakers", "transport": "bltn",
          "sampleRate": 48000, "sampleRates": [[44100, 44100], [48000, 48000]],
          "output": [2], "input": [], "volume": 0.7, "mute": false, "present": true },
        { "uid": "usb", "output": [1, 1], "present": false }
      ],
      "defaultOutput": "speakers",
      "defaultSystemOutput": "speakers",
      "processes": [
        { "pid": 501, "bundleID": "org.example.Player", "executable": "/usr/bin/player",
          "running": true, "signal": { "type": "sine", "frequency": 1000, "amplitude": 0.5 }, "device": "usb" }
      ],
      "installedApps": [
        { "bundleID": "org.example.Player", "path": "/usr/share/applications/org.example.Player.desktop",
          "displayName": "Player", "icon": "multimedia-player" }
      ],
      "runningApps": [
        { "pid": 501, "bundleID": "org.example.Player", "localizedName": "Player", "icon": "multimedia-player" }
      ],
      "captureDenied": true
    })";
    QString error;
    // On failure fromJson returns an empty optional and writes the reason to error. Streaming that
    // reason makes a failed parse show why.
    const std::optional<Scenario> s = Scenario::fromJson(json, &error);
    ASSERT_TRUE(s) << error.toStdString();
    ASSERT_EQ(s->devices.size(), 2u);
    const sim::DeviceSpec& d = s->devices[0];
    EXPECT_EQ(d.name, "Built-in Speakers");
    // A four-character transport is stored as its fourCC integer, not as text.
    EXPECT_EQ(d.transport, fourCC("bltn"));
    EXPECT_EQ(d.sampleRates.size(), 2u);
    EXPECT_EQ(d.output, std::vector<std::uint32_t>{2});
    // volume is optional. It compares equal to 0.7f, the float nearest the JSON 0.7, so the double
    // is narrowed when stored.
    EXPECT_EQ(d.volume, 0.7f);
    EXPECT_EQ(d.mute, false);
    EXPECT_FALSE(s->devices[1].volume) << "absent: no volume control";
    EXPECT_FALSE(s->devices[1].present);
    EXPECT_EQ(s->devices[1].output, (std::vector<std::uint32_t>{1, 1}));
    // The only process sets no bundle display data of its own; its signal members become
    // SignalSpec fields with frequency held as a double.
    const sim::ProcessSpec& p = s->processes[0];
    EXPECT_EQ(p.signal.type, sim::SignalSpec::Type::Sine);
    EXPECT_EQ(p.signal.frequency, 1000.0);
    EXPECT_EQ(p.device, QString("usb"));
    EXPECT_EQ(s->installedApps[0].icon, "multimedia-player");
    EXPECT_EQ(s->runningApps[0].localizedName, QString("Player"));
    EXPECT_TRUE(s->captureDenied);
}

// Each document must be refused, and its message must begin with the listed text. A prefix match
// lets a message go on past it, as in the sampleRates row, which is cut at "expected [minimum".
// Paths count array entries from zero, so the second device is devices[1]. From these rows, "a
// whole number" refuses zero ([2, 0] fails at index 1) as well as 1.5. The rate range is checked
// on sampleRate and on both ends of each pair: 7999.9 and 1e-10 both fail. Input [64, 64, 1] sums
// to 129, one past 128.
TEST(Scenario, RefusesWithOneMessageNamingTheProblem)
{
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"([])", "expected one JSON object"},
        {R"({"devices": [)", "not valid JSON"},
        {R"({"colour": 1})", "unknown member \"colour\""},
        {R"({"devices": [{"uid": "a"}, {"uid": "b", "colour": "red"}]})",
         "devices[1]: unknown member \"colour\""},
        {R"({"processes": [{"pid": 1, "signal": {"type": "sine", "phase": 0}}]})",
         "processes[0].signal: unknown member \"phase\""},
        {R"({"devices": [{"name": "x"}]})", "devices[0]: missing member \"uid\""},
        {R"({"devices": {"uid": "a"}})", "devices: expected an array"},
        {R"({"devices": [{"uid": 5}]})", "devices[0].uid: expected a string"},
        {R"({"devices": [{"uid": "a", "output": [2, 0]}]})", "devices[0].output[1]: expected a whole number"},
        {R"({"devices": [{"uid": "a", "transport": "usb"}]})",
         "devices[0].transport: expected a four-character code"},
        {R"({"devices": [{"uid": "a", "mute": 0}]})", "devices[0].mute: expected true or false"},
        {R"({"devices": [{"uid": "a", "sampleRates": [[48000]]}]})",
         "devices[0].sampleRates[0]: expected [minimum"},
        {R"({"processes": [{"pid": 1.5}]})", "processes[0].pid: expected a whole number"},
        {R"({"processes": [{"pid": 1, "signal": {"type": "square"}}]})",
         "processes[0].signal.type: unknown signal"},
        {R"({"devices": [{"uid": "a", "output": [2]}, {"uid": "a"}]})",
         "devices[1].uid: duplicate UID \"a\""},
        {R"({"processes": [{"pid": 7}, {"pid": 7}]})", "processes[1].pid: duplicate pid 7"},
        {R"({"devices": [{"uid": "a", "output": [2]}], "defaultOutput": "b"})",
         "defaultOutput: no device \"b\""},
        {R"({"devices": [{"uid": "mic", "input": [1]}], "defaultSystemOutput": "mic"})",
         "defaultSystemOutput: device \"mic\" has no output"},
        {R"({"processes": [{"pid": 3, "device": "nowhere"}]})", "processes[0].device: no device \"nowhere\""},
        {R"({"captureDenied": "yes"})", "captureDenied: expected true or false"},
        {R"({"devices": [{"uid": "a", "sampleRates": [[-1, 48000]]}]})",
         "devices[0].sampleRates[0]: expected a rate from 8000 to 768000 Hz"},
        {R"({"devices": [{"uid": "a", "sampleRate": 1e-10}]})",
         "devices[0].sampleRate: expected a rate from 8000 to 768000 Hz"},
        {R"({"devices": [{"uid": "a", "sampleRate": 7999.9}]})",
         "devices[0].sampleRate: expected a rate from 8000 to 768000 Hz"},
        {R"({"devices": [{"uid": "a", "sampleRates": [[8000, 48000], [1e-10, 1e-10]]}]})",
         "devices[0].sampleRates[1]: expected a rate from 8000 to 768000 Hz"},
        {R"({"devices": [{"uid": "a", "input": [64, 64, 1]}]})",
         "devices[0].input: 129 channels in all, at most 128 expected"},
    };
    // Each row is parsed alone, so one row's failure cannot hide another's.
    for (const auto& c : cases) {
        QString error;
        // The JSON goes with each failure so that the failing row is named.
        EXPECT_FALSE(Scenario::fromJson(c.json, &error)) << c.json;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message)))
            << c.json << " gave " << error.toStdString();
    }
}

// Every device and process costs buffers and a share of each cycle: a list longer than any real
// system holds is refused by name, up to the bound a list loads.
TEST(Scenario, ListsAreBoundedAtWhatARealSystemHolds)
{
    // listOf builds {"list": [entry, ...]} with every N replaced by the entry's 1-based index. For
    // example, listOf("processes", 2, R"({"pid": N})") gives {"processes": [{"pid": 1}, {"pid":
    // 2}]}. The distinct uids and pids keep the duplicate checks from firing before the length
    // check.
    const auto listOf = [](const char* list, std::size_t count, const char* entry) {
        QByteArray json = QByteArray("{\"") + list + "\": [";
        for (std::size_t i = 0; i < count; ++i)
            json += (i ? ", " : "") + QByteArray(entry).replace("N", QByteArray::number(qulonglong(i + 1)));
        return json + "]}";
    };
    // Each list is tried at its exact maximum, which must load, and at one more, whose message
    // names the count and the bound. At 64 MiB per device, 8 devices reach the 512 MiB bound
    // exactly and 9 pass it. The 64-device row runs at 48000 Hz but offers up to 768000 Hz, and it
    // is counted at the top rate: 64 × 64 = 4096 MiB.
    const struct {
        const char* list;
        std::size_t count;
        const char* entry;
        const char* message; // empty: loads
        bool load = true;    // loaded into the simulated system too when it loads (not 512 MiB)
    } cases[] = {
        {"devices", Scenario::maxDevices, R"({"uid": "dN", "output": [2]})", ""},
        {"devices", Scenario::maxDevices + 1, R"({"uid": "dN", "output": [2]})",
         "devices: 257 entries, at most 256 expected"},
        {"processes", Scenario::maxProcesses, R"({"pid": N})", ""},
        {"processes", Scenario::maxProcesses + 1, R"({"pid": N})",
         "processes: 4097 entries, at most 4096 expected"},
        // Each within its own bounds, together past what the capture buffers may take: 64 MiB each
        // at the highest rate a device offers, switched to or not.
        {"devices", 8, R"({"uid": "dN", "sampleRate": 768000, "output": [64, 64]})", "", false},
        {"devices", 9, R"({"uid": "dN", "sampleRate": 768000, "output": [64, 64]})",
         "devices: 576 MiB of capture buffers in all, at most 512 MiB expected"},
        {"devices", 64,
         R"({"uid": "dN", "sampleRate": 48000, "sampleRates": [[48000, 768000]], "output": [64, 64]})",
         "devices: 4096 MiB of capture buffers in all, at most 512 MiB expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " × " + std::to_string(c.count));
        QString error;
        const std::optional<Scenario> s = Scenario::fromJson(listOf(c.list, c.count, c.entry), &error);
        // This is exact equality rather than a prefix match: the bound messages are fixed in full.
        // A row that loads must leave error empty.
        EXPECT_EQ(error, QString::fromUtf8(c.message));
        // Only rows that loaded and are marked load go on to the hardware. The 8-device row at the
        // capture bound is skipped so it does not allocate its buffers.
        if (!*c.message && c.load) {
            ASSERT_TRUE(s);
            // Loading the parsed list shows the hardware accepts the same maximum lengths the
            // parser does.
            sim::SimulatedAudioHardware hw;
            EXPECT_TRUE(hw.load(*s, &error)) << error.toStdString();
        }
    }
}

// No default is named here. mic has no output and gone is absent, so the first present device with
// output is hdmi. The process gives no running member.
TEST(Scenario, TheDefaultOutputIsTheFirstPresentOutputDevice)
{
    const auto s = Scenario::fromJson(R"({"devices": [{"uid": "mic", "input": [1]},
        {"uid": "gone", "output": [2], "present": false}, {"uid": "hdmi", "output": [2]}],
        "processes": [{"pid": 9}]})",
                                      nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->effectiveDefaultOutput(), QString("hdmi"));
    EXPECT_TRUE(s->processes[0].running) << "a listed process runs unless it says otherwise";
    sim::SimulatedAudioHardware hw;
    // load accepts nullptr for the error text, as fromJson does above.
    ASSERT_TRUE(hw.load(*s, nullptr));
    EXPECT_EQ(hw.defaultOutputUID(), QString("hdmi"));
    // With no defaultSystemOutput given, the system object's sOut answers the same chosen device's
    // id.
    EXPECT_EQ(valueOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("sOut"))).bytes),
              hw.deviceID("hdmi"));
}

// broken renames the first device to "fresh" and appends a copy of the second device, so the
// fourth entry, devices[3], repeats "usb". load validates a Scenario built in code, not only
// parsed JSON. The refused load must leave the first load untouched: "fresh" never gets an id, and
// usb and process 501 keep theirs. deviceID answers 0 for an unknown UID.
TEST(Scenario, LoadingIsAllOrNothing)
{
    sim::SimulatedAudioHardware hw;
    ASSERT_TRUE(hw.load(twoDeviceScenario(), nullptr));
    Scenario broken = twoDeviceScenario();
    broken.devices.front().uid = "fresh";
    broken.devices.push_back(broken.devices[1]);
    QString error;
    EXPECT_FALSE(hw.load(broken, &error));
    EXPECT_EQ(error, "devices[3].uid: duplicate UID \"usb\"");
    EXPECT_EQ(hw.deviceID("fresh"), 0u);
    EXPECT_NE(hw.deviceID("usb"), 0u);
    EXPECT_NE(hw.processObjectID(501), 0u);
}

TEST(Scenario, TheDemoLoadsAndCoversWhatItShowsOff)
{
    // The demo file is found under the source tree whose path is fixed at build time, so this does
    // not depend on the working directory.
    const QString path = QDir(QStringLiteral(QUILLMERE_SOURCE_DIR)).filePath("scenarios/demo.json");
    QString error;
    const std::optional<Scenario> s = Scenario::fromFile(path, &error);
    ASSERT_TRUE(s) << error.toStdString();
    sim::SimulatedAudioHardware hw;
    ASSERT_TRUE(hw.load(*s, &error)) << error.toStdString();

    // Only devices with output add their transport to the set and count toward the volume and
    // rates checks. Input is counted on every device.
    std::set<std::uint32_t> outputTransports;
    bool hasInput = false, withoutVolume = false, severalRates = false;
    for (const sim::DeviceSpec& d : s->devices) {
        if (!d.output.empty()) {
            outputTransports.insert(d.transport);
            withoutVolume = withoutVolume || !d.volume;
            severalRates = severalRates || d.sampleRates.size() > 1;
        }
        hasInput = hasInput || !d.input.empty();
    }
    // The set must equal these four exactly, so an output device with any other transport fails
    // here too.
    EXPECT_EQ(outputTransports,
              (std::set<std::uint32_t>{fourCC("bltn"), fourCC("usb "), fourCC("hdmi"), fourCC("blue")}));
    EXPECT_TRUE(hasInput && withoutVolume && severalRates);

    int tunes = 0;
    bool helper = false, anonymous = false, silentInstalled = false, hidden = false;
    for (const sim::ProcessSpec& p : s->processes) {
        // The bool condition adds 0 or 1, counting running processes that play a Tune.
        tunes += p.running && p.signal.type == sim::SignalSpec::Type::Tune;
        helper = helper || (p.bundleID && p.bundleID->contains(".helper"));
        // Each flag needs one process of its kind: a bundle id containing ".helper", no bundle id,
        // an installed but stopped app, and one exact bundle id. An optional compared with a
        // QString is false when it is empty.
        anonymous = anonymous || !p.bundleID;
        silentInstalled = silentInstalled || (!p.running && p.bundleID);
        hidden = hidden || p.bundleID == QString("com.apple.systemsound");
    }
    EXPECT_GE(tunes, 2);
    EXPECT_TRUE(helper && anonymous && silentInstalled && hidden);

    // The workspace is built from the same scenario and maps a bundle id to its installed app's
    // path.
    const sim::SimulatedWorkspace workspace(*s);
    EXPECT_EQ(workspace.urlForApplication("org.example.Browser"),
              QString("/usr/share/applications/org.example.Browser.desktop"));
}

} // namespace
