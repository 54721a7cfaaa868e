// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"
#include "AudioSystem.h"
#include "DesktopShell.h"
#include "GuiSession.h"
#include "LaunchOptions.h"
#include "SingleInstance.h"
#include "UnixSignalWatcher.h"

#include "audio/common/DebugLog.h"
#include "audio/engine/AudioEngine.h"
#include "platform/system/Log.h"
#include "platform/system/MainQueue.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>

#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    QString headlessReason;
    const std::unique_ptr<QCoreApplication> app = GuiSession::createApplication(argc, argv, &headlessReason);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quillmere.org"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));

    QString error;
    const std::optional<LaunchOptions> options = LaunchOptions::parse(QCoreApplication::arguments(), &error);
    if (!options) {
        print(stderr, QStringLiteral("quillmere: %1\nTry 'quillmere --help'.\n").arg(error));
        return 2;
    }
    for (const QString& argument : options->unknownArguments)
        print(stderr,
              QStringLiteral("quillmere: ignoring an argument it does not understand: %1\n").arg(argument));
    if (options->showHelp) {
        print(stdout, LaunchOptions::helpText());
        return 0;
    }
    if (options->showVersion) {
        print(stdout, QStringLiteral("quillmere %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    // One instance per session: a second launch hands its request over and leaves, before it
    // touches the settings file or taps anything.
    SingleInstance instance;
    if (!instance.claim())
        return 0;

    if (!options->defaultsPath.isEmpty())
        UserDefaults::setStandardFilePath(options->defaultsPath);
    // The developer trace is decided now, on the main thread, so no IO thread ever has to.
    DebugLog::configure(options->debugTrace(UserDefaults::standard()));

    const std::unique_ptr<AudioSystem> audio = AudioSystem::start(*options, &error);
    if (!audio) {
        print(stderr, QStringLiteral("quillmere: %1\n").arg(error));
        return 1;
    }

    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, app.get(),
                     [](int signalNumber) {
                         qCInfo(lcApp).noquote() << QStringLiteral("signal %1: quitting").arg(signalNumber);
                         QCoreApplication::quit();
                     });

    // The desktop's services come first: the settings store applies its effects through them.
    WidgetsApplicationServices* services = nullptr;
    if (headlessReason.isEmpty()) {
        services = &DesktopShell::installServices();
    } else {
        print(stderr,
              QStringLiteral("quillmere: %1; running without a user interface.\n").arg(headlessReason));
    }

    // The interface language also decides the order devices and applications are listed in.
    LocalizationManager& localization = LocalizationManager::shared();
    // Installed applications are named in the interface language too.
    audio->setLocale(QLocale(rawValue(localization.language())));
    QObject::connect(&localization, &LocalizationManager::languageChanged, app.get(),
                     [&audio](AppLanguage language) { audio->setLocale(QLocale(rawValue(language))); });
    AudioEngine& engine = AudioEngine::shared();
    std::unique_ptr<DesktopShell> shell;
    std::optional<AppDelegate::Shell> delegateShell;
    if (services) {
        // Closing the settings window or the popup never ends the program.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.quillmere.Quillmere.svg")));
        AppSettings& settings = AppSettings::shared();
        shell = std::make_unique<DesktopShell>(engine, settings, localization, *services);
        delegateShell.emplace(AppDelegate::Shell{settings, *services, shell->controller()});
        // A second launch brings the panel forward.
        StatusBarController& controller = shell->controller();
        QObject::connect(&instance, &SingleInstance::activationRequested, &controller, [&controller] {
            controller.replaceContent(StatusBarController::Content::panel);
            controller.present();
        });
    } else {
        QObject::connect(&instance, &SingleInstance::activationRequested, app.get(), [] {
            qCInfo(lcApp) << "a second launch asked for the panel, which runs without a display";
        });
    }
    AppDelegate delegate(engine, UserDefaults::standard(), delegateShell, !options->noAudio,
                         &MainQueue::postAfter);
    delegate.applicationDidFinishLaunching();

    const int status = app->exec();
    // Every tap released first, then the audio system hands the applications back to their
    // devices and finishes and closes the recordings, then the settings are written. The audio
    // system goes before the views and the settings' write: until it has handed the applications
    // back they are heard through what the taps left, and nothing else should keep them waiting.
    delegate.applicationWillTerminate([&audio] { audio->shutdown(); });
    shell.reset();
    return status;
}
