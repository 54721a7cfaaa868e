// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/TrayColors.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

// foregroundOf takes a pointer and a count and yields the first three values as a
// 16-bit-per-channel colour, or nothing when there are fewer than three.
TEST(TrayColors, TheForegroundIsTheFirstOfThePublishedColours)
{
    struct Case {
        std::vector<std::uint32_t> values;
        std::optional<QColor> foreground;
    };
    // Twelve values is a full published list, three is the fewest that give a colour, and the
    // two-value and empty lists give none.
    const Case cases[] = {
        {{65535, 32896, 0, 65535, 0, 0, 65535, 65535, 0, 0, 65535, 0}, QColor::fromRgba64(65535, 32896, 0)},
        {{4112, 4112, 4112}, QColor::fromRgba64(4112, 4112, 4112)},
        // Out of range: held to the largest channel value.
        {{70000, 0, 0}, QColor::fromRgba64(65535, 0, 0)},
        {{65535, 65535}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayColors::foregroundOf(c.values.data(), int(c.values.size())), c.foreground)
            << c.values.size() << " values";
}

// A tray of our own on an X server of our own: the window that owns the screen's tray selection,
// with and without the colours property.
class TrayColorsOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        // With -displayfd 1 Xvfb chooses a free display itself and reports it on standard output,
        // so parallel runs cannot collide on a fixed number.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(m_server.waitForStarted());
        // Xvfb writes the display number it chose once it accepts connections.
        QByteArray number;
        // The number may come in pieces; each wait is up to ten seconds, and a newline marks the
        // end.
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start";
        // For example, output "99\n" connects to ":99", and xcb_connect stores the default screen
        // number in m_screen.
        m_connection = xcb_connect((":" + number.trimmed()).constData(), &m_screen);
        // xcb_connect returns a connection object even on failure, so only the error check tells.
        ASSERT_FALSE(xcb_connection_has_error(m_connection));
    }

    void TearDown() override
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        // The connection is closed first so the server is not stopped under a live client.
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    xcb_atom_t atom(const char* name)
    {
        // The atom is created when it does not exist yet, and the caller frees the reply.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    // A window that owns the tray selection of the screen.
    xcb_window_t becomeTray()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // Screen 0 gives the selection name _NET_SYSTEM_TRAY_S0.
        const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(m_screen);
        xcb_set_selection_owner(m_connection, window, atom(selection.constData()), XCB_CURRENT_TIME);
        return window;
    }

    void publish(xcb_window_t tray, const std::vector<std::uint32_t>& values)
    {
        // Replace mode overwrites any earlier list, and format 32 makes the count the number of
        // 32-bit items.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, tray, atom("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(values.size()), values.data());
        xcb_flush(m_connection);
    }

    QProcess m_server;
    xcb_connection_t* m_connection = nullptr;
    int m_screen = 0;
};

TEST_F(TrayColorsOnX11, ReadsTheForegroundTheTrayPublishes)
{
    // No window owns the selection yet.
    EXPECT_EQ(TrayColors::foreground(m_connection, m_screen), std::nullopt) << "no tray runs";

    const xcb_window_t tray = becomeTray();
    // Owning the selection without the colours property must still give no colour.
    EXPECT_EQ(TrayColors::foreground(m_connection, m_screen), std::nullopt) << "the tray published nothing";

    // A light foreground: the tray's panel is dark.
    publish(tray, {60000, 61000, 62000, 65535, 0, 0, 65535, 65535, 0, 0, 65535, 0});
    EXPECT_EQ(TrayColors::foreground(m_connection, m_screen), QColor::fromRgba64(60000, 61000, 62000));

    // The second list replaces the first, so this checks that the newer colour is read.
    publish(tray, {1000, 2000, 3000, 65535, 0, 0, 65535, 65535, 0, 0, 65535, 0});
    EXPECT_EQ(TrayColors::foreground(m_connection, m_screen), QColor::fromRgba64(1000, 2000, 3000));
}

} // namespace
