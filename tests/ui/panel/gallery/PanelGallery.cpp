// SPDX-License-Identifier: GPL-3.0-or-later
// The whole panel: empty, with one and with six applications (muted, boosted, routed, pinned), with
// an editor open, with the routing popover open from a row, with the capture banner and with a
// failed tap in the footer; and the scrolling sections with a hidden device. Each panel runs on an
// audio system of its own, so it can list as many applications as it needs; it follows the
// gallery's palette as it would follow the tray popup's.

#include "Gallery.h"

#include "audio/engine/AudioEngine.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/ApplicationServices.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "ui/kit/Fader.h"
#include "ui/kit/RoleLabel.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"
#include "ui/panel/RoutePill.h"

#include "../../kit/KitWidgetTesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

namespace {

const char* const names[] = {"Music",
                             "Web Browser",
                             "Podcasts",
                             "Video Calls",
                             "Game",
                             "Radio",
                             "Screen Recorder and Live Streaming Studio"};

QString appID(int i)
{
    return QStringLiteral("org.example.Panel%1").arg(i);
}

// Three outputs and `apps` applications, each playing a sine at its own level.
QByteArray scenario(int apps)
{
    const QJsonArray devices{
        QJsonObject{{"uid", "speakers"},
                    {"name", "Built-in Speakers"},
                    {"transport", "bltn"},
                    {"sampleRate", 48000},
                    {"output", QJsonArray{2}},
                    {"volume", 0.7}},
        QJsonObject{{"uid", "usb"},
                    {"name", "USB Audio Interface"},
                    {"transport", "usb "},
                    {"sampleRate", 96000},
                    {"output", QJsonArray{2}},
                    {"volume", 0.45},
                    {"mute", true}},
        QJsonObject{{"uid", "hdmi"},
                    {"name", "Living Room Television"},
                    {"transport", "hdmi"},
                    {"sampleRate", 44100},
                    {"output", QJsonArray{2}}},
    };
    QJsonArray processes;
    QJsonArray installed;
    for (int i = 0; i < apps; ++i) {
        const QString bundleID = appID(i);
        processes.append(QJsonObject{
            {"pid", 700 + i},
            {"bundleID", bundleID},
            {"executable", QStringLiteral("/usr/bin/panel%1").arg(i)},
            {"signal",
             QJsonObject{{"type", "sine"}, {"frequency", 220 * (i + 1)}, {"amplitude", 0.9 - 0.14 * i}}}});
        installed.append(
            QJsonObject{{"bundleID", bundleID},
                        {"path", QStringLiteral("/usr/share/applications/%1.desktop").arg(bundleID)},
                        {"displayName", QString::fromLatin1(names[i % std::size(names)])},
                        {"icon", QStringLiteral("panel%1").arg(i)}});
    }
    const QJsonObject root{{"devices", devices},
                           {"defaultOutput", "speakers"},
                           {"defaultSystemOutput", "speakers"},
                           {"processes", processes},
                           {"installedApps", installed}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Lets the meters' fades and the height animation finish, on a clock of its own, so no real time
// passes for the engines' loops.
void settle(int milliseconds)
{
    kittest::ManualAnimationDriver clock;
    clock.advanceBy(milliseconds);
}

// One audio system with its engine and settings, installed as the backend while it lives. It is
// made a child of the view it serves, so it goes after every widget that holds its engine.
class PanelWorld : public QObject {
public:
    PanelWorld(GalleryContext& context, int apps, const std::function<void(PanelWorld&)>& beforeStart)
    {
        // The gallery's own engine must not poll this audio system while it is installed.
        for (QTimer* loop : context.engine.findChildren<QTimer*>()) {
            if (loop->isActive()) {
                loop->stop();
                pausedLoops.append(loop);
            }
        }
        hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
        previous = coreaudio::installBackend(hardware);
        QString error;
        const auto parsed = sim::Scenario::fromJson(scenario(apps), &error);
        if (!parsed || !hardware->load(*parsed, &error))
            std::fprintf(stderr, "scenario: %s\n", qPrintable(error));
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        // The system theme: the panel takes the gallery's palette, as it takes the popup's.
        settings = std::make_unique<AppSettings>(*defaults, services);
        settings->setTheme(AppTheme::system);
        engine = std::make_unique<AudioEngine>(*defaults, std::make_shared<ManualClock>(),
                                               std::make_shared<sim::SimulatedWorkspace>(*parsed));
        beforeStart(*this);
        engine->start();
        tick(4);
    }

    ~PanelWorld() override
    {
        engine.reset();
        coreaudio::installBackend(previous);
        for (QTimer* loop : std::as_const(pausedLoops)) {
            if (loop)
                loop->start();
        }
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            hardware->advance(2400);
            engine->pollLevels();
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<sim::SimulatedAudioHardware> hardware;
    std::shared_ptr<coreaudio::Backend> previous;
    std::unique_ptr<UserDefaults> defaults;
    RecordingApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AudioEngine> engine;
    QList<QPointer<QTimer>> pausedLoops;
};

struct PanelView {
    MenuBarPanel* panel;
    PanelWorld* world;
};

PanelView makePanel(
    GalleryContext& context, int apps, const std::function<void(PanelWorld&)>& prepare,
    const std::function<void(PanelWorld&)>& beforeStart = [](PanelWorld&) {})
{
    auto* world = new PanelWorld(context, apps, beforeStart);
    prepare(*world);
    auto* view = new MenuBarPanel(*world->engine, context.localization);
    world->setParent(view);
    world->tick(2);
    settle(200);
    return {view, world};
}

QWidget* panel(
    GalleryContext& context, int apps, const std::function<void(PanelWorld&)>& prepare,
    const std::function<void(PanelWorld&)>& beforeStart = [](PanelWorld&) {})
{
    return makePanel(context, apps, prepare, beforeStart).panel;
}

void sixApplications(PanelWorld& world)
{
    AudioEngine& engine = *world.engine;
    engine.setMuted(true, appID(1));
    engine.setBoost(3.0f, appID(2));
    engine.setVolume(0.55f, appID(2));
    engine.setRoute(QStringList{QStringLiteral("usb")}, appID(3));
    engine.setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("hdmi")}, appID(4));
    engine.setVolume(0.3f, appID(5));
}

GALLERY_SUBJECT("panel-empty", MenuBarPanel::panelWidth,
                [](GalleryContext& context) { return panel(context, 0, [](PanelWorld&) {}); });

GALLERY_SUBJECT("panel-one", MenuBarPanel::panelWidth,
                [](GalleryContext& context) { return panel(context, 1, [](PanelWorld&) {}); });

GALLERY_SUBJECT("panel-six", MenuBarPanel::panelWidth,
                [](GalleryContext& context) { return panel(context, 6, sixApplications); });

GALLERY_SUBJECT("panel-expanded", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    return panel(context, 2, [](PanelWorld& world) { world.engine->setExpandedApp(appID(0)); });
});

GALLERY_SUBJECT("panel-banner", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    return panel(
        context, 1, [](PanelWorld& world) { world.tick(int(AudioEngine::silentTicksBeforeRelease) + 1); },
        [](PanelWorld& world) { world.hardware->setCaptureDenied(true); });
});

