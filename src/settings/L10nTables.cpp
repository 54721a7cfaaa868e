// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/L10nTables.h"

#include <QFile>
#include <QStringView>

// The resources live in a static library, so nothing registers them until someone asks.
static void initTableResources()
{
    // Registers the l10n_tables resource so that the ":/l10n/" paths below can be opened.
    Q_INIT_RESOURCE(l10n_tables);
}

namespace {

QHash<AppLanguage, QString> readBuiltInTables()
{
    // Must run before the first file is opened; raw() keeps the result in a static, so this runs
    // once.
    initTableResources();
    QHash<AppLanguage, QString> tables;
    for (AppLanguage language : allAppLanguages) {
        // The path is built from the language's raw value; a language whose file is missing or
        // cannot be opened is left out of the hash.
        QFile file(QStringLiteral(":/l10n/%1.txt").arg(rawValue(language)));
        if (file.open(QIODevice::ReadOnly)) {
            tables.insert(language, QString::fromUtf8(file.readAll()));
        }
    }
    return tables;
}

// Spaces and tabs of any kind (the Unicode space separators), not line breaks.
bool isBlank(QChar c)
{
    // Tab is tested on its own because it is a control character, not a space separator.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

} // namespace

namespace L10nTables {

const QHash<AppLanguage, QString>& raw()
{
    // A function-local static, so it is read on the first call only and kept for the rest of the
    // program.
    static const QHash<AppLanguage, QString> tables = readBuiltInTables();
    return tables;
}

QHash<QString, QString> parse(const QString& text)
{
    QHash<QString, QString> table;
    // SkipEmptyParts drops empty lines before trimming; lines holding only blanks become empty
    // after trimming and are skipped below.
    for (QStringView piece : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringView line = trimmed(piece);
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives the key "a" and the text "b=c".
        const qsizetype separator = line.indexOf(u'=');
        if (separator < 0) {
            continue;
        }
        const QStringView key = trimmed(line.first(separator));
        if (key.isEmpty()) {
            continue;
        }
        // insert replaces an earlier value, so the last line with a duplicate key wins; "key="
        // stores an empty text.
        table.insert(key.toString(), trimmed(line.sliced(separator + 1)).toString());
    }
    return table;
}

} // namespace L10nTables
