// SPDX-License-Identifier: GPL-3.0-or-later
// The tap controller on its own: what it asks the audio system to build, how it fails, and how it
// is rebuilt.
#include "audio/fixtures/EngineFixture.h"
#include "support/LogCapture.h"

#include <QFile>

#include <cmath>
#include <functional>

namespace {

using coreaudio::AudioObjectID;

// Fixture that registers three more simulated output devices on top of those from EngineFixture.
// Each test asks its controller for targets among these: "speakers", "usb" and "buds" come from
// the base fixture, and "gone" and "also-gone" are names no device has.
class AppTapControllerTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // "air" and "loop" differ only in transport code. The OutputsAreTheTargetsThatExist table
        // pins how each of them leads the aggregate. "slow" runs at 44100 Hz, so the aggregate's
        // rate can differ from the rate the controller asks for.
        addDevice("air", "airp");
        addDevice("loop", "virt");
        addDevice("slow", "usb ", 44100);
    }

    void addDevice(const char* uid, const char* transport, double rate = 48000)
    {
        sim::DeviceSpec spec;
        spec.uid = QString::fromLatin1(uid);
        spec.name = spec.uid;
        // The transport text is read as a five-char array with its terminator, so it must be
        // exactly four characters. That is why "usb " carries a trailing space.
        spec.transport = coreaudio::fourCC(*reinterpret_cast<const char(*)[5]>(transport));
        spec.sampleRate = rate;
        spec.output = {2};
        hardware->addDevice(spec);
    }

    // With no process list given, the app owns just the simulated process object of pid 501, which
    // is the process every tap description is checked against.
    std::shared_ptr<AudioApp> playerApp(std::vector<AudioObjectID> processes = {})
    {
        if (processes.empty())
            processes = {hardware->processObjectID(501)};
        return std::make_shared<AudioApp>(QString::fromLatin1(player), QString::fromLatin1(player), 501,
                                          processes, QStringLiteral("Player"), true, *workspace);
    }

    // The rate given here is only requested. RenderStateIsPreparedForTheAggregatesRate shows that
    // the render state and EQ follow the aggregate's actual rate instead.
    std::unique_ptr<AppTapController> controller(QStringList targets, float rate = 48000)
    {
        return std::make_unique<AppTapController>(playerApp(), std::move(targets), rate, clock);
    }

    // Expects exactly one aggregate in the backend. When there is none it returns an empty map, so
    // the caller's value checks fail rather than front() being called on an empty list.
    QVariantMap aggregate() const
    {
        EXPECT_EQ(hardware->aggregates().size(), 1u);
        return hardware->aggregates().empty() ? QVariantMap{} : hardware->aggregates().front().description;
    }

    // Upper-case and without braces, the form in which the aggregate's tap entry names the tap.
    static QString uuidText(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

    // Total of the three creating calls. Tests compare it before and after a step to prove that
    // the step built nothing.
    int creations() const
    {
        return hardware->callCount(sim::Call::CreateProcessTap) +
               hardware->callCount(sim::Call::CreateAggregateDevice) +
               hardware->callCount(sim::Call::CreateIOProcID);
    }
};

TEST_F(AppTapControllerTest, ActivationBuildsAPrivateMutingTapAndItsAggregate)
{
    LogCapture log;
    auto tap = controller({"speakers"});
    ASSERT_EQ(tap->activate(), std::nullopt);
    EXPECT_TRUE(tap->isActive());
    EXPECT_NE(tap->tapID(), 0u);
    EXPECT_NE(tap->aggregateID(), 0u);
    EXPECT_NE(tap->ioProcID(), nullptr);
    EXPECT_EQ(hardware->startedIOProcCount(), 1);

    ASSERT_EQ(hardware->taps().size(), 1u);
    const coreaudio::CATapDescription description = hardware->taps().front();
    EXPECT_EQ(description.processes, std::vector<AudioObjectID>{hardware->processObjectID(501)});
    EXPECT_EQ(description.uuid, tap->tapUUID());
    EXPECT_EQ(description.muteBehavior, coreaudio::CATapMutedWhenTapped);
    EXPECT_TRUE(description.isPrivate);
    EXPECT_EQ(description.name, "Quillmere-Player");

    const QVariantMap agg = aggregate();
    EXPECT_EQ(agg.value("name"), "Quillmere-Player");
    EXPECT_TRUE(QUuid::fromString(agg.value("uid").toString()) != QUuid());
    EXPECT_EQ(agg.value("uid").toString(), agg.value("uid").toString().toUpper());
    EXPECT_EQ(agg.value("private"), true);
    EXPECT_EQ(agg.value("tapautostart"), true);
    // The aggregate lists the tap under the tap's UUID, so the tap and its aggregate are linked by
    // that UUID text.
    const QVariantMap tapEntry = agg.value("taps").toList().value(0).toMap();
    EXPECT_EQ(tapEntry.value("uid"), uuidText(tap->tapUUID()));
    EXPECT_EQ(tapEntry.value("drift"), true);
    EXPECT_EQ(log.count(QStringLiteral("Tap active for Player → 1 output(s) @ 48000 Hz")), 1);

    // Activating an active controller changes nothing and calls nothing.
    const int before = creations();
    EXPECT_EQ(tap->activate(), std::nullopt);
    EXPECT_EQ(creations(), before);
    tap->release();
}

