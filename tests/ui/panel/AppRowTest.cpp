// SPDX-License-Identifier: GPL-3.0-or-later
// The application row: the values it derives from the stored state and the devices, and the engine
// calls its controls and menu make when a user presses, drags and turns the wheel over them.

#include "PanelTesting.h"

#include "audio/apps/AudioApp.h"

#include "ui/kit/Fader.h"
#include "ui/kit/Format.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/panel/AppIconView.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/BoostChip.h"
#include "ui/panel/EQPanel.h"
#include "ui/panel/RoutePill.h"
#include "ui/panel/RoutingPicker.h"
#include "ui/panel/RoutingRow.h"
#include "ui/panel/RowLevelMeter.h"

#include "../kit/KitWidgetTesting.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPointer>
#include <QTest>

using paneltest::appID;

namespace {

TEST(AppRowReadout, IsTheTapGainInDecibels)
{
    struct Case {
        float volume;
        float boost;
        QString text;
    };
    const Case cases[] = {
        {1.0f, 1.0f, QStringLiteral("0.0")},           {0.5f, 1.0f, QStringLiteral("-12.0")},
        {1.0f, 4.0f, QStringLiteral("+12.0")},         {0.01f, 1.0f, QStringLiteral(u"\u2212\u221E")},
        {0.0f, 4.0f, QStringLiteral(u"\u2212\u221E")}, {0.0101f, 1.0f, QStringLiteral("-79.8")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format::shortDecibels(AppRow::readoutDecibels(c.volume, c.boost)), c.text)
            << c.volume << " x" << c.boost;
}

TEST(BoostChipCycle, LabelsTheWholeBoostAndStepsOneToFourAndRound)
{
    struct Case {
        std::optional<float> stored;
        QString label;
        float next;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("1×"), 2.0f}, {1.0f, QStringLiteral("1×"), 2.0f},
        {2.5f, QStringLiteral("2×"), 3.5f},         {3.0f, QStringLiteral("3×"), 4.0f},
        {4.0f, QStringLiteral("4×"), 1.0f},
    };
    for (const Case& c : cases) {
        AppAudioState state;
        if (c.stored)
            state.boost = *c.stored;
        EXPECT_EQ(BoostChip::label(c.stored.value_or(1.0f)), c.label);
        EXPECT_EQ(BoostChip::nextBoost(state), c.next);
    }
}

TEST(RoutePillName, CutsLongNamesByUserPerceivedCharacters)
{
    const QString accent = QStringLiteral(u"e\u0301"); // one character, two code units
    struct Case {
        QString name;
        QString shown;
    };
    const Case cases[] = {
        {QString(28, QLatin1Char('a')), QString(28, QLatin1Char('a'))},
        {QString(29, QLatin1Char('a')), QString(27, QLatin1Char('a')) + QChar(0x2026)},
        {accent.repeated(28), accent.repeated(28)},
        {accent.repeated(29), accent.repeated(27) + QChar(0x2026)},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoutePill::shortName(c.name), c.shown) << c.name.toStdString();
}

class AppRowTest : public paneltest::PanelViewFixture {
protected:
    AppsSection& showSection()
    {
        auto* section = host(new AppsSection(*engine, *localization), 384);
        root->resize(384, root->sizeHint().height());
        QCoreApplication::processEvents();
        return *section;
    }

