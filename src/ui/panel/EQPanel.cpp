// SPDX-License-Identifier: GPL-3.0-or-later
#include "EQPanel.h"

#include "BypassChip.h"
#include "EQCurveCanvas.h"
#include "EQCurveWell.h"
#include "PresetMenu.h"
#include "audio/engine/AudioEngine.h"
#include "audio/eq/EQBands.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/BandFader.h"
#include "ui/kit/Fader.h"
#include "ui/kit/Format.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/SectionHeader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int padding = 12;
constexpr int sectionSpacing = 10;
constexpr qreal cornerRadius = 10.0;
// The well's height, which is also the canvas's height.
constexpr int curveHeight = 84;
constexpr qreal bandTrackHeight = 72.0;
constexpr float headroomLowest = -18.0f;
constexpr float headroomHighest = 6.0f;
// The label and the readout share this width so the fader between them keeps the same span;
// retranslate may widen the label.
constexpr int headroomTextWidth = 62;

} // namespace

// The sections are built before showStoredState and retranslate run, since both touch the canvas,
// preset menu, chip, faders and well. The timer is only built here; showEvent starts it.
EQPanel::EQPanel(AudioEngine& engine, LocalizationManager& localization, const QString& appID,
                 QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization), m_appID(appID)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(sectionSpacing);
    column->addWidget(buildHeader());
    column->addWidget(buildCurve());
    column->addWidget(buildBands());
    column->addWidget(buildFooter());
    buildFrameTimer();
    followEngine();
    showStoredState();
}

QWidget* EQPanel::buildCurve()
{
    // Edits from the curve go straight to the engine; the canvas draws only the settings it is
    // handed, so the new gain appears once showState passes the engine's state back to it.
    m_canvas = new EQCurveCanvas(curveRange);
    m_canvas->setObjectName(QStringLiteral("curve"));
    m_canvas->setOnEditBand([this](int band, float gain) { m_engine.setEQGain(gain, band, m_appID); });
    // The well reparents the canvas and fixes its height.
    m_well = new EQCurveWell(m_canvas, curveHeight);
    return m_well;
}

void EQPanel::buildFrameTimer()
{
    m_frameTimer = new QTimer(this);
    m_frameTimer->setObjectName(QStringLiteral("spectrumFrames"));
    // A coarse timer may shift a frame by a few milliseconds to share a wake-up with the meter loop;
    // nobody sees that in a spectrum.
    m_frameTimer->setTimerType(Qt::CoarseTimer);
    m_frameTimer->setInterval(frameInterval);
    connect(m_frameTimer, &QTimer::timeout, this, &EQPanel::takeSpectrumFrame);
}

void EQPanel::followEngine()
{
    // The engine reports changes for every app; only this panel's app is shown.
    connect(&m_engine, &AudioEngine::appStateChanged, this, [this](const QString& id) {
        if (id == m_appID)
            showState();
    });
    connect(&m_localization, &LocalizationManager::languageChanged, this, &EQPanel::retranslate);
}

void EQPanel::showStoredState()
{
    const AppAudioState& current = m_engine.appState(m_appID);
    // The shown copies are what showState diffs against, so they are set together with the widgets
    // here.
    m_shownEQ = current.eq;
    m_shownPresetKey = current.eqPresetKey;
    m_canvas->setSettings(current.eq);
    m_presetMenu->setCurrentKey(current.eqPresetKey);
    showEnabled(current.eq.isEnabled);
    showPreamp(current.eq.preampDB);
    // Also sets the first texts, the well's drag hint among them.
    retranslate();
}

