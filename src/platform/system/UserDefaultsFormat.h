// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file's text: one JSON object from key to value, a bool as a JSON bool, a number as
// a number, a text as a string, a list of texts as an array of strings, data as
// {"$data": "<base64>"}; written indented as Qt indents JSON, members in key order.
//
// A value of any other shape (a nested object, an array of numbers, null) is never written and
// is left out when read: a file that holds one is not wholly ours.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class UserDefaultsFormat {
public:
    struct Parsed {
        // None when the text is not one JSON object.
        std::optional<QVariantMap> values;
        // The text holds values of a shape we never write: rewriting it would lose them.
        bool holdsOtherShapes = false;
    };
    static Parsed parse(const QByteArray& text);

    static QByteArray text(const QVariantMap& values);

    // How many bytes a member takes in the text (its line or lines with their indent and line
    // ends), 0 for a value that is never written; without encoding large data.
    static qint64 memberSize(const QString& key, const QVariant& value);
    // The size of a text whose `members` members take `membersSize` bytes together.
    static qint64 textSize(qint64 membersSize, qint64 members);
};
