// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A failed tap as the footer says it, in the interface's language: what went wrong in words a
// user can act on (the sound server refused, did not answer, the stream or the device went away),
// with the failing call's status in brackets for a bug report. The engine's own text of the same
// failure, in fixed English with the raw status, stays for the log.

#include <QString>

class LocalizationManager;
class TapError;

class TapErrorText {
public:
    TapErrorText() = delete;

    static QString text(const TapError& error, const LocalizationManager& localization);
    // The table key that says `error`.
    static QString key(const TapError& error);
};
