// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The launch and quit sequences. Launch, on the main thread: the task-bar presence from the
// setting, the theme, the tray icon and popup with their content loaded but not shown; then two
// queued jobs: the first turns taps off for the whole run when the command line asked for no
// audio, and starts the engine; the second, 0.55 s later and without blocking the event
// loop, presents what the user should see first. Quit stops the engine on the main thread, which
// releases every tap, lets the audio system hand the applications back to their devices, then
// writes the settings changed since the store's last write at once. Without a display there is no shell: only the engine job
// runs.

#include <chrono>
#include <functional>
#include <optional>

class AppSettings;
class ApplicationServices;
class AudioEngine;
class StatusBarController;
class UserDefaults;

class AppDelegate {
public:
    // Runs a job on the main thread after a delay, without blocking it (MainQueue::postAfter).
    using PostAfter = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    struct Shell {
        AppSettings& settings;
        ApplicationServices& services;
        StatusBarController& controller;
    };

    static constexpr std::chrono::milliseconds presentDelay{550};

    // tapsEnabled false (the command line's --no-audio): the engine lists devices and
    // applications but taps nothing for the whole run.
    AppDelegate(AudioEngine& engine, UserDefaults& defaults, std::optional<Shell> shell, bool tapsEnabled,
                PostAfter postAfter);

    void applicationDidFinishLaunching();
    // Stops the engine, runs handBack (the audio system giving every application back to its
    // device), then writes the settings; later calls do nothing. The write waits for the disk,
    // and until the hand-back the released taps play nothing: it comes last.
    void applicationWillTerminate(const std::function<void()>& handBack = {});

private:
    AudioEngine& m_engine;
    UserDefaults& m_defaults;
    std::optional<Shell> m_shell;
    bool m_tapsEnabled;
    PostAfter m_postAfter;
    bool m_terminated = false;
};
