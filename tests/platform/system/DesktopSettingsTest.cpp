// SPDX-License-Identifier: GPL-3.0-or-later
// Which desktop settings program opens the sound settings, and that nothing starts without one.

#include "platform/system/DesktopSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

namespace {

TEST(DesktopSettings, PrefersTheRunningDesktopsProgramThenTheFirstInstalled)
{
    // Each case gives the XDG_CURRENT_DESKTOP value, the program names the fake lookup can find,
    // the program expected and its fixed arguments.
    struct Case {
        const char* desktop;
        QSet<QString> installed;
        std::optional<QString> chosen;
        QStringList arguments;
    };
    const QString gnome = QStringLiteral("gnome-control-center");
    const QString plasma = QStringLiteral("systemsettings");
    // KDE picks systemsettings even with gnome-control-center present. "ubuntu:GNOME" shows that
    // one desktop in a colon-separated list is enough. XFCE and an empty desktop fall back to
    // whichever program is found. KDE with nothing installed gives no program.
    const Case cases[] = {
        {"KDE", {gnome, plasma}, plasma, {QStringLiteral("kcm_pulseaudio")}},
        {"ubuntu:GNOME", {gnome, plasma}, gnome, {QStringLiteral("sound")}},
        {"XFCE", {plasma}, plasma, {QStringLiteral("kcm_pulseaudio")}},
        {"", {gnome}, gnome, {QStringLiteral("sound")}},
        {"KDE", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Stands in for the PATH lookup: it returns a full path when the name is installed and an
        // empty string otherwise, which counts as not found.
        const auto find = [&c](const QString& name) {
            return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        const auto program = DesktopSettings::choose(QString::fromLatin1(c.desktop), find);
        ASSERT_EQ(program.has_value(), c.chosen.has_value()) << c.desktop;
        if (!program)
            continue;
        // The full path found is what starts, with the table's fixed arguments.
        EXPECT_EQ(program->program, QStringLiteral("/usr/bin/") + *c.chosen) << c.desktop;
        EXPECT_EQ(program->arguments, c.arguments) << c.desktop;
    }
}

TEST(DesktopSettings, StartsTheProgramFoundOnThePathOrReportsNone)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    // PATH names only the empty temporary folder, so the first call finds no settings program and
    // must report false.
    qputenv("PATH", bin.path().toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");

    EXPECT_FALSE(DesktopSettings::openSoundSettings());

    // A stand-in settings program that writes down the arguments it was started with.
    const QString record = bin.filePath(QStringLiteral("started"));
    QFile script(bin.filePath(QStringLiteral("gnome-control-center")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes to a .tmp file and then moves it into place, so the poll below never reads
    // a half-written record.
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                     .arg(record)
                     .toLocal8Bit());
    script.close();
    // Without the owner's execute bit, the script could not be started from PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(DesktopSettings::openSoundSettings());
    QFile started(record);
    // Waits up to 500 × 10 ms = 5 s for the started program to leave its record.
    for (int i = 0; i < 500 && !started.exists(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray("sound"));

    qputenv("PATH", savedPath);
    qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
}

} // namespace
