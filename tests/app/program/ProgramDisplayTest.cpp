// SPDX-License-Identifier: GPL-3.0-or-later
// The program without a desktop: with no display to open it says why in one line and runs
// headless, and quits in order on SIGTERM as ever.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each case starts the real program without audio, waits for its engine to start, stops it with
// SIGTERM, and then checks three things: the exit was normal with code 0, the display reason
// appears exactly once, and the headless notice was printed.
TEST(ProgramDisplayTest, WithoutADisplayItSaysSoOnceAndRunsHeadless)
{
    struct Case {
        const char* what;
        const char* display;
        const char* expected;
    };
    // The first case leaves DISPLAY unset; the second sets it to a display name that the program
    // fails to open.
    const Case cases[] = {
        {"no display at all", nullptr, "no display"},
        {"a display that cannot be opened", ":98765", "the display could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing the platform override and the Wayland variable too leaves DISPLAY as the only
        // thing that decides whether a display is found.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        // Both XDG folders point at a fresh temporary folder, so each case has its own runtime
        // endpoint and settings and never meets another running instance.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());

        QProcess program;
        program.setProcessEnvironment(environment);
        // Merged channels put the display message and the start line in one buffer.
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(
            QStringLiteral(QUILLMERE_PROGRAM),
            {QStringLiteral("--no-audio"), QStringLiteral("--defaults"), dir.filePath("defaults.json")});
        ASSERT_TRUE(program.waitForStarted());
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        // Reads in 100 ms slices until "engine started" appears, the program exits, or 30 s pass.
        while (!output.contains("engine started") && program.state() == QProcess::Running &&
               timer.elapsed() < 30000) {
            program.waitForReadyRead(100);
            output += program.readAll();
        }
        ASSERT_TRUE(output.contains("engine started")) << output.toStdString();
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(20000));
        // Whatever was printed during the teardown is added, so the count below sees the whole
        // output.
        output += program.readAll();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QByteArray line = QByteArray("quillmere: ") + c.expected;
        EXPECT_EQ(output.count(line), 1) << output.toStdString();
        EXPECT_TRUE(output.contains("running without a user interface.")) << output.toStdString();
    }
}

} // namespace
