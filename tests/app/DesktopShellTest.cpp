// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop pieces wired together as the program wires them: the real panel in the tray popup,
// the settings window opened from the panel's gear and from the tray menu, and the popup following
// the panel's animated height.

#include "DesktopShell.h"

#include "audio/fixtures/EngineFixture.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/SettingsGlyphLink.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelHeader.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SwitchToggle.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include "ui/kit/KitWidgetTesting.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

class DesktopShellTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        defaults->setValue(AppSettings::hasCompletedOnboardingKey, true);
        settings = std::make_unique<AppSettings>(*defaults, services);
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
        startEngine();
        shell = std::make_unique<DesktopShell>(*engine, *settings, *localization, services);
        shell->controller().install(true);
    }

    void TearDown() override
    {
        shell.reset();
        localization.reset();
        settings.reset();
        EngineFixture::TearDown();
    }

    StatusBarController& bar() { return shell->controller(); }
    MenuBarPanel* panel() { return qobject_cast<MenuBarPanel*>(bar().contentWidget()); }

    // The settings window while it is shown.
    static SettingsWindow* shownSettingsWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* settingsWindow = qobject_cast<SettingsWindow*>(window);
                settingsWindow && settingsWindow->isVisible())
                return settingsWindow;
        }
        return nullptr;
    }

    // The two ways a user opens the settings window from the tray.
    struct SettingsOpener {
        const char* from;
        std::function<void()> open;
    };
    std::vector<SettingsOpener> settingsOpeners()
    {
        return {
            {"the panel's gear",
             [this] { QTest::mouseClick(panel()->header()->settingsLink(), Qt::LeftButton); }},
            {"the tray menu", [this] { bar().trayMenu()->actions().at(1)->trigger(); }},
        };
    }

    WidgetsApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LocalizationManager> localization;
    std::unique_ptr<DesktopShell> shell;
};

TEST_F(DesktopShellTest, TheGearAndTheTrayMenuOpenTheSettingsWindowInPlaceOfThePopup)
{
    for (const SettingsOpener& c : settingsOpeners()) {
        SCOPED_TRACE(c.from);
        bar().present();
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar().isShown());
        ASSERT_NE(panel(), nullptr);

        c.open();
        SettingsWindow* window = shownSettingsWindow();
        ASSERT_NE(window, nullptr) << "no settings window";
        EXPECT_FALSE(bar().isShown()) << "the popup stayed open over the settings window";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        window->close();
    }
}

// The window manager minimised the settings window: the gear and the tray menu bring it back.
TEST_F(DesktopShellTest, PresentingAMinimisedSettingsWindowRestoresRaisesAndActivatesIt)
{
    for (const SettingsOpener& c : settingsOpeners()) {
        SCOPED_TRACE(c.from);
        bar().present();
        QCoreApplication::processEvents();
        c.open();
        SettingsWindow* window = shownSettingsWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));

        window->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->isMinimized());
        bar().present();
        QCoreApplication::processEvents();
        c.open();
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        window->close();
    }
}

// With the popup open, a click on the settings window closes the popup and still reaches the
// control it was aimed at: the press goes through the windows as the display server sends it.
TEST_F(DesktopShellTest, AClickIntoTheSettingsWindowWhileThePopupIsOpenClosesItAndStillLands)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    bar().present();
    QCoreApplication::processEvents();
    QTest::mouseClick(panel()->header()->settingsLink(), Qt::LeftButton);
    SettingsWindow* window = shownSettingsWindow();
    ASSERT_NE(window, nullptr);
    window->move(screen.right() - window->width(), screen.bottom() - window->height());
    QCursor::setPos(screen.topLeft() + QPoint(8, 8));
    QCoreApplication::processEvents();

    QAbstractButton* toggle = window->view()->generalPage()->openPanelOnLaunchSwitch();
    const bool before = settings->openPanelOnLaunch();
    const QPoint inWindow = toggle->mapTo(window, toggle->rect().center());
    bar().present();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar().isShown());
    ASSERT_FALSE(bar().popup()->geometry().contains(window->mapToGlobal(inWindow)));

    // Press and release at once, as a quick click comes: the release must find the press delivered.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_FALSE(bar().isShown());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, inWindow);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->openPanelOnLaunch(), !before) << "the click only closed the popup";
    window->close();
}

TEST_F(DesktopShellTest, ThePopupFollowsThePanelsHeightAnimationKeepingItsTopEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Opened by a press near the top of the screen (the tray here says nothing of its icon).
    QCursor::setPos(screen.center().x(), screen.top() + 8);
    bar().present();
    QCoreApplication::processEvents();
    ASSERT_NE(panel(), nullptr);
    const QRect opened = bar().popup()->geometry();
    ASSERT_EQ(opened.height(), panel()->panelHeight());

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"an editor opens", [this] { engine->setExpandedApp(QString::fromLatin1(player)); }},
        {"the editor closes", [this] { engine->setExpandedApp(std::nullopt); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A clock of its own per change: the animation timer counts from where it finds it.
        kittest::ManualAnimationDriver clock;
        const int from = bar().popup()->height();
        step.change();
        const int to = panel()->panelHeight();
        ASSERT_NE(from, to);
        // Half-way through the 0.16 s the window is between the two heights, at the panel's own.
        clock.advanceBy(80);
        const QRect midway = bar().popup()->geometry();
        EXPECT_GT(midway.height(), std::min(from, to));
        EXPECT_LT(midway.height(), std::max(from, to));
        EXPECT_EQ(midway.height(), panel()->height());
        EXPECT_EQ(midway.top(), opened.top());
        clock.advanceBy(120);
        const QRect settled = bar().popup()->geometry();
        EXPECT_EQ(settled.height(), to);
        EXPECT_EQ(settled.top(), opened.top());
        EXPECT_EQ(settled.center().x(), opened.center().x());
    }
}

} // namespace
