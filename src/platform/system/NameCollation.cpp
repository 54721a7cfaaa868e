// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/NameCollation.h"

#include <QCollator>

namespace NameCollation {

namespace {

// Built for an explicit locale: under the C locale Qt quietly drops numeric mode.
QCollator makeCollator(const QLocale& locale)
{
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QCollator& collator()
{
    static QCollator c = makeCollator(QLocale(QLocale::English));
    return c;
}

} // namespace

void setLocale(const QLocale& locale)
{
    collator() = makeCollator(locale);
}

QLocale locale()
{
    return collator().locale();
}

int compare(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

} // namespace NameCollation
