// SPDX-License-Identifier: GPL-3.0-or-later
// The views of a fixed size, measured in every interface language with the fonts the desktop
// draws them in: the capture banner takes no more than the height rule adds for it; while the
// rule has room (below its cap of 700) every card and row of the panel's list shows whole; the
// welcome page shows its three features without scrolling; the header's and the footer's one-line
// texts fit their lines.
//
// "Whole" is up to the last card's or row's bottom edge: the list's bottom margin may be taken by
// lines that are a point taller than the rule was made for, the cards never.

#include "ui/panel/PanelTesting.h"

#include "audio/tap/TapError.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/system/ApplicationServices.h"
#include "settings/AppSettings.h"
#include "ui/kit/KitWidgetTesting.h"
#include "ui/kit/RoleLabel.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/DeviceCard.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PermissionBanner.h"
#include "ui/panel/RoutePill.h"
#include "ui/panel/TapErrorText.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>

#include <vector>

namespace {

using paneltest::appID;

struct PanelState {
    int apps;
    bool expanded;
    bool blocked;
};

std::ostream& operator<<(std::ostream& out, const PanelState& state)
{
    return out << state.apps << " apps" << (state.expanded ? ", expanded" : "")
               << (state.blocked ? ", capture blocked" : "");
}

// Every state whose height the rule gives in full: from six applications on, or with an editor
// and the banner together, the panel stops at 700 and its list scrolls by design.
// The bottom edge of the lowest thing `list` shows, in its own coordinates.
int shownBottom(const QWidget* list)
{
    int bottom = 0;
    for (const QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && child->height() > 0)
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    }
    return bottom;
}

// What the height rule adds for the banner.
constexpr int bannerShare = 104;

std::vector<PanelState> statesTheRuleMakesRoomFor()
{
    std::vector<PanelState> states;
    for (int apps = 0; apps <= 6; ++apps) {
        for (bool expanded : {false, true}) {
            for (bool blocked : {false, true}) {
                if (MenuBarPanel::heightFor(apps, expanded, blocked) < 700)
                    states.push_back({apps, expanded, blocked});
            }
        }
    }
    return states;
}

class TextsFitTheirViewsTest : public paneltest::PanelViewFixture {
protected:
    void TearDown() override
    {
        panel.reset();
        welcome.reset();
        settings.reset();
        PanelViewFixture::TearDown();
    }

    // The engine in `state`, and the panel over it at the height the rule gives.
    MenuBarPanel& showPanel(const PanelState& state)
    {
        panel.reset();
        engine.reset();
        // With no application listed, capture is found blocked through one that then leaves.
        const int playing = std::max(state.apps, state.blocked ? 1 : 0);
        loadScenario(appsScenario(playing));
        hardware->setCaptureDenied(state.blocked);
        startEngine();
        if (state.blocked) {
            tick(int(AudioEngine::silentTicksBeforeRelease) + 1);
            EXPECT_TRUE(engine->audioCaptureBlocked());
        }
        for (int i = state.apps; i < playing; ++i)
            hardware->removeProcess(600 + i);
        engine->refreshApps();
        EXPECT_EQ(engine->apps().size(), state.apps);
        if (state.expanded)
            engine->setExpandedApp(state.apps > 0 ? appID(0) : QStringLiteral("org.example.Gone"));

        settings = std::make_unique<AppSettings>(*defaults, services);
        panel = std::make_unique<MenuBarPanel>(*engine, *localization);
        panel->show();
        settleAnimations();
        EXPECT_EQ(panel->height(), MenuBarPanel::heightFor(state.apps, state.expanded, state.blocked));
        return *panel;
    }

    static void settleAnimations()
    {
        kittest::ManualAnimationDriver clock;
        clock.advanceBy(600);
    }

    RecordingApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MenuBarPanel> panel;
    std::unique_ptr<OnboardingView> welcome;
};

TEST_F(TextsFitTheirViewsTest, ThePanelShowsAllOfItsContentWhileTheHeightRuleHasRoom)
{
    for (const PanelState& state : statesTheRuleMakesRoomFor()) {
        MenuBarPanel& shown = showPanel(state);
        for (AppLanguage language : allAppLanguages) {
            SCOPED_TRACE(testing::Message() << rawValue(language).toStdString() << ", " << state);
            localization->setLanguage(language);
            settleAnimations();
            const QWidget* viewport = shown.scrollArea()->viewport();
            EXPECT_LE(shownBottom(shown.content()), viewport->height()) << "the list's last card is cut";
            if (state.blocked) {
                EXPECT_LE(shown.permissionBanner()->height(), bannerShare)
                    << "more than the rule gives the banner";
            }
        }
        localization->setLanguage(AppLanguage::english);
    }
}

TEST_F(TextsFitTheirViewsTest, TheWelcomePageShowsEveryFeatureWithoutScrolling)
{
    settings = std::make_unique<AppSettings>(*defaults, services);
    welcome = std::make_unique<OnboardingView>(*settings, *localization, [] {});
    welcome->show();
    for (AppLanguage language : allAppLanguages) {
        SCOPED_TRACE(rawValue(language).toStdString());
        localization->setLanguage(language);
        QCoreApplication::processEvents();
        const QScrollArea* features = welcome->featuresArea();
        EXPECT_LE(shownBottom(features->widget()), features->viewport()->height())
            << "the third feature is cut by the permission card";
    }
}

TEST_F(TextsFitTheirViewsTest, TheOneLineTextsOfThePanelsHeaderFooterAndDeviceCardsFitTheirLines)
{
    MenuBarPanel& shown = showPanel({1, false, false});
    for (AppLanguage language : allAppLanguages) {
        SCOPED_TRACE(rawValue(language).toStdString());
        localization->setLanguage(language);
        QCoreApplication::processEvents();
        // The statuses of a failed call run to ten digits.
        QStringList statuses = {localization->t(QStringLiteral("menu.emptyTitle")),
                                RoutePill::devicesCount(*localization, 12)};
        for (const TapError& error :
             {TapError::tapCreationFailed(coreaudio::kAudioHardwareIllegalOperationError),
              TapError::tapCreationFailed(coreaudio::kAudioHardwareUnspecifiedError),
              TapError::tapCreationFailed(coreaudio::kAudioHardwareBadObjectError),
              TapError::startFailed(coreaudio::kAudioHardwareBadDeviceError), TapError::noProcesses(),
              TapError::noOutputDevice(), TapError::aggregateNotReady()})
            statuses.append(TapErrorText::text(error, *localization));
        struct Line {
            const RoleLabel* label;
            QStringList texts;
        };
        std::vector<Line> lines = {
            {shown.header()->title(), {localization->t(QStringLiteral("app.name"))}},
            {shown.header()->subtitle(), {localization->t(QStringLiteral("app.subtitle"))}},
            {shown.footer()->status(), statuses},
        };
        // The default device's card says so; the others offer to become it.
        for (const DeviceCard* card : shown.findChildren<DeviceCard*>())
            lines.push_back({card->defaultLabel(), {card->defaultLabel()->text()}});
        for (const Line& line : lines) {
            for (const QString& text : line.texts) {
                EXPECT_LE(QFontMetricsF(line.label->font()).horizontalAdvance(text), line.label->width())
                    << text.toStdString();
            }
        }
    }
}

} // namespace
