// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fuzz target meets mostly broken inputs, and the readers log some of them: the log would bury
// what the sanitizers report, so the targets drop Qt's messages.

#include <QtGlobal>

namespace QuietQtMessages {

inline const bool installed = [] {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
}();

} // namespace QuietQtMessages
