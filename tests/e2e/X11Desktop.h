// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the end-to-end tests do on the X server they start, as a user would: find the program's
// windows and their places (xdotool), press and drag the pointer, type keys, wait for a condition
// up to a deadline, and save a picture of the screen.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>

namespace e2e {

struct WindowInfo {
    QString id;
    QRect geometry;
};

// Runs xdotool with the given arguments and returns what it printed.
inline QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline QRect windowGeometry(const QString& id)
{
    QRect geometry;
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X"))
            geometry.moveLeft(value);
        else if (key == QLatin1String("Y"))
            geometry.moveTop(value);
        else if (key == QLatin1String("WIDTH"))
            geometry.setWidth(value);
        else if (key == QLatin1String("HEIGHT"))
            geometry.setHeight(value);
    }
    return geometry;
}

inline QString windowName(const QString& id)
{
    return xdotool({QStringLiteral("getwindowname"), id}).trimmed();
}

// The program's visible windows (the tray icon included) with their places on the screen.
inline QList<WindowInfo> programWindows()
{
    QList<WindowInfo> windows;
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--classname"), QStringLiteral("quillmere")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids)
        windows.append({id, windowGeometry(id)});
    return windows;
}

inline std::optional<WindowInfo> findWindow(const std::function<bool(const QRect&)>& matches)
{
    for (const WindowInfo& window : programWindows()) {
        if (matches(window.geometry))
            return window;
    }
    return std::nullopt;
}

// Polls until `condition` holds or the deadline passes; generous, since a loaded machine may take
// seconds where an idle one takes milliseconds.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

inline void click(QPoint at, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QString::number(button)});
}

// Presses at `from`, moves to `to` in a few steps and releases, as a hand drags.
inline void drag(QPoint from, QPoint to)
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1")};
    const int steps = 6;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        arguments << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
                  << QString::number(at.x()) << QString::number(at.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(arguments);
}

// Types the given keys (xdotool key names) to the window that has the keyboard.
inline void keys(const QStringList& names)
{
    xdotool(QStringList{QStringLiteral("key")} + names);
}

inline void screenshot(const QString& name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(
        screen->grabWindow(0).save(QStringLiteral(SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

} // namespace e2e
