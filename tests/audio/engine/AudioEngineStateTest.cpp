// SPDX-License-Identifier: GPL-3.0-or-later
// Per-application settings: what each operation stores and pushes into the live tap, and how the
// states survive a restart.
#include "audio/fixtures/EngineFixture.h"

#include "audio/eq/EQPresetLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

// Two readers of per-application state: one takes the engine's in-memory map, the other decodes
// the bytes kept under AudioEngine::storageKey, so a test can check that both sides agree after
// each change.
class AudioEngineStateTest : public EngineFixture {
protected:
    AppAudioState stored(const QString& id) { return engine->appStates().value(id); }

    AppAudioState::Map storedInDefaults() const
    {
        // The stored value must be a byte array; a text form fails this check even when its
        // content is valid JSON.
        const QVariant value = defaults->value(AudioEngine::storageKey);
        EXPECT_EQ(value.typeId(), QMetaType::QByteArray);
        // An undecodable value comes back as an empty map, so the later checks fail on content
        // instead of on an empty optional.
        return AppAudioState::decode(value.toByteArray()).value_or(AppAudioState::Map{});
    }
};

// Every kind of setting is changed before the restart, so any member left out of the stored form
// shows up as a difference in the map or in the rebuilt tap.
TEST_F(AudioEngineStateTest, StatesSurviveARestart)
{
    AudioEngine& e = startEngine();
    e.setVolume(0.3f, player);
    e.setBoost(2.0f, player);
    e.setMuted(true, player);
    // 25 dB lies beyond the ±18 dB faders, so the stored band gain is clamped to 18.
    e.setEQGain(25.0f, 3, player);
    e.setEQPreamp(-3.0f, player);
    e.setRoute(QStringList{"usb", "speakers"}, player);
    // An empty route is stored too, and it is the chat application's only setting here.
    e.setRoute(QStringList{}, chat);
    const AppAudioState::Map before = e.appStates();
    EXPECT_EQ(before[player].eq.gains[3], 18.0f);

    AudioEngine& again = restartEngine();
    EXPECT_EQ(again.appStates(), before);
    const auto tap = tapOf(player);
    ASSERT_TRUE(tap && tap->isActive());
    // The gain is volume squared times boost: 0.3 × 0.3 × 2 = 0.18.
    EXPECT_FLOAT_EQ(tap->render().targetGain.load(), 0.3f * 0.3f * 2.0f);
    EXPECT_TRUE(tap->render().isMuted.load());
    EXPECT_EQ(tap->eq().lastSettings(), before[player].eq);
    EXPECT_EQ(tap->targetDeviceUIDs(), (QStringList{"usb", "speakers"}));
    EXPECT_EQ(again.apps().size(), 2); // the chat application is listed for its route
}

TEST_F(AudioEngineStateTest, StoredFormIsCompactJsonWithOptionalMembersLeftOut)
{
    AudioEngine& e = startEngine();
    e.setBoost(2.0f, player);
    const QByteArray json = defaults->value(AudioEngine::storageKey).toByteArray();
    // No space anywhere in the bytes shows that the JSON is written compact.
    EXPECT_FALSE(json.contains(' '));
    const QJsonObject state = QJsonDocument::fromJson(json).object().value(player).toObject();
    EXPECT_EQ(state.value("boost").toDouble(), 2.0);
    // Members without a value are left out entirely, not written as null.
    EXPECT_FALSE(state.contains("eqPresetKey"));
    EXPECT_FALSE(state.contains("routeDeviceUIDs"));
    // The curve is written in full, all ten band gains, even while it is flat.
    EXPECT_EQ(state.value("eq").toObject().value("gains").toArray().size(), 10);
}

