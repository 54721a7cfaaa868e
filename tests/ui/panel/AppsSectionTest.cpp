// SPDX-License-Identifier: GPL-3.0-or-later
// The applications section: the empty state, the playing count beside the rows, and every listed
// application in the engine's order.

#include "PanelTesting.h"

#include "ui/kit/RoleLabel.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/EmptyState.h"

using paneltest::appID;

namespace {

class AppsSectionTest : public paneltest::PanelViewFixture {};

TEST_F(AppsSectionTest, EmptyStateStandsInForTheRows)
{
    loadScenario(appsScenario(0, 2));
    startEngine();
    auto* section = host(new AppsSection(*engine, *localization), 384);
    EXPECT_TRUE(section->rows().isEmpty());
    EXPECT_TRUE(section->emptyState()->isVisible());
    EXPECT_EQ(section->emptyState()->title()->text(), QStringLiteral("Nothing is playing"));
    EXPECT_EQ(section->playingCount()->text(), QStringLiteral("0"));

    // Adjusted but silent applications get rows; the count stays at what plays.
    engine->setVolume(0.5f, appID(0));
    engine->setPinned(true, appID(1));
    engine->refreshApps();
    EXPECT_EQ(section->rows().size(), 2);
    EXPECT_FALSE(section->emptyState()->isVisible());
    EXPECT_EQ(section->playingCount()->text(), QStringLiteral("0"));
}

TEST_F(AppsSectionTest, EveryListedApplicationGetsARowInTheEnginesOrder)
{
    loadScenario(appsScenario(10));
    startEngine();
    auto* section = host(new AppsSection(*engine, *localization), 384);
    ASSERT_EQ(engine->apps().size(), 10);
    ASSERT_EQ(section->rows().size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(section->rows()[i]->appID(), engine->apps()[i]->id());
    EXPECT_EQ(section->playingCount()->text(), QStringLiteral("10"));
}

} // namespace