    AppRow& rowOf(AppsSection& section, const QString& id)
    {
        AppRow* row = section.row(id);
        EXPECT_NE(row, nullptr) << id.toStdString();
        return *row;
    }
};

TEST_F(AppRowTest, RoutePillNamesTheRouteFromTheDevicesTheEngineKnows)
{
    startEngine();
    struct Case {
        std::optional<QStringList> route;
        QString symbol;
        QString label;
        bool isExplicit;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("arrow.triangle.branch"), QStringLiteral("System default"), false},
        {QStringList{QStringLiteral("usb")}, QStringLiteral("cable.connector"), QStringLiteral("USB DAC"),
         true},
        {QStringList{QStringLiteral("unplugged")}, QStringLiteral("speaker.wave.2"),
         QStringLiteral("Unknown"), true},
        {QStringList{}, QStringLiteral("speaker.wave.2"), QStringLiteral("Unknown"), true},
        {QStringList{QStringLiteral("usb"), QStringLiteral("unplugged"), QStringLiteral("buds")},
         QStringLiteral("square.stack.3d.up"), QStringLiteral("3 devices"), true},
    };
    for (const Case& c : cases) {
        AppAudioState state;
        state.routeDeviceUIDs = c.route;
        const RoutePill::Route route = RoutePill::routeFor(state, engine->outputDevices(), *localization);
        EXPECT_EQ(route.symbol, c.symbol);
        EXPECT_EQ(route.label, c.label);
        EXPECT_EQ(route.isExplicit, c.isExplicit);
    }
    // Nothing stored reads as the default state.
    EXPECT_FALSE(RoutePill::routeFor(engine->appState(QStringLiteral("org.example.NeverChanged")),
                                     engine->outputDevices(), *localization)
                     .isExplicit);
}

