// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The built-in localization tables, one text per interface language, and the parser that turns a
// table text into key-to-text pairs.
//
// A table is UTF-8, one "key=text" entry per line. The parser is lenient: it trims spaces and tabs
// around the line, the key and the text; skips empty lines, lines beginning with "#" and lines
// without "="; splits at the first "=" (the text may hold more); skips an empty key; and lets a
// later line replace an earlier one with the same key.

#include "settings/AppLanguage.h"

#include <QHash>
#include <QString>

namespace L10nTables {

// The table text of every language whose table is built in, read once on first use.
const QHash<AppLanguage, QString>& raw();

QHash<QString, QString> parse(const QString& text);

} // namespace L10nTables
