// SPDX-License-Identifier: GPL-3.0-or-later
// The graph as the facade shows it: devices, the default output, process objects and the
// controls, against a private daemon; what the engine writes is read back with the desktop's tool.

#include "PipeWireFixture.h"

#include "audio/devices/AudioDeviceReader.h"
#include "audio/devices/AudioPropertyListener.h"
#include "audio/devices/CoreAudioProperties.h"
#include "audio/devices/DeviceVolume.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace pwtest {
namespace {

namespace props = CoreAudioProperties;

using PipeWireGraphTest = PipeWireFixture;

// Checks, against the fixture's private daemon, how the installed backend presents the graph
// through the facade: sinks as output devices, the default output, stream clients as process
// objects, and the device volume and mute controls. Each test reads through the facade, and where
// something is written it is read back with wpctl, pw-metadata or pw-dump run on the daemon. The
// helpers resolve objects by uid or PID by re-reading the facade's lists on every call, so they
// find objects that appear after the backend connected. Tests rely on the fixture's TearDown to
// drop their clients and set the speakers as the default again.
AudioObjectID deviceNamed(const QString& uid)
{
    for (const AudioDevice& device : AudioDeviceReader::outputDevices({})) {
        if (device.uid == uid)
            return device.id;
    }
    // 0 means no output device has that uid; callers treat it as not found, e.g.
    // ASSERT_NE(headphones, 0u).
    return 0;
}

TEST_F(PipeWireGraphTest, ListsTheSinksAsOutputDevicesWithTheSpeakersAsDefault)
{
    // Exactly three sinks are expected, so any further sink the daemon offers fails the uid
    // comparison below.
    const std::vector<AudioDevice> devices = AudioDeviceReader::outputDevices({});
    QStringList uids;
    for (const AudioDevice& device : devices) {
        uids.append(device.uid);
        EXPECT_EQ(device.outputChannels, 2) << device.uid.toStdString();
        EXPECT_EQ(device.transport, AudioTransport::virtual_) << device.uid.toStdString();
        EXPECT_EQ(device.sampleRate, 48000);
    }
    // Sorted so that only which sinks are listed is checked, not the order the backend lists them
    // in.
    uids.sort();
    EXPECT_EQ(uids, (QStringList{QStringLiteral("hdmi"), QStringLiteral("headphones"),
                                 QStringLiteral("speakers")}));
    EXPECT_EQ(props::readString(deviceNamed(QStringLiteral("hdmi")), kAudioObjectPropertyName),
              QStringLiteral("Test HDMI"));
    // The default is the speakers because the previous test's TearDown put them back.
    const auto defaultOutput =
        props::readValue<AudioObjectID>(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice);
    EXPECT_EQ(defaultOutput, deviceNamed(QStringLiteral("speakers")));
    // The daemon offers no sources, so no device has input channels.
    EXPECT_TRUE(AudioDeviceReader::inputDevices().empty());
}

TEST_F(PipeWireGraphTest, DeviceVolumeMuteAndDefaultWrittenHereAreWhatTheDesktopToolReads)
{
    const AudioObjectID headphones = deviceNamed(QStringLiteral("headphones"));
    ASSERT_NE(headphones, 0u);
    // wpctl addresses a node by its PipeWire id, not by the facade's object id, so the id is
    // translated through the backend.
    const QString node = QString::number(hardware->nodeID(headphones));

    DeviceVolume::setVolume(headphones, 0.5f);
    EXPECT_NEAR(DeviceVolume::volume(headphones).value_or(-1), 0.5f, 1e-3);
    // wpctl prints the volume with two decimals, so 0.5 shows as "Volume: 0.50".
    EXPECT_TRUE(
        daemon().run(QStringLiteral("wpctl"), {QStringLiteral("get-volume"), node}).contains("Volume: 0.50"));

    DeviceVolume::setMuted(headphones, true);
    EXPECT_EQ(DeviceVolume::isMuted(headphones), true);
    EXPECT_TRUE(
        daemon().run(QStringLiteral("wpctl"), {QStringLiteral("get-volume"), node}).contains("[MUTED]"));
    // Mute and volume are restored here because TearDown resets only the default sink, and later
    // tests in the same process share the daemon.
    DeviceVolume::setMuted(headphones, false);
    DeviceVolume::setVolume(headphones, 1.0f);

    const AudioObjectID hdmi = deviceNamed(QStringLiteral("hdmi"));
    AudioObjectPropertyAddress address{kAudioHardwarePropertyDefaultOutputDevice};
    ASSERT_EQ(AudioObjectSetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, sizeof(hdmi), &hdmi),
              noErr);
    EXPECT_EQ(
        props::readValue<AudioObjectID>(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice),
        hdmi);
    // @DEFAULT_AUDIO_SINK@ is resolved by the daemon, so this checks that the write reached the
    // daemon and not only the backend's own state.
    const QByteArray status = daemon().run(
        QStringLiteral("wpctl"), {QStringLiteral("inspect"), QStringLiteral("@DEFAULT_AUDIO_SINK@")});
    EXPECT_TRUE(status.contains("node.name = \"hdmi\"")) << status.toStdString();
}

