// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusBarController.h"

#include "platform/system/Log.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/QtPalette.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/BrandIconStyle.h"
#include "ui/shell/TrayColors.h"
#include "ui/shell/TrayIconImage.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

StatusBarController::StatusBarController(AppSettings& settings, LocalizationManager& localization,
                                         WidgetsApplicationServices& services, PanelFactory makePanel,
                                         std::function<void()> openSoundSettings, QObject* parent)
    : QObject(parent), m_settings(settings), m_localization(localization), m_services(services),
      m_makePanel(std::move(makePanel)), m_openSoundSettings(std::move(openSoundSettings))
{
}

StatusBarController::~StatusBarController()
{
    delete m_popup;
    delete m_menu;
}

void StatusBarController::install()
{
    install(QSystemTrayIcon::isSystemTrayAvailable());
}

void StatusBarController::install(bool trayAvailable)
{
    if (m_popup)
        return;
    if (trayAvailable) {
        m_popup = new StatusPopover(StatusPopover::Kind::popup);
        connect(m_popup, &StatusPopover::closedByOutsideClick, this,
                &StatusBarController::onPopupClosedByOutsideClick);
        buildTrayMenu();
        m_tray = new QSystemTrayIcon(this);
        m_tray->setToolTip(QStringLiteral("Quillmere"));
        m_tray->setContextMenu(m_menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, &StatusBarController::handleTrayActivation);
        applyIconStyle(m_settings.menuBarStyle());
        m_tray->show();
    } else {
        qCWarning(lcApp).noquote() << QStringLiteral(
            "No system tray host is running: the panel opens in a window of its own instead.");
        m_popup = new StatusPopover(StatusPopover::Kind::window);
        m_services.manageWindow(m_popup);
    }

    applyAppearance();
    replaceContent(m_settings.hasCompletedOnboarding() ? Content::panel : Content::onboarding);

    // Each reaction is a job queued behind the change, so it reads the settings as they stand
    // once the change is complete; `this` as the context drops jobs left after the controller.
    connect(&m_settings, &AppSettings::menuBarStyleChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { applyIconStyle(m_settings.menuBarStyle()); }); });
    connect(&m_services, &WidgetsApplicationServices::colorSchemeChanged, this,
            &StatusBarController::applyAppearance);
    connect(&m_services, &WidgetsApplicationServices::desktopColorSchemeChanged, this,
            [this] { applyIconStyle(m_settings.menuBarStyle()); });
}

void StatusBarController::buildTrayMenu()
{
    m_menu = new QMenu;
    relabelMenu();
    connect(&m_localization, &LocalizationManager::languageChanged, this, &StatusBarController::relabelMenu);
}

void StatusBarController::relabelMenu()
{
    m_menu->clear();
    m_menu->addAction(m_localization.t(QStringLiteral("app.name")), this, [this] {
        replaceContent(Content::panel);
        present();
    });
    m_menu->addAction(m_localization.t(QStringLiteral("common.settings")), this,
                      &StatusBarController::settingsRequested);
    m_menu->addSeparator();
    m_menu->addAction(m_localization.t(QStringLiteral("common.quit")), this, &QCoreApplication::quit);
}

void StatusBarController::presentOnLaunch()
{
    if (!m_popup)
        return;
    if (!m_settings.hasCompletedOnboarding()) {
        replaceContent(Content::onboarding);
        present();
    } else if (m_settings.openPanelOnLaunch() || m_popup->kind() == StatusPopover::Kind::window) {
        replaceContent(Content::panel);
        present();
    }
}

void StatusBarController::replaceContent(Content content)
{
    if (!m_popup)
        return;
    if (content == m_content && m_popup->root())
        return;
    m_content = content;

    QWidget* widget = nullptr;
    if (content == Content::onboarding) {
        auto* onboarding = new OnboardingView(m_settings, m_localization, m_openSoundSettings);
        connect(onboarding, &OnboardingView::started, this, [this] {
            replaceContent(Content::panel);
            present();
        });
        widget = onboarding;
    } else {
        widget =
            m_makePanel ? m_makePanel([this](int height) { onContentHeightChanged(height); }) : new QWidget;
        // The panel told its first height while it was being made, before anyone listened: the
        // popup opens at its own size and takes the panel's in the next turn. A panel without a
        // height of its own has no size hint, which changes nothing.
        QTimer::singleShot(0, widget, [this, widget] {
            if (widget == contentWidget())
                onContentHeightChanged(widget->sizeHint().height());
        });
    }
    auto* root = new ThemedRoot(widget);
    root->setColorScheme(m_services.colorScheme());
    m_popup->setRoot(root);
    resizePopup(content == Content::panel ? panelSize : onboardingSize);
}

QWidget* StatusBarController::contentWidget() const
{
    return m_popup && m_popup->root() ? m_popup->root()->content() : nullptr;
}

