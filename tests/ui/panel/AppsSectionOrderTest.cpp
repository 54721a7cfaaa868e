// SPDX-License-Identifier: GPL-3.0-or-later
// The application rows hold their places while they are in use, driven through the panel's window
// as the platform delivers the pointer: a drag pins its application, whose row must not run from
// under the hand; the engine's order comes once the pointer leaves the list or the row's popover
// closes, the rows sliding there.

#include "PanelTesting.h"

#include "ui/kit/Fader.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/RoutePill.h"
#include "ui/panel/RoutingPicker.h"
#include "ui/panel/RoutingRow.h"

#include "../kit/KitWidgetTesting.h"

#include <QCursor>
#include <QTest>
#include <QWindow>

#include <chrono>

using paneltest::appID;

namespace {

class AppsSectionOrderTest : public paneltest::PanelViewFixture {
protected:
    void TearDown() override
    {
        panel.reset();
        PanelViewFixture::TearDown();
    }

    // The panel in a window of its own, its applications A…D playing and E present but silent.
    AppsSection& showPanel()
    {
        loadScenario(appsScenario(4, 1));
        startEngine();
        panel = std::make_unique<MenuBarPanel>(*engine, *localization);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel->content()->appsSection();
    }

    QWindow* window() const { return panel->windowHandle(); }
    QPoint inPanel(const QWidget* widget, QPoint at) const { return widget->mapTo(panel.get(), at); }
    QPoint centreOf(const QWidget* widget) const { return inPanel(widget, widget->rect().center()); }

    // The application whose row is under a point of the panel.
    QString appAt(QPoint at) const
    {
        for (QWidget* widget = panel->childAt(at); widget; widget = widget->parentWidget()) {
            if (const auto* row = qobject_cast<AppRow*>(widget))
                return row->appID();
        }
        return {};
    }

    // The pointer moved to `at` in the panel, as the platform moves it and tells the window.
    void pointTo(QPoint at)
    {
        QCursor::setPos(panel->mapToGlobal(at));
        QTest::mouseMove(window(), at);
    }

    // A press at `at`, a move `dx` sideways and a release, as a hand drags a fader.
    void drag(QPoint at, int dx)
    {
        pointTo(at);
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        pointTo(at + QPoint(dx / 2, 0));
        pointTo(at + QPoint(dx, 0));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at + QPoint(dx, 0));
    }

    // The list refreshes as the engine's loop does it, `seconds` later.
    void refreshAfter(double seconds)
    {
        clock->advance(std::chrono::milliseconds(int(seconds * 1000)));
        hardware->advance(std::uint32_t(seconds * 48000));
        engine->refreshApps();
        QCoreApplication::processEvents();
    }

    QStringList shownOrder(const AppsSection& section) const
    {
        QStringList ids;
        for (const AppRow* row : section.rows())
            ids.append(row->appID());
        return ids;
    }

    QStringList engineOrder() const
    {
        QStringList ids;
        for (const auto& app : engine->apps())
            ids.append(app->id());
        return ids;
    }

    std::unique_ptr<MenuBarPanel> panel;
};

