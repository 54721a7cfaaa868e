// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a user hears from the engine, the same on every audio backend: routes to two devices and
// back, a routed device that goes and comes back, default changes, a muted (or turned down)
// application's new streams and new processes, and a restart of the audio system. Applications
// play sines; each case measures the tones on every output device in 20 ms windows.
//
// A backend takes part with a driver type, made afresh for each test:
//     struct MyDriver {
//         // Output devices "speakers" (the default), "headphones", "hdmi" and "usb", the backend
//         // installed; false with *why to skip (having added a failure where it is one).
//         bool start(std::string* why);
//         void stop();                                  // after the engine is gone
//         std::shared_ptr<Clock> clock();               // what the engine waits on
//         std::shared_ptr<Workspace> workspace();
//         AudioEngine* engine = nullptr;                // told of stops and returns as the program wires it
//         // A new process of the application, playing a sine at half scale; its process id.
//         std::int32_t play(const QString& app, double frequency, std::optional<behaviour::Streams> = {});
//         void unplug(const QString& uid);              // the device goes, as a USB device pulled out
//         void plugIn(const QString& uid);              // and comes back under its UID
//         void setSystemDefault(const QString& uid);    // the desktop's sound settings choose it
//         void stopAudioSystem();                       // the sound server dies, its applications too
//         void startAudioSystem();                      // it is back, the applications play again
//         bool waitUntil(const std::function<bool()>&, int seconds);  // the system runs meanwhile
//         // Waits until the device plays the tone at about this amplitude; the last measurement.
//         bool reaches(const QString& uid, double frequency, double amplitude, double tolerance,
//                      double* last);
//         void keep();                                  // keeps what every device plays from now
//         void keepFor(std::chrono::milliseconds span); // until this much more is kept
//         std::vector<float> kept(const QString& uid);  // the left channel kept
//         // What the audio system holds of ours (taps, aggregates, the nodes behind them): a
//         // rebuild shows as a change.
//         std::string plumbing();
//         // How long a tone at kSetLevel was missing while it moved between devices: from the end
//         // of its last window on the one to the start of its first on the other.
//         double moveGapMs(double frequency, const QString& from, const QString& to);
//     };
//     INSTANTIATE_TYPED_TEST_SUITE_P(Mine, EngineBehaviour, MyDriver);

#include "audio/apps/AudioApp.h"
#include "audio/devices/CoreAudioProperties.h"
#include "audio/engine/AudioEngine.h"
#include "audio/tap/AppTapController.h"
#include "platform/pipewire/ToneLevels.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace behaviour {

using namespace std::chrono_literals;
using pwtest::kLevelWindow;
using pwtest::longestRunBelow;
using pwtest::loudest;
using pwtest::toneLevels;

// An application that also opens a new short stream of `frequency` every `everyMs`, each playing
// for `lengthMs`, as a browser tab or a notification sound does.
struct Streams {
    int everyMs;
    double frequency;
    int lengthMs;
};

const QString kPlayer = QStringLiteral("org.example.Player");
const QString kRadio = QStringLiteral("org.example.Radio");
const QString kPodcast = QStringLiteral("org.example.Podcast");
const QStringList kDevices{QStringLiteral("speakers"), QStringLiteral("headphones"), QStringLiteral("hdmi"),
                           QStringLiteral("usb")};

// Every application plays a sine at half scale; -12 dB on the engine's slider (volume squared is
// the gain) plays it at kSetLevel, and -40 dB below native counts as not heard.
constexpr double kNativeLevel = 0.5;
const float kMinus12dB = float(std::pow(10.0, -12.0 / 40.0));
const double kSetLevel = kNativeLevel * std::pow(10.0, -12.0 / 20.0);
const double kInaudible = kNativeLevel * std::pow(10.0, -40.0 / 20.0);

