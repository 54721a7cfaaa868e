// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/onboarding/OnboardingView.h"
#include "platform/system/ApplicationServices.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// The localization key of each text the page shows; expectedTexts translates every key, so a text
// that is missing, extra or shown twice makes the sorted lists differ.
const char* const pageKeys[] = {
    "onboarding.title",           "onboarding.subtitle",          "onboarding.feature1.title",
    "onboarding.feature1.body",   "onboarding.feature2.title",    "onboarding.feature2.body",
    "onboarding.feature3.title",  "onboarding.feature3.body",     "onboarding.permission.title",
    "onboarding.permission.body", "onboarding.permission.action", "onboarding.start",
};

class OnboardingViewTest : public ::testing::Test {
protected:
    // Order matters: the defaults file lives in a fresh temporary directory and is made before the
    // settings and localization that take it. The view comes last, and its callback counts calls
    // in `opened`.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<AppSettings>(*defaults, services);
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
        view = std::make_unique<OnboardingView>(*settings, *localization, [this] { ++opened; });
    }

    // Every text the page shows, labels and buttons alike.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RoleLabel* label : view->findChildren<RoleLabel*>())
            texts.append(label->text());
        for (PlainButton* button : view->findChildren<PlainButton*>())
            texts.append(button->text());
        // Sorting makes the comparison ignore the order in which findChildren returns the widgets.
        texts.sort();
        return texts;
    }

    QStringList expectedTexts() const
    {
        QStringList texts;
        for (const char* key : pageKeys)
            texts.append(localization->t(QString::fromLatin1(key)));
        texts.sort();
        return texts;
    }

    // Members are destroyed in reverse order. The view therefore goes before the localization and
    // settings it was built from, and the directory that holds the defaults file goes last.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    RecordingApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LocalizationManager> localization;
    std::unique_ptr<OnboardingView> view;
    int opened = 0;
};

TEST_F(OnboardingViewTest, EveryTextIsLookedUpAndFollowsALanguageChange)
{
    // The size is fixed before the view is ever shown.
    EXPECT_EQ(view->size(), QSize(408, 500));
    EXPECT_EQ(shownTexts(), expectedTexts());
    // The keys are looked up again in the new language, so every label and button has to
    // retranslate itself when the language changes.
    for (AppLanguage language : {AppLanguage::german, AppLanguage::simplifiedChinese}) {
        localization->setLanguage(language);
        EXPECT_EQ(shownTexts(), expectedTexts()) << rawValue(language).toStdString();
    }
}

// The header's title has the page's whole width; only the subtitle's lines keep 28 clear of the
// sides.
TEST_F(OnboardingViewTest, OnlyTheSubtitleKeepsClearOfTheSides)
{
    view->show();
    QCoreApplication::processEvents();
    const RoleLabel* title = nullptr;
    const RoleLabel* subtitle = nullptr;
    for (const RoleLabel* label : view->findChildren<RoleLabel*>()) {
        if (label->text() == localization->t(QStringLiteral("onboarding.title")))
            title = label;
        if (label->text() == localization->t(QStringLiteral("onboarding.subtitle")))
            subtitle = label;
    }
    ASSERT_TRUE(title && subtitle);
    // Content rectangles are mapped into the view's coordinates. The title starts at 0 and spans
    // the full width; the subtitle starts at 28 and is 28 + 28 = 56 narrower.
    EXPECT_EQ(title->mapTo(view.get(), title->contentsRect().topLeft()).x(), 0);
    EXPECT_EQ(title->contentsRect().width(), view->width());
    EXPECT_EQ(subtitle->mapTo(view.get(), subtitle->contentsRect().topLeft()).x(), 28);
    EXPECT_EQ(subtitle->contentsRect().width(), view->width() - 56);
}

TEST_F(OnboardingViewTest, StartStoresTheFlagBeforeAskingForThePanelAndThePermissionButtonOnlyOpensSettings)
{
    bool storedWhenStarted = false;
    // The handler reads the raw stored value when the signal fires, so the flag must already be
    // written by then.
    QObject::connect(view.get(), &OnboardingView::started, [&] {
        storedWhenStarted = defaults->value(AppSettings::hasCompletedOnboardingKey) == QVariant(true);
    });
    // The permission button only runs the view's callback once; it must not mark onboarding as
    // completed.
    view->permissionButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(settings->hasCompletedOnboarding());

    view->startButton()->click();
    EXPECT_TRUE(storedWhenStarted);
    EXPECT_TRUE(settings->hasCompletedOnboarding());
}

} // namespace
