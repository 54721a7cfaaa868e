// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// System services that play sound but are never listed, and the program itself.

#include <QSet>
#include <QString>

#include <optional>

namespace AudioProcessFilter {

// This program's own bundle identifier.
inline constexpr char ownBundleID[] = "org.quillmere.Quillmere";

// Built on first use; never changes.
const QSet<QString>& hiddenBundleIDs();

// The id among hiddenBundleIDs() of the system service that runs the program `executableName`
// (the sound server's own helpers and the speech service have no desktop entry); none for any
// other program.
std::optional<QString> serviceBundleID(const QString& executableName);

} // namespace AudioProcessFilter