TEST_F(AppRowTest, ShowsTheStoredStateAndTheDefaultsWhenNoneIsStored)
{
    startEngine();
    AppsSection& section = showSection();
    AppRow& row = rowOf(section, player);

    // Nothing stored: unity, no pin, the boost chip only under the pointer, unmuted.
    EXPECT_EQ(row.readout()->text(), QStringLiteral("0.0"));
    EXPECT_TRUE(row.pinMark()->isHidden());
    EXPECT_TRUE(row.boostChip()->isHidden());
    EXPECT_EQ(row.muteButton()->systemName(), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_FALSE(row.muteButton()->isActive());
    EXPECT_EQ(row.routePill()->route().label, QStringLiteral("System default"));
    EXPECT_FALSE(row.iconView()->isDimmed());
    kittest::enter(row, {5, 5});
    EXPECT_FALSE(row.boostChip()->isHidden());
    EXPECT_EQ(row.boostChip()->boost(), 1.0f);
    kittest::leave(row);
    EXPECT_TRUE(row.boostChip()->isHidden());

    // Muted, boosted and pinned: the number stays, its colour and the glyph change.
    engine->setVolume(0.5f, player);
    engine->setBoost(2.5f, player);
    engine->setMuted(true, player);
    EXPECT_EQ(row.readout()->text(), QStringLiteral("-4.1"));
    EXPECT_EQ(row.readout()->role(), &Palette::textTertiary);
    EXPECT_FALSE(row.boostChip()->isHidden());
    EXPECT_EQ(BoostChip::label(row.boostChip()->boost()), QStringLiteral("2×"));
    EXPECT_FALSE(row.pinMark()->isHidden());
    EXPECT_EQ(row.muteButton()->systemName(), QStringLiteral("speaker.slash.fill"));
    EXPECT_TRUE(row.muteButton()->isActive());
    EXPECT_TRUE(row.meter()->isFaded());
    EXPECT_EQ(row.muteButton()->toolTip(), QStringLiteral("Unmute"));
}

TEST_F(AppRowTest, AStateChangeReachesTheRowOfItsApplicationAlone)
{
    startEngine();
    engine->setPinned(true, chat); // listed beside the player
    AppsSection& section = showSection();
    AppRow& playerRow = rowOf(section, player);
    AppRow& chatRow = rowOf(section, chat);
    const QString chatName = chatRow.nameLabel()->text();

    // Both applications are renamed behind the engine's back: a row that works out again what it
    // shows picks its new name up, a row left alone keeps the old one.
    for (AppRow* row : {&playerRow, &chatRow}) {
        AudioApp& app = *row->app();
        app.merge(app.processObjectIDs(), app.name() + QStringLiteral(" renamed"), app.isRunningOutput(),
                  app.pid());
    }
    engine->setVolume(0.5f, player);
    EXPECT_EQ(playerRow.readout()->text(), QStringLiteral("-12.0"));
    EXPECT_EQ(playerRow.nameLabel()->text(), QStringLiteral("Player renamed"));
    EXPECT_EQ(chatRow.nameLabel()->text(), chatName);

    engine->setMuted(true, chat);
    EXPECT_TRUE(chatRow.muteButton()->isActive());
    EXPECT_EQ(chatRow.nameLabel()->text(), chatName + QStringLiteral(" renamed"));
}

TEST_F(AppRowTest, ALongNameGivesWayToTheControlsAndKeepsItsGapBeforeThem)
{
    QByteArray scenario = baseScenario();
    scenario.replace(R"("displayName": "Player")",
                     R"("displayName": "Player of Every Sound There Is, with a Name Too Long for Its Row")");
    loadScenario(scenario);
    startEngine();
    AppsSection& section = showSection();
    AppRow& row = rowOf(section, player);
    const QRect name = row.nameLabel()->geometry();
    // Nothing stands between the name and the route pill (no pin mark, no boost chip): the
    // spacer's 4 points and the line's spacing of 5 on either side of it.
    ASSERT_TRUE(row.pinMark()->isHidden());
    ASSERT_TRUE(row.boostChip()->isHidden());
    EXPECT_LT(name.width(), row.nameLabel()->sizeHint().width());
    EXPECT_EQ(row.routePill()->geometry().left() - name.right() - 1, 5 + 4 + 5);
}

// In a language with a long default label the route pill gives the name room first: it shrinks to
// its symbol and a short form before the name is cut below about twelve characters, and then says
// its whole label as its tooltip. A name that fits leaves the pill whole.
TEST_F(AppRowTest, TheRoutePillShrinksBeforeTheNameIsCutShort)
{
    QByteArray scenario = baseScenario();
    scenario.replace(R"("displayName": "Player")", R"("displayName": "example-tone-generator")");
    loadScenario(scenario);
    startEngine();
    engine->setPinned(true, chat);
    engine->refreshApps();
    localization->setLanguage(AppLanguage::spanish);
    AppsSection& section = showSection();
    paneltest::flushPaints();
    AppRow& row = rowOf(section, player);
    RoleLabel& name = *row.nameLabel();
    // The characters of the name that show before the ellipsis.
    const auto shownCharacters = [&name] {
        const QString shown =
            QFontMetricsF(name.font()).elidedText(name.text(), Qt::ElideRight, name.width() + 0.5);
        return shown == name.text() ? shown.size() : shown.size() - 1;
    };
    EXPECT_NE(row.routePill()->form(), RoutePill::Form::whole);
    EXPECT_GE(shownCharacters(), 12) << "the name is cut below twelve characters";
    EXPECT_EQ(row.routePill()->toolTip(), localization->t(QStringLiteral("common.systemDefault")));

    // A route to a device: the short form is the start of its name.
    engine->setRoute(QStringList{QStringLiteral("usb")}, player);
    paneltest::flushPaints();
    EXPECT_GE(shownCharacters(), 12);
    if (row.routePill()->form() == RoutePill::Form::shortened) {
        EXPECT_EQ(row.routePill()->shownLabel(),
                  RoutePill::shortName(row.routePill()->route().label, RoutePill::shortNameLimit));
    }

    // With room enough again (a wider row) the pill is whole again.
    engine->setRoute(std::nullopt, player);
    root->resize(700, root->height());
    paneltest::flushPaints();
    EXPECT_EQ(row.routePill()->form(), RoutePill::Form::whole);
    root->resize(384, root->height());
    paneltest::flushPaints();

    // The short name of the chat application leaves the pill whole, with its help as the tooltip.
    AppRow& chatRow = rowOf(section, chat);
    EXPECT_EQ(chatRow.routePill()->form(), RoutePill::Form::whole);
    EXPECT_EQ(chatRow.routePill()->toolTip(), localization->t(QStringLiteral("action.route")));
}

TEST_F(AppRowTest, AListedAppThatIsSilentIsDimmedWithThePlaceholderIcon)
{
    startEngine();
    engine->setPinned(true, chat); // listed while silent
    AppsSection& section = showSection();
    AppRow& row = rowOf(section, chat);
    EXPECT_TRUE(row.iconView()->isDimmed());
    EXPECT_FALSE(row.iconView()->hasImage()); // no icon theme offscreen
    EXPECT_FALSE(rowOf(section, player).iconView()->isDimmed());
}

TEST_F(AppRowTest, FaderDragAndWheelSetTheVolume)
{
    startEngine();
    AppsSection& section = showSection();
    AppRow& row = rowOf(section, player);
    Fader& fader = *row.fader();
    const qreal y = fader.height() / 2.0;

    kittest::press(fader, {fader.width() - 1.0, y});
    kittest::dragTo(fader, {fader.width() / 2.0, y});
    kittest::release(fader, {fader.width() / 2.0, y});
    EXPECT_NEAR(stateOf(player).volume, 0.5f, 0.05f);
    EXPECT_TRUE(stateOf(player).isPinned);
    EXPECT_NE(row.readout()->text(), QStringLiteral("0.0"));

    const float dragged = stateOf(player).volume;
    kittest::enter(fader, {fader.width() / 2.0, y});
    kittest::wheelNotches(fader, {fader.width() / 2.0, y}, 1);
    EXPECT_GT(stateOf(player).volume, dragged);
    EXPECT_LT(stateOf(player).volume, dragged + 0.1f);
    kittest::leave(fader);
}

TEST_F(AppRowTest, ButtonsMuteBoostAndExpandThroughTheEngine)
{
    startEngine();
    engine->setPinned(true, chat);
    AppsSection& section = showSection();
    AppRow& playerRow = rowOf(section, player);
    AppRow& chatRow = rowOf(section, chat);

    QTest::mouseClick(playerRow.muteButton(), Qt::LeftButton);
    EXPECT_TRUE(stateOf(player).isMuted);
    QTest::mouseClick(playerRow.muteButton(), Qt::LeftButton);
    EXPECT_FALSE(stateOf(player).isMuted);

    kittest::enter(playerRow, {5, 5});
    const float expected[] = {2.0f, 3.0f, 4.0f, 1.0f};
    for (float boost : expected) {
        QTest::mouseClick(playerRow.boostChip(), Qt::LeftButton);
        EXPECT_EQ(stateOf(player).boost, boost);
    }

    // One editor at a time: opening another closes the first; a second click closes it.
    QTest::mouseClick(playerRow.eqButton(), Qt::LeftButton);
    EXPECT_EQ(engine->expandedAppID(), std::optional<QString>(player));
    EXPECT_TRUE(playerRow.eqButton()->isActive());
    QTest::mouseClick(chatRow.eqButton(), Qt::LeftButton);
    EXPECT_EQ(engine->expandedAppID(), std::optional<QString>(chat));
    EXPECT_FALSE(playerRow.eqButton()->isActive());
    EXPECT_TRUE(chatRow.eqButton()->isActive());
    QTest::mouseClick(chatRow.eqButton(), Qt::LeftButton);
    EXPECT_FALSE(engine->expandedAppID());
}

TEST_F(AppRowTest, TheRoutePillOpensThePickerUnderItUntilAChoiceOrAClickElsewhereClosesIt)
{
    startEngine();
    AppsSection& section = showSection();
    QPointer<AppRow> row = &rowOf(section, player);
    const auto deviceRow = [](RoutingPicker* picker, const QString& title) -> RoutingRow* {
        for (RoutingRow* candidate : picker->findChildren<RoutingRow*>()) {
            if (candidate->title() == title)
                return candidate;
        }
        return nullptr;
    };
    // Clicks the pill and checks the popover it opens: a popup window under the pill, centred on
    // it, holding the picker of this row's application.
    const auto openFromPill = [&]() -> QPointer<QWidget> {
        EXPECT_FALSE(row->isShowingRouting());
        QTest::mouseClick(row->routePill(), Qt::LeftButton);
        EXPECT_TRUE(row->isShowingRouting());
        RoutingPicker* picker = row->routingPicker();
        if (!picker)
            return nullptr;
        EXPECT_EQ(picker->appID(), player);
        QWidget* popover = picker->window();
        EXPECT_TRUE(popover->isVisible());
        EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
        const QRect pill(row->routePill()->mapToGlobal(QPoint(0, 0)), row->routePill()->size());
        const QRect frame = popover->geometry();
        EXPECT_GT(frame.top(), pill.bottom());
        EXPECT_LE(frame.top(), pill.bottom() + 8) << "the popover hangs from the pill";
        EXPECT_LE(std::abs(frame.center().x() - pill.center().x()), 1);
        return popover;
    };

    // A device row leaves the popover open, so a second device can be ticked at once.
    QPointer<QWidget> popover = openFromPill();
    ASSERT_TRUE(popover);
    deviceRow(row->routingPicker(), QStringLiteral("USB DAC"))->click();
    EXPECT_EQ(stateOf(player).routeDeviceUIDs,
              (QStringList{QStringLiteral("speakers"), QStringLiteral("usb")}));
    EXPECT_TRUE(row->isShowingRouting());
    EXPECT_EQ(row->routePill()->route().label, QStringLiteral("2 devices"));

    struct Closing {
        const char* how;
        std::function<void(QWidget& popover)> close;
    };
    const Closing closings[] = {
        {"the system-default row",
         [&](QWidget&) {
             row->routingPicker()->findChild<RoutingRow*>(QStringLiteral("systemDefaultRow"))->click();
         }},
        {"a press elsewhere",
         [](QWidget& popover) { QTest::mousePress(&popover, Qt::LeftButton, {}, QPoint(-30, -30)); }},
        {"Escape", [](QWidget& popover) { QTest::keyClick(&popover, Qt::Key_Escape); }},
    };
    for (const Closing& c : closings) {
        SCOPED_TRACE(c.how);
        if (!popover)
            popover = openFromPill();
        ASSERT_TRUE(popover);
        c.close(*popover);
        EXPECT_FALSE(row->isShowingRouting());
        EXPECT_EQ(row->routingPicker(), nullptr);
        QTRY_VERIFY(popover.isNull());
    }
    EXPECT_EQ(stateOf(player).routeDeviceUIDs, std::nullopt) << "the system-default row follows the default";

    // An application that leaves the list takes its open popover with it.
    popover = openFromPill();
    ASSERT_TRUE(popover);
    engine->setIgnored(true, player);
    QTRY_VERIFY(row.isNull());
    EXPECT_TRUE(popover.isNull());
}

TEST_F(AppRowTest, TheExpandedRowSlidesItsEditorInAndOut)
{
    kittest::ManualAnimationDriver clock;
    startEngine();
    AppsSection& section = showSection();
    AppRow& row = rowOf(section, player);
    const int collapsed = row.sizeHint().height();
    EXPECT_EQ(row.editor(), nullptr);

    // The equaliser button opens it, and its own look changes with the card, not at once.
    GlyphButton& button = *row.eqButton();
    const QImage off = kittest::render(button);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(engine->expandedAppID(), std::optional<QString>(player));
    ASSERT_NE(qobject_cast<EQPanel*>(row.editor()), nullptr);
    const int expanded = collapsed + row.editor()->sizeHint().height() + 8;
    EXPECT_EQ(kittest::render(button), off);
    clock.advanceBy(96);
    EXPECT_GT(row.sizeHint().height(), collapsed);
    EXPECT_LT(row.sizeHint().height(), expanded);
    EXPECT_GT(button.activeAmount(), 0.2);
    EXPECT_LT(button.activeAmount(), 0.8);
    const QImage between = kittest::render(button);
    EXPECT_NE(between, off);
    clock.advanceBy(120);
    EXPECT_EQ(row.sizeHint().height(), expanded);
    EXPECT_EQ(button.activeAmount(), 1.0);
    EXPECT_NE(kittest::render(button), between);
    EXPECT_EQ(row.editor()->graphicsEffect(), nullptr);

    // Another application's editor closes this one; it leaves once it has slid away.
    engine->setExpandedApp(chat);
    EXPECT_NE(row.editor(), nullptr);
    clock.advanceBy(216);
    EXPECT_EQ(row.editor(), nullptr);
    EXPECT_EQ(row.sizeHint().height(), collapsed);
}

TEST_F(AppRowTest, ContextMenuPinsIgnoresAndResets)
{
    startEngine();
    AppsSection& section = showSection();
    AppRow& row = rowOf(section, player);

    const auto trigger = [&](AppRow& target, const QString& text) {
        const std::unique_ptr<QMenu> menu = target.contextMenu();
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == text) {
                action->trigger();
                return texts;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return texts;
    };

    trigger(row, QStringLiteral("Pin to top"));
    EXPECT_TRUE(stateOf(player).isPinned);
    {
        const std::unique_ptr<QMenu> menu = row.contextMenu();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Unpin"), QStringLiteral("Equaliser"),
                                      QStringLiteral("-"), QStringLiteral("Ignore this app"),
                                      QStringLiteral("-"), QStringLiteral("Reset")}));
    }

    // Reset puts everything the user hears back, and follows the default output again.
    engine->setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("buds")}, player);
    engine->setMuted(true, player);
    engine->setBoost(3.0f, player);
    engine->setVolume(0.2f, player);
    engine->setEQGain(6.0f, 3, player);
    trigger(row, QStringLiteral("Reset"));
    const AppAudioState& reset = stateOf(player);
    EXPECT_EQ(reset.volume, 1.0f);
    EXPECT_EQ(reset.boost, 1.0f);
    EXPECT_FALSE(reset.isMuted);
    EXPECT_EQ(reset.eq, EQSettings::flat());
    EXPECT_EQ(reset.eqPresetKey, std::optional<QString>(QStringLiteral("preset.flat")));
    EXPECT_FALSE(reset.routeDeviceUIDs);
    EXPECT_TRUE(reset.isPinned);

    trigger(row, QStringLiteral("Equaliser"));
    EXPECT_EQ(engine->expandedAppID(), std::optional<QString>(player));

    // Ignoring takes the application, and so its row, off the list.
    trigger(row, QStringLiteral("Ignore this app"));
    EXPECT_TRUE(stateOf(player).isIgnored);
    EXPECT_EQ(section.row(player), nullptr);
}