QWidget* EQPanel::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_title = new RoleLabel(SectionHeader::titleFont(), &Palette::textTertiary);
    m_title->setObjectName(QStringLiteral("title"));
    // The title gives way first when a long language fills the row: it shrinks a little, then is
    // cut, so the editor's height never depends on the language.
    m_title->setMinimumScale(0.8);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    // 8 on either side of a flexible space of at least 4.
    row->addSpacing(8 + 4 + 8);

    m_presetMenu = new PresetMenu(m_localization);
    m_presetMenu->setObjectName(QStringLiteral("presetMenu"));
    // The menu's ticked preset follows the engine through showState, not the click itself.
    m_presetMenu->setOnSelect([this](const EQPreset& preset) { m_engine.applyPreset(preset, m_appID); });
    row->addWidget(m_presetMenu, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    m_bypassChip = new BypassChip;
    m_bypassChip->setObjectName(QStringLiteral("bypassChip"));
    connect(m_bypassChip, &QAbstractButton::clicked, this,
            [this] { m_engine.setEQBandsEnabled(!m_engine.appState(m_appID).eq.isEnabled, m_appID); });
    row->addWidget(m_bypassChip, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    // A flat, enabled curve stored under the flat preset's key: flattening also ends a bypass.
    m_flattenButton = new GlyphButton(
        QStringLiteral("arrow.counterclockwise"), 10, false, &Palette::accent, std::nullopt,
        [this] { m_engine.setEQ(EQSettings::flat(), m_appID, QStringLiteral("preset.flat")); });
    m_flattenButton->setObjectName(QStringLiteral("flattenButton"));
    row->addWidget(m_flattenButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget* EQPanel::buildBands()
{
    auto* bands = new QWidget;
    auto* row = new QHBoxLayout(bands);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int band = 0; band < EQBands::count; ++band) {
        // Each band fader reads its gain from the engine on demand; a band past the end of the
        // gains vector reads 0 dB.
        FloatBinding gain{[this, band] {
                              const std::vector<float>& gains = m_engine.appState(m_appID).eq.gains;
                              return std::size_t(band) < gains.size() ? gains[band] : 0.0f;
                          },
                          [this, band](float value) { m_engine.setEQGain(value, band, m_appID); }};
        auto* fader = new BandFader(EQBands::frequencies[std::size_t(band)], std::move(gain),
                                    EQBands::gainRange.lowerBound, EQBands::gainRange.upperBound, true,
                                    bandTrackHeight);
        fader->setObjectName(QStringLiteral("band%1").arg(band));
        m_bandFaders.append(fader);
        // Equal shares of the row's width, each fader centred in its share.
        row->addWidget(fader, 1, Qt::AlignHCenter);
    }
    return bands;
}

QWidget* EQPanel::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sectionSpacing);

    m_headroomLabel = new RoleLabel(KitFont::system(9.0, QFont::Medium), &Palette::textTertiary);
    m_headroomLabel->setObjectName(QStringLiteral("headroomLabel"));
    // The label may shrink to 70% of its size before retranslate has to widen it.
    m_headroomLabel->setMinimumScale(0.7);
    m_headroomLabel->setFixedWidth(headroomTextWidth);
    row->addWidget(m_headroomLabel, 0, Qt::AlignVCenter);

    // The fader offers less than the engine accepts (−24…+12 dB).
    m_headroomFader = new Fader(FloatBinding{[this] { return m_engine.appState(m_appID).eq.preampDB; },
                                             [this](float value) { m_engine.setEQPreamp(value, m_appID); }},
                                headroomLowest, headroomHighest, &Palette::warm, 0.01f, 14);
    m_headroomFader->setObjectName(QStringLiteral("headroomFader"));
    // The keys step it as they step a band.
    m_headroomFader->setKeySteps(BandFader::arrowStep, BandFader::pageStep);
    row->addWidget(m_headroomFader, 1, Qt::AlignVCenter);

    m_headroomReadout = new RoleLabel(KitFont::monospaced(9.0, QFont::Medium), &Palette::textTertiary);
    m_headroomReadout->setObjectName(QStringLiteral("headroomReadout"));
    m_headroomReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_headroomReadout->setFixedWidth(headroomTextWidth);
    row->addWidget(m_headroomReadout, 0, Qt::AlignVCenter);
    return footer;
}

