// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatedAudioSystem.h"
#include "ToneScenario.h"

#include "platform/coreaudio/Backend.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Shutting down lets go of the real-time hardware, so its clock thread is joined before the
// program returns from main rather than rendering on through static destruction.
TEST(SimulatedAudioSystemTest, ShutdownReleasesTheRunningHardware)
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("tone.json"));
    ASSERT_TRUE(ToneScenario::writeTo(scenario));
    const std::shared_ptr<coreaudio::Backend> previous = coreaudio::installedBackend();

    QString error;
    std::unique_ptr<SimulatedAudioSystem> system =
        SimulatedAudioSystem::start(scenario, dir.filePath(QStringLiteral("rec")), &error);
    ASSERT_TRUE(system) << error.toStdString();
    std::weak_ptr<coreaudio::Backend> hardware = coreaudio::installedBackend();
    ASSERT_FALSE(hardware.expired());

    system->shutdown();
    EXPECT_TRUE(hardware.expired());
    EXPECT_EQ(coreaudio::installedBackend(), nullptr);
    system->shutdown(); // again, as the destructor does
    system.reset();

    coreaudio::installBackend(previous);
}

} // namespace
