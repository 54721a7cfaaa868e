// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings window over a fresh engine on the simulated audio system, a fresh settings store
// and localization manager on the same temporary user defaults, and the Qt Widgets services.

#include "audio/fixtures/EngineFixture.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/shell/WidgetsApplicationServices.h"

#include <QApplication>
#include <QMouseEvent>

class SettingsFixture : public EngineFixture {
protected:
    void TearDown() override
    {
        window.reset();
        EngineFixture::TearDown();
    }

    SettingsWindow& openWindow()
    {
        settings = std::make_unique<AppSettings>(*defaults, services);
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
        if (!engine)
            startEngine();
        window = std::make_unique<SettingsWindow>(*engine, *settings, *localization, services,
                                                  [this] { ++welcomePagesShown; });
        window->present();
        return *window;
    }

    // A press and release at `point`, as a click of the left button.
    static void click(QWidget* widget, QPoint point)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    WidgetsApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LocalizationManager> localization;
    std::unique_ptr<SettingsWindow> window;
    int welcomePagesShown = 0;
};