TEST_F(AppsSectionOrderTest, TwoDragsAtTheSamePlaceChangeTheSameApplication)
{
    kittest::ManualAnimationDriver animations;
    AppsSection& section = showPanel();
    ASSERT_EQ(engineOrder(), (QStringList{appID(0), appID(1), appID(2), appID(3)}));
    const QPoint fader = centreOf(section.rows()[2]->fader());
    ASSERT_EQ(appAt(fader), appID(2));

    // The first drag sets App C's volume, which pins it: from the next refresh on the engine
    // lists it first.
    drag(fader, -60);
    const float first = stateOf(appID(2)).volume;
    EXPECT_LT(first, 1.0f);
    ASSERT_TRUE(stateOf(appID(2)).isPinned);
    refreshAfter(0.5);
    ASSERT_EQ(engineOrder().first(), appID(2));
    EXPECT_EQ(appAt(fader), appID(2)) << "the row ran from under the pointer";

    // Two seconds later, after a refresh of the list, a silent application is adjusted elsewhere
    // and comes in below the held rows; then the second drag at the same place.
    refreshAfter(1.5);
    engine->setVolume(0.8f, appID(4));
    refreshAfter(0.1);
    ASSERT_EQ(section.rows().size(), 5);
    EXPECT_EQ(section.rows().last()->appID(), appID(4));
    EXPECT_EQ(appAt(fader), appID(2));
    drag(fader, -90);
    EXPECT_LT(stateOf(appID(2)).volume, first);
    for (const int other : {0, 1, 3}) {
        EXPECT_EQ(stateOf(appID(other)).volume, 1.0f) << "the drag changed App " << other;
        EXPECT_FALSE(stateOf(appID(other)).isPinned) << other;
    }
    ASSERT_NE(shownOrder(section), engineOrder());

    // The pointer leaves the list for the footer: the rows slide to the engine's order in 0.16 s.
    AppRow* moved = section.row(appID(2));
    const int heldTop = moved->y();
    pointTo(centreOf(panel->footer()));
    EXPECT_EQ(shownOrder(section), engineOrder());
    ASSERT_EQ(section.rows().first(), moved);
    animations.advanceBy(AppsSection::moveMilliseconds / 2);
    EXPECT_LT(moved->y(), heldTop);
    EXPECT_GT(moved->y(), 0);
    animations.advanceBy(AppsSection::moveMilliseconds);
    EXPECT_EQ(moved->y(), 0);
    EXPECT_EQ(appAt(fader), engineOrder()[2]);
}

TEST_F(AppsSectionOrderTest, TheRowsHoldWhileARowsPopoverIsOpenAndTakeTheOrderWhenItCloses)
{
    AppsSection& section = showPanel();
    AppRow* row = section.row(appID(3));
    const QPoint pill = centreOf(row->routePill());
    pointTo(pill);
    QTest::mouseClick(window(), Qt::LeftButton, {}, pill);
    RoutingPicker* picker = row->routingPicker();
    ASSERT_NE(picker, nullptr);
    QWindow* popover = picker->window()->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));

    // A device ticked in the popover routes App D, which pins it, while the pointer is on the
    // popover and no longer over the list.
    RoutingRow* device = nullptr;
    for (RoutingRow* candidate : picker->findChildren<RoutingRow*>()) {
        if (candidate->objectName() != QLatin1String("systemDefaultRow"))
            device = candidate;
    }
    ASSERT_NE(device, nullptr);
    const QPoint at = device->mapTo(picker->window(), device->rect().center());
    QCursor::setPos(picker->window()->mapToGlobal(at));
    QTest::mouseMove(popover, at);
    QTest::mouseClick(popover, Qt::LeftButton, {}, at);
    ASSERT_TRUE(stateOf(appID(3)).isPinned);
    refreshAfter(0.5);
    ASSERT_EQ(engineOrder().first(), appID(3));
    EXPECT_TRUE(section.isHoldingOrder());
    EXPECT_EQ(section.rows().last(), row);

    // The popover closes: the engine's order is taken.
    QTest::keyClick(popover, Qt::Key_Escape);
    QTRY_VERIFY(!row->isShowingRouting());
    QTRY_COMPARE(shownOrder(section), engineOrder());
}

TEST_F(AppsSectionOrderTest, AClosedPanelOpensInTheEnginesOrder)
{
    AppsSection& section = showPanel();
    const QPoint fader = centreOf(section.rows()[1]->fader());
    drag(fader, -60);
    refreshAfter(0.5);
    ASSERT_EQ(engineOrder().first(), appID(1));
    ASSERT_NE(shownOrder(section), engineOrder());
    panel->hide();
    EXPECT_EQ(shownOrder(section), engineOrder());
    panel->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(section.rows().first()->y(), 0);
}

} // namespace
