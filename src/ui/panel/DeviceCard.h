// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One output device in the panel's strip: its transport and name, the default mark, mute, main
// volume with a percentage, sample rate and default status. A click makes the device the system
// output; the mute glyph, the fader and the context menu (set as default, hide) act on it through
// the engine. The card shows only what the engine publishes for its device's UID and repaints when
// that changes. From the keyboard, Tab reaches the card itself (Space, Return or Enter make the
// device the system output), then its mute glyph and its fader.

#include "audio/devices/AudioDevice.h"
#include "ui/kit/FocusRing.h"

#include <QWidget>

#include <memory>
#include <optional>

class AudioEngine;
class Fader;
class LocalizationManager;
class QHBoxLayout;
class RoleLabel;
class QMenu;
class StatusDot;
class SymbolLabel;

class PointerHover;

class DeviceCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 186;

    // What the card shows, derived from the engine for one device.
    struct Look {
        AudioDevice device;
        bool isDefault = false;
        float volume = 1.0f;
        bool isMuted = false;
        bool hasVolume = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    DeviceCard(AudioEngine& engine, LocalizationManager& localization, const AudioDevice& device,
               QWidget* parent = nullptr);

    // The engine's values for `device`: default when the default output's UID is its UID, volume 1
    // and unmuted when the engine has no entry.
    static Look lookFor(const AudioEngine& engine, const AudioDevice& device);

    // A later read of the same device (name, rate or flags changed).
    void setDevice(const AudioDevice& device);
    const AudioDevice& device() const { return m_look.device; }
    const Look& look() const { return m_look; }
    bool isHovering() const;

    // The card's menu: set as default, a divider, hide. Shown on a secondary click.
    std::unique_ptr<QMenu> contextMenu();

    // The parts a test presses.
    Fader* fader() const { return m_fader; }
    // "Default output" on the default device, "Set as system output" on the others.
    RoleLabel* defaultLabel() const { return m_defaultLabel; }
    SymbolLabel* muteGlyph() const { return m_muteGlyph; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The card's rows, top to bottom, in the order they are built: creation order is the focus
    // order.
    QHBoxLayout* buildTopRow(const AudioDevice& device);
    QHBoxLayout* buildControlRow();
    QHBoxLayout* buildInfoRow();
    // Refreshes on the engine's default output, device volumes and mutes, and on the language.
    void followEngine();

    // Re-reads the engine and updates what differs from the look last shown.
    void refresh();
    void applyTexts();
    void showLook(const Look& look, bool force);

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    Look m_look;
    PointerHover* m_hover = nullptr;
    bool m_pressed = false;

    SymbolLabel* m_transport = nullptr;
    RoleLabel* m_name = nullptr;
    StatusDot* m_defaultDot = nullptr;
    SymbolLabel* m_muteGlyph = nullptr;
    Fader* m_fader = nullptr;
    RoleLabel* m_readout = nullptr;
    RoleLabel* m_rate = nullptr;
    RoleLabel* m_defaultLabel = nullptr;
    FocusRing m_focusRing;
};
