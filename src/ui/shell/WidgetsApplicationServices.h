// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application services on Qt Widgets. The appearance becomes the colour scheme every window
// of the program draws in (the chosen one, or the desktop's own when following it); the
// activation policy decides what kind of window the program's windows are: with `regular` they
// are normal top-level windows with a task-bar entry, with `accessory` tool windows that stay off
// the task bar. The program installs one instance before the settings store is first used.
// The popups our views open (menus, drop-down lists, tooltips, dialogs) follow the same scheme.

#include "platform/system/ApplicationServices.h"
#include "ui/kit/ThemedRoot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class WidgetsApplicationServices : public QObject, public ApplicationServices {
    Q_OBJECT
public:
    explicit WidgetsApplicationServices(QObject* parent = nullptr);

    void setAppearance(Appearance appearance) override;
    void setActivationPolicy(ActivationPolicy policy) override;

    Appearance appearance() const { return m_appearance; }
    ActivationPolicy activationPolicy() const { return m_policy; }

    // The scheme the program's windows draw in now.
    ThemedRoot::ColorScheme colorScheme() const;
    // The desktop's own scheme, as far as Qt can tell: its colour-scheme hint where Qt has one,
    // a GTK theme whose name ends in ":dark", else the lightness of the desktop's window colour.
    ThemedRoot::ColorScheme desktopColorScheme() const;

    // Puts a top-level window under the services: its window type follows the activation policy
    // and its Qt palette the colour scheme from now on. A shown window is shown again after its
    // type changes (Qt hides a window whose flags change).
    void manageWindow(QWidget* window);

    static Qt::WindowType windowType(ActivationPolicy policy);

    // The services the program installed, when they are these.
    static WidgetsApplicationServices* installedWidgetsServices();

Q_SIGNALS:
    void colorSchemeChanged(ThemedRoot::ColorScheme scheme);
    // The desktop's scheme changed (the tray icon's colour follows it whatever the theme).
    void desktopColorSchemeChanged(ThemedRoot::ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWindowType(QWidget* window) const;
    const Palette& schemePalette() const;
    void applyPalette(QWidget* window) const;
    void refreshScheme();

    Appearance m_appearance = Appearance::dark;
    ActivationPolicy m_policy = ActivationPolicy::accessory;
    ThemedRoot::ColorScheme m_scheme = ThemedRoot::ColorScheme::Dark;
    ThemedRoot::ColorScheme m_desktopScheme = ThemedRoot::ColorScheme::Dark;
    QList<QPointer<QWidget>> m_windows;
};