// For each unreadable value the engine starts with no states, and the next setter overwrites the
// bad bytes with a map that holds only that one change.
TEST_F(AudioEngineStateTest, StoredValueThatCannotBeDecodedIsIgnoredAndReplacedByTheNextChange)
{
    const QByteArray good = R"({"org.example.Chat":{"volume":0.5,"boost":1,"isMuted":false,
        "eq":{"gains":[0,0,0,0,0,0,0,0,0,0],"preampDB":0,"isEnabled":true},"isPinned":true,"isIgnored":false}})";
    const QList<QVariant> unreadable = {
        QByteArray("not json"),
        QByteArray("[]"),
        QByteArray(good).replace(R"("isPinned":true,)", ""),              // a required member missing
        QByteArray(good).replace(R"("volume":0.5)", R"("volume":"0.5")"), // of the wrong type
        QByteArray(good).replace(R"("volume":0.5)", R"("volume":1e39)"),  // not a 32-bit float
        QByteArray(good).replace(R"("gains":[0,)", R"("gains":[null,)"),
        QString::fromLatin1(good), // a text, not data
    };
    for (const QVariant& value : unreadable) {
        // toString gives text for both byte arrays and strings; it is cut to 80 characters to keep
        // the trace short.
        SCOPED_TRACE(value.toString().left(80).toStdString());
        defaults->setValue(AudioEngine::storageKey, value);
        AudioEngine& e = startEngine();
        EXPECT_TRUE(e.appStates().isEmpty());
        e.setBoost(3.0f, player);
        const auto map = storedInDefaults();
        EXPECT_EQ(map.size(), 1);
        EXPECT_EQ(map.value(player).boost, 3.0f);
    }
}

// Decoding tolerates an out-of-range volume, a short gain list, a null preset key, an empty route
// and an unknown member, and keeps each value as it was written.
TEST_F(AudioEngineStateTest, LenientMembersReadBack)
{
    defaults->setValue(AudioEngine::storageKey, QByteArray(R"({"org.example.Chat":{"volume":3,"boost":1,
        "isMuted":false,"eq":{"gains":[1,2],"preampDB":0,"isEnabled":false},"eqPresetKey":null,
        "routeDeviceUIDs":[],"isPinned":false,"isIgnored":false,"future":1}})"));
    AudioEngine& e = startEngine();
    const AppAudioState state = e.appStates().value(chat);
    // Unlike setVolume, reading does not clamp: the volume of 3 is kept.
    EXPECT_EQ(state.volume, 3.0f);
    EXPECT_EQ(state.eq.gains, (std::vector<float>{1, 2}));
    EXPECT_EQ(state.eqPresetKey, std::nullopt);
    EXPECT_EQ(state.routeDeviceUIDs, QStringList{});
}

// setVolume clamps to 0…1, reads NaN as 0 and always pins; an audible volume also clears a mute.
TEST_F(AudioEngineStateTest, VolumeClampsPinsAndUnmutes)
{
    AudioEngine& e = startEngine();
    for (const auto& [asked, kept] : {std::pair{-0.2f, 0.0f}, std::pair{1.7f, 1.0f}, std::pair{NAN, 0.0f}}) {
        e.setVolume(asked, chat);
        EXPECT_EQ(stored(chat).volume, kept);
        EXPECT_TRUE(stored(chat).isPinned);
        // Written out, so a bad value from a view never blocks the storing of later changes.
        EXPECT_EQ(storedInDefaults().value(chat).volume, kept);
    }

    e.setMuted(true, player);
    // A volume of 0 leaves an existing mute in place.
    e.setVolume(0.0f, player);
    EXPECT_TRUE(stored(player).isMuted);
    EXPECT_TRUE(tapOf(player)->render().isMuted.load());
    // An audible volume unmutes both the stored state and the live tap.
    e.setVolume(0.4f, player);
    EXPECT_FALSE(stored(player).isMuted);
    EXPECT_FALSE(tapOf(player)->render().isMuted.load());
    // The desired gain is 0.4² × boost 1 = 0.16.
    EXPECT_FLOAT_EQ(tapOf(player)->desiredGain(), 0.16f);
}