template <typename Driver> class EngineBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!driver.start(&why)) {
            ASSERT_FALSE(HasFailure());
            GTEST_SKIP() << why;
        }
        ASSERT_TRUE(m_dir.isValid());
        defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        engine = std::make_unique<AudioEngine>(*defaults, driver.clock(), driver.workspace());
        driver.engine = engine.get();
    }

    void TearDown() override
    {
        if (engine)
            engine->stop();
        driver.engine = nullptr;
        engine.reset();
        defaults.reset(); // written while its folder is there
        driver.stop();
    }

    bool tapped(const QString& id) const
    {
        const auto it = engine->controllers().find(id);
        return it != engine->controllers().end() && it->second->isActive();
    }

    std::shared_ptr<AppTapController> tapOf(const QString& id) const
    {
        const auto it = engine->controllers().find(id);
        return it == engine->controllers().end() ? nullptr : it->second;
    }

    bool listed(const QString& uid) const
    {
        for (const AudioDevice& device : engine->outputDevices()) {
            if (device.uid == uid)
                return true;
        }
        return false;
    }

    // Whether the engine lists the process among the application's.
    bool listsProcess(const QString& id, std::int32_t pid) const
    {
        for (const auto& app : engine->apps()) {
            if (app->id() != id)
                continue;
            for (coreaudio::AudioObjectID process : app->processObjectIDs()) {
                if (CoreAudioProperties::readValue<coreaudio::SInt32>(
                        process, coreaudio::kAudioProcessPropertyPID) == pid)
                    return true;
            }
        }
        return false;
    }

    bool waitUntil(const std::function<bool()>& condition, int seconds = 20)
    {
        return driver.waitUntil(condition, seconds);
    }

    // Waits until the device carries the tone at about this amplitude, measured over audio played
    // after the call.
    bool plays(const QString& uid, double frequency, double amplitude, double tolerance)
    {
        double last = -1;
        const bool reached = driver.reaches(uid, frequency, amplitude, tolerance, &last);
        if (!reached)
            ADD_FAILURE() << uid.toStdString() << " at " << frequency << " Hz: " << last << ", expected "
                          << amplitude;
        return reached;
    }

    // No 20 ms window of any device carries one of the tones above `ceiling`.
    void expectNoWindowAbove(const std::vector<double>& frequencies, double ceiling, const char* what)
    {
        for (const QString& uid : kDevices) {
            const std::vector<float> kept = driver.kept(uid);
            for (double frequency : frequencies) {
                const double peak = loudest(toneLevels(kept, frequency));
                std::printf("%s: loudest %g Hz window on %s: %.4f (ceiling %.4f)\n", what, frequency,
                            qPrintable(uid), peak, ceiling);
                EXPECT_LE(peak, ceiling) << what << ": " << frequency << " Hz on " << uid.toStdString();
            }
        }
    }

    double loudestKept(const QString& uid, double frequency)
    {
        return loudest(toneLevels(driver.kept(uid), frequency));
    }

    std::size_t longestMissing(const QString& uid, double frequency, double level)
    {
        return longestRunBelow(toneLevels(driver.kept(uid), frequency), 0.5 * level);
    }

    Driver driver;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;

private:
    QTemporaryDir m_dir;
};

TYPED_TEST_SUITE_P(EngineBehaviour);

