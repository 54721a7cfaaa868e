// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every registered subject on the palette's canvas, in the dark and the light theme and in
// English, German (long words) and Japanese (taller lines), and writes one PNG per subject, theme and
// language (at twice the point size) into the folder given on the command line. Exits non-zero when an image
// cannot be written.

#include "Gallery.h"

#include "audio/engine/AudioEngine.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PopupTheme.h"
#include "ui/kit/ThemedRoot.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Four outputs with "speakers" as the default. The music player plays a tune; the call process is
// not running and is silent.
constexpr const char* scenario = R"({
  "devices": [
    {"uid": "speakers", "name": "Built-in Speakers", "transport": "bltn", "output": [2], "volume": 0.7},
    {"uid": "monitors", "name": "Studio Monitors", "transport": "usb ", "output": [2], "volume": 0.5},
    {"uid": "buds", "name": "Buds Pro", "transport": "blue", "output": [2]},
    {"uid": "tv", "name": "Living Room Television", "transport": "hdmi", "output": [2]}
  ],
  "defaultOutput": "speakers",
  "processes": [
    {"pid": 601, "bundleID": "org.example.Music", "executable": "/usr/bin/music",
     "signal": {"type": "tune", "amplitude": 0.6}},
    {"pid": 602, "bundleID": "org.example.Call", "executable": "/usr/bin/call", "running": false,
     "signal": {"type": "silence"}}
  ],
  "installedApps": [
    {"bundleID": "org.example.Music", "path": "/usr/share/applications/org.example.Music.desktop",
     "displayName": "Music", "icon": "multimedia-player"},
    {"bundleID": "org.example.Call", "path": "/usr/share/applications/org.example.Call.desktop",
     "displayName": "Call", "icon": "call-start"}
  ]
})";

// The page every view is shown on: the palette's canvas.
class Canvas : public QWidget {
protected:
    // Fills with the canvas colour of the palette that applies to this widget.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::of(this).canvas); }
};

// Each image starts from reset application states, no expanded editor and the requested language,
// so no subject sees another subject's changes. Returns false only when the file cannot be saved.
bool writeImage(GalleryContext& context, const GallerySubject& subject, ThemedRoot::ColorScheme scheme,
                AppLanguage language, const QDir& folder)
{
    context.engine.resetAllAppStates();
    context.engine.setExpandedApp(std::nullopt);
    context.localization.setLanguage(language);
    // The popups a subject opens take the scheme's colours as the program gives them.
    PopupTheme::apply(scheme == ThemedRoot::ColorScheme::Light ? Palette::light() : Palette::dark());

    auto* page = new Canvas;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    QWidget* view = subject.make(context);
    view->setFixedWidth(subject.width);
    layout->addWidget(view);
    ThemedRoot root(page);
    root.setColorScheme(scheme);
    root.adjustSize();
    root.show();
    // Runs pending events, including subjects' zero-delay timers (clicks, scrolling, tooltips), so
    // the page shows their effect before it is drawn.
    QCoreApplication::processEvents();

    // Twice the pixels at device pixel ratio 2: a 400 by 300 root gives an 800 by 600 image, drawn
    // at the same logical coordinates.
    QImage image(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    root.render(&image);
    // Popups the subject opened (a popover from a click, a tooltip) are windows of their own: drawn
    // over the page where they are on the screen, then closed.
    const QPoint origin = root.mapToGlobal(QPoint(0, 0));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() &&
            (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)) {
            // Offsets by the root's global origin: a popup at global (120, 80) over a root at
            // (100, 40) is drawn at (20, 40).
            window->render(&image, window->geometry().topLeft() - origin);
            window->close();
        }
    }
    // Named subject-scheme-language, for example "editor-preset-dark-" followed by the language's
    // raw value and ".png".
    const QString file =
        folder.filePath(QStringLiteral("%1-%2-%3.png")
                            .arg(subject.name, scheme == ThemedRoot::ColorScheme::Light ? "light" : "dark",
                                 rawValue(language)));
    if (!image.save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

// One snapshot per 1/24 s step, each after advancing the simulated hardware by 2000. 1.5 seconds
// gives about 36 steps.
void GalleryContext::play(double seconds, const QString& appID)
{
    // Frames of 1/24 s, as the open editor asks.
    for (double played = 0.0; played < seconds; played += 1.0 / 24.0) {
        hardware.advance(2000);
        engine.spectrumSnapshot(appID);
    }
}

std::vector<GallerySubject>& GalleryRegistry::subjects()
{
    // A function-local static is built on first use, so registrations made by static objects in
    // other files can run before `main` without depending on initialisation order.
    static std::vector<GallerySubject> all;
    return all;
}

GalleryRegistry::Registration::Registration(const char* name, int width,
                                            std::function<QWidget*(GalleryContext&)> make)
{
    subjects().push_back({QString::fromLatin1(name), width, std::move(make)});
}

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so no display is needed; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir folder;
    // Creates missing parent folders as well; failure ends the run with status 1.
    if (!folder.mkpath(output)) {
        std::fprintf(stderr, "could not create %s\n", qPrintable(output));
        return 1;
    }
    folder.setPath(output);

    // Settings go to a temporary folder that is removed on exit.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));

    QString error;
    const auto parsed = sim::Scenario::fromJson(scenario, &error);
    auto hardware =
        std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
    // Covers both a scenario that cannot be parsed and one the hardware rejects; either way the
    // error text is printed.
    if (!parsed || !hardware->load(*parsed, &error)) {
        std::fprintf(stderr, "scenario: %s\n", qPrintable(error));
        return 1;
    }
    // Installed before the engine is built, so the engine talks to the simulated hardware.
    coreaudio::installBackend(hardware);
    {
        // Scoped, so the engine and the localization are destroyed before the backend is
        // uninstalled below.
        AudioEngine engine(defaults, std::make_shared<ManualClock>(),
                           std::make_shared<sim::SimulatedWorkspace>(*parsed));
        engine.start();
        LocalizationManager localization(defaults, {QStringLiteral("en")}, L10nTables::raw());
        GalleryContext context{engine, localization, *hardware};

        // `writeImage` comes first in the `&&`, so it still runs for every remaining image after a
        // failure instead of being short-circuited.
        bool written = true;
        for (const GallerySubject& subject : GalleryRegistry::subjects()) {
            for (AppLanguage language : {AppLanguage::english, AppLanguage::german, AppLanguage::japanese}) {
                for (auto scheme : {ThemedRoot::ColorScheme::Dark, ThemedRoot::ColorScheme::Light})
                    written = writeImage(context, subject, scheme, language, folder) && written;
            }
        }
        // Stopped before the block ends, while the simulated backend is still installed.
        engine.stop();
        if (!written)
            return 1;
    }
    coreaudio::installBackend(nullptr);
    return 0;
}