TEST_F(PipeWireGraphTest, AStreamIsAProcessObjectWithItsClientsPidAndItsApplicationId)
{
    auto player = play(
        440, 0.3,
        {QStringLiteral("application.name=Player"), QStringLiteral("application.id=org.example.Player")});
    // This client sets no application.id.
    auto anonymous = play(660, 0.3, {QStringLiteral("application.name=Anonymous")});
    const AudioObjectID process = processOf(*player);
    ASSERT_NE(process, 0u);
    EXPECT_EQ(props::readString(process, kAudioProcessPropertyBundleID),
              QStringLiteral("org.example.Player"));
    // Polled, because the running-output flag is set only once the stream actually runs.
    EXPECT_TRUE(eventually(
        [&] { return props::readValue<UInt32>(process, kAudioProcessPropertyIsRunningOutput) == 1u; }));
    const AudioObjectID other = processOf(*anonymous);
    ASSERT_NE(other, 0u);
    // value_or("?") tells an absent property from an empty one: the property must be present and
    // empty.
    EXPECT_EQ(props::readString(other, kAudioProcessPropertyBundleID).value_or(QStringLiteral("?")),
              QString());

    // With every reference to the clients gone, the test waits until the process object no longer
    // answers its PID, that is until the backend has removed it.
    player.reset();
    clients.clear();
    EXPECT_TRUE(eventually(
        [&] { return props::readValue<SInt32>(process, kAudioProcessPropertyPID) == std::nullopt; }));
}

// A process reports what its stream (else its client) says of it and decides nothing: a system
// service's program, or one an installed application starts, is reported as a program, and which
// application that makes it is left to the program.
TEST_F(PipeWireGraphTest, AProcessReportsWhatItsStreamSaysOfItAsItIs)
{
    // An empty bundleID expects the property present and empty, as for the anonymous client above.
    struct Case {
        const char* what;
        QStringList props;
        const char* bundleID;
        const char* executable;
        const char* name;
    };
    const Case cases[] = {
        {"a service's program",
         {QStringLiteral("application.process.binary=wireplumber"), QStringLiteral("application.name=WP")},
         "",
         "wireplumber",
         "WP"},
        {"an id, a program and a name",
         {QStringLiteral("application.id=org.example.Player"),
          QStringLiteral("application.process.binary=chime-player"),
          QStringLiteral("application.name=Chime")},
         "org.example.Player",
         "chime-player",
         "Chime"},
    };
    // Each case plays its own client while the earlier ones still run; processOf matches by PID,
    // so the cases do not see each other's objects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = play(500, 0.1, c.props);
        const AudioObjectID process = processOf(*client);
        ASSERT_NE(process, 0u);
        EXPECT_EQ(props::readString(process, kAudioProcessPropertyBundleID), QLatin1String(c.bundleID));
        EXPECT_EQ(props::readString(process, kAudioProcessPropertyExecutableName),
                  QLatin1String(c.executable));
        EXPECT_EQ(props::readString(process, kAudioObjectPropertyName), QLatin1String(c.name));
        // Only the sandbox's portal names a sandbox application; a client cannot claim one.
        EXPECT_EQ(props::readString(process, kAudioProcessPropertySandboxAppID), std::nullopt);
    }
}