// A route from the default to two devices and back, then off the default to two others and down
// to one: each device plays the application at the level set exactly while the route names it,
// nothing is heard above that level anywhere, and the device it stays on never loses it for more
// than 100 ms.
TYPED_TEST_P(EngineBehaviour, ARouteToTwoDevicesAndBackPlaysExactlyOnTheDevicesItNames)
{
    auto& d = this->driver;
    AudioEngine& e = *this->engine;
    d.play(kPlayer, 450);
    e.start();
    ASSERT_TRUE(this->waitUntil([&] { return this->tapped(kPlayer); }));
    e.setVolume(kMinus12dB, kPlayer);
    e.setRoute(QStringList{QStringLiteral("speakers")}, kPlayer);
    ASSERT_TRUE(this->plays(QStringLiteral("speakers"), 450, kSetLevel, 0.01));

    d.keep();
    d.keepFor(200ms);
    e.setRoute(QStringList{QStringLiteral("speakers"), QStringLiteral("headphones")}, kPlayer);
    EXPECT_EQ(this->tapOf(kPlayer)->targetDeviceUIDs(),
              (QStringList{QStringLiteral("speakers"), QStringLiteral("headphones")}));
    EXPECT_TRUE(this->plays(QStringLiteral("headphones"), 450, kSetLevel, 0.01));
    EXPECT_TRUE(this->plays(QStringLiteral("speakers"), 450, kSetLevel, 0.01));
    e.setRoute(QStringList{QStringLiteral("speakers")}, kPlayer);
    EXPECT_TRUE(this->plays(QStringLiteral("headphones"), 450, 0.0, 0.002));
    d.keepFor(300ms);

    this->expectNoWindowAbove({450}, 1.1 * kSetLevel, "route change");
    EXPECT_LE(this->loudestKept(QStringLiteral("hdmi"), 450), 0.1 * kSetLevel);
    const std::size_t missing = this->longestMissing(QStringLiteral("speakers"), 450, kSetLevel);
    std::printf("route change: tone missing on its device from %zu windows\n", missing);
    EXPECT_LE(missing, 5u);

    // Off its old device, onto two others, then one of them.
    e.setRoute(QStringList{QStringLiteral("headphones"), QStringLiteral("hdmi")}, kPlayer);
    EXPECT_TRUE(this->plays(QStringLiteral("speakers"), 450, 0.0, 0.002));
    EXPECT_TRUE(this->plays(QStringLiteral("headphones"), 450, kSetLevel, 0.01));
    EXPECT_TRUE(this->plays(QStringLiteral("hdmi"), 450, kSetLevel, 0.01));
    e.setRoute(QStringList{QStringLiteral("headphones")}, kPlayer);
    EXPECT_TRUE(this->plays(QStringLiteral("hdmi"), 450, 0.0, 0.002));
    EXPECT_TRUE(this->plays(QStringLiteral("headphones"), 450, kSetLevel, 0.01));
    EXPECT_TRUE(this->tapped(kPlayer));
}

