// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's presence in the desktop's system tray: one tray icon in the chosen style and one
// popup that hosts either the panel or the welcome page. It is the only place that shows the
// popup and the only place that switches its content; the welcome page's Start and the settings'
// replay button switch it through replaceContent and present. It follows the icon-style and theme
// settings through jobs queued behind each change.
//
// Without a tray host the popup becomes a normal window, which the launch always presents, so the
// program is never left invisible. Some trays deliver only menus: the icon's context menu opens the
// panel, the settings window, and quits.

#include "settings/MenuBarIconStyle.h"
#include "ui/kit/ThemedRoot.h"
#include "ui/shell/StatusPopover.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class LocalizationManager;
class QMenu;
class WidgetsApplicationServices;

class StatusBarController : public QObject {
    Q_OBJECT
public:
    enum class Content { panel, onboarding };
    // Resizes the popup to a height its panel asks for.
    using FollowHeight = std::function<void(int height)>;
    // Builds the panel the popup hosts. The factory knows the panel's type, so it connects the
    // panel's height signal to `followHeight` when the panel has one.
    using PanelFactory = std::function<QWidget*(const FollowHeight& followHeight)>;

    static constexpr QSize panelSize{408, 420};
    static constexpr QSize onboardingSize{408, 500};
    // Kept free between a popup cut to a short screen and the screen's far edge.
    static constexpr int screenMargin = 8;
    // Below this a popup is not cut any further: it would show nothing usable.
    static constexpr int minimumPopupHeight = 240;

    StatusBarController(AppSettings& settings, LocalizationManager& localization,
                        WidgetsApplicationServices& services, PanelFactory makePanel,
                        std::function<void()> openSoundSettings, QObject* parent = nullptr);
    ~StatusBarController() override;

    // Sets up the tray icon (or, with no tray host, the window that stands in for the popup) and
    // loads the content (the panel once onboarding was completed, else the welcome page) without
    // showing it. Called once by the launch sequence.
    void install();
    // The same with the tray host's presence given (the offscreen tests have none to ask).
    void install(bool trayAvailable);
    // About 0.55 s after launch: the welcome page when onboarding was never completed, else the
    // panel when the open-on-launch setting is on (always without a tray host), else nothing.
    void presentOnLaunch();
    // Loads `content`; asking again for the content already loaded keeps the hosted widget.
    void replaceContent(Content content);
    // Shows the popup (placed under the tray icon, or at the pointer when the tray does not say
    // where the icon is) and raises and activates it so keyboard and wheel work at once. The popup
    // stays where it opened while its content grows and shrinks: its edge by the icon keeps its
    // place.
    void present();
    // Closes a shown popup, as when the user turns to another of our windows: a popup left open
    // over the settings window would take that window's first click to close itself. A window
    // standing in for the popup (no tray host) stays.
    void dismiss();
    // The tray icon's left click: closes a shown popup, else shows the panel.
    void togglePopover();
    // What each kind of tray activation does; the tray icon's activated signal comes here. The
    // press that closed the popup from outside is handed on by Qt to the window under the pointer;
    // when that is our tray icon, its click is that same press and does not reopen the popup.
    // Any other click toggles, however soon it follows, also one that Qt reports as a double
    // click.
    void handleTrayActivation(QSystemTrayIcon::ActivationReason reason);

    Content content() const { return m_content; }
    QWidget* contentWidget() const;
    StatusPopover* popup() const { return m_popup; }
    bool isShown() const;
    // Null without a tray host (or before install).
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_menu; }
    // The style whose image the tray icon shows now, and that image (untinted).
    std::optional<MenuBarIconStyle> shownIconStyle() const { return m_shownStyle; }
    QImage shownIconImage() const { return m_shownImage; }

Q_SIGNALS:
    // The tray menu's settings item.
    void settingsRequested();

protected:
    // Watches mouse presses only while the press that closed the popup may still be handed on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentHeightChanged(int height);
    void applyAppearance();
    void applyIconStyle(MenuBarIconStyle style);
    void relabelMenu();
    void buildTrayMenu();
    void onPopupClosedByOutsideClick(quint64 timestamp);
    void forgetClosingPress();
    QRect anchorRect() const;
    // Gives the popup a new size, no taller than the room by its anchor, and, while it is shown,
    // places it again by the same anchor.
    void resizePopup(QSize size);
    // The height a popup has on the screen that holds its anchor: the side of the anchor it opens
    // on, less a margin.
    int roomByAnchor() const;
    void placePopup();

    AppSettings& m_settings;
    LocalizationManager& m_localization;
    WidgetsApplicationServices& m_services;
    PanelFactory m_makePanel;
    std::function<void()> m_openSoundSettings;

    Content m_content = Content::panel;
    StatusPopover* m_popup = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    std::optional<MenuBarIconStyle> m_shownStyle;
    QImage m_shownImage;
    // The timestamp of the press that last closed the popup from outside, until a later press
    // comes; and whether that press is being handed on now.
    std::optional<quint64> m_closingPress;
    bool m_replayingClosingPress = false;
    // What the shown popup is placed by, taken when it opens: the tray icon, or the pointer where
    // the tray says nothing.
    QRect m_anchor;
    // The size the content asks for; the popup is shorter where the screen has less room.
    QSize m_wantedSize;
};
