// SPDX-License-Identifier: GPL-3.0-or-later
// What /proc says about this test's own process, and the Flatpak id read from a control group.

#include "platform/workspace/ProcessTable.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace {

TEST(ProcessTable, ReadsTheOwnProcess)
{
    const pid_t self = getpid();
    // Each probe is made on this process, which must exist while the test runs.
    EXPECT_TRUE(ProcessTable::exists(self));
    EXPECT_EQ(ProcessTable::executablePath(self),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // Relies on the test binary's name ending in "_tests".
    EXPECT_TRUE(ProcessTable::commandName(self).value_or(QString()).endsWith(QLatin1String("_tests")));
    // The test runs outside a Flatpak sandbox, so its control groups give no id.
    EXPECT_FALSE(ProcessTable::flatpakID(self));
    const std::vector<pid_t> pids = ProcessTable::processIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), self), pids.end());

    // 0, -1 and INT_MAX are never a real process entry.
    for (pid_t missing : {pid_t(0), pid_t(-1), pid_t(INT_MAX)}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(ProcessTable::exists(missing));
        EXPECT_FALSE(ProcessTable::executablePath(missing));
        EXPECT_FALSE(ProcessTable::commandName(missing));
    }
}

TEST(ProcessTable, FlatpakIDIsTheSandboxScopeName)
{
    struct Case {
        const char* cgroup;
        std::optional<QString> id;
    };
    // The id lies between "app-flatpak-" and a trailing "-<digits>.scope". A hyphen inside the id
    // is kept, as in My-Player, and any line of the file may hold it. A non-Flatpak scope, a
    // non-numeric suffix, an empty id, a scope that is not last in its path, or empty input give
    // nothing.
    const Case cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-flatpak-org.example.Player-4711.scope\n",
         QStringLiteral("org.example.Player")},
        {"0::/user.slice/user@1000.service/app.slice/app-flatpak-org.example.My-Player-12.scope",
         QStringLiteral("org.example.My-Player")},
        {"12:cpu:/\n1:name=systemd:/user.slice/app-flatpak-org.example.Radio-9.scope\n0::/\n",
         QStringLiteral("org.example.Radio")},
        {"0::/user.slice/user@1000.service/app.slice/app-gnome-firefox-4711.scope", std::nullopt},
        {"0::/app.slice/app-flatpak-org.example.Player-x1.scope", std::nullopt},
        {"0::/app.slice/app-flatpak--4711.scope", std::nullopt},
        {"0::/app.slice/app-flatpak-org.example.Player-4711.scope/sub", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cgroup);
        EXPECT_EQ(ProcessTable::flatpakIDFromControlGroups(QByteArray(c.cgroup)), c.id);
    }
}

} // namespace
