// SPDX-License-Identifier: GPL-3.0-or-later
// Hover follows the pointer, not the last enter or leave Qt happened to send: a panel that hides
// forgets it, a panel that shows reads where the pointer is, and a row that moves away from under a
// still pointer gives it to whatever is there now. Driven through the panel's window with the
// pointer placed as the platform would place it.

#include "PanelTesting.h"

#include "../kit/KitWidgetTesting.h"

#include "ui/kit/GlyphButton.h"
#include "ui/kit/SettingsGlyphLink.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/BoostChip.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"
#include "ui/panel/PanelHeader.h"

#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

namespace {

class PanelHoverTest : public paneltest::PanelViewFixture {
protected:
    void TearDown() override
    {
        panel.reset();
        PanelViewFixture::TearDown();
    }

    MenuBarPanel& showPanel()
    {
        panel = std::make_unique<MenuBarPanel>(*engine, *localization);
        panel->move(0, 0);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }

    // The pointer moved to the middle of `widget`, as the platform moves it and tells the window.
    void pointTo(const QWidget* widget)
    {
        const QPoint at = widget->mapTo(panel.get(), widget->rect().center());
        QCursor::setPos(panel->mapToGlobal(at));
        QTest::mouseMove(panel->windowHandle(), at);
        QCoreApplication::processEvents();
    }

    QList<AppRow*> hoveredRows() const
    {
        QList<AppRow*> hovered;
        for (AppRow* row : panel->content()->appsSection()->rows()) {
            if (row->isHovering())
                hovered.append(row);
        }
        return hovered;
    }

    std::unique_ptr<MenuBarPanel> panel;
};

TEST_F(PanelHoverTest, HidingForgetsTheHoverAndShowingReadsThePointer)
{
    loadScenario(appsScenario(4));
    startEngine();
    MenuBarPanel& p = showPanel();
    const QList<AppRow*> rows = p.content()->appsSection()->rows();
    ASSERT_EQ(rows.size(), 4);

    pointTo(rows[1]);
    ASSERT_EQ(hoveredRows(), QList<AppRow*>{rows[1]});
    EXPECT_TRUE(rows[1]->boostChip()->isVisible());

    // The popup closes under the still pointer: nothing is left hovered.
    p.hide();
    EXPECT_TRUE(hoveredRows().isEmpty());
    EXPECT_TRUE(rows[1]->boostChip()->isHidden());

    // It opens again with the pointer over another row: that row alone is hovered.
    QCursor::setPos(rows[3]->mapToGlobal(rows[3]->rect().center()));
    p.show();
    paneltest::flushPaints();
    EXPECT_EQ(hoveredRows(), QList<AppRow*>{rows[3]});
    EXPECT_TRUE(rows[3]->boostChip()->isVisible());
    EXPECT_TRUE(rows[1]->boostChip()->isHidden());
}

TEST_F(PanelHoverTest, TheGearForgetsItsHoverWhenThePopupCloses)
{
    startEngine();
    MenuBarPanel& p = showPanel();
    SettingsGlyphLink* gear = p.header()->settingsLink();
    pointTo(gear);
    ASSERT_TRUE(gear->isHovering());
    // The gear opened the settings window, which closes the popup.
    p.hide();
    EXPECT_FALSE(gear->isHovering());
    p.show();
    QCursor::setPos(p.mapToGlobal(QPoint(2, p.height() - 2)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(gear->isHovering());
}

TEST_F(PanelHoverTest, ARowThatMovesFromUnderThePointerGivesUpTheHover)
{
    loadScenario(appsScenario(4));
    startEngine();
    MenuBarPanel& p = showPanel();
    const QList<AppRow*> rows = p.content()->appsSection()->rows();
    ASSERT_EQ(rows.size(), 4);
    pointTo(rows[2]);
    ASSERT_EQ(hoveredRows(), QList<AppRow*>{rows[2]});

    // The first application stops: its row goes and the rows below move up under the pointer,
    // which now stands over the fourth.
    hardware->setProcessRunning(600, false);
    engine->refreshApps();
    paneltest::flushPaints();
    ASSERT_EQ(p.content()->appsSection()->rows().size(), 3);
    EXPECT_EQ(hoveredRows(), QList<AppRow*>{rows[3]});
    EXPECT_TRUE(rows[2]->boostChip()->isHidden());
}

TEST_F(PanelHoverTest, TheWheelScrollsTheHoverOverToTheRowNowUnderThePointer)
{
    loadScenario(appsScenario(12));
    startEngine();
    MenuBarPanel& p = showPanel();
    const QList<AppRow*> rows = p.content()->appsSection()->rows();
    ASSERT_EQ(rows.size(), 12);
    QScrollBar& scroll = *p.scrollArea()->verticalScrollBar();
    ASSERT_GT(scroll.maximum(), 0);

    // The pointer rests near the left edge of the second row, away from its controls, and the
    // wheel turns there: the list scrolls under it.
    const QPoint at = rows[1]->mapTo(&p, QPoint(4, rows[1]->height() / 2));
    QCursor::setPos(p.mapToGlobal(at));
    QTest::mouseMove(p.windowHandle(), at);
    QCoreApplication::processEvents();
    ASSERT_EQ(hoveredRows(), QList<AppRow*>{rows[1]});
    // Nothing in a row takes the wheel away from its controls, so it reaches the list's viewport
    // (Qt passes a wheel up only when it comes from the platform: it is sent there).
    ASSERT_EQ(QApplication::widgetAt(p.mapToGlobal(at))->window(), &p);
    QWidget& viewport = *p.scrollArea()->viewport();
    kittest::wheelNotches(viewport, viewport.mapFrom(&p, at), -2);
    ASSERT_GT(scroll.value(), 0);
    QCoreApplication::processEvents();

    // The row that scrolled away gives up its hover, and the one that came under the pointer has it.
    AppRow* nowUnder = nullptr;
    for (AppRow* row : rows) {
        if (QRect(row->mapTo(&p, QPoint(0, 0)), row->size()).contains(at))
            nowUnder = row;
    }
    ASSERT_NE(nowUnder, nullptr);
    ASSERT_NE(nowUnder, rows[1]);
    EXPECT_EQ(hoveredRows(), QList<AppRow*>{nowUnder});
    EXPECT_TRUE(rows[1]->boostChip()->isHidden());
    EXPECT_TRUE(nowUnder->boostChip()->isVisible());
}

} // namespace
