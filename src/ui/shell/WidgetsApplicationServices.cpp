// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetsApplicationServices.h"

#include "ui/kit/PopupTheme.h"
#include "ui/kit/QtPalette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace {

// Qt's hint is used only when it says Dark or Light. An unknown hint, or a Qt older than 6.5,
// falls back to GTK_THEME and then to the window colour, where a lightness of 0.2 counts as dark
// and 0.5 counts as light.
ThemedRoot::ColorScheme readDesktopScheme()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return ThemedRoot::ColorScheme::Dark;
    case Qt::ColorScheme::Light:
        return ThemedRoot::ColorScheme::Light;
    default:
        break;
    }
#endif
    if (qEnvironmentVariable("GTK_THEME").endsWith(QStringLiteral(":dark")))
        return ThemedRoot::ColorScheme::Dark;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? ThemedRoot::ColorScheme::Dark : ThemedRoot::ColorScheme::Light;
}

} // namespace

WidgetsApplicationServices::WidgetsApplicationServices(QObject* parent) : QObject(parent)
{
    // The desktop's scheme has to be read first, because colorScheme() falls back on it when the
    // appearance follows the system.
    m_desktopScheme = readDesktopScheme();
    m_scheme = colorScheme();
    PopupTheme::apply(schemePalette());
    // Our windows carry palettes of their own, so the application palette stays the desktop's and
    // tells us when the desktop's scheme changes.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

WidgetsApplicationServices* WidgetsApplicationServices::installedWidgetsServices()
{
    // This is null when the installed services are of another ApplicationServices type.
    return dynamic_cast<WidgetsApplicationServices*>(&ApplicationServices::installed());
}

void WidgetsApplicationServices::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    refreshScheme();
}

void WidgetsApplicationServices::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    // Windows that have been destroyed are skipped; each live managed window gets the new type.
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        if (window)
            applyWindowType(window);
    }
}

ThemedRoot::ColorScheme WidgetsApplicationServices::colorScheme() const
{
    switch (m_appearance) {
    case Appearance::dark:
        return ThemedRoot::ColorScheme::Dark;
    case Appearance::light:
        return ThemedRoot::ColorScheme::Light;
    case Appearance::followSystem:
        break;
    }
    return m_desktopScheme;
}

ThemedRoot::ColorScheme WidgetsApplicationServices::desktopColorScheme() const
{
    return m_desktopScheme;
}

Qt::WindowType WidgetsApplicationServices::windowType(ActivationPolicy policy)
{
    // Any policy other than regular gives a tool window.
    return policy == ActivationPolicy::regular ? Qt::Window : Qt::Tool;
}

void WidgetsApplicationServices::manageWindow(QWidget* window)
{
    if (!window)
        return;
    // Destroyed windows are dropped here so the list does not grow with dead entries; managing the
    // same window twice adds it once but applies type and palette again.
    m_windows.removeAll(nullptr);
    if (!m_windows.contains(window))
        m_windows.append(window);
    applyWindowType(window);
    applyPalette(window);
}

void WidgetsApplicationServices::applyWindowType(QWidget* window) const
{
    const Qt::WindowType type = windowType(m_policy);
    // Only the window-type bits are compared. An unchanged type skips setWindowFlags, which would
    // hide the window.
    if ((window->windowFlags() & Qt::WindowType_Mask) == type)
        return;
    const bool wasVisible = window->isVisible();
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | type);
    // setWindowFlags hides the window, so a window that was shown is shown again.
    if (wasVisible)
        window->show();
}

const Palette& WidgetsApplicationServices::schemePalette() const
{
    return ThemedRoot::paletteFor(m_scheme);
}

void WidgetsApplicationServices::applyPalette(QWidget* window) const
{
    window->setPalette(QtPalette::from(schemePalette()));
}

void WidgetsApplicationServices::refreshScheme()
{
    const ThemedRoot::ColorScheme scheme = colorScheme();
    // Nothing is reapplied or signalled unless the effective scheme changes, for example when
    // switching from following a dark desktop to an explicit dark appearance.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    // Popups first: a drop-down list takes the menus' colours when its window's palette changes.
    PopupTheme::apply(schemePalette());
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        if (window)
            applyPalette(window);
    }
    Q_EMIT colorSchemeChanged(m_scheme);
}

bool WidgetsApplicationServices::eventFilter(QObject* watched, QEvent* event)
{
    // Only a palette change on the application object is examined. The desktop signal goes out
    // even when the appearance is fixed, and refreshScheme then changes nothing.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        const ThemedRoot::ColorScheme desktop = readDesktopScheme();
        if (desktop != m_desktopScheme) {
            m_desktopScheme = desktop;
            Q_EMIT desktopColorSchemeChanged(desktop);
            refreshScheme();
        }
    }
    // The event is passed on and never consumed.
    return QObject::eventFilter(watched, event);
}
