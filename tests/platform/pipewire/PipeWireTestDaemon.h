// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private PipeWire daemon and session manager for one test program: their own runtime, config
// and state folders, no D-Bus, no hardware monitors, and three null sinks standing in for
// speakers (the default), headphones and HDMI, with driver priorities as a device monitor gives
// real devices. The test process itself is pointed at it, so a
// backend connecting from the test talks to this daemon only. Both are stopped by pid.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <vector>

namespace pwtest {

inline const char* const kSinks[] = {"speakers", "headphones", "hdmi"};

class PipeWireTestDaemon {
public:
    // Tests skip, never fail, where the daemon is not installed.
    static bool binariesPresent()
    {
        for (const char* name : {"pipewire", "wireplumber", "wpctl", "pw-metadata"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
                return false;
        }
        return true;
    }

    ~PipeWireTestDaemon() { stop(); }

    // Settings of the daemon's context (its clock's, say), as its configuration writes them; set
    // before start().
    QByteArray contextProperties;

    bool start(QString* error)
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = m_dir.path();
        for (const char* sub : {"run", "config/pipewire/pipewire.conf.d", "config/wireplumber/main.lua.d",
                                "config/wireplumber/bluetooth.lua.d", "state", "home"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!contextProperties.isEmpty())
            write(QStringLiteral("config/pipewire/pipewire.conf.d/05-test-clock.conf"),
                  QByteArray("context.properties = { " + contextProperties + " }\n").constData());
        write(
            QStringLiteral("config/pipewire/pipewire.conf.d/10-test-sinks.conf"),
            "context.objects = [\n"
            "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \"speakers\"\n"
            "      node.description = \"Test Speakers\" priority.session = 1000 priority.driver = 1000 "
            "media.class = \"Audio/Sink\"\n"
            "      audio.position = \"FL,FR\" } }\n"
            "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "
            "\"headphones\"\n"
            "      node.description = \"Test Headphones\" priority.session = 900 priority.driver = 900 "
            "media.class = \"Audio/Sink\"\n"
            "      audio.position = \"FL,FR\" } }\n"
            "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \"hdmi\"\n"
            "      node.description = \"Test HDMI\" priority.session = 800 priority.driver = 800 media.class "
            "= \"Audio/Sink\"\n"
            "      audio.position = \"FL,FR\" } }\n"
            "]\n");
        // Hardware monitors and the portal off; stream targets are restored as on a desktop.
        write(QStringLiteral("config/wireplumber/main.lua.d/51-headless-test.lua"),
              "alsa_monitor.enabled = false\n"
              "v4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n"
              "default_access.properties[\"enable-flatpak-portal\"] = false\n");
        write(QStringLiteral("config/wireplumber/bluetooth.lua.d/51-headless-test.lua"),
              "bluez_monitor.enabled = false\n");

        m_env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "PIPEWIRE_REMOTE"})
            m_env.remove(QString::fromLatin1(name));
        const std::pair<const char*, QString> dirs[] = {
            {"XDG_RUNTIME_DIR", root + QStringLiteral("/run")},
            {"PIPEWIRE_RUNTIME_DIR", root + QStringLiteral("/run")},
            {"XDG_CONFIG_HOME", root + QStringLiteral("/config")},
            {"XDG_STATE_HOME", root + QStringLiteral("/state")},
            {"HOME", root + QStringLiteral("/home")},
        };
        for (const auto& [name, value] : dirs)
            m_env.insert(QString::fromLatin1(name), value);
        makeCurrent();
        return startDaemon(error) && startSessionManager(error);
    }

    // Starts the daemon in this object's folders, as start() did, until its socket answers.
    bool startDaemon(QString* error)
    {
        const QString socket = m_dir.path() + QStringLiteral("/run/pipewire-0");
        if (!spawn(m_pipewire, QStringLiteral("pipewire"), {}) ||
            !waitUntil([&] { return QFile::exists(socket) && m_pipewire.state() == QProcess::Running; })) {
            *error = QStringLiteral("pipewire did not start");
            return false;
        }
        return true;
    }

    // Starts the session manager, until it has chosen the speakers as the default.
    bool startSessionManager(QString* error)
    {
        if (!spawn(m_wireplumber, QStringLiteral("wireplumber"), {}) ||
            !waitUntil([&] { return metadata(QStringLiteral("default.audio.sink")).contains("speakers"); })) {
            *error = QStringLiteral("wireplumber did not start");
            return false;
        }
        return true;
    }

    // Kills the daemon outright, as a crash or a `systemctl --user restart` does; the session
    // manager leaves with it. Its socket file goes too, so startDaemon() waits for a new one.
    void killDaemon()
    {
        m_pipewire.kill();
        m_pipewire.waitForFinished(5000);
        stopSessionManager();
        QFile::remove(m_dir.path() + QStringLiteral("/run/pipewire-0"));
    }

    void stopSessionManager()
    {
        if (m_wireplumber.state() == QProcess::NotRunning)
            return;
        m_wireplumber.terminate();
        if (!m_wireplumber.waitForFinished(5000)) {
            m_wireplumber.kill();
            m_wireplumber.waitForFinished(2000);
        }
    }

    // The test process connects to this daemon from now on (several daemons may live in one program).
    void makeCurrent() const
    {
        for (const char* name : {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR"})
            qputenv(name, m_env.value(QString::fromLatin1(name)).toLocal8Bit());
        qunsetenv("PIPEWIRE_REMOTE");
    }

    void stop()
    {
        for (QProcess* process : {&m_wireplumber, &m_pipewire}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    const QProcessEnvironment& environment() const { return m_env; }
    QString stateDir() const { return m_dir.path() + QStringLiteral("/state"); }

    // Runs a tool of the daemon's against it; its standard output.
    QByteArray run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(program, arguments);
        if (!process.waitForFinished(10000))
            process.kill();
        return process.readAllStandardOutput();
    }

    QByteArray metadata(const QString& key) const
    {
        return run(QStringLiteral("pw-metadata"),
                   {QStringLiteral("-n"), QStringLiteral("default"), QStringLiteral("0"), key});
    }

    // Starts a program with the daemon's environment; it is terminated when the last handle goes.
    std::shared_ptr<QProcess> startClient(const QString& program, const QStringList& arguments)
    {
        auto process = std::shared_ptr<QProcess>(new QProcess, [](QProcess* p) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(1000);
            }
            delete p;
        });
        process->setProcessEnvironment(m_env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        process->waitForStarted(5000);
        return process;
    }

    // Polls a condition every 20 ms up to a deadline generous enough for a loaded machine.
    template <typename Condition>
    static bool waitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    void write(const QString& relative, const char* text)
    {
        QFile file(m_dir.path() + QLatin1Char('/') + relative);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    bool spawn(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_env);
        // Into a file: a pipe nobody reads would stall a chatty daemon once it fills.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(m_dir.path() + QLatin1Char('/') + program + QStringLiteral(".log"));
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_pipewire;
    QProcess m_wireplumber;
};

} // namespace pwtest
