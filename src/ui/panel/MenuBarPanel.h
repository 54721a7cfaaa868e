// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray popup's main panel: the header, the master level bar, the permission banner while
// capture is blocked, the scrolling sections (output devices, applications, hidden devices) and
// the status footer, on the panel's backdrop in the colour scheme of the window hosting it.
//
// The panel sizes itself: it is 408 points wide and as tall as the number of listed applications,
// an open editor and the banner ask (panelHeight), and it moves to a new height with a 0.16 s
// ease-in-out, announcing each step through heightChanged so the window hosting it can follow.
// A window that has less room (a short screen) may make it shorter: the list scrolls inside. It
// opens scrolled to the top.
// Every part observes only the engine fields it shows.

#include <QWidget>

class AudioEngine;
class LocalizationManager;
class MasterMeter;
class PanelContent;
class PanelFooter;
class PanelHeader;
class PermissionBanner;
class QScrollArea;
class QVariantAnimation;

class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 408;
    static constexpr int heightMilliseconds = 160;
    // What the list keeps at least when the window hosting the panel is short.
    static constexpr int minimumListHeight = 120;

    MenuBarPanel(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    // The target height for the engine's state now: heightFor, with the room of the hidden devices'
    // list when it shows, so that it opens above the footer rather than under it.
    int panelHeight() const;
    // The height for `appCount` listed applications, an expanded application (listed or not) and
    // blocked capture, and `extra` points of other lists, at most 700.
    static int heightFor(qsizetype appCount, bool hasExpandedApp, bool captureBlocked, int extra = 0);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The parts, for the hosting window and tests.
    PanelHeader* header() const { return m_header; }
    MasterMeter* masterMeter() const { return m_meter; }
    PermissionBanner* permissionBanner() const { return m_banner; }
    QScrollArea* scrollArea() const { return m_scroll; }
    PanelContent* content() const { return m_content; }
    PanelFooter* footer() const { return m_footer; }

Q_SIGNALS:
    // Each step of the height animation.
    void heightChanged(int height);
    // The header's settings link was clicked.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followHeight();
    int minimumHeightForList() const;
    void setShownHeight(int height);
    void showBanner();

    AudioEngine& m_engine;
    PanelHeader* m_header = nullptr;
    MasterMeter* m_meter = nullptr;
    PermissionBanner* m_banner = nullptr;
    QScrollArea* m_scroll = nullptr;
    PanelContent* m_content = nullptr;
    PanelFooter* m_footer = nullptr;
    QVariantAnimation* m_heightAnimation = nullptr;
    int m_targetHeight = 0;
    int m_shownHeight = 0;
};