// setBoost clamps to 1…4 and never pins; on an application with no state yet, the volume stays at
// its default of 1.
TEST_F(AudioEngineStateTest, BoostClampsAndNeverPins)
{
    AudioEngine& e = startEngine();
    e.setBoost(0.5f, chat);
    EXPECT_EQ(stored(chat).boost, 1.0f);
    EXPECT_EQ(stored(chat).volume, 1.0f);
    EXPECT_FALSE(stored(chat).isPinned);
    e.setBoost(9.0f, player);
    EXPECT_EQ(stored(player).boost, 4.0f);
    // With volume 1, the gain is 1² × 4 = 4.
    EXPECT_FLOAT_EQ(tapOf(player)->render().targetGain.load(), 4.0f);
}

// The views turn a boost into a whole number, so one read from the stored form is held to 1…4 as
// the setter holds it; what JSON cannot carry (infinities, NaN) leaves the stored map unreadable.
TEST_F(AudioEngineStateTest, AStoredBoostIsReadWithinItsRange)
{
    const QByteArray form = R"({"org.example.Chat":{"volume":1,"boost":BOOST,"isMuted":false,
        "eq":{"gains":[0,0,0,0,0,0,0,0,0,0],"preampDB":0,"isEnabled":true},"isPinned":true,"isIgnored":false}})";
    const struct {
        const char* boost;
        float read;
    } cases[] = {
        {"1e20", 4.0f},     {"3.4028234e38", 4.0f}, {"5", 4.0f},     {"2.5", 2.5f},   {"0.5", 1.0f},
        {"0", 1.0f},        {"-3", 1.0f},           {"-1e20", 1.0f}, {"1e999", 1.0f}, {"-1e999", 1.0f},
        {"Infinity", 1.0f}, {"NaN", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boost);
        // Each case puts its boost text in place of BOOST, so only that one member differs between
        // runs.
        defaults->setValue(AudioEngine::storageKey, QByteArray(form).replace("BOOST", c.boost));
        const AppAudioState read = startEngine().appStates().value(chat);
        // For the cases JSON cannot carry, the chat entry is missing, and value() yields a default
        // whose boost is 1.
        EXPECT_EQ(read.boost, c.read);
        // With a volume of 1, the gain equals the boost read.
        EXPECT_FLOAT_EQ(read.gain(), c.read);
    }
}

// An equaliser change pins only when a band or the preamp is audibly off zero: a cut of 0.01 dB
// pins, while 0.009 dB does not.
TEST_F(AudioEngineStateTest, OnlyAnAudibleCurvePins)
{
    struct Case {
        const char* name;
        float band0;
        float preamp;
        bool pins;
    };
    AudioEngine& e = startEngine();
    for (const Case& c : {Case{"flat", 0, 0, false}, Case{"below threshold", 0.009f, 0, false},
                          Case{"cut", -0.01f, 0, true}, Case{"preamp alone", 0, -0.5f, true}}) {
        SCOPED_TRACE(c.name);
        // Each case uses its own name as the application id, so no case inherits a pin set by an
        // earlier one.
        const QString id = QString::fromLatin1(c.name);
        EQSettings settings = EQSettings::flat();
        settings.gains[0] = c.band0;
        settings.preampDB = c.preamp;
        e.setEQ(settings, id, std::nullopt);
        EXPECT_EQ(stored(id).isPinned, c.pins);
    }
    e.setPinned(true, player);
    e.setEQ(EQSettings::flat(), player, QStringLiteral("preset.flat"));
    EXPECT_TRUE(stored(player).isPinned); // never unpins
}

