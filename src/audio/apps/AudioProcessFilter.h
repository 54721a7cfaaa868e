// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// System services that play sound but are never listed, and the program itself.

#include <QSet>
#include <QString>

namespace AudioProcessFilter {

// This program's own bundle identifier.
inline constexpr char ownBundleID[] = "org.quillmere.Quillmere";

// Built on first use; never changes.
const QSet<QString>& hiddenBundleIDs();

} // namespace AudioProcessFilter
