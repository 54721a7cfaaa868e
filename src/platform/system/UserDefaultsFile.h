// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file on disk (its text is UserDefaultsFormat's), read with a bound and never
// blocking, written atomically.
//
// Reading opens without blocking and takes only a regular file of at most the size limit that
// holds a JSON object. Anything else at the path (damaged or hand-edited text, a file too large,
// a FIFO, a folder) is moved aside to FILE.unreadable (then FILE.unreadable-2, -3, ... with no
// upper bound) and logged, so no later write replaces the user's old settings. When it cannot be
// moved, the reading says so and the store must not write over it. A file that could not be read
// at all (no descriptor or memory left, an I/O error) is no bad file: the reading says why, and
// the file stays as it is.
//
// Writing goes to FILE.saving (a name of its own when something else stands there), reaches the
// disk and is renamed over the file, so a crash leaves the old file or the new one, never half of
// one. When the path is a link to a file, the link stays and the file it names is written (a
// settings file kept with the user's other configuration); whether that file may be written is
// the store's to judge from what it holds. Any thread may read or write; callers keep writes to
// one at a time.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <ctime>
#include <functional>
#include <optional>

#include <sys/types.h>

class UserDefaultsFile {
public:
    static constexpr qint64 maximumSize = 16 * 1024 * 1024;

    // A step of reading or writing that a test makes fail: the fault returns the errno the step
    // fails with, or 0 to take it. It is called on whichever thread reads or writes.
    enum class Step { OpenToRead, Read, OpenToWrite, Write, Rename };
    using StepFault = std::function<int(Step)>;

    explicit UserDefaultsFile(QString path, qint64 sizeLimit = maximumSize, StepFault fault = {});

    qint64 sizeLimit() const { return m_sizeLimit; }

    // Which file stands at a place and what it holds as far as a look at it tells: equal identities
    // mean nobody wrote it in between.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const Identity& other) const;
    };

    // Where a write goes: the path itself, or the file a link at the path names.
    struct Place {
        QString path;
        bool throughLink = false;
        std::optional<Identity> identity; // none when there is no file
    };
    Place place() const;

    struct Reading {
        // The file's values; none when there is no file, it is empty, or it was unreadable.
        std::optional<QVariantMap> values;
        // The file holds values of a shape the store never writes.
        bool holdsOtherShapes = false;
        bool throughLink = false;
        std::optional<Identity> identity; // of the file that was read
        // An unreadable file that could not be moved aside: writing would destroy it.
        bool unreadableLeftInPlace = false;
        // Why the file could not be read at all; empty when it was read (or there is none).
        QString failure;
    };
    Reading read() const;

    // Replaces the file at `place` with `text`; the written file's identity, or none with
    // `failure` naming the file that could not be written and why.
    std::optional<Identity> write(const Place& place, const QByteArray& text, QString* failure) const;

    // What a killed write left beside the path (FILE.saving and names of its own, and FILE.lock of
    // earlier versions) is stale: the program runs once per session and is the file's only writer.
    // Nothing beside a linked file's target is touched: that folder may be another program's.
    void removeLeftovers() const;

private:
    int failedStep(Step step) const { return m_fault ? m_fault(step) : 0; }
    // Moves the file to the first free FILE.unreadable, FILE.unreadable-2, ...; the new path, or
    // empty when it could not be moved.
    QString moveAside() const;
    // A new file of ours to write into beside `target`: its descriptor and name, or -1.
    int createSaving(const QString& target, QString* saving) const;

    QString m_path;
    qint64 m_sizeLimit;
    StepFault m_fault;
};
