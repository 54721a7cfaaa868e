// SPDX-License-Identifier: GPL-3.0-or-later
// The panel root: its height for the engine's state and the animation towards it, the footer's
// status and dot, the master bar, the banner, a change of language or theme, and which widgets a
// meter tick repaints.

#include "PanelTesting.h"

#include "ui/kit/GlyphButton.h"
#include "ui/kit/LevelMeter.h"
#include "ui/kit/MeterFrames.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SettingsGlyphLink.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/ThemedRoot.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/DeviceCard.h"
#include "ui/panel/DeviceStrip.h"
#include "ui/panel/HiddenDevicesSection.h"
#include "ui/panel/MasterMeter.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PermissionBanner.h"
#include "ui/panel/RowLevelMeter.h"

#include "../kit/KitWidgetTesting.h"

#include "platform/system/ApplicationServices.h"
#include "settings/AppSettings.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <set>

using paneltest::appID;

namespace {

class MenuBarPanelTest : public paneltest::PanelViewFixture {
protected:
    void SetUp() override
    {
        PanelViewFixture::SetUp();
        settings = std::make_unique<AppSettings>(*defaults, services);
    }

    void TearDown() override
    {
        panel.reset();
        settings.reset();
        PanelViewFixture::TearDown();
    }

    // The whole panel drawn over transparency at `ratio` device pixels per point, as the gallery and
    // a doubled screen draw it.
    static QImage render(MenuBarPanel& p, qreal ratio)
    {
        QImage image(p.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        p.render(&image);
        return image;
    }

    MenuBarPanel& showPanel()
    {
        panel = std::make_unique<MenuBarPanel>(*engine, *localization);
        panel->show();
        QCoreApplication::processEvents();
        return *panel;
    }

    RecordingApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MenuBarPanel> panel;
};

TEST(MenuBarPanelHeight, FollowsTheTable)
{
    struct Case {
        int apps;
        bool expanded;
        bool blocked;
        int height;
    };
    const Case cases[] = {
        {0, false, false, 344}, {1, false, false, 296},  {5, false, false, 624},
        {6, false, false, 700}, {10, false, false, 700}, {1, true, false, 612},
        {0, false, true, 448},  {0, true, false, 660},   {2, true, true, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarPanel::heightFor(c.apps, c.expanded, c.blocked), c.height)
            << c.apps << " apps, expanded " << c.expanded << ", blocked " << c.blocked;
}

TEST_F(MenuBarPanelTest, TakesItsHeightFromTheEngineAndAnimatesToANewOne)
{
    kittest::ManualAnimationDriver clock;
    startEngine();
    MenuBarPanel& p = showPanel();
    ASSERT_EQ(engine->apps().size(), 1); // the player
    EXPECT_EQ(p.panelHeight(), 296);
    EXPECT_EQ(p.height(), 296);
    EXPECT_EQ(p.width(), 408);

    QSignalSpy steps(&p, &MenuBarPanel::heightChanged);
    // An expanded application adds the editor's room even when it is not listed.
    engine->setExpandedApp(QStringLiteral("org.example.Gone"));
    EXPECT_EQ(p.panelHeight(), 612);
    EXPECT_EQ(p.height(), 296); // nothing jumps
    clock.advanceBy(80);
    EXPECT_GT(p.height(), 296);
    EXPECT_LT(p.height(), 612);
    clock.advanceBy(120);
    EXPECT_EQ(p.height(), 612);
    EXPECT_EQ(p.sizeHint().height(), 612);
    ASSERT_GE(steps.size(), 3);
    EXPECT_EQ(steps.last().first().toInt(), 612);
}

TEST_F(MenuBarPanelTest, FooterStatusAndDotFollowTheFirstRuleThatApplies)
{
    const auto relaunch = [this](const QByteArray& scenario, bool tapsFail) -> PanelFooter& {
        panel.reset();
        engine.reset();
        loadScenario(scenario);
        if (tapsFail)
            hardware->failCall(sim::Call::CreateProcessTap, -1);
        else
            hardware->clearFault(sim::Call::CreateProcessTap);
        startEngine();
        return *showPanel().footer();
    };

    // No application: the dot is grey and the footer says nothing is playing.
    PanelFooter* footer = &relaunch(appsScenario(0), false);
    EXPECT_EQ(footer->status()->text(), QStringLiteral("Nothing is playing"));
    EXPECT_EQ(footer->dot()->role(), &Palette::textTertiary);
    EXPECT_EQ(footer->version()->text(), QStringLiteral("v") + PanelFooter::shortVersion());

    // Applications listed: the count of the devices the user has not hidden.
    footer = &relaunch(baseScenario(), false);
    EXPECT_EQ(footer->status()->text(), QStringLiteral("3 devices"));
    EXPECT_EQ(footer->dot()->role(), &Palette::accent);
    engine->hideDevice(QStringLiteral("buds"));
    EXPECT_EQ(footer->status()->text(), QStringLiteral("2 devices"));

    // A failed tap wins over both, said in words and in the interface's language, and the dot
    // turns to the warning colour: a lit dot beside a failure would say all is well.
    footer = &relaunch(baseScenario(), true);
    ASSERT_TRUE(engine->lastTapError());
    ASSERT_FALSE(engine->apps().isEmpty());
    EXPECT_EQ(footer->status()->text(),
              QStringLiteral("Tap failed: the sound server refused the request (-1)"));
    EXPECT_EQ(footer->dot()->role(), &Palette::warm);
    localization->setLanguage(AppLanguage::german);
    EXPECT_EQ(footer->status()->text(),
              QStringLiteral("Abgriff gescheitert: Der Soundserver lehnte die Anfrage ab (-1)"));
}

TEST(PanelFooterVersion, IsTheApplicationVersionOrOnePointZero)
{
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(PanelFooter::shortVersion(), QStringLiteral("1.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    EXPECT_EQ(PanelFooter::shortVersion(), QStringLiteral("2.3"));
    QCoreApplication::setApplicationVersion(saved);
}

TEST(MasterMeterFill, RisesOnACurveAndStopsAtTheEnd)
{
    struct Case {
        float peak;
        qreal width;
    };
    const Case cases[] = {{0.0f, 0.0}, {0.5f, 408.0 * 0.68302}, {1.0f, 408.0}, {1.7f, 408.0}, {-0.2f, 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(MasterMeter::fillWidth(c.peak, 408.0), c.width, 0.01) << c.peak;
    EXPECT_EQ(MasterMeter::fillWidth(std::nanf(""), 408.0), 0.0);
}

TEST_F(MenuBarPanelTest, BannerShowsWhileCaptureIsBlockedAndRetryClearsIt)
{
    hardware->setCaptureDenied(true);
    startEngine();
    MenuBarPanel& p = showPanel();
    EXPECT_FALSE(p.permissionBanner()->isVisible());
    tick(int(AudioEngine::silentTicksBeforeRelease) + 1);
    ASSERT_TRUE(engine->audioCaptureBlocked());
    EXPECT_TRUE(p.permissionBanner()->isVisible());
    EXPECT_EQ(p.panelHeight(), 296 + 104);
    // The explanation wraps at its full height, in a long language too.
    localization->setLanguage(AppLanguage::german);
    paneltest::flushPaints();
    RoleLabel* body = p.permissionBanner()->body();
    EXPECT_GE(body->height(), body->heightForWidth(body->width()));
    EXPECT_GT(body->height(), QFontMetrics(body->font()).height());

    QTest::mouseClick(p.permissionBanner()->retryButton(), Qt::LeftButton);
    EXPECT_FALSE(engine->audioCaptureBlocked());
    EXPECT_FALSE(p.permissionBanner()->isVisible());
}

TEST_F(MenuBarPanelTest, ANewLanguageShowsAtOnce)
{
    startEngine();
    MenuBarPanel& p = showPanel();
    localization->setLanguage(AppLanguage::german);
    EXPECT_EQ(p.header()->subtitle()->text(), localization->t(QStringLiteral("app.subtitle")));
    EXPECT_EQ(p.footer()->status()->text(), QStringLiteral("3 Geräte"));
    // The retry is said as a retry, never with the row menu's destructive reset.
    EXPECT_EQ(p.permissionBanner()->retryButton()->text(), QStringLiteral("Erneut versuchen"));
    localization->setLanguage(AppLanguage::english);
    EXPECT_EQ(p.permissionBanner()->retryButton()->text(), QStringLiteral("Retry"));
}

TEST_F(MenuBarPanelTest, TheSettingsLinkAsksForTheSettings)
{
    startEngine();
    MenuBarPanel& p = showPanel();
    QSignalSpy requests(&p, &MenuBarPanel::settingsRequested);
    QTest::mouseClick(p.header()->settingsLink(), Qt::LeftButton);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(p.header()->quitButton()->toolTip(), QStringLiteral("Quit Quillmere"));
}

TEST_F(MenuBarPanelTest, ThePanelDrawsInTheSchemeOfTheWindowItIsShownIn)
{
    startEngine();
    MenuBarPanel* shown = host(new MenuBarPanel(*engine, *localization), MenuBarPanel::panelWidth);
    struct Case {
        ThemedRoot::ColorScheme window;
        AppTheme theme;
        const Palette* drawn;
    };
    // The window's scheme is decided in one place, from the theme and the desktop; the panel holds
    // no scheme of its own that could disagree with it.
    const Case cases[] = {
        {ThemedRoot::ColorScheme::Light, AppTheme::system, &Palette::light()},
        {ThemedRoot::ColorScheme::Dark, AppTheme::system, &Palette::dark()},
        {ThemedRoot::ColorScheme::Dark, AppTheme::light, &Palette::dark()},
    };
    for (const Case& c : cases) {
        settings->setTheme(c.theme);
        root->setColorScheme(c.window);
        for (const QWidget* part : std::initializer_list<const QWidget*>{
                 shown->header(), shown->masterMeter(), shown->content(), shown->footer()})
            EXPECT_EQ(&Palette::of(part), c.drawn) << part->metaObject()->className();
    }
}

// A device card scrolled half under the top of the scrolling area is cut at that edge: whichever
// of its texts or controls straddles it, nothing of the card shows over the hairline and the meter
// above, at one device pixel per point or at two.
TEST_F(MenuBarPanelTest, ACardScrolledUnderTheTopEdgeIsCutThere)
{
    loadScenario(appsScenario(6));
    startEngine();
    engine->setExpandedApp(appID(5));
    MenuBarPanel& p = showPanel();
    QScrollBar& scroll = *p.scrollArea()->verticalScrollBar();
    const DeviceCard& card = *p.content()->deviceStrip()->cards().first();
    const int edge = p.scrollArea()->viewport()->mapTo(&p, QPoint(0, 0)).y();

    // Offsets that put the middle of each of the card's parts on the edge.
    std::set<int> offsets;
    for (const QWidget* part : card.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isVisible())
            offsets.insert(part->mapTo(p.content(), QPoint(0, part->height() / 2)).y());
    }
    ASSERT_GE(offsets.size(), 3u);
    ASSERT_GE(scroll.maximum(), *offsets.rbegin());

    for (const qreal ratio : {1.0, 2.0}) {
        // Unscrolled, the content starts below the edge: what shows above it is the panel's own.
        scroll.setValue(0);
        const int height = int(edge * ratio);
        const QImage above = render(p, ratio).copy(0, 0, int(p.width() * ratio), height);
        for (const int offset : offsets) {
            scroll.setValue(offset);
            ASSERT_LT(card.mapTo(&p, QPoint(0, 0)).y(), edge);
            const QImage shown = render(p, ratio).copy(0, 0, int(p.width() * ratio), height);
            EXPECT_EQ(shown, above) << "scrolled by " << offset << " at " << ratio << " pixels per point";
        }
    }
}

// The last row of a long list scrolled into view, its equaliser button clicked: the list follows the
// card as it grows, so the editor opens in sight rather than under the footer.
TEST_F(MenuBarPanelTest, AnEditorOpenedAtTheBottomOfALongListScrollsIntoView)
{
    kittest::ManualAnimationDriver animations;
    loadScenario(appsScenario(13));
    startEngine();
    MenuBarPanel& p = showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QScrollBar& scroll = *p.scrollArea()->verticalScrollBar();
    scroll.setValue(scroll.maximum());
    const int bottom = scroll.value();
    AppRow* last = p.content()->appsSection()->rows().last();
    QWidget* viewport = p.scrollArea()->viewport();
    const auto cardBottom = [&] { return last->mapTo(viewport, QPoint(0, last->height())).y(); };
    ASSERT_LE(cardBottom(), viewport->height());

    const QPoint button = last->eqButton()->mapTo(&p, last->eqButton()->rect().center());
    QTest::mouseMove(p.windowHandle(), button);
    QTest::mouseClick(p.windowHandle(), Qt::LeftButton, {}, button);
    ASSERT_EQ(engine->expandedAppID(), std::optional<QString>(last->appID()));
    // Half way through the expansion the list is already on its way down.
    animations.advanceBy(90);
    EXPECT_GT(scroll.value(), bottom);
    EXPECT_LE(cardBottom(), viewport->height());
    animations.advanceBy(300);
    ASSERT_NE(last->editor(), nullptr);
    EXPECT_EQ(last->height(), last->mainRow()->height() + last->editor()->height() + 8);
    EXPECT_LE(cardBottom(), viewport->height()) << "the open editor ends under the footer";
    EXPECT_GE(last->mapTo(viewport, QPoint(0, 0)).y(), 0);
}

// A window with less room than the panel asks for (a short screen): the panel takes the window's
// height, its header and footer whole, and the list scrolls inside to its last row.
TEST_F(MenuBarPanelTest, AShorterWindowGetsTheWholePanelWithTheListScrollingInside)
{
    loadScenario(appsScenario(13));
    startEngine();
    MenuBarPanel* shown = host(new MenuBarPanel(*engine, *localization), MenuBarPanel::panelWidth);
    ASSERT_EQ(shown->panelHeight(), 700);
    root->setFixedHeight(450);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown->height(), 450);
    EXPECT_EQ(shown->footer()->mapTo(root.get(), QPoint(0, shown->footer()->height())).y(), 450);
    QScrollBar& scroll = *shown->scrollArea()->verticalScrollBar();
    scroll.setValue(scroll.maximum());
    const AppRow* last = shown->content()->appsSection()->rows().last();
    EXPECT_LE(last->mapTo(shown->scrollArea()->viewport(), QPoint(0, last->height())).y(),
              shown->scrollArea()->viewport()->height());
}

// Hidden devices are listed at the end of the scrolling sections: the panel takes their room too,
// so they open above the footer rather than under it.
TEST_F(MenuBarPanelTest, TheHiddenDevicesOpenAboveTheFooter)
{
    startEngine();
    engine->hideDevice(QStringLiteral("usb"));
    engine->hideDevice(QStringLiteral("buds"));
    MenuBarPanel& p = showPanel();
    kittest::ManualAnimationDriver animations;
    animations.advanceBy(200);
    paneltest::flushPaints();
    const HiddenDevicesSection* hidden = p.content()->hiddenDevicesSection();
    ASSERT_FALSE(hidden->isHidden());
    QWidget* viewport = p.scrollArea()->viewport();
    EXPECT_LE(hidden->mapTo(viewport, QPoint(0, hidden->height())).y(), viewport->height());
    EXPECT_EQ(p.scrollArea()->verticalScrollBar()->value(), 0);

    // Shown again, the devices leave the list and the panel gives back its room.
    const int withHidden = p.height();
    engine->unhideDevice(QStringLiteral("usb"));
    engine->unhideDevice(QStringLiteral("buds"));
    animations.advanceBy(200);
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_LT(p.height(), withHidden);
    EXPECT_EQ(p.height(), MenuBarPanel::heightFor(1, false, false));
}

// Each opening starts at the top of the list, wherever the last one left it.
TEST_F(MenuBarPanelTest, ThePanelOpensAtTheTopOfTheList)
{
    loadScenario(appsScenario(13));
    startEngine();
    MenuBarPanel& p = showPanel();
    QScrollBar& scroll = *p.scrollArea()->verticalScrollBar();
    ASSERT_GT(scroll.maximum(), 0);
    scroll.setValue(scroll.maximum());
    p.hide();
    p.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.value(), 0);
}

TEST_F(MenuBarPanelTest, AMeterTickRepaintsTheMetersAndNothingElse)
{
    loadScenario(appsScenario(6));
    startEngine();
    MenuBarPanel& p = showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    const QList<AppRow*> rows = p.content()->appsSection()->rows();
    ASSERT_EQ(rows.size(), 6);
    paneltest::flushPaints();

    paneltest::PaintCounter counter(p);
    kittest::ManualMeterClock frames;
    tick();
    // The meters show the tick in the next frame of their shared clock, all in the same one.
    frames.advanceBy(MeterFrames::frameMilliseconds);
    paneltest::flushPaints();

    QSet<const QObject*> expected{p.masterMeter()};
    for (AppRow* row : rows) {
        EXPECT_GE(counter.paints(row->meter()), 1) << row->appID().toStdString();
        expected.insert(row->meter());
    }
    EXPECT_GE(counter.paints(p.masterMeter()), 1);
    for (const QObject* widget : counter.painted())
        EXPECT_TRUE(expected.contains(widget)) << widget->metaObject()->className();

    // An unchanged republish of the list repaints nothing at all.
    counter.reset();
    engine->refreshApps();
    paneltest::flushPaints();
    EXPECT_TRUE(counter.painted().isEmpty());
}

// The popup spends most of its life hidden: meter ticks then start no fades and wake nothing, and
// the panel shown again reads every level of now, settled rather than fading up from stale ones.
TEST_F(MenuBarPanelTest, AHiddenPanelLeavesMeterTicksAloneAndShowsTheCurrentLevelsWhenShown)
{
    loadScenario(appsScenario(6));
    startEngine();
    MenuBarPanel& p = showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    const QList<AppRow*> rows = p.content()->appsSection()->rows();
    ASSERT_EQ(rows.size(), 6);
    const auto runningFades = [] { return MeterFrames::shared().isRunning() ? 1 : 0; };

    p.hide();
    kittest::ManualAnimationDriver clock;
    clock.advanceBy(200);
    // The applications start playing while nobody looks.
    tick(3);
    EXPECT_EQ(runningFades(), 0);
    for (AppRow* row : rows)
        EXPECT_NE(row->meter()->level(), engine->meterLevels().value(row->appID()))
            << row->appID().toStdString();
    EXPECT_NE(p.masterMeter()->shownPeak(), engine->peakLevel());

    p.show();
    EXPECT_EQ(runningFades(), 0);
    for (AppRow* row : rows)
        EXPECT_EQ(row->meter()->level(), engine->meterLevels().value(row->appID()))
            << row->appID().toStdString();
    EXPECT_EQ(p.masterMeter()->shownPeak(), engine->peakLevel());
}

// The open panel's level bar holds the engine's watch on the levels: the meters keep moving while
// it is shown, and once it is closed an engine whose taps all hear their applications stops
// ticking for nobody.
TEST_F(MenuBarPanelTest, TheOpenPanelKeepsTheMetersTickingAndAClosedOneLetsTheEngineRest)
{
    loadScenario(appsScenario(2));
    startEngine();
    tick(2); // every tap has heard its application
    MenuBarPanel& p = showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QTest::qWait(int(3 * AudioEngine::meterInterval.count()));
    EXPECT_TRUE(engine->isMeterLoopRunning());

    p.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine->isMeterLoopRunning(); }, 3000));
    p.show();
    EXPECT_TRUE(engine->isMeterLoopRunning());
}

} // namespace
