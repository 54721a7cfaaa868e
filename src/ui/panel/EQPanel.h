// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The equaliser editor of one application, shown below its row while it is the expanded one: a
// header (title, preset menu, bypass chip, flatten button), the curve well with the live spectrum,
// ten band faders and the headroom fader with its readout.
//
// It reads the application's stored state from the engine and sends every change as one engine
// call; it keeps nothing of the state but what it last showed, to tell what changed. Only the curve
// animates: 24 times a second while the editor is visible it takes a fresh spectrum snapshot, and
// repaints the canvas when the bars moved. The header, faders and footer repaint when their values
// change.

#include "audio/engine/AppAudioState.h"

#include <QString>
#include <QWidget>

#include <chrono>

class AudioEngine;
class BandFader;
class BypassChip;
class EQCurveCanvas;
class EQCurveWell;
class Fader;
class GlyphButton;
class LocalizationManager;
class RoleLabel;
class PresetMenu;
class QTimer;

class EQPanel : public QWidget {
    Q_OBJECT
public:
    EQPanel(AudioEngine& engine, LocalizationManager& localization, const QString& appID,
            QWidget* parent = nullptr);

    const QString& appID() const { return m_appID; }

    // About 24 spectrum frames a second.
    static constexpr std::chrono::milliseconds frameInterval{42};
    // The decibel value at the curve's top edge.
    static constexpr float curveRange = 20.0f;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The constructor's parts, in the order they are built: creation order is the focus order.
    QWidget* buildHeader();
    QWidget* buildCurve();
    QWidget* buildBands();
    QWidget* buildFooter();
    void buildFrameTimer();
    // Redraws on the application's state and the language changing.
    void followEngine();
    // Draws everything from the stored state, once; later changes are applied as differences.
    void showStoredState();
    // Compares what the engine holds with what is shown and updates only the controls that differ.
    void showState();
    void showEnabled(bool enabled);
    void showPreamp(float preampDB);
    void retranslate();
    void takeSpectrumFrame();

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    const QString m_appID;

    RoleLabel* m_title = nullptr;
    PresetMenu* m_presetMenu = nullptr;
    BypassChip* m_bypassChip = nullptr;
    GlyphButton* m_flattenButton = nullptr;
    EQCurveCanvas* m_canvas = nullptr;
    EQCurveWell* m_well = nullptr;
    QList<BandFader*> m_bandFaders;
    RoleLabel* m_headroomLabel = nullptr;
    Fader* m_headroomFader = nullptr;
    RoleLabel* m_headroomReadout = nullptr;

    // What the controls show now; only used to find what changed.
    EQSettings m_shownEQ;
    std::optional<QString> m_shownPresetKey;

    QTimer* m_frameTimer = nullptr;
    // The theme root above the editor, whose scheme decides the headroom fader's warm colour.
};
