// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsWindow.h"

#include "SettingsView.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/FocusOrder.h"
#include "ui/kit/ThemedRoot.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                               WidgetsApplicationServices& services, std::function<void()> showWelcomePage,
                               QWidget* parent)
    : QWidget(parent), m_localization(localization)
{
    setFixedSize(windowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(engine, settings, localization, std::move(showWelcomePage));
    m_root = new ThemedRoot(m_view);
    m_root->setColorScheme(services.colorScheme());
    layout->addWidget(m_root);
    services.manageWindow(this);
    connect(&services, &WidgetsApplicationServices::colorSchemeChanged, m_root, &ThemedRoot::setColorScheme);
    relabel();
    connect(&m_localization, &LocalizationManager::languageChanged, this, &SettingsWindow::relabel);
}

void SettingsWindow::present()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // Opened for the first time, no control holds the focus, so the first Tab reaches the first
    // control instead of passing the one the window would pick on its own.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    show();
    raise();
    activateWindow();
}

bool SettingsWindow::focusNextPrevChild(bool next)
{
    return FocusOrder::moveFocus(this, next);
}

void SettingsWindow::relabel()
{
    setWindowTitle(m_localization.t(QStringLiteral("settings.title")));
}