TEST_F(AppRowTest, RowsAreKeptByIdAcrossRepublishesAndMovedNotRebuilt)
{
    loadScenario(appsScenario(3));
    startEngine();
    AppsSection& section = showSection();
    ASSERT_EQ(section.rows().size(), 3);
    AppRow* first = section.rows()[0];
    AppRow* last = section.rows()[2];
    kittest::enter(*last, {5, 5});

    engine->refreshApps();
    EXPECT_EQ(section.rows()[0], first);
    EXPECT_TRUE(last->isHovering());

    // Pinning the last moves it to the top; the same row object, still hovered.
    engine->setPinned(true, last->appID());
    engine->refreshApps();
    EXPECT_EQ(section.rows()[0], last);
    EXPECT_EQ(section.rows()[1], first);
    EXPECT_TRUE(last->isHovering());
    EXPECT_EQ(section.playingCount()->text(), QStringLiteral("3"));

    // An application that stops and is not kept by any setting leaves; the others stay.
    hardware->setProcessRunning(601, false);
    engine->refreshApps();
    EXPECT_EQ(section.rows().size(), 2);
    EXPECT_EQ(section.row(appID(1)), nullptr);
    EXPECT_EQ(section.rows()[1], first);
    EXPECT_EQ(section.playingCount()->text(), QStringLiteral("2"));
}

} // namespace
