// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real X11 tray host (trayer, at the top right of the screen) and the real program beside it,
// in a home of its own: its settings file, its runtime folder and whatever a test writes there.

#include "X11Desktop.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace e2e {

// The program's windows told apart by their sizes.
inline bool isTrayIcon(const QRect& r)
{
    return r.width() <= 64 && r.height() <= 64;
}

inline bool isWelcome(const QRect& r)
{
    return r.size() == QSize(408, 500);
}

inline bool isPanel(const QRect& r)
{
    return r.width() == 408 && r.height() != 500;
}

inline bool isSettings(const QRect& r)
{
    return r.size() == QSize(540, 430);
}

} // namespace e2e

class TrayProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            m_environment.remove(QString::fromLatin1(name));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        m_tray.setProcessEnvironment(m_environment);
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--height"), QStringLiteral("24"),
                      QStringLiteral("--widthtype"), QStringLiteral("request")});
        ASSERT_TRUE(m_tray.waitForStarted()) << "trayer is not installed (scripts/deps installs it)";
        ASSERT_TRUE(e2e::waitUntil([] {
            return !e2e::xdotool(
                        {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("trayer")})
                        .trimmed()
                        .isEmpty();
        })) << "the tray host did not come up";
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(20000))
                m_program.kill();
        }
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_program.exitCode(), 0);
        m_tray.terminate();
        m_tray.waitForFinished(5000);
    }

    // Starts the program with its settings file in this test's home and `arguments` besides.
    void launch(const QStringList& arguments = {})
    {
        m_program.setProcessEnvironment(m_environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(QUILLMERE_PROGRAM),
                        QStringList{QStringLiteral("--defaults"), defaultsPath()} + arguments);
        ASSERT_TRUE(m_program.waitForStarted());
    }

    QString defaultsPath() const { return m_home.filePath(QStringLiteral("defaults.json")); }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_tray;
    QProcess m_program;
};
