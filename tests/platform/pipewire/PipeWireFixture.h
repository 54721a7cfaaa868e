// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private daemon for each test suite (started before its first test, stopped after its last),
// a backend connected to it and installed for each test, and test applications that play sines.
// CTest runs every test in a process of its own, so there each test has a daemon to itself; a
// test leaves the speakers the default for the next one when the whole program runs at once.

#include "MonitorRecorder.h"
#include "PipeWireTestDaemon.h"

#include "platform/coreaudio/CoreAudio.h"
#include "platform/pipewire/PipeWireAudioHardware.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pwtest {

using namespace coreaudio;

class PipeWireFixture : public ::testing::Test {
public:
    // Waits, handling the main queue meanwhile, until the condition holds.
    template <typename Condition> static bool eventually(Condition condition, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }

protected:
    static void SetUpTestSuite()
    {
        if (!PipeWireTestDaemon::binariesPresent())
            return;
        s_daemon = new PipeWireTestDaemon;
        QString error;
        if (!s_daemon->start(&error))
            s_startError = error;
    }

    static void TearDownTestSuite()
    {
        delete s_daemon;
        s_daemon = nullptr;
    }

    void SetUp() override
    {
        if (!s_daemon)
            GTEST_SKIP() << "no PipeWire daemon installed";
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        s_daemon->makeCurrent();
        QString error;
        hardware = pipewire::PipeWireAudioHardware::connect(options, &error);
        ASSERT_TRUE(hardware) << error.toStdString();
        coreaudio::installBackend(hardware);
    }

    void TearDown() override
    {
        if (!s_daemon)
            return;
        coreaudio::installBackend(nullptr);
        if (hardware)
            hardware->shutdown();
        hardware.reset();
        clients.clear();
        // Every test starts with the speakers as the default again.
        s_daemon->run(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("default"), QStringLiteral("0"),
                       QStringLiteral("default.configured.audio.sink"),
                       QStringLiteral("{\"name\":\"speakers\"}"), QStringLiteral("Spa:String:JSON")});
        PipeWireTestDaemon::waitUntil(
            [] { return daemon().metadata(QStringLiteral("default.audio.sink")).contains("speakers"); });
    }

    static PipeWireTestDaemon& daemon() { return *s_daemon; }

    // A test application playing a sine; `props` are application.* properties and the like.
    std::shared_ptr<QProcess> play(double frequency, double amplitude, const QStringList& props)
    {
        auto client = s_daemon->startClient(
            QStringLiteral(QUILLMERE_TEST_SINE),
            QStringList{QString::number(frequency), QString::number(amplitude)} + props);
        clients.push_back(client);
        return client;
    }


    // The process object of the stream a test application plays, once the backend lists it.
    AudioObjectID processOf(const QProcess& client) { return processWithPID(SInt32(client.processId())); }

    // The process object of a process id, once the backend lists it.
    AudioObjectID processWithPID(SInt32 pid)
    {
        AudioObjectID found = 0;
        eventually([&] {
            AudioObjectPropertyAddress address{kAudioHardwarePropertyProcessObjectList};
            UInt32 size = 0;
            AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size);
            std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
            AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, ids.data());
            for (AudioObjectID id : ids) {
                AudioObjectPropertyAddress address_{kAudioProcessPropertyPID};
                SInt32 value = 0;
                UInt32 valueSize = sizeof(value);
                if (AudioObjectGetPropertyData(id, &address_, 0, nullptr, &valueSize, &value) == noErr &&
                    value == pid)
                    found = id;
            }
            return found != 0;
        });
        return found;
    }

    // What the backend connects with; a test sets it before SetUp runs.
    pipewire::PipeWireOptions options;
    std::shared_ptr<pipewire::PipeWireAudioHardware> hardware;
    std::vector<std::shared_ptr<QProcess>> clients;

    static inline PipeWireTestDaemon* s_daemon = nullptr;
    static inline QString s_startError;
};

} // namespace pwtest
