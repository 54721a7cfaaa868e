// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntry.h"

#include <QFile>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The escapes of a string value: \s, \n, \t, \r and \\; any other backslash stays as it is.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(c);
            out.append(value.at(i));
        }
    }
    return out;
}

// The words of an (already unescaped) Exec value: separated by spaces; a double-quoted word may
// hold spaces, and inside it a backslash escapes ", `, $ and itself.
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                word.append(exec.at(++i));
            } else {
                word.append(c);
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

bool isTrue(const QString& value)
{
    return value == QLatin1String("true");
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text)
{
    DesktopEntry entry;
    bool inGroup = false;
    QHash<QString, QString> keys;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The main group comes first; actions and the like follow it.
            if (inGroup)
                break;
            if (line != QLatin1String("[Desktop Entry]"))
                return std::nullopt;
            inGroup = true;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // A key given twice is a mistake in the file; the first one stands.
        if (!keys.contains(key))
            keys.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    if (!inGroup)
        return std::nullopt;

    entry.m_type = keys.value(QStringLiteral("Type"));
    entry.m_hidden = isTrue(keys.value(QStringLiteral("Hidden")));
    entry.m_noDisplay = isTrue(keys.value(QStringLiteral("NoDisplay")));
    entry.m_icon = keys.value(QStringLiteral("Icon"));
    entry.m_exec = keys.value(QStringLiteral("Exec"));
    entry.m_tryExec = keys.value(QStringLiteral("TryExec"));
    const QString namePrefix = QStringLiteral("Name[");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it.key() == QLatin1String("Name"))
            entry.m_names.insert(QString(), it.value());
        else if (it.key().startsWith(namePrefix) && it.key().endsWith(QLatin1Char(']')))
            entry.m_names.insert(it.key().mid(namePrefix.size()).chopped(1), it.value());
    }
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    // An entry is a few kilobytes; anything far larger is not one.
    constexpr off_t maxSize = 1 << 20;
    auto isRegularAndSmall = [](const struct stat& info) {
        return S_ISREG(info.st_mode) && info.st_size <= maxSize;
    };
    // Only a regular file is read: opening a FIFO (or a link to one) waits for a writer that never
    // comes, and a device may never end. So the kind is checked before opening, the open itself
    // never waits, and the file opened is checked again in case another took its place meanwhile.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !isRegularAndSmall(info))
        return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    QFile file;
    if (::fstat(fd, &info) != 0 || !isRegularAndSmall(info) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    return parse(file.read(maxSize));
}

QStringList DesktopEntry::localeKeys(const QLocale& locale)
{
    // "de_DE" then "de"; the C locale has no localized names at all.
    QStringList keys;
    if (locale.language() != QLocale::C) {
        const QString name = locale.name();
        keys.append(name);
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore > 0)
            keys.append(name.left(underscore));
    }
    keys.append(QString());
    return keys;
}

QString DesktopEntry::programOfExec(const QString& exec)
{
    const QStringList words = execWords(exec);
    qsizetype first = 0;
    if (!words.isEmpty() &&
        (words.front() == QLatin1String("env") || words.front().endsWith(QLatin1String("/env")))) {
        first = 1;
        while (first < words.size() && words.at(first).contains(QLatin1Char('=')))
            ++first;
    }
    return first < words.size() ? words.at(first) : QString();
}

QString DesktopEntry::name(const QStringList& localeKeys) const
{
    for (const QString& key : localeKeys) {
        const auto it = m_names.constFind(key);
        if (it != m_names.cend())
            return it.value();
    }
    return {};
}

AppIcon DesktopEntry::icon() const
{
    if (m_icon.isEmpty())
        return {};
    if (m_icon.startsWith(QLatin1Char('/')))
        return AppIcon::filePath(m_icon);
    // A theme name is given without an extension; some entries add one all the same.
    QString name = m_icon;
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(extension)))
            name.chop(4);
    }
    return AppIcon::themeName(name);
}
