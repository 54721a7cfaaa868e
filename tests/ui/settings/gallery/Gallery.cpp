// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the welcome page and each page of the settings window, in the dark and the light palette
// and in English, German and Japanese, over the simulated audio system, and writes one PNG per
// view into the folder given on the command line (at twice the point size); then the General page
// once more with the keyboard's focus on the theme chips, and with it on a switch. Exits non-zero
// when an image cannot be written.

#include "audio/engine/AudioEngine.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/SegmentedChipsBase.h"
#include "ui/kit/ThemedRoot.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SwitchToggle.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Parsed at startup into the simulated hardware and workspace; "hdmi" is the device put on the
// engine's hidden list below, and "speakers" is both the default output and the default system
// output.
const char* const scenario = R"({
  "devices": [
    {"uid": "speakers", "name": "Built-in Speakers", "transport": "bltn", "sampleRate": 48000,
     "sampleRates": [[44100, 44100], [48000, 48000]], "output": [2], "volume": 0.7},
    {"uid": "usb", "name": "USB Audio DAC", "transport": "usb ", "sampleRate": 96000,
     "sampleRates": [[44100, 44100], [48000, 48000], [96000, 96000]], "output": [2], "volume": 0.5},
    {"uid": "hdmi", "name": "Living Room Surround Receiver with a Long Name, HDMI 2", "transport": "hdmi",
     "sampleRate": 48000, "output": [8]},
    {"uid": "buds", "name": "Wireless Buds", "transport": "blue", "sampleRate": 48000, "output": [2]}
  ],
  "defaultOutput": "speakers",
  "defaultSystemOutput": "speakers"
})";

// Renders at twice the point size: the image has twice the widget's pixels and a device pixel
// ratio of 2, so render() paints in logical coordinates; a 408 by 420 widget gives an 816 by 840
// PNG. A failed write is reported on stderr and returns false.
bool save(QWidget& widget, const QString& path)
{
    // Polishing first applies the style and palette even to a widget that has not been shown, such
    // as the window right after a tab change.
    widget.ensurePolished();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    // A new QImage holds uninitialised pixels, so this keeps whatever the widget leaves unpainted
    // transparent.
    image.fill(Qt::transparent);
    widget.render(&image);
    const bool saved = image.save(path);
    if (!saved)
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The folder defaults to "gallery" under the working directory; mkpath's result is not
    // checked, so a folder that cannot be made shows up as failed writes.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(folder);
    QTemporaryDir home;
    // Anything that locates its configuration through XDG_CONFIG_HOME now reads and writes the
    // temporary folder, which is removed when `home` goes out of scope.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());

    QString error;
    const auto loaded = sim::Scenario::fromJson(scenario, &error);
    auto hardware =
        std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
    // `error` is filled by whichever step failed, parsing or loading, and the program exits with 1
    // before any image is drawn.
    if (!loaded || !hardware->load(*loaded, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The backend is installed before the engine is made, and the hidden device list is stored
    // before the engine starts.
    coreaudio::installBackend(hardware);
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    defaults.setValue(QString::fromLatin1(AudioEngine::hiddenDevicesKey),
                      QStringList{QStringLiteral("hdmi")});
    AudioEngine engine(defaults, std::make_shared<ManualClock>(),
                       std::make_shared<sim::SimulatedWorkspace>(*loaded));
    engine.start();

    WidgetsApplicationServices services;
    AppSettings settings(defaults, services);
    LocalizationManager localization(defaults, {QStringLiteral("en")}, L10nTables::raw());

    // Each save is written as save(...) && ok, with the call first, so that one failed image does
    // not stop the later ones from being written.
    bool ok = true;
    struct Look {
        const char* name;
        ThemedRoot::ColorScheme scheme;
        AppLanguage language;
    };
    const Look looks[] = {
        {"dark", ThemedRoot::ColorScheme::Dark, AppLanguage::english},
        {"light", ThemedRoot::ColorScheme::Light, AppLanguage::english},
        {"dark-de", ThemedRoot::ColorScheme::Dark, AppLanguage::german},
        {"light-de", ThemedRoot::ColorScheme::Light, AppLanguage::german},
        {"dark-ja", ThemedRoot::ColorScheme::Dark, AppLanguage::japanese},
        {"light-ja", ThemedRoot::ColorScheme::Light, AppLanguage::japanese},
    };
    // Each look yields six images (the welcome page, three settings pages, two focus views), so
    // the six looks write 36 files.
    for (const Look& look : looks) {
        localization.setLanguage(look.language);
        // The theme setting chooses the scheme, so the theme chips show the one in force.
        settings.setTheme(look.scheme == ThemedRoot::ColorScheme::Light ? AppTheme::light : AppTheme::dark);
        const QString suffix = QString::fromLatin1(look.name);

        // The start callback does nothing because nothing is clicked here; the page and the window
        // are locals, rebuilt for every look in its language and theme.
        ThemedRoot welcome(new OnboardingView(settings, localization, [] {}));
        welcome.setColorScheme(look.scheme);
        welcome.resize(OnboardingView::pageSize);
        welcome.show();
        QCoreApplication::processEvents();
        ok = save(welcome, folder + QStringLiteral("/welcome-") + suffix + QStringLiteral(".png")) && ok;

        SettingsWindow window(engine, settings, localization, services, [] {});
        window.show();
        const char* pages[] = {"general", "devices", "about"};
        // The index runs over `pages`, so the file names follow the tab order general, devices,
        // about; processEvents lets the new tab lay out before it is rendered.
        for (int index = 0; index < 3; ++index) {
            window.view()->tabs()->setCurrentIndex(index);
            QCoreApplication::processEvents();
            ok = save(window, folder + QStringLiteral("/settings-") + QString::fromLatin1(pages[index]) +
                                  QLatin1Char('-') + suffix + QStringLiteral(".png")) &&
                 ok;
        }

        // Where the keyboard's focus is: reached by Tab, the control draws its ring.
        window.view()->tabs()->setCurrentIndex(0);
        window.activateWindow();
        // Waits at most 100 rounds of up to 10 ms each for activation, then goes on whether or not
        // the window became active.
        for (int wait = 0; wait < 100 && !window.isActiveWindow(); ++wait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        GeneralSettingsView& general = *window.view()->generalPage();
        const std::pair<const char*, QWidget*> focused[] = {
            {"chips", general.themeChips()},
            {"switch", general.launchAtLoginSwitch()},
        };
        for (const auto& [name, control] : focused) {
            control->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ok = save(window, folder + QStringLiteral("/settings-focus-") + QString::fromLatin1(name) +
                                  QLatin1Char('-') + suffix + QStringLiteral(".png")) &&
                 ok;
        }
    }
    // The engine is stopped before exit; the status is 1 if any image could not be written.
    engine.stop();
    return ok ? 0 : 1;
}
