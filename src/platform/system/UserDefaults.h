// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's stored settings: one JSON object from key to value whose values keep their type, so
// a bool, a number, a text, a list of texts (empty and one-element lists included) and data read
// back exactly as written. Every change is written to disk at once.
//
// File form: a bool as a JSON bool, a number as a number, a text as a string, a list of texts as
// an array of strings, data as {"$data": "<base64>"}.

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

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
    std::unique_ptr<QSettings> m_settings;
    QString m_filePath;
};