void EQPanel::showState()
{
    const AppAudioState& current = m_engine.appState(m_appID);
    // The preset key is checked before the settings, so picking a preset whose curve equals the
    // shown one still updates the menu before the early return.
    if (current.eqPresetKey != m_shownPresetKey) {
        m_shownPresetKey = current.eqPresetKey;
        m_presetMenu->setCurrentKey(current.eqPresetKey);
    }
    if (current.eq == m_shownEQ)
        return;

    const EQSettings& eq = current.eq;
    // Only the widgets whose value changed are touched; the canvas also ignores settings equal to
    // those it drew.
    m_canvas->setSettings(eq);
    if (eq.isEnabled != m_shownEQ.isEnabled)
        showEnabled(eq.isEnabled);
    for (int band = 0; band < m_bandFaders.size(); ++band) {
        const auto gainOf = [band](const EQSettings& settings) {
            return std::size_t(band) < settings.gains.size() ? settings.gains[band] : 0.0f;
        };
        // Faders read their gain through their binding, so a repaint is enough to show the new
        // value.
        if (gainOf(eq) != gainOf(m_shownEQ))
            m_bandFaders[band]->update();
    }
    if (eq.preampDB != m_shownEQ.preampDB) {
        m_headroomFader->update();
        showPreamp(eq.preampDB);
    }
    // Recorded last, so the next diff is measured against what the widgets now show.
    m_shownEQ = eq;
}

void EQPanel::showEnabled(bool enabled)
{
    // The chip shows the bypassed state whenever the equaliser is not enabled.
    m_bypassChip->setBypassed(!enabled);
    // Bypassed faders only look inactive; they stay editable.
    for (BandFader* fader : m_bandFaders)
        fader->setActive(enabled);
}

void EQPanel::showPreamp(float preampDB)
{
    m_headroomReadout->setText(Format::decibels(preampDB));
    // Quiet only at exactly 0 dB.
    m_headroomReadout->setRole(preampDB == 0.0f ? &Palette::textTertiary : &Palette::warm);
}

void EQPanel::retranslate()
{
    m_title->setText(m_localization.t(QStringLiteral("eq.title")).toUpper());
    m_presetMenu->retranslate();
    m_bypassChip->setText(m_localization.t(QStringLiteral("eq.bypass")));
    m_bypassChip->setToolTip(m_localization.t(QStringLiteral("eq.bypassHint")));
    m_flattenButton->setHelp(m_localization.t(QStringLiteral("eq.resetCurve")));
    m_well->setHint(m_localization.t(QStringLiteral("eq.dragHint")));
    m_headroomLabel->setText(m_localization.t(QStringLiteral("eq.headroom")));
    // The fader's accessible name follows the label in the current language.
    m_headroomFader->setAccessibleName(m_headroomLabel->text());
    // The label keeps its frame where its text fits and widens for a language whose word is longer,
    // so it is drawn at the size of every other language's instead of shrunk; the fader gives way.
    m_headroomLabel->setFixedWidth(std::max(headroomTextWidth, m_headroomLabel->sizeHint().width()));
}

void EQPanel::takeSpectrumFrame()
{
    // The canvas repaints only when the snapshot differs from the one it holds.
    m_canvas->setSpectrum(m_engine.spectrumSnapshot(m_appID));
}

void EQPanel::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape shape = RoundedShape::continuous(QRectF(rect()), cornerRadius);
    // The panel's fill is canvasDeep, the same colour the well and the canvas paint, so the curve
    // area blends into the editor.
    shape.fill(painter, palette.canvasDeep);
    shape.strokeBorder(painter, 1.0, palette.stroke);
}

void EQPanel::showEvent(QShowEvent*)
{
    // One frame is taken at once so the first paint shows bars instead of waiting a full interval.
    takeSpectrumFrame();
    m_frameTimer->start();
}

void EQPanel::hideEvent(QHideEvent*)
{
    // No snapshots are pulled while the panel is hidden.
    m_frameTimer->stop();
}
