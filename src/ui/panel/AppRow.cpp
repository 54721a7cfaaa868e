// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppRow.h"

#include "AppIconView.h"
#include "BoostChip.h"
#include "EQPanel.h"
#include "RoutingPicker.h"
#include "RowLevelMeter.h"

#include "audio/apps/AudioApp.h"
#include "audio/engine/AudioEngine.h"
#include "audio/eq/EQSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Fader.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Format.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RevealClip.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/StackSpacer.h"
#include "ui/kit/SymbolLabel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>

#include <cmath>

namespace {

constexpr qreal cornerRadius = 10.0;
constexpr int expansionMilliseconds = 180;
constexpr int editorInset = 8;

} // namespace

AppRow::AppRow(AudioEngine& engine, LocalizationManager& localization, std::shared_ptr<AudioApp> app,
               QWidget* parent)
    : ExpandingCard(cornerRadius, editorInset, expansionMilliseconds, parent), m_engine(engine),
      m_localization(localization), m_app(std::move(app)), m_appID(m_app->id())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHead(buildMainRow());
    connectControls();
    followEngine();

    showLook(lookFor(engine, *m_app, localization), true);
    applyTexts();
    showLevel(false);
}

QWidget* AppRow::buildMainRow()
{
    m_mainRow = new QWidget(this);
    auto* mainRow = new QHBoxLayout(m_mainRow);
    mainRow->setContentsMargins(9, 9, 9, 9);
    mainRow->setSpacing(9);

    m_icon = new AppIconView(m_app->icon(), m_mainRow);
    mainRow->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addLayout(buildNameLine());
    column->addLayout(buildLevelLine());
    mainRow->addLayout(column, 1);

    m_meter = new RowLevelMeter([this] { return fillColour(); }, m_mainRow);
    mainRow->addWidget(m_meter, 0, Qt::AlignVCenter);
    mainRow->addSpacing(1);
    return m_mainRow;
}

QHBoxLayout* AppRow::buildNameLine()
{
    auto* nameLine = new QHBoxLayout;
    m_nameLine = nameLine;
    nameLine->setSpacing(5);
    m_name = new RoleLabel(KitFont::system(12, QFont::DemiBold), &Palette::textPrimary, m_mainRow);
    m_pin = new SymbolLabel(QStringLiteral("pin.fill"), 7, &Palette::textTertiary, m_mainRow);
    m_pin->setWeight(Symbols::Weight::bold);
    m_boostChip = new BoostChip(m_mainRow);
    m_routePill = new RoutePill(m_mainRow);
    m_muteButton = new GlyphButton(
        QStringLiteral("speaker.wave.2.fill"), 10, false, &Palette::warm, std::nullopt,
        [this] { m_engine.setMuted(!m_look.state.isMuted, m_appID); }, m_mainRow);
    m_eqButton = new GlyphButton(
        QStringLiteral("slider.vertical.3"), 10, false, &Palette::accent, std::nullopt,
        [this] { toggleExpanded(); }, m_mainRow);
    nameLine->addWidget(m_name);
    nameLine->addWidget(m_pin);
    StackSpacer::add(*nameLine, 4);
    nameLine->addWidget(m_boostChip);
    nameLine->addWidget(m_routePill);
    nameLine->addWidget(m_muteButton);
    nameLine->addWidget(m_eqButton);
    return nameLine;
}

QHBoxLayout* AppRow::buildLevelLine()
{
    auto* levelLine = new QHBoxLayout;
    levelLine->setSpacing(8);
    m_fader = new Fader(FloatBinding{[this] { return m_engine.appState(m_appID).volume; },
                                     [this](float value) { m_engine.setVolume(value, m_appID); }},
                        0.0f, 1.0f, &Palette::accent, 0.01f, 14, m_mainRow);
    m_readout = new RoleLabel(KitFont::monospaced(9, QFont::Medium), &Palette::textSecondary, m_mainRow);
    m_readout->setFixedWidth(38);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    levelLine->addWidget(m_fader, 1);
    levelLine->addWidget(m_readout);
    return levelLine;
}

