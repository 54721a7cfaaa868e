// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's log categories. Messages are passed as arguments, never as a format string:
//     qCInfo(lcEngine).noquote() << text;

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)   // "quillmere.engine"
Q_DECLARE_LOGGING_CATEGORY(lcTap)      // "quillmere.tap"
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // "quillmere.app": launch, quit, login item
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // "quillmere.platform": the stand-ins themselves
