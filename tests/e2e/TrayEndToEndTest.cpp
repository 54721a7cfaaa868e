// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a real X server with a real system-tray host, used as a user would: the
// welcome page on first launch, Start, two clicks on the tray icon, the settings window. Each step
// waits for windows to appear or disappear (polling up to a deadline) and saves a screenshot under
// the build tree; it checks windows, not pixels.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

namespace {

struct WindowInfo {
    QString id;
    QRect geometry;
};

// Runs xdotool with the given arguments and returns what it printed.
QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The program's visible windows (the tray icon included) with their places on the screen.
QList<WindowInfo> programWindows()
{
    QList<WindowInfo> windows;
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--classname"), QStringLiteral("quillmere")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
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
        windows.append({id, geometry});
    }
    return windows;
}

std::optional<WindowInfo> findWindow(const std::function<bool(const QRect&)>& matches)
{
    for (const WindowInfo& window : programWindows()) {
        if (matches(window.geometry))
            return window;
    }
    return std::nullopt;
}

// Polls until `condition` holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void click(QPoint at, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QString::number(button)});
}

void screenshot(const QString& name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(
        screen->grabWindow(0).save(QStringLiteral(SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

bool isTrayIcon(const QRect& r)
{
    return r.width() <= 64 && r.height() <= 64;
}

bool isWelcome(const QRect& r)
{
    return r.size() == QSize(408, 500);
}

bool isPanel(const QRect& r)
{
    return r.width() == 408 && r.height() != 500;
}

bool isSettings(const QRect& r)
{
    return r.size() == QSize(540, 430);
}

class TrayEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        m_tray.setProcessEnvironment(environment);
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--height"), QStringLiteral("24"),
                      QStringLiteral("--widthtype"), QStringLiteral("request")});
        ASSERT_TRUE(m_tray.waitForStarted()) << "trayer is not installed (scripts/deps installs it)";
        ASSERT_TRUE(waitUntil([] {
            return !xdotool(
                        {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("trayer")})
                        .trimmed()
                        .isEmpty();
        })) << "the tray host did not come up";

        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(QUILLMERE_PROGRAM),
                        {QStringLiteral("--defaults"), m_home.filePath(QStringLiteral("defaults.json"))});
        ASSERT_TRUE(m_program.waitForStarted());
    }

    void TearDown() override
    {
        m_program.terminate();
        if (!m_program.waitForFinished(20000))
            m_program.kill();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_program.exitCode(), 0);
        m_tray.terminate();
        m_tray.waitForFinished(5000);
    }

    QTemporaryDir m_home;
    QProcess m_tray;
    QProcess m_program;
};

TEST_F(TrayEndToEndTest, FirstLaunchStartTrayClicksAndSettings)
{
    ASSERT_TRUE(waitUntil([] { return findWindow(isTrayIcon) && findWindow(isWelcome); }))
        << "the welcome page did not open on first launch";
    screenshot(QStringLiteral("1-welcome"));
    const QRect trayIcon = findWindow(isTrayIcon)->geometry;
    const QRect welcome = findWindow(isWelcome)->geometry;

    // Start sits across the bottom of the page.
    click(QPoint(welcome.center().x(), welcome.bottom() - 28));
    ASSERT_TRUE(waitUntil([] { return !findWindow(isWelcome) && findWindow(isPanel); }))
        << "Start did not turn the popup into the panel";
    screenshot(QStringLiteral("2-panel-after-start"));

    click(trayIcon.center());
    ASSERT_TRUE(waitUntil([] { return !findWindow(isPanel); }))
        << "a click on the tray icon did not close the popup";
    // The click must not reopen it either: watch for the popup coming back for a while.
    EXPECT_FALSE(waitUntil([] { return findWindow(isPanel).has_value(); }, 800))
        << "the closing click reopened the popup";
    screenshot(QStringLiteral("3-closed"));

    click(trayIcon.center());
    ASSERT_TRUE(waitUntil([] { return findWindow(isPanel).has_value(); }))
        << "a second click did not open the panel";
    screenshot(QStringLiteral("4-panel"));

    // The settings link at the right of the panel's header.
    const QRect panel = findWindow(isPanel)->geometry;
    click(QPoint(panel.right() - 55, panel.top() + 24));
    ASSERT_TRUE(waitUntil([] { return findWindow(isSettings).has_value(); }))
        << "the settings window did not open";
    screenshot(QStringLiteral("5-settings"));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (const char* tool : {"Xvfb", "trayer", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (scripts/deps installs it)\n", tool);
            return 1;
        }
    }
    // A display of our own: Xvfb picks a free number and tells us through its standard output.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(20000))
        return 1;
    const QByteArray display = ":" + xvfb.readLine().trimmed();
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    // Without a session bus Qt docks the icon through the X11 tray protocol, which trayer hosts.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    int status = 1;
    {
        QGuiApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return status;
}