void AppRow::connectControls()
{
    m_name->installEventFilter(this);
    m_mainRow->installEventFilter(this);

    connect(m_boostChip, &QAbstractButton::clicked, this,
            [this] { m_engine.setBoost(BoostChip::nextBoost(m_look.state), m_appID); });
    connect(m_routePill, &QAbstractButton::clicked, this, &AppRow::openRouting);
    connect(this, &ExpandingCard::hoveringChanged, this, &AppRow::showHovering);
    connect(clip(), &RevealClip::progressChanged, this, &AppRow::followExpansion);
}

void AppRow::followEngine()
{
    connect(&m_engine, &AudioEngine::appsChanged, this, &AppRow::refresh);
    connect(&m_engine, &AudioEngine::appStateChanged, this, [this](const QString& id) {
        if (id == m_appID)
            refresh();
    });
    connect(&m_engine, &AudioEngine::expandedAppIDChanged, this, &AppRow::refresh);
    connect(&m_engine, &AudioEngine::outputDevicesChanged, this, &AppRow::refresh);
    connect(&m_engine, &AudioEngine::meterLevelsChanged, this, [this] {
        // A hidden popup's rows leave the twenty ticks a second alone; showing the row reads
        // the level afresh.
        if (isVisible())
            showLevel();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (m_mainRow->isAncestorOf(old) != m_mainRow->isAncestorOf(now))
            updateBoostChipVisibility();
    });
    connect(&m_localization, &LocalizationManager::languageChanged, this, [this] {
        applyTexts();
        refresh();
    });
    connect(m_app.get(), &AudioApp::iconChanged, this, [this] { m_icon->setIcon(m_app->icon()); });
}

AppRow::~AppRow()
{
    // A focused part clears the focus as it goes, after this row's own members: the row no longer
    // listens.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // A popover left open would route an application that is no longer listed.
    if (m_routing)
        delete m_routing->window();
}

void AppRow::setApp(std::shared_ptr<AudioApp> app)
{
    if (app == m_app || !app)
        return;
    disconnect(m_app.get(), nullptr, this, nullptr);
    m_app = std::move(app);
    connect(m_app.get(), &AudioApp::iconChanged, this, [this] { m_icon->setIcon(m_app->icon()); });
    m_icon->setIcon(m_app->icon());
    refresh();
}

AppRow::Look AppRow::lookFor(const AudioEngine& engine, const AudioApp& app,
                             const LocalizationManager& localization)
{
    Look look;
    look.name = app.name();
    look.isRunningOutput = app.isRunningOutput();
    look.state = engine.appState(app.id());
    look.isExpanded = engine.expandedAppID().has_value() && *engine.expandedAppID() == app.id();
    look.route = RoutePill::routeFor(look.state, engine.outputDevices(), localization);
    return look;
}

float AppRow::readoutDecibels(float volume, float boost)
{
    const float gain = volume * volume * boost;
    if (!(gain > 0.0001f))
        return -96.0f;
    return 20.0f * std::log10(gain);
}

void AppRow::refresh()
{
    showLook(lookFor(m_engine, *m_app, m_localization), false);
}