// A routed device goes and comes back under the same UID, as a USB headset unplugged and plugged
// in again. Routed to it and another, the application plays on the other meanwhile; routed to it
// alone, on the default. Either way it keeps its route and its tap (no rebuild), is never heard
// above its level, and is back on the device, and off the default, once the device is.
TYPED_TEST_P(EngineBehaviour, ARoutedDeviceThatGoesAndComesBackKeepsTheApplicationHeardAtItsLevel)
{
    auto& d = this->driver;
    AudioEngine& e = *this->engine;
    const QString usb = QStringLiteral("usb");
    const QString speakers = QStringLiteral("speakers");
    d.play(kPlayer, 1000);
    e.start();
    ASSERT_TRUE(this->waitUntil([&] { return this->tapped(kPlayer) && this->listed(usb); }));
    e.setVolume(kMinus12dB, kPlayer);

    struct Case {
        const char* what;
        QStringList route;
        QString meanwhile; // where it is heard while the device is gone
    };
    const Case cases[] = {
        {"routed to it and the headphones",
         {usb, QStringLiteral("headphones")},
         QStringLiteral("headphones")},
        {"routed to it alone", {usb}, speakers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.setRoute(c.route, kPlayer);
        ASSERT_TRUE(this->plays(usb, 1000, kSetLevel, 0.01));
        ASSERT_TRUE(this->plays(speakers, 1000, 0.0, 0.002));
        const auto tap = e.controllers().at(kPlayer)->tapID();
        const std::string plumbing = d.plumbing();

        d.keep();
        d.unplug(usb);
        EXPECT_TRUE(this->plays(c.meanwhile, 1000, kSetLevel, 0.01));
        EXPECT_TRUE(this->waitUntil([&] { return !this->listed(usb); }));
        EXPECT_EQ(e.appStates()[kPlayer].routeDeviceUIDs, c.route);
        EXPECT_TRUE(this->tapped(kPlayer));

        d.plugIn(usb);
        EXPECT_TRUE(this->plays(usb, 1000, kSetLevel, 0.01));
        if (c.meanwhile == speakers) {
            EXPECT_TRUE(this->plays(speakers, 1000, 0.0, 0.002));
        }
        d.keepFor(300ms);

        this->expectNoWindowAbove({1000}, 1.1 * kSetLevel, c.what);
        EXPECT_TRUE(this->tapped(kPlayer));
        EXPECT_EQ(e.controllers().at(kPlayer)->tapID(), tap) << "the tap was rebuilt";
        EXPECT_EQ(d.plumbing(), plumbing) << "the audio system rebuilt what plays it";
        EXPECT_EQ(e.appStates()[kPlayer].routeDeviceUIDs, c.route);
    }
}

// The default output changes, chosen in the program and then by the desktop, while two
// applications play at -12 dB, one of them routed: the following one crosses to the new default
// within 100 ms, the routed one stays on its device throughout, and nothing is heard above the
// level set on any device.
TYPED_TEST_P(EngineBehaviour, ADefaultChangeMovesTheFollowingApplicationAndNotTheRoutedOne)
{
    auto& d = this->driver;
    AudioEngine& e = *this->engine;
    const QString hdmi = QStringLiteral("hdmi");
    d.play(kPlayer, 450);
    d.play(kRadio, 1000);
    e.start();
    ASSERT_TRUE(this->waitUntil([&] { return this->tapped(kPlayer) && this->tapped(kRadio); }));
    e.setVolume(kMinus12dB, kPlayer);
    e.setVolume(kMinus12dB, kRadio);
    e.setRoute(QStringList{hdmi}, kRadio);
    ASSERT_TRUE(this->plays(hdmi, 1000, kSetLevel, 0.01));
    ASSERT_TRUE(this->plays(QStringLiteral("speakers"), 450, kSetLevel, 0.01));

    struct Case {
        const char* what;
        bool byTheDesktop;
        QString from;
        QString to;
    };
    const Case cases[] = {
        {"chosen in the program", false, QStringLiteral("speakers"), QStringLiteral("headphones")},
        {"chosen by the desktop", true, QStringLiteral("headphones"), QStringLiteral("speakers")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.keep();
        d.keepFor(200ms);
        if (c.byTheDesktop)
            d.setSystemDefault(c.to);
        else
            e.setDefaultOutput(c.to);
        EXPECT_TRUE(this->plays(c.to, 450, kSetLevel, 0.01));
        EXPECT_TRUE(this->plays(c.from, 450, 0.0, 0.002));
        EXPECT_TRUE(this->waitUntil([&] { return e.defaultOutputUID() == c.to; }));
        d.keepFor(500ms);

        this->expectNoWindowAbove({450, 1000}, 1.1 * kSetLevel, c.what);
        EXPECT_LE(this->loudestKept(c.from, 450), 1.1 * kSetLevel);
        for (const QString& uid : {c.from, c.to})
            EXPECT_LE(this->loudestKept(uid, 1000), 0.1 * kSetLevel)
                << "the routed application left its device for " << uid.toStdString();
        EXPECT_EQ(this->tapOf(kPlayer)->targetDeviceUIDs(), QStringList{c.to});
        EXPECT_EQ(this->tapOf(kRadio)->targetDeviceUIDs(), QStringList{hdmi});
        const std::size_t routedMissing = this->longestMissing(hdmi, 1000, kSetLevel);
        const double gap = d.moveGapMs(450, c.from, c.to);
        std::printf("%s: routed tone missing from %zu windows; following tone gap %.0f ms\n", c.what,
                    routedMissing, gap);
        EXPECT_LE(routedMissing, 5u);
        EXPECT_LE(gap, 100.0);
    }
}

// A tapped application's new sounds are its own from their first buffer, whether the engine's pass
// has seen them yet or not: muted, neither its short new streams nor a new process of it is ever
// heard; at -12 dB, a new process is heard at that level and never above it.
TYPED_TEST_P(EngineBehaviour, ATappedApplicationsNewStreamsAndProcessesAreHeardOnlyAtItsLevel)
{
    auto& d = this->driver;
    AudioEngine& e = *this->engine;
    d.play(kPlayer, 450, Streams{150, 1000, 100});
    e.start();
    ASSERT_TRUE(this->waitUntil([&] { return this->tapped(kPlayer); }));

    struct Case {
        const char* what;
        bool muted;
        double level;    // of the long tone, once set
        double ceiling;  // no window of any tone above it
        double newcomer; // the new process's tone
    };
    const Case cases[] = {
        {"muted", true, 0.0, kInaudible, 750},
        {"-12 dB", false, kSetLevel, 1.1 * kSetLevel, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.setMuted(c.muted, kPlayer);
        if (!c.muted)
            e.setVolume(kMinus12dB, kPlayer);
        ASSERT_TRUE(this->plays(QStringLiteral("speakers"), 450, c.level, c.muted ? 0.002 : 0.01));

        d.keep();
        d.keepFor(1500ms); // ten short streams
        // A new process of it, heard before the engine's pass has seen it and after.
        const std::int32_t newcomer = d.play(kPlayer, c.newcomer);
        EXPECT_TRUE(this->waitUntil([&] { return this->listsProcess(kPlayer, newcomer); }))
            << "the new process was never listed";
        d.keepFor(300ms);

        this->expectNoWindowAbove({450, 1000, c.newcomer}, c.ceiling, c.what);
        if (!c.muted) { // the new sounds were heard, at the level set
            EXPECT_GE(this->loudestKept(QStringLiteral("speakers"), 1000), 0.9 * kSetLevel);
            EXPECT_GE(this->loudestKept(QStringLiteral("speakers"), c.newcomer), 0.9 * kSetLevel);
        }
        EXPECT_TRUE(this->tapped(kPlayer));
    }
}

// The audio system stops while three applications play, each stored at half volume, and comes
// back: meanwhile the engine lists nothing and says the system stopped; once it is back, every
// application is tapped again and heard at its stored level, and the error is gone.
TYPED_TEST_P(EngineBehaviour, AfterARestartOfTheAudioSystemEveryApplicationIsHeardAtItsStoredLevel)
{
    auto& d = this->driver;
    AudioEngine& e = *this->engine;
    struct StoredApp {
        const QString& id;
        double frequency;
    };
    const StoredApp apps[] = {{kPlayer, 450}, {kRadio, 1000}, {kPodcast, 2000}};
    constexpr double storedLevel = kNativeLevel * 0.25;
    // Listed and tapped: a tap kept while the system was away is active all along.
    auto allTapped = [&] {
        return std::all_of(std::begin(apps), std::end(apps), [&](const StoredApp& a) {
            return this->tapped(a.id) && std::any_of(e.apps().begin(), e.apps().end(),
                                                     [&](const auto& app) { return app->id() == a.id; });
        });
    };
    auto expectStoredLevels = [&] {
        for (const StoredApp& app : apps)
            EXPECT_TRUE(this->plays(QStringLiteral("speakers"), app.frequency, storedLevel, 0.03))
                << app.id.toStdString();
    };
    for (const StoredApp& app : apps)
        d.play(app.id, app.frequency);
    e.start();
    for (const StoredApp& app : apps)
        e.setVolume(0.5f, app.id);
    ASSERT_TRUE(this->waitUntil(allTapped));
    expectStoredLevels();

    d.stopAudioSystem();
    EXPECT_TRUE(this->waitUntil([&] { return e.apps().isEmpty() && e.outputDevices().isEmpty(); }));
    EXPECT_EQ(e.lastTapError(), TapError::audioSystemStopped());

    d.startAudioSystem();
    EXPECT_TRUE(this->waitUntil(allTapped, 3));
    EXPECT_TRUE(this->waitUntil([&] { return this->listed(QStringLiteral("speakers")); }));
    EXPECT_TRUE(this->waitUntil([&] { return !e.lastErrorMessage(); })) << "the footer still says it stopped";
    expectStoredLevels();
}

REGISTER_TYPED_TEST_SUITE_P(EngineBehaviour, ARouteToTwoDevicesAndBackPlaysExactlyOnTheDevicesItNames,
                            ARoutedDeviceThatGoesAndComesBackKeepsTheApplicationHeardAtItsLevel,
                            ADefaultChangeMovesTheFollowingApplicationAndNotTheRoutedOne,
                            ATappedApplicationsNewStreamsAndProcessesAreHeardOnlyAtItsLevel,
                            AfterARestartOfTheAudioSystemEveryApplicationIsHeardAtItsStoredLevel);

} // namespace behaviour
