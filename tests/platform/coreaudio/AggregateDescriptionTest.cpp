// SPDX-License-Identifier: GPL-3.0-or-later
// The sub-device and tap lists of an aggregate description, read alike by every backend.
#include "platform/coreaudio/AggregateDescription.h"

#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

namespace {

using coreaudio::descriptionEntryUIDs;

// Every case checks the UIDs in list order. A missing or empty list gives an empty vector. If any
// entry is not a dictionary with a text uid, or the value is not a list at all, the result is
// nullopt.
TEST(AggregateDescription, EntriesAreDictionariesEachWithATextUID)
{
    const QVariantMap speakers{{"uid", "speakers"}, {"drift", false}};
    const QVariantMap usb{{"uid", "usb"}, {"drift", true}};
    struct Case {
        const char* what;
        QVariant list;
        std::optional<std::vector<QString>> uids;
    };
    const Case cases[] = {
        {"no list", QVariant(), std::vector<QString>{}},
        {"an empty list", QVariantList{}, std::vector<QString>{}},
        {"a list of dictionaries, in order", QVariantList{usb, speakers},
         std::vector<QString>{"usb", "speakers"}},
        {"a typed list of dictionaries", QVariant::fromValue(QList<QVariantMap>{speakers}),
         std::vector<QString>{"speakers"}},
        {"an entry without a uid", QVariantList{speakers, QVariantMap{{"drift", true}}}, std::nullopt},
        {"a uid that is a number", QVariantList{QVariantMap{{"uid", 42}}}, std::nullopt},
        {"an entry that is a text", QVariantList{speakers, QStringLiteral("usb")}, std::nullopt},
        {"a text instead of a list", QStringLiteral("speakers"), std::nullopt},
    };
    // The case name is attached to each failure so a failing entry can be identified within the
    // single loop.
    for (const Case& c : cases)
        EXPECT_EQ(descriptionEntryUIDs(c.list), c.uids) << c.what;
}

} // namespace
