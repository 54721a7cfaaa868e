// SPDX-License-Identifier: GPL-3.0-or-later
// A tap that cannot be built: the user text of the failing step, nothing left behind in the audio
// system, and a 4 s hold-off before the application is tried again.
#include "audio/fixtures/EngineFixture.h"
#include "support/LogCapture.h"

namespace {

struct FailureCase {
    const char* step;
    std::optional<sim::Call> call; // none: the aggregate never comes alive
    coreaudio::OSStatus status;
    const char* userText;
};

class AudioEngineTapFailureTest : public EngineFixture, public testing::WithParamInterface<FailureCase> {
protected:
    void injectFault(const FailureCase& c)
    {
        if (c.call)
            hardware->failCall(*c.call, c.status);
        else
            hardware->setAggregatesNeverAlive(true);
    }
    void clearFault(const FailureCase& c)
    {
        if (c.call)
            hardware->clearFault(*c.call);
        else
            hardware->setAggregatesNeverAlive(false);
    }
};

TEST_P(AudioEngineTapFailureTest, FailureIsReportedLeavesNothingBehindAndHoldsTheApplicationOff)
{
    const FailureCase& c = GetParam();
    LogCapture log;
    injectFault(c);
    AudioEngine& e = startEngine();

    EXPECT_EQ(e.lastErrorMessage(), QString::fromLatin1(c.userText));
    ASSERT_TRUE(e.lastTapError());
    EXPECT_EQ(e.lastTapError()->userText(), QString::fromLatin1(c.userText))
        << "the error the text describes";
    EXPECT_EQ(e.lastTapError()->status(), c.status);
    EXPECT_EQ(log.count(QStringLiteral("Tap failed for Player: ") + c.userText), 1);
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_TRUE(e.controllers().empty());
    EXPECT_EQ(e.apps().size(), 1);
    EXPECT_NEAR(measure("speakers"), 0.5f, 0.001f); // the application is heard as it is

    // Held off for 4 s after the failure, whoever asks: the loop, the user, the capture retry.
    clearFault(c);
    const int attempts = hardware->callCount(sim::Call::CreateProcessTap);
    e.refreshApps();
    e.setVolume(0.8f, player);
    e.retryAudioCapture();
    clock->advance(std::chrono::milliseconds(3900));
    e.refreshApps();
    EXPECT_EQ(hardware->callCount(sim::Call::CreateProcessTap), attempts);
    EXPECT_TRUE(e.controllers().empty());

    clock->advance(std::chrono::milliseconds(200));
    e.refreshApps();
    ASSERT_TRUE(tapOf(player));
    EXPECT_TRUE(tapOf(player)->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    EachCreationStep, AudioEngineTapFailureTest,
    testing::Values(
        FailureCase{"tap", sim::Call::CreateProcessTap, -50,
                    "Could not create the audio tap (OSStatus -50)."},
        FailureCase{"aggregate", sim::Call::CreateAggregateDevice, coreaudio::kAudioHardwareUnspecifiedError,
                    "Could not create the aggregate device (OSStatus 2003329396)."},
        FailureCase{"ready", std::nullopt, 0, "The aggregate device did not become ready."},
        FailureCase{"ioProc", sim::Call::CreateIOProcID, coreaudio::kAudioHardwareBadDeviceError,
                    "Could not install the audio callback (OSStatus 560227702)."},
        FailureCase{"start", sim::Call::DeviceStart, -50, "Could not start audio rendering (OSStatus -50)."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.step); });

class AudioEngineHoldOffTest : public EngineFixture {};

TEST_F(AudioEngineHoldOffTest, SuccessAfterTheHoldOffClearsIt)
{
    hardware->failCall(sim::Call::CreateProcessTap, -1);
    AudioEngine& e = startEngine();
    hardware->clearFault(sim::Call::CreateProcessTap);
    clock->advance(std::chrono::seconds(5));
    e.refreshApps();
    ASSERT_TRUE(tapOf(player));

    // A later failure (the tap was released in between) starts a fresh hold-off of its own.
    e.setIgnored(true, player);
    hardware->failCall(sim::Call::CreateProcessTap, -2);
    e.setIgnored(false, player);
    EXPECT_EQ(e.lastErrorMessage(), "Could not create the audio tap (OSStatus -2).");
    hardware->clearFault(sim::Call::CreateProcessTap);
    clock->advance(std::chrono::seconds(3));
    e.refreshApps();
    EXPECT_TRUE(e.controllers().empty());
}

} // namespace
