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

#include "platform/system/Clock.h"
#include "shell/MenuBarIconStyle.h"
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
    // Builds the panel the popup hosts. A panel with a heightChanged(int) signal resizes the popup
    // to each height it asks for.
    using PanelFactory = std::function<QWidget*()>;

    static constexpr QSize panelSize{408, 420};
    static constexpr QSize onboardingSize{408, 500};
    // A tray click this soon after the popup closed on a press over the icon is that same press:
    // the popup's outside-click closing and the tray's click race, and the click must not reopen it.
    static constexpr std::chrono::milliseconds trayClickGrace{600};

    StatusBarController(AppSettings& settings, LocalizationManager& localization,
                        WidgetsApplicationServices& services, PanelFactory makePanel,
                        std::function<void()> openSoundSettings,
                        std::shared_ptr<Clock> clock = Clock::system(), QObject* parent = nullptr);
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
    // where the icon is) and raises and activates it so keyboard and wheel work at once.
    void present();
    // The tray icon's left click: closes a shown popup, else shows the panel.
    void togglePopover();
    // What each kind of tray activation does; the tray icon's activated signal comes here.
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

private Q_SLOTS:
    // Connected by name to a hosted panel's heightChanged(int).
    void onContentHeightChanged(int height);

private:
    void applyAppearance();
    void applyIconStyle(MenuBarIconStyle style);
    void relabelMenu();
    void buildTrayMenu();
    void onPopupClosedByOutsideClick(QPoint globalPosition);
    QRect anchorRect() const;
    void placePopup();
    ThemedRoot::ColorScheme popupScheme() const;

    AppSettings& m_settings;
    LocalizationManager& m_localization;
    WidgetsApplicationServices& m_services;
    PanelFactory m_makePanel;
    std::function<void()> m_openSoundSettings;
    std::shared_ptr<Clock> m_clock;

    Content m_content = Content::panel;
    StatusPopover* m_popup = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    std::optional<MenuBarIconStyle> m_shownStyle;
    QImage m_shownImage;
    std::optional<Clock::TimePoint> m_ignoreTrayClickUntil;
    // What the shown popup is placed by: the tray icon, or the pointer where the tray says nothing.
    QRect m_anchor;
};
