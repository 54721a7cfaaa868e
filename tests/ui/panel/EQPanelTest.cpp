// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panel/EQPanel.h"

#include "PanelFixture.h"
#include "audio/eq/EQPresetLibrary.h"
#include "ui/kit/BandFader.h"
#include "ui/kit/Fader.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/KitWidgetTesting.h"
#include "ui/kit/RoleLabel.h"
#include "ui/panel/BypassChip.h"
#include "ui/panel/EQCurveCanvas.h"
#include "ui/panel/EQCurveWell.h"
#include "ui/panel/PresetMenu.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QtTest/QTest>

#include <functional>
#include <stdexcept>

namespace {

const EQPreset& preset(const QString& name)
{
    for (const EQPreset& p : EQPresetLibrary::builtIn()) {
        if (p.name == name)
            return p;
    }
    throw std::invalid_argument("no such preset");
}

class EQPanelTest : public PanelFixture {
protected:
    // Starts the engine only if no test has done so, so a test can store state with startEngine()
    // and setEQ or applyPreset first and then open the editor on that state. Each call hosts a new
    // EQPanel through host() at the given width, with the player's id by default.
    EQPanel& openEditor(const QString& id = QString::fromLatin1(player), int width = 400)
    {
        if (!engine)
            startEngine();
        return *host(new EQPanel(*engine, *localization, id), width);
    }

    // Looks a descendant of root up by object name. A missing one records a non-fatal expectation
    // failure carrying the name, and the call returns null.
    template <typename T> T* child(const char* name) const
    {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    PresetMenu* pill() const { return child<PresetMenu>("presetMenu"); }
    BypassChip* chip() const { return child<BypassChip>("bypassChip"); }
    EQCurveCanvas* curve() const { return child<EQCurveCanvas>("curve"); }
    RoleLabel* readout() const { return child<RoleLabel>("headroomReadout"); }
    // The faders are found by the object names band0 to band9. Unlike child(), a missing fader
    // records no failure here.
    BandFader* band(int index) const
    {
        return root->findChild<BandFader*>(QStringLiteral("band%1").arg(index));
    }

    // Opens the pill's menu and chooses the item of the preset with that English name.
    void choosePreset(const QString& name)
    {
        // The pill is clicked first and its menu is then fetched with openMenu(). The item is
        // matched by its object name, not its text, so choosing works the same whatever language
        // the menu is shown in.
        pill()->click();
        QMenu* menu = pill()->openMenu();
        // ASSERT inside a void helper only returns from the helper; the calling test goes on with
        // its own checks.
        ASSERT_TRUE(menu);
        QAction* item = menu->findChild<QAction*>(name);
        ASSERT_TRUE(item) << name.toStdString();
        item->trigger();
        menu->close();
        // Lets the triggered action and the menu's closing finish, so the assertions that follow
        // see the new state.
        QCoreApplication::processEvents();
    }

    // The menu's items as (title, checked), in order; the menu is closed again.
    std::vector<std::pair<QString, bool>> menuItems()
    {
        pill()->click();
        QMenu* menu = pill()->openMenu();
        std::vector<std::pair<QString, bool>> items;
        // With no menu the list is empty, so a size assertion on it fails cleanly.
        if (!menu)
            return items;
        for (QAction* action : menu->actions())
            items.emplace_back(action->text(), action->isChecked());
        menu->close();
        QCoreApplication::processEvents();
        return items;
    }

    // Joins the titles of every checked item. The result is empty when none is checked, so
    // comparing it with one title also shows that no second item is checked.
    QString checkedItem()
    {
        QString checked;
        for (const auto& [title, isChecked] : menuItems()) {
            if (isChecked)
                checked += title;
        }
        return checked;
    }

    // A press at the top of a band fader's track: +18 dB.
    void raiseBand(int index)
    {
        BandFader* fader = band(index);
        // Horizontally centred, two pixels below the top of the track. That is the top of the gain
        // range, which the edit tests read back as exactly 18 dB.
        const QPointF top(fader->width() / 2.0, fader->trackArea().top() + 2);
        kittest::press(*fader, top);
        kittest::release(*fader, top);
    }

    // The player's id, the application most tests edit and read back through stateOf(app).
    const QString app = QString::fromLatin1(player);
};

TEST_F(EQPanelTest, AnApplicationWithNoStoredStateShowsAFlatEnabledCustomCurve)
{
    openEditor(QStringLiteral("org.example.NeverChanged"));

    EXPECT_EQ(pill()->title(), QStringLiteral("Custom"));
    EXPECT_EQ(checkedItem(), QString());
    EXPECT_FALSE(chip()->isBypassed());
    EXPECT_EQ(curve()->settings(), EQSettings::flat());
    EXPECT_EQ(readout()->text(), QStringLiteral("0.0 dB"));
    // At exactly 0 dB the readout uses the tertiary text role; any other headroom value uses
    // another colour, as the headroom test checks.
    EXPECT_EQ(readout()->role(), &Palette::textTertiary);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(band(i)->isActive()) << i;
    EXPECT_EQ(child<RoleLabel>("title")->text(), QStringLiteral("10-BAND EQUALISER"));
    // Looking is not changing: nothing was stored for it.
    EXPECT_FALSE(engine->appStates().contains(QStringLiteral("org.example.NeverChanged")));
}

TEST_F(EQPanelTest, ThePresetMenuListsTheLibraryAndChecksTheStoredPreset)
{
    openEditor();
    const auto items = menuItems();
    // One item per built-in preset, in library order, each titled with the translation of that
    // preset's localization key.
    ASSERT_EQ(items.size(), EQPresetLibrary::builtIn().size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].first, localization->t(*EQPresetLibrary::builtIn()[i].localizationKey)) << i;