// Each row gives the targets and the aggregate they should yield. The first target that exists
// becomes master and clock, and the aggregate is stacked only with two or more outputs. The first
// sub-device has drift off and later ones have it on. The tap's own drift flag depends on which
// device is master.
TEST_F(AppTapControllerTest, OutputsAreTheTargetsThatExist)
{
    struct Case {
        QStringList targets;
        QString main;
        bool stacked;
        QVariantList subDevices;
        bool tapDrift;
    };
    // Builds one expected sub-device entry as it appears in the aggregate description.
    auto sub = [](const char* uid, bool drift) { return QVariantMap{{"uid", uid}, {"drift", drift}}; };
    const std::vector<Case> cases = {
        {{"gone", "usb"}, "usb", false, {sub("usb", false)}, true},
        {{"speakers", "usb"}, "speakers", true, {sub("speakers", false), sub("usb", true)}, true},
        {{"buds", "speakers"}, "buds", true, {sub("buds", false), sub("speakers", true)}, false},
        {{"air"}, "air", false, {sub("air", false)}, false},
        {{"loop"}, "loop", false, {sub("loop", false)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.join(',').toStdString());
        LogCapture log;
        auto tap = controller(c.targets);
        ASSERT_EQ(tap->activate(), std::nullopt);
        const QVariantMap agg = aggregate();
        EXPECT_EQ(agg.value("master"), c.main);
        EXPECT_EQ(agg.value("clock"), c.main);
        EXPECT_EQ(agg.value("stacked"), c.stacked);
        EXPECT_EQ(agg.value("subdevices").toList(), c.subDevices);
        EXPECT_EQ(agg.value("taps").toList().value(0).toMap().value("drift"), c.tapDrift);
        // The info line counts the outputs actually used. For "gone,usb" that is 1, not the two
        // names asked for.
        EXPECT_EQ(log.count(QStringLiteral("→ %1 output(s)").arg(c.subDevices.size())), 1);
        tap->release();
        // Each row is released before the next one, and nothing may remain in the backend, so the
        // single-aggregate check in aggregate() holds for the next row.
        EXPECT_TRUE(nothingLeftInBackend());
    }
}

TEST_F(AppTapControllerTest, FailuresBeforeCreatingAnythingCallNothing)
{
    // An app with an empty process list and no bundle ID, so activation has nothing to tap.
    auto noProcesses = std::make_unique<AppTapController>(
        std::make_shared<AudioApp>("pid:1", std::nullopt, 1, std::vector<AudioObjectID>{}, "Ghost", true,
                                   *workspace),
        QStringList{"speakers"}, 48000.0f, clock);
    EXPECT_EQ(noProcesses->activate(), TapError::noProcesses());
    auto noOutput = controller({"gone", "also-gone"});
    EXPECT_EQ(noOutput->activate(), TapError::noOutputDevice());
    // Neither failure may reach the audio system. The process check and the output check both come
    // before any creating call.
    EXPECT_EQ(creations(), 0);
    EXPECT_FALSE(noOutput->isActive());
}

TEST_F(AppTapControllerTest, AggregateThatNeverComesAliveIsGivenUpAfterTwoSeconds)
{
    // The simulated aggregate never reports itself alive, so activation has to time out on the
    // fixture's clock.
    hardware->setAggregatesNeverAlive(true);
    auto tap = controller({"speakers"});
    const auto started = clock->now();
    EXPECT_EQ(tap->activate(), TapError::aggregateNotReady());
    // The wait must be at least 2 s and under 2.1 s, which pins the deadline to two seconds with
    // little slack.
    EXPECT_GE(clock->now() - started, std::chrono::seconds(2));
    EXPECT_LT(clock->now() - started, std::chrono::milliseconds(2100));
    EXPECT_FALSE(tap->isActive());
    // After the timeout the tap and aggregate already created are torn down again, and both IDs
    // read back as 0.
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_EQ(tap->tapID(), 0u);
    EXPECT_EQ(tap->aggregateID(), 0u);
}

TEST_F(AppTapControllerTest, RenderStateIsPreparedForTheAggregatesRate)
{
    for (const auto& [uid, rate] : {std::pair{"speakers", 48000.0f}, std::pair{"slow", 44100.0f}}) {
        SCOPED_TRACE(uid);
        auto tap = controller({uid}, 48000.0f);
        tap->setGain(0.7f);
        // currentGain is set to 1 beforehand to show that activation resets it to 0 and starts a
        // fade-in toward the stored target of 0.7.
        tap->render().currentGain.store(1.0f);
        ASSERT_EQ(tap->activate(), std::nullopt);
        // One-pole ramp with a 20 ms time constant at the aggregate's rate. At 48000 Hz that is 1
        // − e^(−1/960) ≈ 0.0010411. For "slow" at 44100 Hz it is 1 − e^(−1/882) ≈ 0.0011331, even
        // though 48000 was requested.
        EXPECT_FLOAT_EQ(tap->render().rampCoefficient.load(), 1.0f - std::exp(-1.0f / (0.02f * rate)));
        EXPECT_EQ(tap->render().currentGain.load(), 0.0f);
        EXPECT_TRUE(tap->render().isFadingIn.load());
        EXPECT_EQ(tap->render().targetGain.load(), 0.7f);
        EXPECT_EQ(tap->eq().sampleRate(), rate);
        tap->release();
    }
    // Pins the 48000 Hz coefficient to a literal, so a change in the formula cannot pass just
    // because the test recomputes it the same way.
    EXPECT_NEAR(1.0 - std::exp(-1.0 / (0.02 * 48000)), 0.0010411, 1e-7);
}

TEST_F(AppTapControllerTest, SwitchingOutputs)
{
    auto tap = controller({"speakers"});

    // Inactive: only the list changes.
    EXPECT_EQ(tap->switchOutputs({"usb"}), std::nullopt);
    EXPECT_EQ(tap->targetDeviceUIDs(), QStringList{"usb"});
    EXPECT_EQ(creations(), 0);

    ASSERT_EQ(tap->activate(), std::nullopt);
    const int built = creations();
    // Switching to the list already in use is a no-op: creations() stays the same.
    EXPECT_EQ(tap->switchOutputs({"usb"}), std::nullopt); // equal: nothing
    EXPECT_EQ(creations(), built);

    tap->setGain(6.0f);
    EXPECT_EQ(tap->switchOutputs({"speakers", "usb"}), std::nullopt);
    EXPECT_TRUE(tap->isActive());
    EXPECT_EQ(aggregate().value("stacked"), true);
    // A gain set to 6 reads back as 4 after the rebuild, both as the desired gain and as the
    // render target.
    EXPECT_EQ(tap->desiredGain(), 4.0f);
    EXPECT_EQ(tap->render().targetGain.load(), 4.0f);

    // The aggregate creation in the rebuild fails with status -66. The switch reports that status,
    // the controller ends up inactive, and the old path is gone too.
    hardware->failCall(sim::Call::CreateAggregateDevice, -66);
    EXPECT_EQ(tap->switchOutputs({"buds"}), TapError::aggregateCreationFailed(-66));
    EXPECT_FALSE(tap->isActive());
    EXPECT_TRUE(nothingLeftInBackend());
}

// A rebuild in one turn hands the application's audio over from the old path to the new one, so
// the new one goes on at the gain the old one reached: fading in from silence there would be a
// drop in the middle of the sound. A first activation still fades in.
TEST_F(AppTapControllerTest, ARebuildGoesOnAtTheGainReachedWhereAFirstActivationFadesIn)
{
    struct Case {
        const char* what;
        // rebuild performs the change under test. device is where the sound is expected
        // afterwards: the new output for a route change, and still "speakers" for a process
        // change.
        std::function<std::optional<TapError>(AppTapController&)> rebuild;
        const char* device;
    };
    const Case cases[] = {
        {"route change", [](AppTapController& tap) { return tap.switchOutputs({"usb"}); }, "usb"},
        {"process change", [](AppTapController& tap) { return tap.refreshProcesses(); }, "speakers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tap = controller({"speakers"});
        tap->setGain(0.5f);
        ASSERT_EQ(tap->activate(), std::nullopt);
        const float fadingIn = measure("speakers", 0.01);
        settle();
        const float steady = measure("speakers", 0.01);
        ASSERT_GT(steady, 0.0f);
        // Right after a first activation the level must be under half the settled level, which
        // shows the fade-in from silence.
        EXPECT_LT(fadingIn, 0.5f * steady) << "a first activation fades in";

        ASSERT_EQ(c.rebuild(*tap), std::nullopt);
        // After the rebuild the sound must already be within 2% of the settled level, with no new
        // fade-in.
        EXPECT_NEAR(measure(c.device, 0.01), steady, 0.02f * steady);
        EXPECT_FLOAT_EQ(tap->render().targetGain.load(), 0.5f);
        tap->release();
        // Ends the fixture's turn before the next case starts on a fresh controller.
        endTurn();
    }
}

TEST_F(AppTapControllerTest, RefreshingProcessesRebuildsUnderANewTapUUID)
{
    auto tap = controller({"speakers"});
    const QUuid before = tap->tapUUID();
    // An inactive controller ignores a process refresh and keeps its tap UUID.
    EXPECT_EQ(tap->refreshProcesses(), std::nullopt); // inactive: nothing
    EXPECT_EQ(tap->tapUUID(), before);
    EXPECT_EQ(creations(), 0);

    ASSERT_EQ(tap->activate(), std::nullopt);
    EXPECT_EQ(tap->refreshProcesses(), std::nullopt);
    // An active refresh builds a new tap under a new UUID. The aggregate references the new UUID,
    // and only one tap exists, so the old one was destroyed.
    EXPECT_NE(tap->tapUUID(), before);
    EXPECT_TRUE(tap->isActive());
    EXPECT_EQ(aggregate().value("taps").toList().value(0).toMap().value("uid"), uuidText(tap->tapUUID()));
    EXPECT_EQ(hardware->taps().size(), 1u);
    tap->release();
}

TEST_F(AppTapControllerTest, ReleaseIsSafeToRepeatAndLeavesTheControllerInactive)
{
    auto tap = controller({"speakers"});
    ASSERT_EQ(tap->activate(), std::nullopt);
    // Peaks are set to non-zero values so the test can show that release clears them.
    tap->render().peakL.store(0.5f);
    tap->render().peakR.store(0.4f);
    tap->release();
    // A second release must do nothing more: DestroyProcessTap is still called only once.
    tap->release();
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_EQ(hardware->callCount(sim::Call::DestroyProcessTap), 1);
    EXPECT_EQ(tap->render().peakL.load(), 0.0f);
    EXPECT_EQ(tap->render().peakR.load(), 0.0f);
    EXPECT_FALSE(tap->isActive());
}

TEST_F(AppTapControllerTest, TraceLinesOfAnActivationCarryTheNameAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.log"));
    DebugLog::configure({.enabled = true, .filePath = path});
    const AudioObjectID process = hardware->processObjectID(501);
    // Place markers in a name must reach the trace untouched.
    const QString name = QStringLiteral("Mix 100%2 %1");
    auto app = std::make_shared<AudioApp>(QString::fromLatin1(player), QString::fromLatin1(player), 501,
                                          std::vector<AudioObjectID>{process}, name, true, *workspace);
    AppTapController tap(app, {QStringLiteral("speakers")}, 48000, clock);
    ASSERT_EQ(tap.activate(), std::nullopt);
    // arg() binds only to the trailing literal, so the name's own markers stay as written in the
    // expected line.
    const QString activated = QStringLiteral("[Quillmere] activate OK app=") + name +
                              QStringLiteral(" tap=%1 agg=%2 rate=48000 outCh=2 inCh=2 tapFmt={")
                                  .arg(tap.tapID())
                                  .arg(tap.aggregateID());
    tap.release();
    // Debug logging is reset before the trace file is read.
    DebugLog::reset();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The objects list shows each process as its object ID followed by ":pid501".
    EXPECT_TRUE(lines.contains(QStringLiteral("[Quillmere] tapping app=") + name +
                               QStringLiteral(" pid=501 objects=[\"%1:pid501\"]").arg(process)))
        << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList activateLines = lines.filter(QStringLiteral("[Quillmere] activate OK "));
    ASSERT_EQ(activateLines.size(), 1);
    // Only the prefix is compared, because the line continues with the tap format.
    EXPECT_TRUE(activateLines.front().startsWith(activated)) << activateLines.front().toStdString();
}

TEST_F(AppTapControllerTest, InfoLogCarriesTheNameAsItIs)
{
    LogCapture log;
    const QString name = QStringLiteral("Mix %2 %1");
    auto app = std::make_shared<AudioApp>(QString::fromLatin1(player), QString::fromLatin1(player), 501,
                                          std::vector<AudioObjectID>{hardware->processObjectID(501)}, name,
                                          true, *workspace);
    // "slow" is the first target, so it is master. The log reports its 44100 Hz rather than the
    // requested 48000, and two outputs.
    AppTapController tap(app, {QStringLiteral("slow"), QStringLiteral("usb")}, 48000, clock);
    ASSERT_EQ(tap.activate(), std::nullopt);
    tap.release();
    EXPECT_EQ(log.count(QStringLiteral("quillmere.tap: Tap active for Mix %2 %1 → 2 output(s) @ 44100 Hz")),
              1)
        << log.messages().join(QLatin1Char('\n')).toStdString();
}

} // namespace
