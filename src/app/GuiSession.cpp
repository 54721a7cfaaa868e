// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiSession.h"

#include <QApplication>

std::unique_ptr<QCoreApplication> GuiSession::createApplication(int& argc, char** argv,
                                                                QString* headlessReason)
{
    headlessReason->clear();
    const QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (requested.isEmpty()) {
        if (!x11 && !wayland) {
            *headlessReason = QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
            return std::make_unique<QCoreApplication>(argc, argv);
        }
        // A Wayland client cannot place its own windows, and a tray popup must sit by its icon and
        // close on a click elsewhere: where XWayland runs we go through it. Offscreen comes last,
        // so a display that cannot be opened leaves us headless instead of ending the program.
        qputenv("QT_QPA_PLATFORM", x11 ? "xcb;offscreen" : "wayland;offscreen");
    }
    auto app = std::make_unique<QApplication>(argc, argv);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        *headlessReason = requested.isEmpty()
                              ? QStringLiteral("the display could not be opened")
                              : QStringLiteral("the %1 platform has no display").arg(platform);
    }
    if (requested.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    return app;
}