TEST_F(AudioEngineStateTest, EqualiserEditsKeepOrClearThePresetKey)
{
    AudioEngine& e = startEngine();
    // Bypassing first shows that applyPreset keeps the current enabled flag instead of taking one
    // from the preset.
    e.setEQBandsEnabled(false, player);
    e.applyPreset(EQPresetLibrary::builtIn()[1], player);
    EXPECT_FALSE(stored(player).eq.isEnabled); // a bypassed equaliser stays bypassed
    EXPECT_EQ(stored(player).eqPresetKey, "preset.bassBoost");

    // A custom preset with no localisation key is recorded under its name, even though it gives
    // only three gains.
    e.applyPreset(EQPreset{QStringLiteral("Mine"), std::nullopt, {1, 2, 3}, 0}, chat);
    EXPECT_EQ(stored(chat).eqPresetKey, "Mine");
    EXPECT_TRUE(stored(chat).eq.isEnabled);

    // The preamp is clamped to −24…+12 dB, and unlike a band edit it keeps the preset key.
    e.setEQPreamp(-30.0f, player);
    EXPECT_EQ(stored(player).eq.preampDB, -24.0f);
    e.setEQPreamp(20.0f, player);
    EXPECT_EQ(stored(player).eq.preampDB, 12.0f);
    EXPECT_EQ(stored(player).eqPresetKey, "preset.bassBoost");

    const auto gainsBefore = stored(player).eq.gains;
    // Band 10 lies outside the ten bands 0…9, so no gain changes, yet the edit still enables the
    // equaliser and clears the preset key.
    e.setEQGain(5.0f, 10, player);
    EXPECT_EQ(stored(player).eq.gains, gainsBefore);
    EXPECT_TRUE(stored(player).eq.isEnabled);
    EXPECT_EQ(stored(player).eqPresetKey, std::nullopt);
    // Both the stored form and the live tap follow the in-memory state after the edit.
    EXPECT_EQ(storedInDefaults().value(player), stored(player));
    EXPECT_EQ(tapOf(player)->eq().lastSettings(), stored(player).eq);
}

// Toggling adds a device that is missing from the route and removes one that is in it, but it
// never empties the route: toggling the only device, speakers, leaves it there.
TEST_F(AudioEngineStateTest, TogglingRouteDevices)
{
    AudioEngine& e = startEngine();
    const std::vector<std::pair<const char*, QStringList>> steps = {{"speakers", {"speakers"}},
                                                                    {"usb", {"speakers", "usb"}},
                                                                    {"usb", {"speakers"}},
                                                                    {"speakers", {"speakers"}}};
    for (const auto& [device, route] : steps) {
        e.toggleRouteDevice(QString::fromLatin1(device), player);
        EXPECT_EQ(stored(player).routeDeviceUIDs, route);
        EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), route);
    }
    EXPECT_TRUE(stored(player).isPinned);

    // The default output is overridden and the devices are reloaded before the toggle; toggling
    // usb on an application without a route then yields usb alone.
    hardware->overrideProperty(coreaudio::kAudioObjectSystemObject,
                               {coreaudio::kAudioHardwarePropertyDefaultOutputDevice}, QByteArray(4, '\0'));
    e.reloadDevices();
    e.toggleRouteDevice(QStringLiteral("usb"), chat);
    EXPECT_EQ(stored(chat).routeDeviceUIDs, QStringList{"usb"});
}

// An empty route is stored as it is, but the tap keeps its current device and stays active.
TEST_F(AudioEngineStateTest, EmptyRouteIsStoredAndChangesNoTap)
{
    AudioEngine& e = startEngine();
    e.setRoute(QStringList{}, player);
    EXPECT_EQ(stored(player).routeDeviceUIDs, QStringList{});
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), QStringList{"speakers"});
    EXPECT_TRUE(tapOf(player)->isActive());
}

// A reset empties the map, writes "{}", and pushes unity gain, no mute, a flat curve and the
// default output into every live tap.
TEST_F(AudioEngineStateTest, ResetReturnsEveryTapToUnityFlatAndTheDefaultOutput)
{
    AudioEngine& e = startEngine();
    e.setVolume(0.2f, player);
    e.setMuted(true, player);
    e.setEQGain(6.0f, 5, player);
    e.setRoute(QStringList{"usb"}, player);

    e.resetAllAppStates();
    EXPECT_TRUE(e.appStates().isEmpty());
    EXPECT_EQ(defaults->value(AudioEngine::storageKey).toByteArray(), "{}");
    const auto tap = tapOf(player);
    ASSERT_TRUE(tap && tap->isActive());
    EXPECT_EQ(tap->render().targetGain.load(), 1.0f);
    EXPECT_FALSE(tap->render().isMuted.load());
    EXPECT_EQ(tap->eq().lastSettings(), EQSettings::flat());
    EXPECT_EQ(tap->targetDeviceUIDs(), QStringList{"speakers"});
    settle();
    // The sine is heard at its unmodified amplitude of 0.5 again.
    EXPECT_NEAR(measure("speakers"), 0.5f, 0.01f);
}

