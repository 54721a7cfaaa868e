// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaultsFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString dataTag = QStringLiteral("$data");

QJsonValue toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

// Values of a shape we never write are left out rather than guessed at.
QVariant fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double:
        return json.toDouble();
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        QStringList list;
        for (const QJsonValue& item : json.toArray()) {
            if (!item.isString())
                return {};
            list.append(item.toString());
        }
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() != 1 || !object.value(dataTag).isString())
            return {};
        const auto decoded = QByteArray::fromBase64Encoding(object.value(dataTag).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? QVariant(*decoded) : QVariant();
    }
    default:
        return {};
    }
}

// "{\n" before the members and "}\n" after them.
constexpr qint64 bracesSize = 4;

// A member as Qt's writer indents it in the file, without the comma and line end after it.
QByteArray oneMemberText(const QString& key, const QJsonValue& value)
{
    const QByteArray text = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Indented);
    return text.sliced(2, text.size() - bracesSize - 1);
}

// A member in up to three pieces: the data member's encoding stands between the text before and
// after it, so megabytes of base64 are neither widened to UTF-16 and scanned for characters to
// escape by Qt's writer (base64 has none) nor copied once more to be inserted.
struct MemberText {
    QByteArray head;
    QByteArray encoded;
    QByteArray tail;
    qint64 size() const { return head.size() + encoded.size() + tail.size(); }
    bool isEmpty() const { return size() == 0; }
};

MemberText dataMemberText(const QString& key, QByteArray encoded)
{
    const QByteArray empty = oneMemberText(key, QJsonObject{{dataTag, QString()}});
    const qsizetype split = empty.lastIndexOf("\"\"") + 1;
    return {empty.first(split), std::move(encoded), empty.sliced(split)};
}

MemberText memberText(const QString& key, const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return dataMemberText(key, value.toByteArray().toBase64());
    const QJsonValue json = toJson(value);
    return json.isUndefined() ? MemberText() : MemberText{oneMemberText(key, json), {}, {}};
}

} // namespace

UserDefaultsFormat::Parsed UserDefaultsFormat::parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    Parsed parsed;
    parsed.values.emplace();
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVariant value = fromJson(it.value());
        if (value.isValid())
            parsed.values->insert(it.key(), value);
        else
            parsed.holdsOtherShapes = true;
    }
    return parsed;
}

QByteArray UserDefaultsFormat::text(const QVariantMap& values)
{
    QList<MemberText> members;
    members.reserve(values.size());
    qint64 membersSize = 0;
    for (auto it = values.begin(); it != values.end(); ++it) {
        MemberText member = memberText(it.key(), it.value());
        if (member.isEmpty())
            continue;
        membersSize += member.size() + 1;
        members.append(std::move(member));
    }
    QByteArray text;
    text.reserve(textSize(membersSize, members.size()));
    text.append("{\n");
    for (qsizetype i = 0; i < members.size(); ++i) {
        const MemberText& member = members.at(i);
        text.append(member.head).append(member.encoded).append(member.tail);
        text.append(i + 1 < members.size() ? ",\n" : "\n");
    }
    text.append("}\n");
    return text;
}

qint64 UserDefaultsFormat::memberSize(const QString& key, const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        const qint64 encoded = (value.toByteArray().size() + 2) / 3 * 4;
        return dataMemberText(key, QByteArray()).size() + encoded + 1;
    }
    const MemberText member = memberText(key, value);
    return member.isEmpty() ? 0 : member.size() + 1;
}

qint64 UserDefaultsFormat::textSize(qint64 membersSize, qint64 members)
{
    // Every member but the last ends in a comma.
    return bracesSize + membersSize + std::max<qint64>(members - 1, 0);
}
