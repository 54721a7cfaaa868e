// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/SectionHeader.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

namespace {

// Under a Turkish default locale, locale-aware upper-casing would turn "i" into a dotted capital
// I; the title must still become "INFO". "ß" becomes "SS", which makes the shown title longer than
// the one given.
TEST(SectionHeader, TitlesAreUpperCasedWithoutRegardToLocale)
{
    const std::pair<QString, QString> cases[] = {
        {"Devices", "DEVICES"},
        {"straße", "STRASSE"},
        {"ißt", "ISST"},
        {"Applications 3", "APPLICATIONS 3"},
    };
    // A default-constructed QLocale holds the current default, so it can be restored at the end of
    // the test. EXPECT failures do not stop the test, so the restore always runs.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish));
    for (const auto& [title, shown] : cases)
        EXPECT_EQ(SectionHeader(title).shownTitle(), shown);
    EXPECT_EQ(SectionHeader(QStringLiteral("info")).shownTitle(), QStringLiteral("INFO"));
    QLocale::setDefault(previous);
}

TEST(SectionHeader, TheRuleRunsToTheEdgeOrToTheTrailingWidget)
{
    SectionHeader plain(QStringLiteral("Devices"));
    plain.resize(300, plain.height());
    const QRectF rule = plain.ruleRect();
    // A 300-point header with no trailing widget ends its rule at 298, two points short of the
    // right edge. The rule is one point tall.
    EXPECT_DOUBLE_EQ(rule.right(), 298.0);
    EXPECT_DOUBLE_EQ(rule.height(), 1.0);
    const QImage image = kittest::render(plain);
    // Compositing the stroke over fully transparent black gives the colour the stroke takes on the
    // transparent rendered image.
    const QColor stroke = kittest::composite(Palette::dark().stroke, QColor(0, 0, 0, 0));
    EXPECT_TRUE(kittest::near(image.pixelColor(290, int(rule.top())), stroke));
    // Column 299 lies past the rule's end at 298, so it stays fully transparent.
    EXPECT_EQ(image.pixelColor(299, int(rule.top())).alpha(), 0);

    auto* trailing = new QWidget;
    trailing->setFixedSize(40, 12);
    SectionHeader withTrailing(QStringLiteral("Devices"), trailing);
    withTrailing.resize(300, withTrailing.height());
    withTrailing.show();
    // The trailing widget keeps the same two-point right margin that the plain rule keeps.
    EXPECT_EQ(trailing->geometry().right() + 1, withTrailing.width() - 2);
    // The rule now stops 6 points before the trailing widget, while its left end stays where it
    // was without one.
    EXPECT_DOUBLE_EQ(withTrailing.ruleRect().right(), trailing->geometry().left() - 6.0);
    EXPECT_DOUBLE_EQ(withTrailing.ruleRect().left(), rule.left());
}

} // namespace