TEST_F(AudioEngineStateTest, AChangeNotifiesTheApplicationsWhoseStateItChangedAndNoOther)
{
    using Action = std::function<void(AudioEngine&)>;
    struct Case {
        const char* what;
        Action before;
        Action change;
        QStringList notified;
    };
    const Action nothing = [](AudioEngine&) {};
    // Setting a boost of 1 on a fresh state changes nothing, because 1 is the default; hiding usb
    // notifies only the application whose route held it.
    const Case cases[] = {
        {"a volume", nothing, [](AudioEngine& e) { e.setVolume(0.5f, player); }, {player}},
        {"an equaliser band", nothing, [](AudioEngine& e) { e.setEQGain(3.0f, 2, chat); }, {chat}},
        {"the value already held",
         [](AudioEngine& e) { e.setBoost(2.0f, player); },
         [](AudioEngine& e) { e.setBoost(2.0f, player); },
         {}},
        {"the default written down", nothing, [](AudioEngine& e) { e.setBoost(1.0f, player); }, {}},
        {"a hidden device clears one route",
         [](AudioEngine& e) {
             e.setRoute(QStringList{"usb"}, player);
             e.setRoute(QStringList{"speakers"}, chat);
         },
         [](AudioEngine& e) { e.hideDevice(QStringLiteral("usb")); },
         {player}},
        {"a reset",
         [](AudioEngine& e) {
             e.setMuted(true, player);
             e.setVolume(0.5f, chat);
         },
         [](AudioEngine& e) { e.resetAllAppStates(); },
         {chat, player}},
    };
    // One engine serves every case; each case first unhides usb and resets, so no case sees
    // another's states or hidden device.
    AudioEngine& e = startEngine();
    for (const Case& c : cases) {
        e.unhideDevice(QStringLiteral("usb"));
        e.resetAllAppStates();
        c.before(e);
        QStringList notified;
        // The listener is connected only around change(), so notifications from the setup steps
        // stay out of the list.
        const QMetaObject::Connection listening = QObject::connect(
            &e, &AudioEngine::appStateChanged, [&](const QString& id) { notified.append(id); });
        c.change(e);
        QObject::disconnect(listening);
        // Sorting makes the reset case independent of the order in which notifications arrive.
        notified.sort();
        EXPECT_EQ(notified, c.notified) << c.what;
    }

    // A launch reads the stored states, and tells each application that has one.
    e.setVolume(0.5f, player);
    // The engine is destroyed before the defaults, and a new defaults object is opened on the same
    // path, so the launch reads what reached the file.
    engine.reset();
    defaults.reset(); // the quit writes what the store held before the launch reads it
    defaults = std::make_unique<UserDefaults>(defaultsPath());
    // makeEngine builds the engine without starting it, so the listener is in place before start()
    // reads the states.
    AudioEngine& launched = makeEngine();
    QStringList notified;
    QObject::connect(&launched, &AudioEngine::appStateChanged,
                     [&](const QString& id) { notified.append(id); });
    launched.start();
    // Only the player has a stored state, because the last reset in the loop cleared the chat
    // entry.
    EXPECT_EQ(notified, QStringList{player});
}

// Ignoring removes the application from the list and unpins it; unignoring lists it again with an
// active tap.
TEST_F(AudioEngineStateTest, IgnoringReleasesTheTapAndUnignoringListsAgain)
{
    AudioEngine& e = startEngine();
    e.setIgnored(true, player);
    EXPECT_TRUE(e.apps().isEmpty());
    EXPECT_FALSE(stored(player).isPinned);
    e.setIgnored(false, player);
    ASSERT_EQ(e.apps().size(), 1);
    EXPECT_TRUE(tapOf(player) && tapOf(player)->isActive());
}

} // namespace
