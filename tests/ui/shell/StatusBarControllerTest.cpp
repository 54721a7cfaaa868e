// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelStandIn.h"

#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/StatusBarController.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

namespace {

using Content = StatusBarController::Content;

class StatusBarControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
    }

    // The controller over the stored settings as they stand now, installed with or without a tray.
    StatusBarController& install(bool tray = true)
    {
        settings = std::make_unique<AppSettings>(*defaults, services);
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
        controller = std::make_unique<StatusBarController>(
            *settings, *localization, services,
            [this](const StatusBarController::FollowHeight& followHeight) {
                ++panelsMade;
                auto* panel = new PanelStandIn;
                QObject::connect(panel, &PanelStandIn::heightChanged, panel, followHeight);
                lastPanel = panel;
                return panel;
            },
            [this] { ++soundSettingsOpened; });
        controller->install(tray);
        return *controller;
    }

    // A left press on `target`, at its top-left corner plus `at`, made at `timestamp` (ms).
    static void press(QWidget* target, QPointF at, quint64 timestamp)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(target, &event);
    }

    // A press outside the popup, as a click elsewhere on the screen reaches it while it is open.
    void pressOutsidePopup(quint64 timestamp = 0)
    {
        press(controller->popup(), QPointF(-20, -20), timestamp);
    }

    // A click on the tray icon that arrives as an activation only (a tray in another process).
    void clickTray() { controller->handleTrayActivation(QSystemTrayIcon::Trigger); }

    std::unique_ptr<UserDefaults> defaults;
    WidgetsApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LocalizationManager> localization;
    std::unique_ptr<StatusBarController> controller;
    QPointer<PanelStandIn> lastPanel;
    int panelsMade = 0;
    int soundSettingsOpened = 0;

private:
    QTemporaryDir m_dir;
};

TEST_F(StatusBarControllerTest, FirstLaunchShowsWelcomeThenTrayClicksCloseAndOpenThePanel)
{
    StatusBarController& bar = install();
    EXPECT_EQ(bar.content(), Content::onboarding);
    EXPECT_NE(qobject_cast<OnboardingView*>(bar.contentWidget()), nullptr);
    EXPECT_EQ(bar.popup()->size(), QSize(408, 500));
    EXPECT_FALSE(bar.isShown());
    EXPECT_EQ(panelsMade, 0);

    bar.presentOnLaunch();
    EXPECT_TRUE(bar.isShown());
    EXPECT_EQ(bar.content(), Content::onboarding);

    clickTray();
    EXPECT_FALSE(bar.isShown());

    clickTray();
    EXPECT_TRUE(bar.isShown());
    EXPECT_EQ(bar.content(), Content::panel);
    EXPECT_EQ(bar.popup()->size(), QSize(408, 420));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.popup()->size(), QSize(408, 300))
        << "then the height the panel asked for while it was made";
    ASSERT_TRUE(lastPanel);
    lastPanel->askForHeight(356);
    EXPECT_EQ(bar.popup()->size(), QSize(408, 356));
    // Never finished: the next launch greets again.
    EXPECT_FALSE(AppSettings(*defaults, services).hasCompletedOnboarding());
}

TEST_F(StatusBarControllerTest, LaunchPresentsWhatTheSettingsAsk)
{
    struct Case {
        bool onboarded;
        bool openOnLaunch;
        bool tray;
        bool shown;
        Content content;
    };
    const Case cases[] = {
        {false, false, true, true, Content::onboarding},
        {false, true, true, true, Content::onboarding},
        {true, true, true, true, Content::panel},
        {true, false, true, false, Content::panel},
        // With no tray host the window is the only way in, so it always opens.
        {true, false, false, true, Content::panel},
        {false, false, false, true, Content::onboarding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "onboarded " << c.onboarded << ", open on launch "
                                        << c.openOnLaunch << ", tray " << c.tray);
        defaults->setValue(AppSettings::hasCompletedOnboardingKey, c.onboarded);
        defaults->setValue(AppSettings::openPanelOnLaunchKey, c.openOnLaunch);
        StatusBarController& bar = install(c.tray);
        EXPECT_FALSE(bar.isShown());
        bar.presentOnLaunch();
        EXPECT_EQ(bar.isShown(), c.shown);
        EXPECT_EQ(bar.content(), c.content);
        EXPECT_EQ(bar.popup()->kind(), c.tray ? StatusPopover::Kind::popup : StatusPopover::Kind::window);
        controller.reset();
    }
}

