// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"

#include "audio/engine/AudioEngine.h"
#include "platform/system/ApplicationServices.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "ui/shell/StatusBarController.h"

#include <QCoreApplication>
#include <QThread>

AppDelegate::AppDelegate(AudioEngine& engine, UserDefaults& defaults, std::optional<Shell> shell,
                         bool tapsEnabled, PostAfter postAfter)
    : m_engine(engine), m_defaults(defaults), m_shell(std::move(shell)), m_tapsEnabled(tapsEnabled),
      m_postAfter(std::move(postAfter))
{
}

// Without a shell (no display) only the engine job is queued; the theme, task-bar policy and tray
// are set up synchronously, before either job can run.
void AppDelegate::applicationDidFinishLaunching()
{
    if (m_shell) {
        m_shell->services.setActivationPolicy(m_shell->settings.showDockIcon()
                                                  ? ApplicationServices::ActivationPolicy::regular
                                                  : ApplicationServices::ActivationPolicy::accessory);
        m_shell->settings.applyTheme();
        m_shell->controller.install();
    }

    // A 0 ms delay still defers the start until the event loop runs, after this method returns.
    // The job captures `this`, so the delegate must outlive it. Taps are set before start() so the
    // choice holds from the engine's first moment.
    m_postAfter(std::chrono::milliseconds(0), [this] {
        m_engine.setTapsEnabled(m_tapsEnabled);
        m_engine.start();
    });
    if (m_shell) {
        StatusBarController& controller = m_shell->controller;
        // Captures the controller itself, not the optional, which stays engaged for the delegate's
        // whole life.
        m_postAfter(presentDelay, [&controller] { controller.presentOnLaunch(); });
    }
}

void AppDelegate::applicationWillTerminate(const std::function<void()>& handBack)
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    // Guards repeated calls: the second and later return here, so stop, hand-back and write happen
    // once.
    if (m_terminated)
        return;
    m_terminated = true;
    // Stopping first releases every tap before handBack returns applications to their devices.
    m_engine.stop();
    if (handBack)
        handBack();
    // The last changes (a drag released just before the quit) reach the disk now rather than
    // after the store's write delay, which a quitting program would not live to see.
    m_defaults.synchronize();
}
