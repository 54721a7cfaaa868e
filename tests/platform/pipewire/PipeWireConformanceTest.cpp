// SPDX-License-Identifier: GPL-3.0-or-later
// The PipeWire backend answers as every backend must, against a private daemon.
#include "PipeWireTestDaemon.h"

#include "platform/conformance/BackendConformance.h"
#include "platform/pipewire/PipeWireAudioHardware.h"

namespace {

struct PipeWireBackend {
    // Returns null in three cases. When no daemon binaries exist, it sets `why` and adds no
    // failure. When starting or connecting fails, it adds a test failure and leaves `why` alone.
    // When the player never shows, it still returns the backend after adding a failure.
    static std::shared_ptr<coreaudio::Backend> make(std::string* why)
    {
        if (!pwtest::PipeWireTestDaemon::binariesPresent()) {
            *why = "no PipeWire daemon installed";
            return nullptr;
        }
        // One daemon for the whole suite, stopped when the test program ends.
        static std::unique_ptr<pwtest::PipeWireTestDaemon> daemon;
        QString error;
        if (!daemon) {
            daemon = std::make_unique<pwtest::PipeWireTestDaemon>();
            if (!daemon->start(&error)) {
                ADD_FAILURE() << error.toStdString();
                return nullptr;
            }
        }
        daemon->makeCurrent();
        // A process playing, for the taps.
        static std::shared_ptr<QProcess> player;
        if (!player)
            player = daemon->startClient(QStringLiteral(QUILLMERE_TEST_SINE),
                                         {QStringLiteral("1000"), QStringLiteral("0.5"),
                                          QStringLiteral("application.id=org.example.Player")});
        // Connects with default options, so no server-lost or server-back callbacks are wired.
        auto hardware = pipewire::PipeWireAudioHardware::connect({}, &error);
        if (!hardware) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        // Polls until the system object's process list has a non-zero size, meaning the player has
        // reached the backend.
        const bool listed = pwtest::PipeWireTestDaemon::waitUntil([&] {
            coreaudio::UInt32 size = 0;
            const coreaudio::AudioObjectPropertyAddress processes{
                coreaudio::kAudioHardwarePropertyProcessObjectList};
            return hardware->getPropertyDataSize(coreaudio::kAudioObjectSystemObject, processes, &size) ==
                       coreaudio::noErr &&
                   size > 0;
        });
        if (!listed)
            ADD_FAILURE() << "the player never showed as a process";
        return hardware;
    }
};

} // namespace

namespace conformance {
// Runs the whole BackendConformance suite with PipeWireBackend::make as the source of backends.
INSTANTIATE_TYPED_TEST_SUITE_P(PipeWire, BackendConformance, PipeWireBackend);
} // namespace conformance