TEST_F(StatusBarControllerTest, AskingForThePanelAgainKeepsTheHostedPanelAndItsScrollPosition)
{
    defaults->setValue(AppSettings::hasCompletedOnboardingKey, true);
    StatusBarController& bar = install();
    bar.present();
    ASSERT_TRUE(lastPanel);
    QPointer<PanelStandIn> first = lastPanel;
    first->verticalScrollBar()->setValue(120);

    bar.replaceContent(Content::panel);
    bar.replaceContent(Content::panel);
    EXPECT_EQ(panelsMade, 1);
    EXPECT_EQ(bar.contentWidget(), first.data());
    EXPECT_EQ(first->verticalScrollBar()->value(), 120);

    // Switching away and back builds a new one.
    bar.replaceContent(Content::onboarding);
    bar.replaceContent(Content::panel);
    EXPECT_EQ(panelsMade, 2);
}

TEST_F(StatusBarControllerTest, ReplayShowsTheWelcomePageAndStartReturnsToThePanelInTheSameOpenPopup)
{
    defaults->setValue(AppSettings::hasCompletedOnboardingKey, true);
    StatusBarController& bar = install();
    ASSERT_FALSE(bar.isShown());

    // What the settings' replay button does.
    bar.replaceContent(Content::onboarding);
    bar.present();
    EXPECT_TRUE(bar.isShown());
    EXPECT_EQ(bar.popup()->size(), QSize(408, 500));
    EXPECT_EQ(defaults->value(AppSettings::hasCompletedOnboardingKey), QVariant(true));

    auto* welcome = qobject_cast<OnboardingView*>(bar.contentWidget());
    ASSERT_NE(welcome, nullptr);
    welcome->permissionButton()->click();
    EXPECT_EQ(soundSettingsOpened, 1);
    EXPECT_EQ(bar.content(), Content::onboarding);

    welcome->startButton()->click();
    EXPECT_TRUE(bar.isShown());
    EXPECT_EQ(bar.content(), Content::panel);
    EXPECT_EQ(bar.popup()->size(), QSize(408, 420));
    EXPECT_EQ(defaults->value(AppSettings::hasCompletedOnboardingKey), QVariant(true));
    // The welcome page goes once its own click has returned.
    QPointer<OnboardingView> gone = welcome;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
}

TEST_F(StatusBarControllerTest, StartOnFirstLaunchStoresTheFlagAndSwitchesTheShownPopupToThePanel)
{
    StatusBarController& bar = install();
    bar.presentOnLaunch();
    qobject_cast<OnboardingView*>(bar.contentWidget())->startButton()->click();
    EXPECT_TRUE(bar.isShown());
    EXPECT_EQ(bar.content(), Content::panel);
    EXPECT_TRUE(AppSettings(*defaults, services).hasCompletedOnboarding());
}

TEST_F(StatusBarControllerTest, IconStyleAndThemeChangesApplyWithinOneTurnOfTheEventLoop)
{
    StatusBarController& bar = install();
    EXPECT_EQ(bar.shownIconStyle(), MenuBarIconStyle::brand);

    settings->setMenuBarStyle(MenuBarIconStyle::equalizer);
    EXPECT_EQ(bar.shownIconStyle(), MenuBarIconStyle::brand) << "the reaction is a queued job";
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.shownIconStyle(), MenuBarIconStyle::equalizer);
    EXPECT_FALSE(bar.shownIconImage().isNull());

    struct Case {
        AppTheme theme;
        ThemedRoot::ColorScheme scheme;
    };
    const Case cases[] = {
        {AppTheme::light, ThemedRoot::ColorScheme::Light},
        {AppTheme::dark, ThemedRoot::ColorScheme::Dark},
        {AppTheme::system, services.desktopColorScheme()},
    };
    for (const Case& c : cases) {
        settings->setTheme(c.theme);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.popup()->root()->colorScheme(), c.scheme) << rawValue(c.theme).toStdString();
    }
}

// Our own tray icon window, as the X11 tray shows it: a left press on it is the tray's click.
class TrayIconStandIn : public QWidget {
public:
    explicit TrayIconStandIn(StatusBarController& controller) : m_controller(controller) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_controller.handleTrayActivation(QSystemTrayIcon::Trigger);
    }

private:
    StatusBarController& m_controller;
};

