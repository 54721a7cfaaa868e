// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's stored settings: one JSON object from key to value whose values keep their type, so
// a bool, a number, a text, a list of texts (empty and one-element lists included) and data read
// back exactly as written. A change is in memory at once and written to disk before the call
// returns.
//
// File form: a bool as a JSON bool, a number as a number, a text as a string, a list of texts as
// an array of strings, data as {"$data": "<base64>"}.
//
// The program runs once per session, so its store is the file's only writer and takes no lock:
// a lock left by a killed process can never hold a write up. Each write goes to FILE.saving,
// reaches the disk and is renamed over the file, so a crash leaves the old file or the new one,
// never half of one; a leftover FILE.saving (and FILE.lock of earlier versions) is removed when a
// store opens. A file that holds no JSON object is moved aside to FILE.unreadable (then
// FILE.unreadable-2, ...) and logged, so the next change never overwrites the user's old settings.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class UserDefaults {
public:
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's store: $XDG_CONFIG_HOME/quillmere/defaults.json unless
    // setStandardFilePath (from --defaults) chose another file before first use.
    static UserDefaults& standard();
    static void setStandardFilePath(const QString& filePath);

    QString filePath() const;
    bool contains(const QString& key) const;
    // An invalid QVariant when the key is missing. Types read back: bool, double (numbers),
    // QString, QStringList, QByteArray.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Re-reads the file (another store over the same file may have written it).
    void reload();
    // True when the last write reached the disk.
    bool lastWriteSucceeded() const;

private:
    // The file's values; none when it exists but holds no JSON object (it is then moved aside).
    std::optional<QVariantMap> readFile();
    // Applies one change over what the file holds now (another store may have written since we
    // read it), writes the result and keeps it.
    void write(const QString& key, const QVariant& value);

    QString m_filePath;
    QVariantMap m_values;
    bool m_lastWriteSucceeded = true;
};
