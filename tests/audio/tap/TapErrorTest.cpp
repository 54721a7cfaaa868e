// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/tap/TapError.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every kind has a fixed user text. Kinds that come from a failed call append the call's status in
// decimal, and that includes 0 and large positive values.
TEST(TapErrorTest, UserTexts)
{
    const std::vector<std::pair<TapError, const char*>> cases = {
        {TapError::tapCreationFailed(-50), "Could not create the audio tap (OSStatus -50)."},
        {TapError::aggregateCreationFailed(1852797029),
         "Could not create the aggregate device (OSStatus 1852797029)."},
        {TapError::ioProcCreationFailed(0), "Could not install the audio callback (OSStatus 0)."},
        {TapError::startFailed(-50), "Could not start audio rendering (OSStatus -50)."},
        {TapError::noProcesses(), "The app has no live audio process."},
        {TapError::noOutputDevice(), "No output device is available."},
        {TapError::aggregateNotReady(), "The aggregate device did not become ready."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.userText(), QString::fromUtf8(text));
}

// The reason comes from the failing call's status wherever the step made a call, so a view can say
// why without knowing the audio system's codes; every other kind implies its reason.
TEST(TapErrorTest, ReasonFromTheStatusOrTheKind)
{
    using namespace coreaudio;
    using Reason = TapError::Reason;
    // Kinds tied to a call take their reason from the status. Unknown statuses such as -1,
    // parameter errors and illegal-operation errors count as refused. Kinds with no call each map
    // to a single fixed reason.
    const std::vector<std::pair<TapError, Reason>> cases = {
        {TapError::tapCreationFailed(-1), Reason::refused},
        {TapError::startFailed(kAudio_ParamError), Reason::refused},
        {TapError::aggregateCreationFailed(kAudioHardwareIllegalOperationError), Reason::refused},
        {TapError::tapCreationFailed(kAudioHardwareUnspecifiedError), Reason::tooLate},
        {TapError::aggregateCreationFailed(kAudioHardwareBadObjectError), Reason::streamGone},
        {TapError::ioProcCreationFailed(kAudioHardwareBadDeviceError), Reason::deviceGone},
        {TapError::startFailed(kAudioHardwareNotRunningError), Reason::serverStopped},
        {TapError::noProcesses(), Reason::streamGone},
        {TapError::noOutputDevice(), Reason::deviceGone},
        {TapError::aggregateNotReady(), Reason::tooLate},
        {TapError::audioSystemStopped(), Reason::serverStopped},
    };
    // On a mismatch the user text is printed, which names the failing kind.
    for (const auto& [error, reason] : cases)
        EXPECT_EQ(error.reason(), reason) << error.userText().toStdString();
}

} // namespace
