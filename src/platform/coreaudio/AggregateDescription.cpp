// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/coreaudio/AggregateDescription.h"

#include <QVariantMap>

namespace coreaudio {

std::optional<std::vector<QString>> descriptionEntryUIDs(const QVariant& list)
{
    std::vector<QString> uids;
    // An absent key is an empty list, not an error.
    if (!list.isValid())
        return uids;
    QVariantList entries;
    // Both a QVariantList and a QList<QVariantMap> are accepted; any other type rejects the whole
    // value.
    if (list.typeId() == QMetaType::QVariantList) {
        entries = list.toList();
    } else if (list.metaType() == QMetaType::fromType<QList<QVariantMap>>()) {
        for (const QVariantMap& map : list.value<QList<QVariantMap>>())
            entries.append(map);
    } else {
        return std::nullopt;
    }
    for (const QVariant& entry : entries) {
        // One bad entry, or a uid that is not text, discards the UIDs gathered so far and yields
        // none.
        if (entry.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant uid = entry.toMap().value(QStringLiteral("uid"));
        if (uid.typeId() != QMetaType::QString)
            return std::nullopt;
        uids.push_back(uid.toString());
    }
    return uids;
}

} // namespace coreaudio
