// SPDX-License-Identifier: GPL-3.0-or-later
// The device strip and its cards: what a card shows for the engine's values, and the engine calls
// a click, the mute glyph, the fader and the menu make; hiding and showing a device again.

#include "PanelTesting.h"

#include "ui/kit/Fader.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/panel/DeviceCard.h"
#include "ui/panel/DeviceStrip.h"
#include "ui/panel/HiddenDeviceRow.h"
#include "ui/panel/HiddenDevicesSection.h"
#include "ui/panel/PanelContent.h"

#include "../kit/KitWidgetTesting.h"

#include <QMenu>
#include <QTest>
#include <QWindow>

namespace {

class DeviceStripTest : public paneltest::PanelViewFixture {
protected:
    PanelContent& showContent()
    {
        auto* content = host(new PanelContent(*engine, *localization), 384);
        return *content;
    }

    DeviceCard& cardOf(DeviceStrip& strip, const QString& uid)
    {
        for (DeviceCard* card : strip.cards()) {
            if (card->device().uid == uid)
                return *card;
        }
        ADD_FAILURE() << "no card for " << uid.toStdString();
        return *strip.cards().first();
    }

    static void triggerMenuItem(DeviceCard& card, const QString& text)
    {
        const std::unique_ptr<QMenu> menu = card.contextMenu();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
};

TEST_F(DeviceStripTest, CardsShowTheEnginesValuesForTheirDevice)
{
    startEngine();
    PanelContent& content = showContent();
    DeviceStrip& strip = *content.deviceStrip();
    ASSERT_EQ(strip.cards().size(), 3);

    struct Case {
        QString uid;
        bool isDefault;
        float volume;
        bool hasVolume;
    };
    const Case cases[] = {
        {QStringLiteral("speakers"), true, 0.7f, true},
        {QStringLiteral("usb"), false, 0.5f, true},
        // No volume control: no entry in the engine's volumes, shown as 1 with a dash.
        {QStringLiteral("buds"), false, 1.0f, false},
    };
    for (const Case& c : cases) {
        DeviceCard& card = cardOf(strip, c.uid);
        EXPECT_EQ(card.look().isDefault, c.isDefault) << c.uid.toStdString();
        EXPECT_NEAR(card.look().volume, c.volume, 1e-6) << c.uid.toStdString();
        EXPECT_EQ(card.look().hasVolume, c.hasVolume) << c.uid.toStdString();
        EXPECT_EQ(card.fader()->isEnabled(), c.hasVolume);
        EXPECT_EQ(card.toolTip().isEmpty(), c.hasVolume);
        EXPECT_FALSE(card.look().isMuted);
        EXPECT_EQ(card.muteGlyph()->systemName(), QStringLiteral("speaker.fill"));
    }

    // Muting shows at once, with the stored volume kept.
    QTest::mouseClick(cardOf(strip, QStringLiteral("usb")).muteGlyph(), Qt::LeftButton);
    DeviceCard& usb = cardOf(strip, QStringLiteral("usb"));
    EXPECT_TRUE(usb.look().isMuted);
    EXPECT_EQ(usb.muteGlyph()->systemName(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(usb.muteGlyph()->role(), &Palette::warm);
    EXPECT_NEAR(usb.look().volume, 0.5f, 1e-6);
    // The glyph took the click: the card's own click (make it the default) did not happen.
    EXPECT_EQ(engine->defaultOutputUID(), std::optional<QString>(QStringLiteral("speakers")));
}

TEST_F(DeviceStripTest, AClickMakesTheDefaultAndTheFaderSetsTheVolume)
{
    startEngine();
    PanelContent& content = showContent();
    DeviceStrip& strip = *content.deviceStrip();
    DeviceCard* usb = &cardOf(strip, QStringLiteral("usb"));
    QTest::mouseClick(usb, Qt::LeftButton, {}, QPoint(usb->width() / 2, 8));
    EXPECT_EQ(engine->defaultOutputUID(), std::optional<QString>(QStringLiteral("usb")));
    usb = &cardOf(strip, QStringLiteral("usb"));
    EXPECT_TRUE(usb->look().isDefault);
    EXPECT_FALSE(cardOf(strip, QStringLiteral("speakers")).look().isDefault);

    Fader& fader = *cardOf(strip, QStringLiteral("speakers")).fader();
    const qreal y = fader.height() / 2.0;
    kittest::press(fader, {0.0, y});
    kittest::release(fader, {0.0, y});
    EXPECT_NEAR(engine->deviceVolumes().value(QStringLiteral("speakers")), 0.0f, 0.02f);

    // A device without a volume ignores the fader.
    Fader& buds = *cardOf(strip, QStringLiteral("buds")).fader();
    kittest::press(buds, {0.0, y});
    kittest::release(buds, {0.0, y});
    EXPECT_FALSE(engine->deviceVolumes().contains(QStringLiteral("buds")));
}

// A press and a drag on a card's fader act on that fader alone, also where the device has no volume
// to set and the fader is disabled: the card's own click (make it the default) never sees them.
TEST_F(DeviceStripTest, APressOnAFaderThatCannotSetItsVolumeLeavesTheDefault)
{
    startEngine();
    // Wide enough for every card to show whole.
    PanelContent& content = *host(new PanelContent(*engine, *localization), 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QWindow* window = root->windowHandle();
    for (const QString& uid : {QStringLiteral("buds"), QStringLiteral("usb")}) {
        const Fader& fader = *cardOf(*content.deviceStrip(), uid).fader();
        const QPoint from = fader.mapTo(root.get(), QPoint(4, fader.height() / 2));
        const QPoint to = from + QPoint(fader.width() / 2, 0);
        ASSERT_TRUE(root->rect().contains(to)) << uid.toStdString();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        EXPECT_EQ(engine->defaultOutputUID(), std::optional<QString>(QStringLiteral("speakers")))
            << "a press on the fader of " << uid.toStdString() << " made it the default";
    }
    EXPECT_FALSE(engine->deviceVolumes().contains(QStringLiteral("buds")));
    EXPECT_GT(engine->deviceVolumes().value(QStringLiteral("usb")), 0.1f);
}

// The right edge fades out only where there is more to scroll to: cards that all fit are drawn
// whole, the last one undimmed.
TEST_F(DeviceStripTest, TheEdgeFadesOnlyWhenTheStripScrolls)
{
    startEngine();
    // As wide as the panel, whose strip holds two cards exactly.
    PanelContent& content = *host(new PanelContent(*engine, *localization), 408);
    DeviceStrip& strip = *content.deviceStrip();
    // The line through the middle of the second card, near its right edge (at the strip's right
    // edge), as the strip draws it and as the card alone draws it.
    const auto lastCardEdge = [&strip](bool inStrip) {
        DeviceCard& card = *strip.cards()[1];
        const QImage image = kittest::render(inStrip ? static_cast<QWidget&>(strip) : card);
        const QPoint origin = inStrip ? card.mapTo(&strip, QPoint(0, 0)) : QPoint(0, 0);
        QList<QColor> line;
        for (int x = card.width() - 20; x < card.width() - 4; ++x)
            line.append(image.pixelColor(origin + QPoint(x, card.height() / 2)));
        return line;
    };
    // Three cards do not fit: the second one runs under the fade.
    ASSERT_EQ(strip.cards().size(), 3);
    EXPECT_NE(lastCardEdge(true), lastCardEdge(false));
    // Two fit exactly.
    engine->hideDevice(QStringLiteral("buds"));
    paneltest::flushPaints();
    ASSERT_EQ(strip.cards().size(), 2);
    ASSERT_LE(strip.cards().last()->mapTo(&strip, QPoint(strip.cards().last()->width(), 0)).x(),
              strip.width());
    EXPECT_EQ(lastCardEdge(true), lastCardEdge(false));
}

TEST_F(DeviceStripTest, HidingMovesADeviceToTheHiddenListAndShowingBringsItBack)
{
    startEngine();
    PanelContent& content = showContent();
    DeviceStrip& strip = *content.deviceStrip();
    HiddenDevicesSection& hidden = *content.hiddenDevicesSection();
    EXPECT_TRUE(hidden.isHidden());
    DeviceCard* speakers = &cardOf(strip, QStringLiteral("speakers"));

    triggerMenuItem(cardOf(strip, QStringLiteral("usb")), QStringLiteral("Hide device"));
    ASSERT_EQ(strip.cards().size(), 2);
    EXPECT_EQ(&cardOf(strip, QStringLiteral("speakers")), speakers); // kept, not rebuilt
    EXPECT_FALSE(hidden.isHidden());
    ASSERT_EQ(hidden.rows().size(), 1);
    EXPECT_EQ(hidden.rows().first()->device().uid, QStringLiteral("usb"));

    QTest::mouseClick(hidden.rows().first()->unhideButton(), Qt::LeftButton);
    EXPECT_EQ(strip.cards().size(), 3);
    EXPECT_TRUE(hidden.isHidden());

    // Every device hidden: the strip keeps its height with nothing in it.
    triggerMenuItem(cardOf(strip, QStringLiteral("usb")), QStringLiteral("Set as system output"));
    EXPECT_EQ(engine->defaultOutputUID(), std::optional<QString>(QStringLiteral("usb")));
    for (const QString& uid : {QStringLiteral("speakers"), QStringLiteral("usb"), QStringLiteral("buds")})
        engine->hideDevice(uid);
    EXPECT_TRUE(strip.cards().isEmpty());
    EXPECT_EQ(strip.height(), DeviceStrip::stripHeight);
    EXPECT_EQ(hidden.rows().size(), 3);
}

// A hidden device can be the system output: the hidden list marks it, and the mark follows the
// default to another device.
TEST_F(DeviceStripTest, TheHiddenListMarksTheDefaultDevice)
{
    startEngine();
    PanelContent& content = showContent();
    DeviceStrip& strip = *content.deviceStrip();
    HiddenDevicesSection& hidden = *content.hiddenDevicesSection();
    ASSERT_EQ(engine->defaultOutputUID(), std::optional<QString>(QStringLiteral("speakers")));
    triggerMenuItem(cardOf(strip, QStringLiteral("speakers")), QStringLiteral("Hide device"));
    triggerMenuItem(cardOf(strip, QStringLiteral("usb")), QStringLiteral("Hide device"));
    ASSERT_EQ(hidden.rows().size(), 2);
    QCoreApplication::processEvents();
    const auto markOf = [&](const QString& uid) -> RoleLabel* {
        for (HiddenDeviceRow* row : hidden.rows()) {
            if (row->device().uid == uid)
                return row->defaultMark();
        }
        return nullptr;
    };
    ASSERT_NE(markOf(QStringLiteral("speakers")), nullptr);
    EXPECT_EQ(markOf(QStringLiteral("speakers"))->text(), QStringLiteral("Default output"));
    EXPECT_TRUE(markOf(QStringLiteral("speakers"))->isVisibleTo(&hidden));
    EXPECT_EQ(markOf(QStringLiteral("usb")), nullptr);

    // The remaining card made the default with a click on it.
    DeviceCard& buds = cardOf(strip, QStringLiteral("buds"));
    QTest::mouseClick(&buds, Qt::LeftButton, {}, QPoint(buds.width() - 12, 8));
    ASSERT_EQ(engine->defaultOutputUID(), std::optional<QString>(QStringLiteral("buds")));
    EXPECT_EQ(markOf(QStringLiteral("speakers")), nullptr);
}

} // namespace
