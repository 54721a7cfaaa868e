// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"

#include "audio/engine/AppAudioState.h"
#include "audio/fixtures/EngineFixture.h"
#include "platform/system/UserDefaults.h"
#include "platform/system/UserDefaultsFile.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/shell/StatusBarController.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The main queue on a clock of its own: jobs wait for their due time and run in that order.
struct QueuedJobs {
    // `due` is an absolute time on the queue's own clock, not a delay.
    struct Job {
        std::chrono::milliseconds due;
        std::function<void()> run;
    };

    // A job's delay counts from `now` when it is posted. A job posted while another runs therefore
    // counts from the running job's due time.
    AppDelegate::PostAfter post()
    {
        return [this](std::chrono::milliseconds delay, std::function<void()> job) {
            jobs.push_back({now + delay, std::move(job)});
        };
    }

    // The queue is sorted once, stably, so jobs due at the same moment run in the order they were
    // posted. Each job is removed before it runs.
    void advanceTo(std::chrono::milliseconds time)
    {
        std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.due < b.due; });
        // With jobs due at 0 and at presentDelay, advanceTo(0ms) runs only the first one.
        while (!jobs.empty() && jobs.front().due <= time) {
            Job job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            // The clock stands at the job's due time while it runs, so that job's own posts are
            // timed from there.
            now = job.due;
            job.run();
        }
        // The clock ends at `time` even when no job was due.
        now = time;
    }

    std::chrono::milliseconds now{0};
    std::vector<Job> jobs;
};

class AppDelegateTest : public EngineFixture {
protected:
    // What the settings file holds now, as the next launch would read it.
    QVariantMap storedSettings() const
    {
        // The file is read afresh each call; a file with no values reads as an empty map.
        return UserDefaultsFile(defaultsPath()).read().values.value_or(QVariantMap());
    }

    // `services` is declared first, so it is destroyed after the settings and the controller,
    // which both hold references to it.
    struct Desktop {
        WidgetsApplicationServices services;
        std::unique_ptr<AppSettings> settings;
        std::unique_ptr<LocalizationManager> localization;
        std::unique_ptr<StatusBarController> controller;
    };

    // Each call replaces the previous desktop. Settings are read from `defaults` here, so values
    // set before the call take effect. The controller's content is a plain QWidget and its last
    // callback does nothing.
    Desktop& desktop()
    {
        m_desktop = std::make_unique<Desktop>();
        m_desktop->settings = std::make_unique<AppSettings>(*defaults, m_desktop->services);
        m_desktop->localization = std::make_unique<LocalizationManager>(
            *defaults, QStringList{QStringLiteral("en")}, L10nTables::raw());
        m_desktop->controller = std::make_unique<StatusBarController>(
            *m_desktop->settings, *m_desktop->localization, m_desktop->services,
            [](const StatusBarController::FollowHeight&) { return new QWidget; }, [] {});
        return *m_desktop;
    }

    // The shell refers into `d`, so `d` must outlive any delegate given this shell.
    AppDelegate::Shell shellOf(Desktop& d)
    {
        return AppDelegate::Shell{*d.settings, d.services, *d.controller};
    }

    void TearDown() override
    {
        // The desktop goes first, while the engine and the defaults it uses still exist.
        m_desktop.reset();
        EngineFixture::TearDown();
    }

    QueuedJobs queue;

private:
    std::unique_ptr<Desktop> m_desktop;
};

TEST_F(AppDelegateTest, LaunchSetsUpTheShellThenStartsTheEngineThenPresentsAfterTheDelay)
{
    // These settings must be in place before desktop() builds the settings object.
    defaults->setValue(AppSettings::showDockIconKey, true);
    defaults->setValue(AppSettings::themeKey, QStringLiteral("light"));
    Desktop& d = desktop();
    AudioEngine& audio = makeEngine();
    AppDelegate delegate(audio, *defaults, shellOf(d), true, queue.post());

    delegate.applicationDidFinishLaunching();
    // Before any job: the task-bar presence and the theme are applied and the welcome page is
    // loaded, not shown; the engine waits for its job.
    EXPECT_EQ(d.services.activationPolicy(), ApplicationServices::ActivationPolicy::regular);
    EXPECT_EQ(d.services.appearance(), ApplicationServices::Appearance::light);
    EXPECT_EQ(d.controller->content(), StatusBarController::Content::onboarding);
    EXPECT_FALSE(d.controller->isShown());
    EXPECT_FALSE(audio.isReady());
    // Two jobs are queued: the engine's start, due at once, and the presentation, due after
    // presentDelay.
    EXPECT_EQ(queue.jobs.size(), 2u);

    queue.advanceTo(0ms);
    EXPECT_TRUE(audio.isReady());
    EXPECT_TRUE(audio.tapsEnabled());
    EXPECT_FALSE(hardware->taps().empty());
    EXPECT_FALSE(d.controller->isShown());

    // One millisecond short of the delay, the presentation job has not run yet.
    queue.advanceTo(AppDelegate::presentDelay - 1ms);
    EXPECT_FALSE(d.controller->isShown());
    queue.advanceTo(AppDelegate::presentDelay);
    EXPECT_TRUE(d.controller->isShown());
    EXPECT_EQ(d.controller->content(), StatusBarController::Content::onboarding);
    EXPECT_TRUE(queue.jobs.empty());
}

