// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One listed application in the panel: icon and name, pin mark, boost chip, route pill, mute and
// equaliser buttons, the volume fader with its decibel readout and a stereo level meter; while it
// is the expanded application, its equaliser editor below, in the card's opening part (the kit's
// ExpandingCard paints the card and runs the opening). Every action leaves as an engine call;
// the row shows what the engine publishes for its application id and updates a control only when
// what it shows changed. A meter tick repaints the meter alone.
//
// The row lives as long as its application stays listed, so hover, an open menu or a drag survive
// the engine's republishes.

#include "RoutePill.h"

#include "audio/engine/AppAudioState.h"
#include "ui/kit/ExpandingCard.h"

#include <QPointer>

#include <memory>
#include <optional>

class AppIconView;
class AudioApp;
class AudioEngine;
class BoostChip;
class Fader;
class GlyphButton;
class QHBoxLayout;
class LocalizationManager;
class RoleLabel;
class QMenu;
class RoutingPicker;
class RowLevelMeter;
class SymbolLabel;

class AppRow : public ExpandingCard {
    Q_OBJECT
public:
    // What the row shows apart from the meter, derived from the engine.
    struct Look {
        QString name;
        bool isRunningOutput = false;
        AppAudioState state;
        bool isExpanded = false;
        RoutePill::Route route;
        friend bool operator==(const Look&, const Look&) = default;
    };

    AppRow(AudioEngine& engine, LocalizationManager& localization, std::shared_ptr<AudioApp> app,
           QWidget* parent = nullptr);
    ~AppRow() override;

    const QString& appID() const { return m_appID; }
    const std::shared_ptr<AudioApp>& app() const { return m_app; }
    // The engine listed a new object for the same id (the application left and came back).
    void setApp(std::shared_ptr<AudioApp> app);

    static Look lookFor(const AudioEngine& engine, const AudioApp& app,
                        const LocalizationManager& localization);
    // The readout's value in dB for a stored volume and boost: the tap's gain volume²·boost in dB,
    // −96 (shown as "−∞") at and below a gain of 0.0001.
    static float readoutDecibels(float volume, float boost);

    const Look& look() const { return m_look; }

    // The row's menu (pin or unpin, equaliser, ignore, reset), as a secondary click shows it.
    std::unique_ptr<QMenu> contextMenu();
    // The context menu's reset: volume, boost, mute, equaliser and route back to their defaults.
    void resetSettings();

    // The routing popover is open: the route pill opened it, and neither a choice in it nor a click
    // elsewhere has closed it yet.
    bool isShowingRouting() const;
    // The picker in the open routing popover, else null.
    RoutingPicker* routingPicker() const;

    // The parts a test presses and looks at.
    Fader* fader() const { return m_fader; }
    GlyphButton* muteButton() const { return m_muteButton; }
    GlyphButton* eqButton() const { return m_eqButton; }
    BoostChip* boostChip() const { return m_boostChip; }
    RoutePill* routePill() const { return m_routePill; }
    RowLevelMeter* meter() const { return m_meter; }
    RoleLabel* readout() const { return m_readout; }
    RoleLabel* nameLabel() const { return m_name; }
    SymbolLabel* pinMark() const { return m_pin; }
    AppIconView* iconView() const { return m_icon; }
    QWidget* mainRow() const { return m_mainRow; }
    // The equaliser editor while the row is expanded (or collapsing), else null.
    QWidget* editor() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The constructor's parts, in the order they are built: creation order is the focus order.
    QWidget* buildMainRow();
    QHBoxLayout* buildNameLine();
    QHBoxLayout* buildLevelLine();
    void connectControls();
    // Refreshes on the engine's, the language's and the application's own changes.
    void followEngine();

    void refresh();
    void showLook(const Look& look, bool force);
    void applyTexts();
    void showLevel(bool animated = true);
    void showHovering();
    void updateBoostChipVisibility();
    // The name gets the room first: the route pill shrinks before the name is cut short.
    void fitRoutePill();

    void toggleExpanded();
    void openRouting();
    // Starts the editor's entry or exit; `animated` false jumps to the end.
    void expand(bool expanded, bool animated);
    // The equaliser button and the meter's backdrop follow the editor's opening.
    void followExpansion(qreal progress);
    // Scrolls the list around the row so the whole card shows, as far as it fits.
    void revealInList();

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    std::shared_ptr<AudioApp> m_app;
    QString m_appID;
    Look m_look;
    // The editor is opening: the list follows the card's growth to keep it in view.
    bool m_revealing = false;

    QWidget* m_mainRow = nullptr;
    QHBoxLayout* m_nameLine = nullptr;
    AppIconView* m_icon = nullptr;
    RoleLabel* m_name = nullptr;
    SymbolLabel* m_pin = nullptr;
    BoostChip* m_boostChip = nullptr;
    RoutePill* m_routePill = nullptr;
    GlyphButton* m_muteButton = nullptr;
    GlyphButton* m_eqButton = nullptr;
    Fader* m_fader = nullptr;
    RoleLabel* m_readout = nullptr;
    RowLevelMeter* m_meter = nullptr;
    // The routing popover's picker while it is open; the popover deletes itself when it closes.
    QPointer<RoutingPicker> m_routing;
};
