// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/NameCollation.h"

#include <gtest/gtest.h>

namespace {

class NameCollationTest : public ::testing::Test {
protected:
    // The locale is shared state, so each test ends with English restored for the tests that
    // follow.
    void TearDown() override { NameCollation::setLocale(QLocale(QLocale::English)); }
};

TEST_F(NameCollationTest, DigitRunsCompareAsNumbersAndCaseIsIgnored)
{
    // The C locale is where Qt would silently compare digits as text.
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        NameCollation::setLocale(locale);
        // Compared as text, "1" sorts before "2" and would put "10" first; here the digit runs
        // compare as the numbers 2 and 10.
        EXPECT_TRUE(NameCollation::lessThan("Speakers 2", "Speakers 10"));
        EXPECT_FALSE(NameCollation::lessThan("Speakers 10", "Speakers 2"));
        EXPECT_EQ(NameCollation::compare("speakers", "SPEAKERS"), 0);
        // In code order 'B' (66) comes before 'a' (97), so this holds only because case is
        // ignored.
        EXPECT_TRUE(NameCollation::lessThan("apple", "Banana"));
    }
}

} // namespace