void AppRow::showLook(const Look& look, bool force)
{
    if (!force && look == m_look)
        return;
    const bool expansionChanged = force || look.isExpanded != m_look.isExpanded;
    const bool volumeChanged = force || look.state.volume != m_look.state.volume;
    const bool nameOrRouteChanged = force || look.name != m_look.name || look.route != m_look.route;
    m_look = look;
    const AppAudioState& state = m_look.state;

    m_name->setText(look.name);
    m_name->setRole(state.isIgnored ? &Palette::textTertiary : &Palette::textPrimary);
    m_pin->setVisible(state.isPinned);
    m_icon->setDimmed(!look.isRunningOutput);
    m_boostChip->setBoost(state.boost);
    updateBoostChipVisibility();
    m_routePill->setRoute(look.route);
    if (nameOrRouteChanged)
        fitRoutePill();
    m_muteButton->setSystemName(state.isMuted ? QStringLiteral("speaker.slash.fill")
                                              : QStringLiteral("speaker.wave.2.fill"));
    m_muteButton->setActive(state.isMuted);
    m_eqButton->setActive(look.isExpanded);
    // The button's look moves with the card's expansion.
    m_eqButton->setActiveAmount(clip()->progress());
    m_readout->setText(Format::shortDecibels(readoutDecibels(state.volume, state.boost)));
    m_readout->setRole(state.isMuted ? &Palette::textTertiary : &Palette::textSecondary);
    m_meter->setFaded(state.isMuted);
    m_fader->setAccent(state.isMuted ? &Palette::textTertiary : &Palette::accent);
    if (volumeChanged)
        m_fader->update();
    applyTexts();
    if (expansionChanged)
        expand(look.isExpanded, !force);
}

void AppRow::applyTexts()
{
    const AppAudioState& state = m_look.state;
    const auto t = [this](const char* key) { return m_localization.t(QString::fromLatin1(key)); };
    m_muteButton->setHelp(state.isMuted ? t("action.unmute") : t("action.mute"));
    m_eqButton->setHelp(t("action.eq"));
    m_boostChip->setToolTip(t("label.boost"));
    m_routePill->setHelp(t("action.route"));
    // What a screen reader names the row's controls that show no words of their own.
    m_boostChip->setAccessibleName(t("label.boost"));
    m_routePill->setAccessibleName(t("action.route"));
    m_routePill->setAccessibleDescription(m_look.route.label);
    m_fader->setAccessibleName(t("label.volume"));
    m_fader->setAccessibleDescription(m_look.name);
}

void AppRow::showLevel(bool animated)
{
    m_meter->setLevel(m_engine.meterLevels().value(m_appID), animated);
}

void AppRow::showEvent(QShowEvent* event)
{
    showLevel(false);
    QWidget::showEvent(event);
}

void AppRow::showHovering()
{
    updateBoostChipVisibility();
    // The meter paints its own backdrop in the card's fill.
    m_meter->update();
}

void AppRow::updateBoostChipVisibility()
{
    // The keyboard in the row shows it as the pointer does, so Shift+Tab from the route pill reaches it.
    m_boostChip->setVisible(isHovering() || m_look.state.boost > 1.0f ||
                            m_mainRow->isAncestorOf(FocusRing::shownControl()));
}

namespace {

// A name cut after this many characters still reads; below it the route pill gives way first.
constexpr int readableNameLength = 12;

} // namespace

void AppRow::fitRoutePill()
{
    if (!m_name->isVisible() || m_name->width() <= 0)
        return;
    // The width the name could have with the pill at each form: its own, what the spacer holds
    // beyond its minimum, what the pill would give back, and the boost chip's room while it shows
    // only for the hover (so the pill does not change under the pointer).
    int slack = 0;
    for (int i = 0; i < m_nameLine->count(); ++i) {
        if (QSpacerItem* spacer = m_nameLine->itemAt(i)->spacerItem())
            slack += std::max(spacer->geometry().width() - spacer->minimumSize().width(), 0);
    }
    if (m_boostChip->isVisible() && !(m_look.state.boost > 1.0f))
        slack += m_boostChip->width() + m_nameLine->spacing();
    const int room = m_name->width() + slack + m_routePill->width();

    const QFontMetricsF metrics(m_name->font());
    // Twelve characters and the ellipsis that follows them when the name is longer.
    const QString shown = m_look.name.size() > readableNameLength
                              ? m_look.name.left(readableNameLength) + QChar(0x2026)
                              : m_look.name;
    const qreal readable = metrics.horizontalAdvance(shown);
    for (const RoutePill::Form form : {RoutePill::Form::whole, RoutePill::Form::shortened}) {
        if (room - m_routePill->sizeHintFor(form).width() + 0.5 >= readable) {
            m_routePill->setForm(form);
            return;
        }
    }
    m_routePill->setForm(RoutePill::Form::symbolOnly);
}

