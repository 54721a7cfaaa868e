// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/tap/TapError.h"

QString TapError::userText() const
{
    const QString status = QString::number(m_status);
    switch (m_kind) {
    case Kind::tapCreationFailed:
        return QStringLiteral("Could not create the audio tap (OSStatus ") + status + QStringLiteral(").");
    case Kind::aggregateCreationFailed:
        return QStringLiteral("Could not create the aggregate device (OSStatus ") + status +
               QStringLiteral(").");
    case Kind::ioProcCreationFailed:
        return QStringLiteral("Could not install the audio callback (OSStatus ") + status +
               QStringLiteral(").");
    case Kind::startFailed:
        return QStringLiteral("Could not start audio rendering (OSStatus ") + status + QStringLiteral(").");
    case Kind::noProcesses:
        return QStringLiteral("The app has no live audio process.");
    case Kind::noOutputDevice:
        return QStringLiteral("No output device is available.");
    case Kind::aggregateNotReady:
        return QStringLiteral("The aggregate device did not become ready.");
    case Kind::audioSystemStopped:
        return QStringLiteral("The sound server stopped; reconnecting.");
    }
    return {};
}