TEST_F(PipeWireGraphTest, ADefaultChangeReachesAListenerOnTheMainQueueOncePerBurst)
{
    int calls = 0;
    // The callback is dispatched on the main queue, so it runs only while eventually pumps events.
    auto listener = AudioPropertyListener::create(
        kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal,
        kAudioObjectPropertyElementMain, dispatchMainQueue(), [&] { ++calls; });
    ASSERT_TRUE(listener);
    // Setting the configured default makes the session manager change the default sink, which can
    // arrive at the backend as several changes at once.
    daemon().run(QStringLiteral("pw-metadata"),
                 {QStringLiteral("-n"), QStringLiteral("default"), QStringLiteral("0"),
                  QStringLiteral("default.configured.audio.sink"),
                  QStringLiteral("{\"name\":\"headphones\"}"), QStringLiteral("Spa:String:JSON")});
    EXPECT_TRUE(eventually([&] { return calls > 0; }));
    // Whatever else the burst held, it is one call; nothing more comes while nothing changes.
    eventually([] { return false; }, 1);
    // The one-second eventually above never succeeds on purpose; it only pumps the main queue so
    // that any further callback lands before the count is checked.
    EXPECT_EQ(calls, 1);
}

// The process ids the backend lists, one entry per process object.
std::vector<SInt32> listedPIDs()
{
    std::vector<SInt32> pids;
    for (AudioObjectID id :
         props::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList))
        pids.push_back(props::readValue<SInt32>(id, kAudioProcessPropertyPID).value_or(0));
    return pids;
}

TEST_F(PipeWireGraphTest, AProcessIsOneObjectThatKeepsItsIdWhileItsStreamsComeAndGo)
{
    auto browser = play(450, 0.2,
                        {QStringLiteral("--every"), QStringLiteral("150"), QStringLiteral("1000"),
                         QStringLiteral("100"), QStringLiteral("application.name=Browser")});
    const AudioObjectID process = processOf(*browser);
    ASSERT_NE(process, 0u);
    // Until the graph has shown several of its short streams, the process is listed once and
    // under the same object throughout.
    std::set<int> streamsSeen;
    // Every poll checks again that the PID is listed once and still maps to the same object;
    // EXPECTs inside the lambda record a failure without ending the wait, so HasFailure below
    // catches a failure from any poll.
    EXPECT_TRUE(eventually([&] {
        const std::vector<SInt32> pids = listedPIDs();
        EXPECT_EQ(std::count(pids.begin(), pids.end(), SInt32(browser->processId())), 1);
        EXPECT_EQ(processOf(*browser), process);
        // Stream ids go into a set, so a stream seen in several polls counts once.
        for (const QJsonValue object :
             QJsonDocument::fromJson(daemon().run(QStringLiteral("pw-dump"), {})).array()) {
            const QJsonObject props = object[QStringLiteral("info")][QStringLiteral("props")].toObject();
            if (props[QStringLiteral("application.name")] == QStringLiteral("Browser") &&
                props[QStringLiteral("media.class")] == QStringLiteral("Stream/Output/Audio"))
                streamsSeen.insert(object[QStringLiteral("id")].toInt());
        }
        return streamsSeen.size() >= 4; // the long stream and three short ones
    }));
    EXPECT_FALSE(HasFailure());
}

TEST_F(PipeWireGraphTest, AClientOfThePulseAudioBridgeIsItsOwnProcessAndANativeClientIsTheOneTheDaemonSees)
{
    struct Case {
        const char* what;
        QStringList props;
        bool ownPID; // else 4242, the process the client names
    };
    const Case cases[] = {
        {"bridged client",
         {QStringLiteral("client.api=pipewire-pulse"), QStringLiteral("application.process.id=4242")},
         false},
        {"native client naming another process", {QStringLiteral("application.process.id=4242")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = play(500, 0.1, c.props + QStringList{QStringLiteral("application.name=Bridged")});
        // A client marked client.api=pipewire-pulse must be listed under the PID it names (4242);
        // a native client must be listed under the PID the daemon sees, whatever it claims.
        const SInt32 expected = c.ownPID ? SInt32(client->processId()) : 4242;
        const AudioObjectID process = processWithPID(expected);
        EXPECT_NE(process, 0u);
        EXPECT_EQ(props::readString(process, kAudioObjectPropertyName), QStringLiteral("Bridged"));
        // Dropping the client and waiting until its PID leaves the list keeps its object from
        // being found by the next case.
        client.reset();
        clients.clear();
        EXPECT_TRUE(eventually([&] {
            const std::vector<SInt32> pids = listedPIDs();
            return std::find(pids.begin(), pids.end(), expected) == pids.end();
        }));
    }
}

} // namespace
} // namespace pwtest
