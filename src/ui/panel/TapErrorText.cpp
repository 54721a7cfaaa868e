// SPDX-License-Identifier: GPL-3.0-or-later
#include "TapErrorText.h"

#include "audio/tap/TapError.h"
#include "settings/LocalizationManager.h"

QString TapErrorText::key(const TapError& error)
{
    // Kinds that describe a situation map straight to a key. Kinds that name a failing step fall
    // through to the reason.
    switch (error.kind()) {
    case TapError::Kind::noProcesses:
        return QStringLiteral("error.noStream");
    case TapError::Kind::noOutputDevice:
        return QStringLiteral("error.noOutputDevice");
    case TapError::Kind::aggregateNotReady:
        return QStringLiteral("error.outputsNotReady");
    case TapError::Kind::audioSystemStopped:
        return QStringLiteral("error.serverStopped");
    case TapError::Kind::tapCreationFailed:
    case TapError::Kind::aggregateCreationFailed:
    case TapError::Kind::ioProcCreationFailed:
    case TapError::Kind::startFailed:
        break;
    }
    // A step whose call failed: the reason says why.
    switch (error.reason()) {
    case TapError::Reason::serverStopped:
        return QStringLiteral("error.serverStopped");
    case TapError::Reason::tooLate:
        return QStringLiteral("error.serverUnfinished");
    case TapError::Reason::streamGone:
        return QStringLiteral("error.streamGone");
    case TapError::Reason::deviceGone:
        return QStringLiteral("error.deviceGone");
    case TapError::Reason::refused:
        break;
    }
    return QStringLiteral("error.serverRefused");
}

QString TapErrorText::text(const TapError& error, const LocalizationManager& localization)
{
    // The status goes in by replacement, never by handing the table's text to a format function.
    return localization.t(key(error)).replace(QStringLiteral("%d"), QString::number(error.status()));
}