TEST_F(AppDelegateTest, NoAudioStartsTheEngineWithoutAnyTap)
{
    AudioEngine& audio = makeEngine();
    // There is no shell (no display) and audio is off, so the engine starts with no taps.
    AppDelegate delegate(audio, *defaults, std::nullopt, false, queue.post());
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(queue.jobs.size(), 1u) << "without a display only the engine job is queued";
    queue.advanceTo(0ms);
    EXPECT_TRUE(audio.isReady());
    EXPECT_FALSE(audio.tapsEnabled());
    // Applications are still listed even though none is tapped.
    EXPECT_FALSE(audio.apps().isEmpty());
    EXPECT_TRUE(nothingLeftInBackend());
}

TEST_F(AppDelegateTest, QuitReleasesEveryTapSoEachApplicationPlaysNativelyAgain)
{
    Desktop& d = desktop();
    AudioEngine& audio = makeEngine();
    AppDelegate delegate(audio, *defaults, shellOf(d), true, queue.post());
    delegate.applicationDidFinishLaunching();
    queue.advanceTo(AppDelegate::presentDelay);
    ASSERT_FALSE(hardware->taps().empty());
    audio.setVolume(0.25f, QString::fromLatin1(player));
    settle();
    // The player plays at about 0.5 natively; turned down through its tap, it measures below 0.3.
    EXPECT_LT(measure(QStringLiteral("speakers")), 0.3f)
        << "the player is heard through its tap, turned down";

    delegate.applicationWillTerminate();
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_NEAR(measure(QStringLiteral("speakers")), 0.5f, 0.02f) << "the player is heard natively again";
    // A second quit is harmless and leaves nothing behind.
    delegate.applicationWillTerminate();
    EXPECT_TRUE(nothingLeftInBackend());
}

// A quit may come right after a drag's last move: that change is in the file when the quit is over,
// not half a second later when the program is gone.
TEST_F(AppDelegateTest, QuitWritesTheLastChangesAtOnce)
{
    // The store's own writer waits longer than the test lasts: only the quit can write.
    defaults = std::make_unique<UserDefaults>(defaultsPath(), 24h);
    AudioEngine& audio = makeEngine();
    AppDelegate delegate(audio, *defaults, std::nullopt, true, queue.post());
    delegate.applicationDidFinishLaunching();
    queue.advanceTo(AppDelegate::presentDelay);
    audio.setVolume(0.25f, QString::fromLatin1(player));
    // A missing entry or one that cannot be decoded reads as no states.
    const auto storedStates = [this] {
        const QVariantMap stored = storedSettings();
        return AppAudioState::decode(stored.value(QString::fromLatin1(AudioEngine::storageKey)).toByteArray())
            .value_or(AppAudioState::Map());
    };
    // Within the test, the store's own writer has not written the volume change.
    ASSERT_FALSE(storedStates().contains(QString::fromLatin1(player)));

    delegate.applicationWillTerminate();
    ASSERT_TRUE(storedStates().contains(QString::fromLatin1(player)));
    EXPECT_FLOAT_EQ(storedStates().value(QString::fromLatin1(player)).volume, 0.25f);
}

// The audio system hands the applications back between the engine's stop and the settings' write:
// the released taps play nothing until then, and the write waits for the disk.
TEST_F(AppDelegateTest, QuitHandsTheApplicationsBackBeforeWritingTheSettings)
{
    defaults = std::make_unique<UserDefaults>(defaultsPath(), 24h);
    AudioEngine& audio = makeEngine();
    AppDelegate delegate(audio, *defaults, std::nullopt, true, queue.post());
    delegate.applicationDidFinishLaunching();
    queue.advanceTo(AppDelegate::presentDelay);
    audio.setVolume(0.25f, QString::fromLatin1(player));
    const auto written = [this] {
        const QVariantMap stored = storedSettings();
        return stored.contains(QString::fromLatin1(AudioEngine::storageKey));
    };
    ASSERT_FALSE(written());

    int handedBack = 0;
    // The callback runs during the quit; the checks inside it pin down the order: every tap is
    // released and the settings are not yet written.
    delegate.applicationWillTerminate([&] {
        ++handedBack;
        EXPECT_TRUE(nothingLeftInBackend()) << "the engine has released every tap";
        EXPECT_FALSE(written()) << "the settings are written after the hand-back";
    });
    EXPECT_EQ(handedBack, 1);
    EXPECT_TRUE(written());
    // Only the first quit calls its callback.
    delegate.applicationWillTerminate([&] { ++handedBack; });
    EXPECT_EQ(handedBack, 1) << "a second quit does nothing";
}

} // namespace