bool StatusBarController::isShown() const
{
    return m_popup && m_popup->isVisible();
}

void StatusBarController::present()
{
    if (!m_popup)
        return;
    if (!m_popup->isVisible()) {
        if (m_popup->kind() == StatusPopover::Kind::popup) {
            m_anchor = anchorRect();
            resizePopup(m_wantedSize);
            placePopup();
        }
        m_popup->show();
    }
    m_popup->raise();
    m_popup->activateWindow();
}

void StatusBarController::dismiss()
{
    if (m_popup && m_popup->kind() == StatusPopover::Kind::popup)
        m_popup->close();
}

void StatusBarController::resizePopup(QSize size)
{
    m_wantedSize = size;
    if (m_popup->kind() == StatusPopover::Kind::popup && m_anchor.isValid())
        size.setHeight(std::min(size.height(), roomByAnchor()));
    m_popup->setContentSize(size);
    // Placed again by the anchor it opened at: under a top tray its top edge stays, above a bottom
    // one its bottom edge, and it stays centred on the icon.
    if (m_popup->isVisible() && m_popup->kind() == StatusPopover::Kind::popup)
        placePopup();
}

namespace {

QRect availableAround(const QRect& anchor, QSize fallback)
{
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(anchor.center(), fallback);
}

} // namespace

void StatusBarController::placePopup()
{
    const QRect available = availableAround(m_anchor, m_popup->size());
    m_popup->move(StatusPopover::placement(m_popup->size(), m_anchor, available).topLeft());
}

int StatusBarController::roomByAnchor() const
{
    const QRect available = availableAround(m_anchor, m_wantedSize);
    // Whether or not the desktop keeps the tray's strip out of the available area, the popup opens
    // beside the icon and has what is left on that side.
    const bool below = m_anchor.center().y() < available.center().y();
    const int room = below ? available.bottom() + 1 - std::max(m_anchor.bottom() + 1, available.top())
                           : std::min(m_anchor.top(), available.bottom() + 1) - available.top();
    return std::max(room - StatusPopover::anchorGap - screenMargin, minimumPopupHeight);
}

QRect StatusBarController::anchorRect() const
{
    if (m_tray) {
        const QRect icon = m_tray->geometry();
        if (icon.isValid() && !icon.isEmpty())
            return icon;
    }
    // Trays that do not report the icon's place: the press that opened us was at the pointer.
    return QRect(QCursor::pos(), QSize(1, 1));
}

void StatusBarController::togglePopover()
{
    if (isShown()) {
        m_popup->close();
        return;
    }
    replaceContent(Content::panel);
    present();
}

void StatusBarController::handleTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    // Qt makes the second of two quick presses a double click even when the first went to the
    // popup and closed it; on the icon it is one more click.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    const bool closingPress = m_replayingClosingPress;
    forgetClosingPress();
    if (!closingPress)
        togglePopover();
}

void StatusBarController::onPopupClosedByOutsideClick(quint64 timestamp)
{
    // The press may come back to the tray icon as a replay; every press until the next one is
    // looked at, so nothing but that replay is taken for it.
    m_closingPress = timestamp;
    m_replayingClosingPress = false;
    qApp->installEventFilter(this);
}

void StatusBarController::forgetClosingPress()
{
    if (!m_closingPress)
        return;
    m_closingPress.reset();
    m_replayingClosingPress = false;
    qApp->removeEventFilter(this);
}

bool StatusBarController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_closingPress) {
        if (static_cast<QMouseEvent*>(event)->timestamp() == *m_closingPress) {
            // The tray icon's click comes out of this delivery, if it comes: the guard holds until
            // the delivery is over.
            if (!m_replayingClosingPress) {
                m_replayingClosingPress = true;
                QMetaObject::invokeMethod(this, &StatusBarController::forgetClosingPress,
                                          Qt::QueuedConnection);
            }
        } else {
            forgetClosingPress();
        }
    }
    return QObject::eventFilter(watched, event);
}

void StatusBarController::onContentHeightChanged(int height)
{
    if (!m_popup || m_content != Content::panel || height <= 0)
        return;
    resizePopup(QSize(panelSize.width(), height));
}

void StatusBarController::applyAppearance()
{
    if (!m_popup)
        return;
    const ThemedRoot::ColorScheme scheme = m_services.colorScheme();
    m_popup->setPalette(QtPalette::from(ThemedRoot::paletteFor(scheme)));
    if (m_popup->root())
        m_popup->root()->setColorScheme(scheme);
}

void StatusBarController::applyIconStyle(MenuBarIconStyle style)
{
    m_shownStyle = style;
    m_shownImage = BrandIcon::statusImage(brandIconStyle(style));
    if (m_tray)
        m_tray->setIcon(QIcon(QPixmap::fromImage(
            TrayIconImage::make(m_shownImage, TrayColors::foreground(), m_services.desktopColorScheme()))));
}