TEST_F(StatusBarControllerTest, OnlyThePressThatClosedThePopupIsKeptFromReopeningIt)
{
    defaults->setValue(AppSettings::hasCompletedOnboardingKey, true);
    StatusBarController& bar = install();
    TrayIconStandIn icon(bar);
    icon.resize(22, 22);
    const QPointF onIcon(11, 11);

    // A click on the icon while the popup is open: the popup closes on the press, and Qt hands the
    // same press (same timestamp) on to the icon once the popup is gone.
    bar.present();
    pressOutsidePopup(1000);
    ASSERT_FALSE(bar.isShown());
    press(&icon, onIcon, 1000);
    EXPECT_FALSE(bar.isShown()) << "the closing press reopened the popup";
    QCoreApplication::processEvents();

    // Open, close, open in quick succession: every new press counts, however soon it comes.
    press(&icon, onIcon, 1040);
    EXPECT_TRUE(bar.isShown()) << "a click 40 ms after the closing one was lost";
    pressOutsidePopup(1080);
    press(&icon, onIcon, 1080);
    EXPECT_FALSE(bar.isShown());
    press(&icon, onIcon, 1120);
    EXPECT_TRUE(bar.isShown());

    // A closing press that is never handed on to the icon (a click on the desktop) leaves nothing
    // behind that could swallow the next click.
    pressOutsidePopup(2000);
    ASSERT_FALSE(bar.isShown());
    press(&icon, onIcon, 2010);
    EXPECT_TRUE(bar.isShown());

    // The X11 tray reports the second of two quick presses on the icon as a double click, the
    // first having gone to the popup: it opens the popup all the same.
    pressOutsidePopup(2500);
    ASSERT_FALSE(bar.isShown());
    bar.handleTrayActivation(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(bar.isShown()) << "the second click of a quick close-and-open was lost";

    // A tray in another process tells only that it was clicked: after a closing press handed on
    // elsewhere, its next click opens.
    QWidget elsewhere;
    pressOutsidePopup(3000);
    press(&elsewhere, QPointF(1, 1), 3000);
    QCoreApplication::processEvents();
    clickTray();
    EXPECT_TRUE(bar.isShown());
    clickTray();
    EXPECT_FALSE(bar.isShown());
    clickTray();
    EXPECT_TRUE(bar.isShown());
}

TEST_F(StatusBarControllerTest, TheShownPopupKeepsItsEdgeByTheIconAsItsContentGrowsAndShrinks)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        // Where the press that opens the popup is (the tray here reports no icon geometry).
        QPoint pointer;
        bool keepsTop;
    };
    const Case cases[] = {
        {"under a tray at the top", QPoint(screen.center().x(), screen.top() + 10), true},
        {"above a tray at the bottom", QPoint(screen.center().x() - 100, screen.bottom() - 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults->setValue(AppSettings::hasCompletedOnboardingKey, false);
        StatusBarController& bar = install();
        QCursor::setPos(c.pointer);
        bar.presentOnLaunch();
        ASSERT_TRUE(bar.isShown());
        const QRect opened = bar.popup()->geometry();
        EXPECT_EQ(opened.size(), StatusBarController::onboardingSize);
        EXPECT_EQ(opened, StatusPopover::placement(opened.size(), QRect(c.pointer, QSize(1, 1)), screen));
        // The pointer goes elsewhere; the popup stays by the place it opened at.
        QCursor::setPos(screen.center());

        const auto edge = [&c](const QRect& r) { return c.keepsTop ? r.top() : r.bottom(); };
        // Start turns the shown welcome page into the panel, which then asks for its heights.
        qobject_cast<OnboardingView*>(bar.contentWidget())->startButton()->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(lastPanel);
        for (int height : {420, 300, 500, 296}) {
            lastPanel->askForHeight(height);
            const QRect now = bar.popup()->geometry();
            EXPECT_EQ(now.height(), height);
            EXPECT_EQ(edge(now), edge(opened)) << height;
            EXPECT_EQ(now.center().x(), opened.center().x()) << height;
        }
        controller.reset();
    }
}

// A screen shorter than the panel: the popup is cut to the room beside the icon, less a margin, so
// its footer and last row stay on the screen and the icon uncovered; the list scrolls inside.
TEST_F(StatusBarControllerTest, APanelTallerThanTheScreenIsCutToTheRoomByTheIcon)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint pointer;
        int room;
    };
    const Case cases[] = {
        {"under a tray at the top", QPoint(screen.center().x(), screen.top() + 20), screen.bottom() - 20},
        {"above a tray at the bottom", QPoint(screen.center().x(), screen.bottom() - 30),
         screen.bottom() - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusBarController& bar = install();
        QCursor::setPos(c.pointer);
        bar.togglePopover();
        ASSERT_TRUE(bar.isShown());
        ASSERT_TRUE(lastPanel);
        for (const int asked : {screen.height(), 300, 2 * screen.height()}) {
            lastPanel->askForHeight(asked);
            const QRect shown = bar.popup()->geometry();
            const int expected =
                std::min(asked, c.room - StatusPopover::anchorGap - StatusBarController::screenMargin);
            EXPECT_EQ(shown.height(), expected) << asked;
            EXPECT_TRUE(screen.contains(shown)) << asked;
            EXPECT_FALSE(shown.contains(c.pointer)) << asked << ": the popup covers the icon";
            EXPECT_EQ(lastPanel->height(), expected) << asked;
        }
        controller.reset();
    }
}

