// SPDX-License-Identifier: GPL-3.0-or-later
// The panel under the keyboard, in the popup's window: Tab goes through the controls in reading
// order (header, device cards, application rows in the order shown, footer), a row's fader takes
// the arrow keys, and Space and Return press what has the focus.

#include "PanelTesting.h"

#include "ui/kit/BandFader.h"
#include "ui/kit/Fader.h"
#include "ui/kit/FocusOrder.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/SettingsGlyphLink.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/BoostChip.h"
#include "ui/panel/DeviceCard.h"
#include "ui/panel/DeviceStrip.h"
#include "ui/panel/EQPanel.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/RoutePill.h"
#include "ui/shell/StatusPopover.h"

#include <QAccessible>
#include <QLayout>
#include <QTest>

using paneltest::appID;

namespace {

class PanelKeyboardTest : public paneltest::PanelViewFixture {
protected:
    void TearDown() override
    {
        popover.reset();
        PanelViewFixture::TearDown();
    }

    // The panel in the window that stands in for the popup, shown and active, with no control
    // holding the focus yet.
    MenuBarPanel& showPanel()
    {
        popover = std::make_unique<StatusPopover>(StatusPopover::Kind::window);
        panel = new MenuBarPanel(*engine, *localization);
        popover->setRoot(new ThemedRoot(panel));
        popover->setContentSize(QSize(MenuBarPanel::panelWidth, 700));
        popover->show();
        popover->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(popover.get()));
        return *panel;
    }

    QWidget* focus() const { return QApplication::focusWidget(); }

    // Tabs until `target` has the focus; the widgets passed on the way, `target` last.
    QList<QWidget*> tabTo(QWidget* target, int limit = 80)
    {
        QList<QWidget*> passed;
        for (int i = 0; i < limit && focus() != target; ++i) {
            QTest::keyClick(focus() ? focus() : popover.get(), Qt::Key_Tab);
            passed.append(focus());
        }
        EXPECT_EQ(focus(), target);
        return passed;
    }

    AppRow& rowOf(const QString& id)
    {
        for (AppRow* row : panel->content()->appsSection()->rows()) {
            if (row->appID() == id)
                return *row;
        }
        ADD_FAILURE() << "no row for " << id.toStdString();
        return *panel->content()->appsSection()->rows().first();
    }

    std::unique_ptr<StatusPopover> popover;
    MenuBarPanel* panel = nullptr;
};

TEST_F(PanelKeyboardTest, TabGoesThroughThePanelInReadingOrderAndTheArrowsMoveAFocusedFader)
{
    loadScenario(appsScenario(3));
    startEngine();
    MenuBarPanel& p = showPanel();
    const QList<AppRow*> rows = p.content()->appsSection()->rows();
    ASSERT_EQ(rows.size(), 3);
    const QList<DeviceCard*> cards = p.content()->deviceStrip()->cards();
    ASSERT_GE(cards.size(), 2);

    // The header's gear and quit first, then each card whole (the card, its mute, its fader), then
    // the rows from the top.
    EXPECT_EQ(tabTo(p.header()->settingsLink()).size(), 1);
    const QList<QWidget*> cardsInOrder{p.header()->quitButton(), cards[0], cards[0]->muteGlyph(),
                                       cards[0]->fader(), cards[1]};
    for (QWidget* expected : cardsInOrder) {
        QTest::keyClick(focus(), Qt::Key_Tab);
        EXPECT_EQ(focus(), expected);
    }
    const QList<QWidget*> firstRow = tabTo(rows[0]->fader());
    ASSERT_GE(firstRow.size(), 5);
    EXPECT_EQ(firstRow.mid(firstRow.size() - 5),
              (QList<QWidget*>{rows[0]->boostChip(), rows[0]->routePill(), rows[0]->muteButton(),
                               rows[0]->eqButton(), rows[0]->fader()}));
    // The boost chip shows while the keyboard is in its row, and both Tab and Shift+Tab reach it
    // in its place, before the route pill.
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_EQ(focus(), rows[1]->boostChip());
    EXPECT_TRUE(rows[1]->boostChip()->isVisible());
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_EQ(focus(), rows[1]->routePill());
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), rows[1]->boostChip());
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), rows[0]->fader());
    EXPECT_FALSE(rows[1]->boostChip()->isVisible());

    // The arrows move the application's volume by 1 %, Page Down by 10 %.
    const QString id = rows[0]->appID();
    const float before = stateOf(id).volume;
    QTest::keyClick(focus(), Qt::Key_Left);
    EXPECT_NEAR(stateOf(id).volume, before - 0.01f, 1e-5f);
    QTest::keyClick(focus(), Qt::Key_PageDown);
    EXPECT_NEAR(stateOf(id).volume, before - 0.11f, 1e-5f);

    // Space on the mute button mutes; Return on the equaliser button opens the editor, whose band
    // faders come next in the order and move by half a decibel.
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focus(), rows[0]->muteButton());
    QTest::keyClick(focus(), Qt::Key_Space);
    EXPECT_TRUE(stateOf(id).isMuted);
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTest::keyClick(focus(), Qt::Key_Return);
    ASSERT_EQ(engine->expandedAppID(), std::optional<QString>(id));
    QCoreApplication::processEvents();
    auto* firstBand = rows[0]->editor()->findChild<BandFader*>(QStringLiteral("band0"));
    ASSERT_NE(firstBand, nullptr);
    tabTo(firstBand);
    QTest::keyClick(focus(), Qt::Key_Up);
    EXPECT_FLOAT_EQ(stateOf(id).eq.gains[0], 0.5f);
}

