// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelFixture.h"

#include "audio/tap/TapError.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "ui/panel/TapErrorText.h"

namespace {

using TapErrorTextTest = PanelFixture;

// Each error maps to a sentence. The status, when there is one, goes in brackets as a signed
// decimal: `kAudio_ParamError` shows as (-50). Different failures with the same status share a
// sentence.
TEST_F(TapErrorTextTest, SaysWhatWentWrongInWordsWithTheStatusInBrackets)
{
    using namespace coreaudio;
    struct Case {
        TapError error;
        const char* english;
    };
    const Case cases[] = {
        {TapError::tapCreationFailed(-1), "Tap failed: the sound server refused the request (-1)"},
        {TapError::startFailed(kAudio_ParamError), "Tap failed: the sound server refused the request (-50)"},
        {TapError::aggregateCreationFailed(kAudioHardwareIllegalOperationError),
         "Tap failed: the sound server refused the request (1852797029)"},
        {TapError::tapCreationFailed(kAudioHardwareUnspecifiedError),
         "Tap failed: the sound server did not answer in time (2003329396)"},
        {TapError::tapCreationFailed(kAudioHardwareBadObjectError),
         "Tap failed: the app's audio stream went away (560947818)"},
        {TapError::ioProcCreationFailed(kAudioHardwareBadDeviceError),
         "Tap failed: the output device went away (560227702)"},
        {TapError::noProcesses(), "Tap failed: the app has no audio stream left"},
        {TapError::noOutputDevice(), "Tap failed: no output device is available"},
        {TapError::aggregateNotReady(), "Tap failed: the outputs were not ready in time"},
        {TapError::audioSystemStopped(), "The sound server stopped; reconnecting…"},
        {TapError::tapCreationFailed(kAudioHardwareNotRunningError),
         "The sound server stopped; reconnecting…"},
    };
    // Uses the fixture's default language, here English.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(TapErrorText::text(c.error, *localization), QString::fromUtf8(c.english));
    }
}

// Every error is checked in every language.
TEST_F(TapErrorTextTest, EveryLanguageSaysItWithoutThePlatformsStatusName)
{
    const TapError errors[] = {TapError::tapCreationFailed(-1),
                               TapError::tapCreationFailed(coreaudio::kAudioHardwareUnspecifiedError),
                               TapError::tapCreationFailed(coreaudio::kAudioHardwareBadObjectError),
                               TapError::startFailed(coreaudio::kAudioHardwareBadDeviceError),
                               TapError::noProcesses(),
                               TapError::noOutputDevice(),
                               TapError::aggregateNotReady(),
                               TapError::audioSystemStopped()};
    for (AppLanguage language : allAppLanguages) {
        localization->setLanguage(language);
        for (const TapError& error : errors) {
            const QString text = TapErrorText::text(error, *localization);
            SCOPED_TRACE(text.toStdString());
            // A text equal to its key means the language's table has no entry for it.
            EXPECT_NE(text, TapErrorText::key(error)) << "a text of the table, not its key";
            EXPECT_FALSE(text.contains(QStringLiteral("OSStatus")));
            // The status number shows only when the error carries a nonzero status; errors without
            // one report 0.
            EXPECT_EQ(text.contains(QString::number(error.status())), error.status() != 0);
        }
    }
}

} // namespace