TEST_F(StatusBarControllerTest, ThePopupIsPlacedByItsAnchorAndKeptOnScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(408, 420);
    struct Case {
        const char* what;
        QRect anchor;
        QRect expected;
    };
    const Case cases[] = {
        {"icon in a top-right tray: below it, pushed in from the right edge", QRect(1257, 1, 22, 22),
         QRect(QPoint(872, 27), size)},
        {"icon in the middle of a top bar: below it, centred", QRect(629, 0, 22, 24),
         QRect(QPoint(435, 28), size)},
        {"icon in a bottom tray: above it", QRect(1000, 776, 24, 24), QRect(QPoint(807, 352), size)},
        {"pointer near the left edge: pushed in from the left", QRect(5, 300, 1, 1),
         QRect(QPoint(0, 305), size)},
        {"pointer low on the screen: above it", QRect(640, 700, 1, 1), QRect(QPoint(436, 276), size)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusPopover::placement(size, c.anchor, screen), c.expected) << c.what;

    // A popup taller than the screen keeps its top inside.
    EXPECT_EQ(StatusPopover::placement(QSize(408, 900), QRect(1257, 1, 22, 22), screen).top(), 0);
}

TEST_F(StatusBarControllerTest, TheTrayMenuOpensThePanelAndTheSettingsAndFollowsTheLanguage)
{
    StatusBarController& bar = install();
    ASSERT_NE(bar.trayIcon(), nullptr);
    EXPECT_EQ(bar.trayIcon()->toolTip(), QStringLiteral("Quillmere"));
    EXPECT_EQ(bar.trayIcon()->contextMenu(), bar.trayMenu());
    auto texts = [&bar] {
        QStringList shown;
        for (QAction* action : bar.trayMenu()->actions()) {
            if (!action->isSeparator())
                shown.append(action->text());
        }
        return shown;
    };
    EXPECT_EQ(texts(), (QStringList{"Quillmere", "Settings…", "Quit Quillmere"}));

    int settingsRequests = 0;
    QObject::connect(&bar, &StatusBarController::settingsRequested, [&] { ++settingsRequests; });
    bar.trayMenu()->actions().at(1)->trigger();
    EXPECT_EQ(settingsRequests, 1);
    bar.trayMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(bar.isShown());
    EXPECT_EQ(bar.content(), Content::panel)
        << "the menu opens the panel even before the welcome page was finished";

    localization->setLanguage(AppLanguage::german);
    EXPECT_EQ(texts(), (QStringList{localization->t(QStringLiteral("app.name")),
                                    localization->t(QStringLiteral("common.settings")),
                                    localization->t(QStringLiteral("common.quit"))}));
}

// The tray menu is a window of its own, outside the popup's themed tree: it takes the theme
// the program draws in, as every popup of ours does.
TEST_F(StatusBarControllerTest, TheTrayMenuIsDrawnInTheThemeOfTheProgram)
{
    StatusBarController& c = install();
    const struct {
        AppTheme theme;
        const Palette& palette;
    } cases[] = {{AppTheme::light, Palette::light()}, {AppTheme::dark, Palette::dark()}};
    for (const auto& step : cases) {
        settings->setTheme(step.theme);
        QCoreApplication::processEvents();
        c.trayMenu()->ensurePolished();
        EXPECT_EQ(c.trayMenu()->palette().color(QPalette::Window), step.palette.surfaceRaised)
            << rawValue(step.theme).toStdString();
        EXPECT_EQ(c.trayMenu()->palette().color(QPalette::WindowText), step.palette.textPrimary);
    }
}

TEST_F(StatusBarControllerTest, WithoutATrayHostThePopupIsAWindowThatFollowsTheTaskBarSetting)
{
    defaults->setValue(AppSettings::hasCompletedOnboardingKey, true);
    StatusBarController& bar = install(false);
    EXPECT_EQ(bar.trayIcon(), nullptr);
    bar.presentOnLaunch();
    ASSERT_TRUE(bar.isShown());
    EXPECT_EQ(bar.popup()->windowType(), Qt::Tool);

    settings->setShowDockIcon(true);
    EXPECT_EQ(bar.popup()->windowType(), Qt::Window);
    EXPECT_TRUE(bar.isShown()) << "changing the window's type must not hide it";
    settings->setShowDockIcon(false);
    EXPECT_EQ(bar.popup()->windowType(), Qt::Tool);

    // A tray click has nothing to toggle here, and closing the window leaves the program be.
    bar.popup()->close();
    EXPECT_FALSE(bar.isShown());
    bar.presentOnLaunch();
    EXPECT_TRUE(bar.isShown());
}

} // namespace