// Every control Tab stops at has a name a screen reader can say, glyph buttons and faders included.
TEST_F(PanelKeyboardTest, EveryTabStopHasAnAccessibleName)
{
    loadScenario(appsScenario(2));
    startEngine();
    engine->setExpandedApp(appID(0));
    showPanel();
    QCoreApplication::processEvents();
    const QList<QWidget*> stops = FocusOrder::controls(popover.get());
    ASSERT_GT(stops.size(), 20);
    for (QWidget* stop : stops) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stop);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << stop->metaObject()->className() << " " << stop->objectName().toStdString();
    }
}

// A row that moved (an application set by the user goes first) is read where it stands now.
TEST_F(PanelKeyboardTest, ARowThatMovedIsReachedWhereItStands)
{
    loadScenario(appsScenario(3));
    startEngine();
    MenuBarPanel& p = showPanel();
    const QList<AppRow*> before = p.content()->appsSection()->rows();
    ASSERT_EQ(before.size(), 3);
    AppRow* last = before.last();
    engine->setPinned(true, last->appID());
    engine->refreshApps();
    QCoreApplication::processEvents();
    ASSERT_EQ(p.content()->appsSection()->rows().first(), last);
    p.layout()->activate();
    QCoreApplication::processEvents();

    const QList<QWidget*> passed = tabTo(last->routePill());
    for (AppRow* other : before) {
        if (other != last) {
            EXPECT_FALSE(passed.contains(other->routePill())) << "passed a row below it first";
        }
    }
}

// Escape still closes the popup with a control focused: the controls leave it to the popup.
TEST_F(PanelKeyboardTest, EscapeClosesThePopupWhereverTheFocusIs)
{
    startEngine();
    popover = std::make_unique<StatusPopover>(StatusPopover::Kind::popup);
    panel = new MenuBarPanel(*engine, *localization);
    popover->setRoot(new ThemedRoot(panel));
    popover->setContentSize(QSize(MenuBarPanel::panelWidth, 500));
    popover->show();
    QCoreApplication::processEvents();
    QTest::keyClick(popover.get(), Qt::Key_Tab);
    QTest::keyClick(focus(), Qt::Key_Tab);
    ASSERT_NE(focus(), nullptr);
    ASSERT_TRUE(popover->isAncestorOf(focus()));
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());

    popover->show();
    QCoreApplication::processEvents();
    Fader* fader = rowOf(QString::fromLatin1(player)).fader();
    QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(fader->width() / 2, fader->height() / 2));
    ASSERT_TRUE(fader->hasFocus());
    QTest::keyClick(fader, Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
}

// A row leaves the list, or the popup goes, while the keyboard is on a row's fader: it goes quietly.
TEST_F(PanelKeyboardTest, ARowThatGoesWhileItHoldsTheFocusGoesQuietly)
{
    loadScenario(appsScenario(2));
    startEngine();
    MenuBarPanel& p = showPanel();
    AppRow* row = p.content()->appsSection()->rows().first();
    tabTo(row->fader());
    const QString id = row->appID();
    engine->setIgnored(true, id);
    engine->refreshApps();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(p.content()->appsSection()->rows().size(), 1);
    QTest::keyClick(focus() ? focus() : popover.get(), Qt::Key_Tab);
    EXPECT_NE(focus(), nullptr);

    // The whole popup deleted (the program quits) with the keyboard on a row's fader.
    tabTo(p.content()->appsSection()->rows().first()->fader());
    popover.reset();
    EXPECT_EQ(focus(), nullptr);
}

// A fader just dragged keeps the focus, so the keys fine-tune it.
TEST_F(PanelKeyboardTest, AFaderJustDraggedTakesTheArrowKeys)
{
    startEngine();
    MenuBarPanel& p = showPanel();
    AppRow& row = rowOf(QString::fromLatin1(player));
    Fader* fader = row.fader();
    const QPoint middle(fader->width() / 2, fader->height() / 2);
    QTest::mousePress(fader, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(fader, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(fader->hasFocus());
    const float dragged = stateOf(QString::fromLatin1(player)).volume;
    QTest::keyClick(fader, Qt::Key_Right);
    QTest::keyClick(fader, Qt::Key_Right);
    EXPECT_NEAR(stateOf(QString::fromLatin1(player)).volume, dragged + 0.02f, 1e-5f);
    (void)p;
}

} // namespace
