// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The order names are listed in: digit runs compare as numbers ("Speakers 2" before
// "Speakers 10") and case is ignored. The audio layer cannot see the interface language, so the
// shell sets it here when the language changes; until then it is English. Main thread only.

#include <QLocale>
#include <QString>

namespace NameCollation {

void setLocale(const QLocale& locale);
QLocale locale();

// Negative, zero or positive as a orders before, equal to or after b.
int compare(const QString& a, const QString& b);
inline bool lessThan(const QString& a, const QString& b)
{
    return compare(a, b) < 0;
}

} // namespace NameCollation
