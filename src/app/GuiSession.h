// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Chooses between the desktop program and the headless one before the Qt application object
// exists: with a display (X11, or a Wayland session, which we drive through XWayland so the popup
// can be placed by the tray icon and close on an outside click) a QApplication, otherwise, or when
// the display cannot be opened, a QCoreApplication and one line that says why.

#include <QCoreApplication>
#include <QString>

#include <memory>

class GuiSession {
public:
    // The application object; `*headlessReason` is empty when it is a desktop one.
    static std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv,
                                                               QString* headlessReason);
};
