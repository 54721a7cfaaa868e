// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file on disk: one JSON object from key to value (a bool as a JSON bool, a number as
// a number, a text as a string, a list of texts as an array of strings, data as
// {"$data": "<base64>"}), read with a bound and never blocking, written atomically.
//
// Reading opens without blocking and takes only a regular file of at most maximumSize bytes that
// holds a JSON object. Anything else at the path (damaged or hand-edited text, a file too large,
// a FIFO, a folder) is moved aside to FILE.unreadable (then FILE.unreadable-2, -3, ... with no
// upper bound) and logged, so no later write replaces the user's old settings. When it cannot be
// moved, the reading says so and the store must not write over it.
//
// Writing goes to FILE.saving, reaches the disk and is renamed over the file, so a crash leaves the
// old file or the new one, never half of one. Any thread may read or write; callers keep writes
// to one at a time.

#include <QString>
#include <QVariantMap>

#include <optional>

class UserDefaultsFile {
public:
    static constexpr qint64 maximumSize = 16 * 1024 * 1024;

    explicit UserDefaultsFile(QString path);

    struct Reading {
        // The file's values; none when there is no file, it is empty, or it was unreadable.
        std::optional<QVariantMap> values;
        // An unreadable file that could not be moved aside: writing would destroy it.
        bool unreadableLeftInPlace = false;
    };
    Reading read() const;

    // On failure, `failure` names the file that could not be written and why.
    bool write(const QVariantMap& values, QString* failure) const;

    // What a killed write left (FILE.saving, and FILE.lock of earlier versions) is stale: the
    // program runs once per session and is the file's only writer.
    void removeLeftovers() const;

private:
    // Moves the file to the first free FILE.unreadable, FILE.unreadable-2, ...; the new path, or
    // empty when it could not be moved.
    QString moveAside() const;

    QString m_path;
};