GALLERY_SUBJECT("panel-error", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    return panel(context, 2, [](PanelWorld& world) {
        world.hardware->failCall(sim::Call::CreateProcessTap, -1);
        world.engine->setRoute(QStringList{QStringLiteral("hdmi")}, appID(1));
    });
});

// The popover as a click on the first row's route pill opens it, drawn over the panel where it opens.
GALLERY_SUBJECT("panel-routing", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    const PanelView made = makePanel(context, 3, [](PanelWorld& world) {
        world.engine->setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("speakers")}, appID(0));
    });
    MenuBarPanel* view = made.panel;
    // The click comes once the gallery's page shows the panel, so the popover opens where the pill
    // is on the page.
    QTimer::singleShot(0, view, [view] {
        AppRow* row = view->content()->appsSection()->row(appID(0));
        row->routePill()->click();
    });
    return static_cast<QWidget*>(view);
});

// Six applications and an open editor, scrolled down so the device cards straddle the top of the
// scrolling area: none of their texts may show above it.
GALLERY_SUBJECT("panel-scrolled", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    MenuBarPanel* view = makePanel(context, 6, [](PanelWorld& world) {
                             sixApplications(world);
                             world.engine->setExpandedApp(appID(5));
                         }).panel;
    QTimer::singleShot(0, view, [view] { view->scrollArea()->verticalScrollBar()->setValue(50); });
    return static_cast<QWidget*>(view);
});

// The keyboard's focus on the first row's fader, as Tab leaves it: the ring in the accent.
GALLERY_SUBJECT("panel-keyboard", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    MenuBarPanel* view = makePanel(context, 2, [](PanelWorld&) {}).panel;
    QTimer::singleShot(0, view, [view] {
        QWidget* window = view->window();
        window->activateWindow();
        for (int wait = 0; wait < 100 && !window->isActiveWindow(); ++wait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        view->content()->appsSection()->row(appID(0))->fader()->setFocus(Qt::TabFocusReason);
    });
    return static_cast<QWidget*>(view);
});

// A name too long for its row, cut, and the whole name as the tooltip the pointer resting on it
// brings up.
GALLERY_SUBJECT("panel-tooltip", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    MenuBarPanel* view = makePanel(context, 7, [](PanelWorld&) {}).panel;
    QTimer::singleShot(0, view, [view] {
        AppRow* row = view->content()->appsSection()->row(appID(6));
        view->scrollArea()->ensureWidgetVisible(row);
        // A tooltip goes when a window is activated: it is asked for once the page has settled.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        RoleLabel* name = row->nameLabel();
        const QPoint at = name->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, name->mapToGlobal(at));
        QApplication::sendEvent(name, &help);
    });
    return static_cast<QWidget*>(view);
});

// The scrolling sections at their full height, with a hidden device at the end.
GALLERY_SUBJECT("panel-sections-hidden", MenuBarPanel::panelWidth, [](GalleryContext& context) {
    auto* world = new PanelWorld(context, 1, [](PanelWorld&) {});
    world->engine->hideDevice(QStringLiteral("hdmi"));
    auto* view = new PanelContent(*world->engine, context.localization);
    world->setParent(view);
    settle(100);
    return static_cast<QWidget*>(view);
});

} // namespace