    choosePreset(QStringLiteral("Rock"));
    EXPECT_EQ(stateOf(app).eqPresetKey, QStringLiteral("preset.rock"));
    // Choosing a preset stores its key and its settings(true) as the application's curve.
    EXPECT_EQ(stateOf(app).eq, preset(QStringLiteral("Rock")).settings(true));
    EXPECT_EQ(pill()->title(), QStringLiteral("Rock"));
    EXPECT_EQ(checkedItem(), QStringLiteral("Rock"));
    EXPECT_EQ(curve()->settings(), stateOf(app).eq);
    EXPECT_TRUE(band(0)->isActive());
}

// The stored preset key is text that matches no library entry. The pill shows it verbatim and no
// menu item is checked.
TEST_F(EQPanelTest, AStoredKeyThatIsNoTableKeyIsShownAsItStands)
{
    startEngine();
    engine->setEQ(EQSettings::flat(), app, QStringLiteral("My own curve"));
    openEditor();
    EXPECT_EQ(pill()->title(), QStringLiteral("My own curve"));
    EXPECT_EQ(checkedItem(), QString());
}

TEST_F(EQPanelTest, BypassSwitchesOnlyTheEnabledFlagAndAPresetKeepsIt)
{
    openEditor();
    choosePreset(QStringLiteral("Bass Boost"));
    // A copy, not a reference: the same state is read again after the click and compared against
    // these values.
    const AppAudioState before = stateOf(app);

    chip()->click();
    const AppAudioState& bypassed = stateOf(app);
    EXPECT_FALSE(bypassed.eq.isEnabled);
    EXPECT_EQ(bypassed.eq.gains, before.eq.gains);
    EXPECT_EQ(bypassed.eq.preampDB, before.eq.preampDB);
    EXPECT_EQ(bypassed.eqPresetKey, before.eqPresetKey);
    EXPECT_TRUE(chip()->isBypassed());
    EXPECT_FALSE(curve()->settings().isEnabled);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(band(i)->isActive()) << i;
    EXPECT_EQ(pill()->title(), QStringLiteral("Bass Boost"));

    // A preset chosen while bypassed stays bypassed.
    choosePreset(QStringLiteral("Jazz"));
    EXPECT_FALSE(stateOf(app).eq.isEnabled);
    EXPECT_TRUE(chip()->isBypassed());

    chip()->click();
    EXPECT_TRUE(stateOf(app).eq.isEnabled);
    EXPECT_FALSE(chip()->isBypassed());
    EXPECT_TRUE(band(4)->isActive());
}

// Flatten overrides a bypass. It stores the flat settings under the "preset.flat" key and enables
// the curve again.
TEST_F(EQPanelTest, FlattenStoresTheFlatPresetAndEndsABypass)
{
    openEditor();
    choosePreset(QStringLiteral("Rock"));
    chip()->click();
    ASSERT_FALSE(stateOf(app).eq.isEnabled);

    child<GlyphButton>("flattenButton")->click();
    EXPECT_EQ(stateOf(app).eq, EQSettings::flat());
    EXPECT_EQ(stateOf(app).eqPresetKey, QStringLiteral("preset.flat"));
    EXPECT_EQ(pill()->title(), QStringLiteral("Flat"));
    EXPECT_EQ(checkedItem(), QStringLiteral("Flat"));
    EXPECT_FALSE(chip()->isBypassed());
    EXPECT_EQ(readout()->text(), QStringLiteral("0.0 dB"));
}

TEST_F(EQPanelTest, EditingABandAfterAPresetMakesTheCurveCustomAndEnablesIt)
{
    struct Case {
        const char* how;
        std::function<void()> edit;
        int band;
    };
    // Both ways of editing aim at band 3. The curve press lands at 250 Hz five pixels above the
    // +18 dB line, so reading back exactly 18 dB shows the gain is clamped to the top of the
    // range.
    const std::vector<Case> cases{
        {"band fader", [this] { raiseBand(3); }, 3},
        {"curve press",
         [this] {
             EQCurveCanvas* canvas = curve();
             kittest::press(*canvas, QPointF(canvas->xForFrequency(250), canvas->yForGain(18) - 5));
             kittest::release(*canvas, QPointF(canvas->xForFrequency(250), canvas->yForGain(18) - 5));
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        openEditor();
        choosePreset(QStringLiteral("Pop"));
        // Bypassing first shows that an edit turns the equaliser back on; the edit also drops the
        // preset key.
        chip()->click();
        ASSERT_FALSE(stateOf(app).eq.isEnabled);

        c.edit();
        const AppAudioState& edited = stateOf(app);
        EXPECT_EQ(edited.eqPresetKey, std::nullopt);
        EXPECT_FLOAT_EQ(edited.eq.gains[c.band], 18.0f);
        EXPECT_TRUE(edited.eq.isEnabled);
        EXPECT_EQ(edited.eq.preampDB, preset(QStringLiteral("Pop")).preampDB);
        EXPECT_EQ(pill()->title(), QStringLiteral("Custom"));
        EXPECT_FALSE(chip()->isBypassed());
        EXPECT_EQ(curve()->settings(), edited.eq);
        // Destroys the hosted panel so the next case hosts a fresh one. The engine and its stored
        // state are kept, so each case starts by choosing Pop and bypassing again.
        root.reset();
    }
}

TEST_F(EQPanelTest, ADragOnTheCurveReachesTheEngineAsSuccessiveBandGains)
{
    openEditor();
    EQCurveCanvas* canvas = curve();
    // In this ten-band layout 1 kHz falls in band 5 and 2 kHz in band 6; the drag checks these
    // indices.
    const double x1k = canvas->xForFrequency(1000);
    const double x2k = canvas->xForFrequency(2000);

    // The press alone stores a gain, before any move or release. Each drag step then reaches the
    // engine as its own gain.
    kittest::press(*canvas, QPointF(x1k, canvas->yForGain(6)));
    EXPECT_NEAR(stateOf(app).eq.gains[5], 6.0f, 1e-4);
    kittest::dragTo(*canvas, QPointF(x1k, canvas->yForGain(-9)));
    EXPECT_NEAR(stateOf(app).eq.gains[5], -9.0f, 1e-4);
    // Past the midpoint the next band takes over; the first keeps its last value.
    kittest::dragTo(*canvas, QPointF(x2k, canvas->yForGain(3)));
    kittest::release(*canvas, QPointF(x2k, canvas->yForGain(3)));
    EXPECT_NEAR(stateOf(app).eq.gains[5], -9.0f, 1e-4);
    EXPECT_NEAR(stateOf(app).eq.gains[6], 3.0f, 1e-4);
    // The band faders show the engine's values.
    EXPECT_EQ(curve()->settings(), stateOf(app).eq);
}

TEST_F(EQPanelTest, APressOnTheDragHintReachesTheCurveBeneathIt)
{
    openEditor();
    auto* well = root->findChild<EQCurveWell*>();
    const QPointF hint = well->hintRect().center();
    // The click goes to the window at the hint's centre, so normal hit testing decides which
    // widget gets it. The expected gain is read at the same point in the canvas's own coordinates.
    const QPoint inWindow = well->mapTo(root.get(), hint.toPoint());
    const QPointF onCanvas = curve()->mapFrom(well, hint.toPoint());

    // Through the window, as a real click is routed.
    QTest::mouseClick(root->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    const int band = curve()->bandAtX(onCanvas.x());
    EXPECT_NEAR(stateOf(app).eq.gains[band], curve()->gainAtY(onCanvas.y()), 1e-4);
    // The hint's centre lies low enough in the well to read as a cut of more than 5 dB.
    EXPECT_LT(stateOf(app).eq.gains[band], -5.0f);
}

TEST_F(EQPanelTest, TheHeadroomFaderKeepsThePresetAndStaysWithinItsRange)
{
    openEditor();
    choosePreset(QStringLiteral("Bass Boost"));
    // Bass Boost carries a −4 dB preamp, which the readout shows in the warm role.
    EXPECT_EQ(readout()->text(), QStringLiteral("-4.0 dB"));
    EXPECT_EQ(readout()->role(), &Palette::warm);

    Fader* headroom = child<Fader>("headroomFader");
    // Pressing at the fader's left and right edges gives its range, −18 dB to +6 dB. Unlike a band
    // edit, changing the headroom keeps the preset key and title.
    kittest::press(*headroom, QPointF(0, headroom->height() / 2.0));
    kittest::release(*headroom, QPointF(0, headroom->height() / 2.0));
    EXPECT_FLOAT_EQ(stateOf(app).eq.preampDB, -18.0f);
    EXPECT_EQ(readout()->text(), QStringLiteral("-18.0 dB"));

    kittest::press(*headroom, QPointF(headroom->width(), headroom->height() / 2.0));
    kittest::release(*headroom, QPointF(headroom->width(), headroom->height() / 2.0));
    EXPECT_FLOAT_EQ(stateOf(app).eq.preampDB, 6.0f);
    EXPECT_EQ(readout()->text(), QStringLiteral("+6.0 dB"));
    EXPECT_EQ(stateOf(app).eqPresetKey, QStringLiteral("preset.bassBoost"));
    EXPECT_EQ(pill()->title(), QStringLiteral("Bass Boost"));

    // Back to exactly 0 dB: the quiet colour again.
    engine->setEQPreamp(0.0f, app);
    EXPECT_EQ(readout()->text(), QStringLiteral("0.0 dB"));
    EXPECT_EQ(readout()->role(), &Palette::textTertiary);
}

TEST_F(EQPanelTest, TheCurveShowsTheLiveSpectrumOnlyWhileTheEditorIsShown)
{
    // The spectrum needs the application's tap and its expanded state. settle() gives the engine
    // time to fill a snapshot before the editor opens.
    startEngine();
    ASSERT_TRUE(tapOf(app));
    engine->setExpandedApp(app);
    settle(0.5);
    ASSERT_FALSE(engine->spectrumSnapshot(app).empty());

    EQPanel& editor = openEditor();
    auto* frames = editor.findChild<QTimer*>(QStringLiteral("spectrumFrames"));
    ASSERT_TRUE(frames);
    EXPECT_TRUE(frames->isActive());
    // QTRY_VERIFY polls because bars only arrive on a timer frame. The curve shows 40 of them.
    QTRY_VERIFY(!curve()->spectrum().empty());
    EXPECT_EQ(curve()->spectrum().size(), 40u);

    // Hiding the root stops the frame timer and showing it restarts it, so no spectrum frames run
    // for a hidden editor.
    root->hide();
    EXPECT_FALSE(frames->isActive());
    root->show();
    EXPECT_TRUE(frames->isActive());
}

TEST_F(EQPanelTest, AnApplicationWithoutATapHasNoSpectrumBars)
{
    // The chat application has no tap. The test waits up to five seconds for one real timer tick,
    // and that tick must still leave the curve without bars.
    openEditor(QString::fromLatin1(chat));
    engine->setExpandedApp(QString::fromLatin1(chat));
    settle(0.2);
    auto* frames = root->findChild<QTimer*>(QStringLiteral("spectrumFrames"));
    ASSERT_TRUE(frames);
    QSignalSpy ticks(frames, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_TRUE(curve()->spectrum().empty());
}

TEST_F(EQPanelTest, TextsFollowTheLanguage)
{
    openEditor();
    choosePreset(QStringLiteral("Small Speakers"));
    // Changing the language relabels every text at once, including the title and the already
    // chosen preset's name.
    localization->setLanguage(AppLanguage::german);

    EXPECT_EQ(child<RoleLabel>("title")->text(), QStringLiteral("10-BAND-EQUALIZER"));
    EXPECT_EQ(pill()->title(), QStringLiteral("Kleine Lautsprecher"));
    EXPECT_EQ(chip()->text(), QStringLiteral("Bypass"));
    EXPECT_EQ(child<RoleLabel>("headroomLabel")->text(), QStringLiteral("Headroom"));
    EXPECT_EQ(root->findChild<EQCurveWell*>()->hint(), localization->t(QStringLiteral("eq.dragHint")));
    EXPECT_EQ(checkedItem(), QStringLiteral("Kleine Lautsprecher"));
    // The pill grows with its text instead of cutting it.
    EXPECT_GE(pill()->width(), pill()->sizeHint().width());
}

// The headroom's label is drawn at its one size in every language: a longer word widens its frame
// (French, Spanish) instead of shrinking the text, and the fader keeps most of the row.
TEST_F(EQPanelTest, TheHeadroomLabelKeepsItsSizeInEveryLanguage)
{
    openEditor();
    // The layout is activated and events processed in each language before measuring. The label's
    // content must be as wide as its text's advance, so nothing is cut. The label keeps at least
    // 62 px, and the fader more than 150.
    for (AppLanguage language : allAppLanguages) {
        localization->setLanguage(language);
        root->layout()->activate();
        QCoreApplication::processEvents();
        auto* label = child<RoleLabel>("headroomLabel");
        const qreal advance = QFontMetricsF(label->font()).horizontalAdvance(label->text());
        EXPECT_GE(label->contentsRect().width(), advance) << label->text().toStdString();
        EXPECT_GE(label->width(), 62);
        EXPECT_GT(child<Fader>("headroomFader")->width(), 150) << label->text().toStdString();
    }
}

TEST_F(EQPanelTest, ALongLanguageKeepsTheEditorsHeightAndThePillWhole)
{
    // The panel sizes the editor's place from its size hint, whatever the language.
    startEngine();
    engine->applyPreset(preset(QStringLiteral("Small Speakers")), app);
    // The English height is taken at width 368. The German height uses heightForWidth(368) when
    // the editor offers it, otherwise the size hint.
    const int englishHeight = openEditor(app, 368).sizeHint().height();

    localization->setLanguage(AppLanguage::german);
    QCoreApplication::processEvents();
    auto* editor = root->findChild<EQPanel*>();
    const int germanHeight =
        editor->hasHeightForWidth() ? editor->heightForWidth(368) : editor->sizeHint().height();
    EXPECT_EQ(germanHeight, englishHeight);
    // The title gives way; the preset's name does not.
    EXPECT_EQ(pill()->title(), QStringLiteral("Kleine Lautsprecher"));
    EXPECT_GE(pill()->width(), pill()->sizeHint().width());
    auto* title = child<RoleLabel>("title");
    // The title is narrower than its size hint, so the title is cut while the pill is not.
    EXPECT_LT(title->width(), title->sizeHint().width());
}

// A header too narrow for the preset's name cuts it in the pill; the pointer resting on the pill
// brings up the whole name. With room for it, the pill cuts nothing.
TEST_F(EQPanelTest, APillThatCutsThePresetsNameShowsItWholeUnderThePointer)
{
    startEngine();
    engine->applyPreset(preset(QStringLiteral("Small Speakers")), app);
    openEditor(app, 400);
    EXPECT_FALSE(pill()->isTitleCut());

    // Narrower than the header's own minimum, as a narrow panel gives it.
    root->setMinimumSize(0, 0);
    root->resize(200, root->height());
    // The window is activated and awaited before hovering, and any earlier tooltip is hidden. The
    // tooltip must then appear within five seconds and carry the whole title.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(pill()->isTitleCut()) << pill()->width();
    const QPoint middle = pill()->rect().center();
    QCursor::setPos(pill()->mapToGlobal(middle));
    QToolTip::hideText();
    QTest::mouseMove(pill(), middle);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), pill()->title());
    QToolTip::hideText();
}

// Counts the paint events each watched widget receives.
class PaintCounter : public QObject {
public:
    // Maps the widget to its name and installs this object as the widget's event filter. A widget
    // watched twice keeps its last name.
    void watch(QWidget* widget, const QString& name)
    {
        m_names[widget] = name;
        widget->installEventFilter(this);
    }
    // The names of the widgets painted since the last call, once each, sorted.
    QStringList takePainted()
    {
        // Processes events first so pending paints are delivered. The set holds each name once,
        // and sorting makes the list comparable with a literal one.
        QCoreApplication::processEvents();
        QStringList painted(m_painted.begin(), m_painted.end());
        painted.sort();
        m_painted.clear();
        return painted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only watched widgets reach this filter, so the name lookup always hits.
        if (event->type() == QEvent::Paint)
            m_painted.insert(m_names.value(watched));
        // Returning false passes the paint on, so the widget still draws itself.
        return false;
    }

private:
    QHash<QObject*, QString> m_names;
    QSet<QString> m_painted;
};

TEST_F(EQPanelTest, OnlyWhatChangedIsRepainted)
{
    openEditor();
    PaintCounter counter;
    counter.watch(curve(), QStringLiteral("curve"));
    counter.watch(pill(), QStringLiteral("pill"));
    counter.watch(chip(), QStringLiteral("chip"));
    counter.watch(child<RoleLabel>("title"), QStringLiteral("title"));
    counter.watch(child<Fader>("headroomFader"), QStringLiteral("headroom"));
    counter.watch(readout(), QStringLiteral("readout"));
    for (int i = 0; i < 10; ++i)
        counter.watch(band(i), QStringLiteral("band%1").arg(i));
    // Drains the paints left over from showing the editor, so each later check sees only what its
    // own change caused.
    counter.takePainted();

    // A spectrum frame repaints the curve alone.
    curve()->setSpectrum(std::vector<float>(40, 0.4f));
    EXPECT_EQ(counter.takePainted(), QStringList{QStringLiteral("curve")});
    // The same bars again repaint nothing.
    curve()->setSpectrum(std::vector<float>(40, 0.4f));
    EXPECT_EQ(counter.takePainted(), QStringList{});

    // A state published without an equaliser change (the volume) repaints nothing.
    engine->setVolume(0.5f, app);
    EXPECT_EQ(counter.takePainted(), QStringList{});

    // One band: its fader and the curve.
    engine->setEQGain(6.0f, 3, app);
    // The expected names are sorted, matching the order takePainted() returns them in.
    EXPECT_EQ(counter.takePainted(), (QStringList{QStringLiteral("band3"), QStringLiteral("curve")}));

    // The headroom: its fader, its readout and the curve.
    engine->setEQPreamp(-3.0f, app);
    EXPECT_EQ(counter.takePainted(),
              (QStringList{QStringLiteral("curve"), QStringLiteral("headroom"), QStringLiteral("readout")}));
}

} // namespace