bool AppRow::eventFilter(QObject* watched, QEvent* event)
{
    // The name's own width, or the whole line's (a wider row leaves the name as it is).
    if ((watched == m_name || watched == m_mainRow) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitRoutePill();
    return QWidget::eventFilter(watched, event);
}

void AppRow::toggleExpanded()
{
    m_engine.setExpandedApp(m_look.isExpanded ? std::nullopt : std::optional<QString>(m_appID));
}

void AppRow::openRouting()
{
    if (isShowingRouting())
        return;
    m_routing = RoutingPicker::popUpUnder(m_engine, m_localization, m_appID, m_routePill);
}

bool AppRow::isShowingRouting() const
{
    return m_routing && m_routing->window()->isVisible();
}

RoutingPicker* AppRow::routingPicker() const
{
    return isShowingRouting() ? m_routing.data() : nullptr;
}

void AppRow::expand(bool expanded, bool animated)
{
    RevealClip* editorClip = clip();
    if (expanded && !editorClip->content())
        editorClip->setContent(new EQPanel(m_engine, m_localization, m_appID, editorClip));
    m_revealing = expanded && animated;
    editorClip->reveal(expanded, animated);
}

void AppRow::followExpansion(qreal progress)
{
    m_eqButton->setActiveAmount(progress);
    // An editor opened near the bottom of a long list would open out of sight: the list follows
    // the card at each step.
    if (m_revealing) {
        revealInList();
        if (progress >= 1.0)
            m_revealing = false;
    }
    m_meter->update();
}

void AppRow::revealInList()
{
    QScrollArea* list = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor && !list; ancestor = ancestor->parentWidget())
        list = qobject_cast<QScrollArea*>(ancestor);
    if (!list || !isVisible())
        return;
    // The card's new height reaches the list through a layout pass at each level between them
    // (row, rows, section, content, then the list's range); they run now, so the list scrolls
    // over the range the taller card makes.
    for (int level = 0; level < 5; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    list->ensureWidgetVisible(this, 0, editorInset);
}

std::unique_ptr<QMenu> AppRow::contextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const AppAudioState state = m_look.state;
    const QString id = m_appID;
    AudioEngine* engine = &m_engine;
    const auto t = [this](const char* key) { return m_localization.t(QString::fromLatin1(key)); };
    const bool pinned = state.isPinned;
    menu->addAction(pinned ? t("action.unpin") : t("action.pin"),
                    [engine, id, pinned] { engine->setPinned(!pinned, id); });
    QPointer<AppRow> row(this);
    menu->addAction(t("action.eq"), [row] {
        if (row)
            row->toggleExpanded();
    });
    menu->addSeparator();
    menu->addAction(t("action.ignore"), [engine, id] { engine->setIgnored(true, id); });
    menu->addSeparator();
    menu->addAction(t("common.reset"), [row] {
        if (row)
            row->resetSettings();
    });
    return menu;
}

void AppRow::resetSettings()
{
    // The id is copied: the engine's republish after any of these calls may move the row.
    const QString id = m_appID;
    AudioEngine& engine = m_engine;
    engine.setVolume(1.0f, id);
    engine.setBoost(1.0f, id);
    engine.setMuted(false, id);
    engine.setEQ(EQSettings::flat(), id, QStringLiteral("preset.flat"));
    engine.setRoute(std::nullopt, id);
}

void AppRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_mainRow->geometry().contains(event->pos())) {
        event->ignore();
        return;
    }
    // The row may go while its menu is open (the application was ignored or left the list); the
    // menu is its child and goes with it, so it is only deleted here when it is still there.
    QPointer<QMenu> menu = contextMenu().release();
    menu->exec(event->globalPos());
    delete menu.data();
}

QWidget* AppRow::editor() const
{
    return clip()->content();
}
