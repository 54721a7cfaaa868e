// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One desktop entry file as an installed application: the keys of its [Desktop Entry] group that
// name, draw and find it. Entries are outside input: they are only parsed here, and the program
// they start is read out of Exec as text, never run.

#include "AppIcon.h"

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

class DesktopEntry {
public:
    // The entry in `text`, or none when its first group is not [Desktop Entry].
    static std::optional<DesktopEntry> parse(const QByteArray& text);
    // The same for a file; none when it cannot be read either.
    static std::optional<DesktopEntry> read(const QString& path);

    // The keys a Name is looked up under for a locale, most specific first ("de_DE", "de"),
    // ending with the unlocalized key (empty).
    static QStringList localeKeys(const QLocale& locale);
    // The first word of an Exec value, with an env prefix and its VAR=value words passed over,
    // unquoted and unescaped; empty when there is none.
    static QString programOfExec(const QString& exec);

    QString type() const { return m_type; }
    bool isApplication() const { return m_type == QLatin1String("Application"); }
    // An entry marked Hidden counts as deleted: it is no application, and it masks the entries of
    // the same id further down the search path.
    bool isHidden() const { return m_hidden; }
    // NoDisplay applications are installed, only left out of menus.
    bool isNoDisplay() const { return m_noDisplay; }

    // The Name for `localeKeys`, the first key the entry has a value for.
    QString name(const QStringList& localeKeys) const;
    AppIcon icon() const;
    QString exec() const { return m_exec; }
    QString tryExec() const { return m_tryExec; }

private:
    QString m_type;
    bool m_hidden = false;
    bool m_noDisplay = false;
    // Name by locale key; the unlocalized Name under the empty key.
    QHash<QString, QString> m_names;
    QString m_icon;
    QString m_exec;
    QString m_tryExec;
};
