// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window under the keyboard: Tab reaches every control of the General page in reading
// order, theme chips included, each shows that it holds the focus, and the keys work them.

#include "SettingsFixture.h"

#include "ui/kit/PlainButton.h"
#include "ui/kit/SegmentedChips.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SwitchToggle.h"

#include <QAccessible>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

class SettingsKeyboardTest : public SettingsFixture {
protected:
    SettingsWindow& showActive()
    {
        SettingsWindow& shown = openWindow();
        shown.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        return shown;
    }

    GeneralSettingsView& page() { return *window->view()->generalPage(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    void tab() { QTest::keyClick(focus(), Qt::Key_Tab); }
};

TEST_F(SettingsKeyboardTest, TabReachesEveryControlOfThePageInOrderAndEachShowsTheFocus)
{
    showActive();
    const QList<QWidget*> expected{
        window->view()->tabs()->tabBar(),
        page().languagePicker(),
        page().themeChips(),
        page().iconStyleButton(MenuBarIconStyle::brand),
        page().iconStyleButton(MenuBarIconStyle::speaker),
        page().iconStyleButton(MenuBarIconStyle::waveform),
        page().iconStyleButton(MenuBarIconStyle::equalizer),
        page().launchAtLoginSwitch(),
        page().showDockIconSwitch(),
        page().openPanelOnLaunchSwitch(),
        page().replayButton(),
        page().resetButton(),
    };
    QList<QWidget*> reached;
    for (int i = 0; i < expected.size(); ++i) {
        tab();
        reached.append(focus());
    }
    EXPECT_EQ(reached, expected);
    // Each has a name a screen reader can say.
    for (QWidget* control : expected) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->metaObject()->className();
    }

    // Each draws itself differently while it holds the keyboard's focus.
    for (QWidget* control : expected) {
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage focused = control->grab().toImage();
        window->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_NE(focused, control->grab().toImage()) << control->metaObject()->className();
    }

    // Round at the end, and back.
    page().resetButton()->setFocus(Qt::TabFocusReason);
    tab();
    EXPECT_EQ(focus(), expected.first());
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), page().resetButton());
}

TEST_F(SettingsKeyboardTest, TheKeysChooseAThemeFlipASwitchAndOpenTheResetDialog)
{
    showActive();
    page().themeChips()->setFocus(Qt::TabFocusReason);
    // From the chosen theme (dark, the second chip) to the third, light.
    QTest::keyClick(focus(), Qt::Key_Right);
    QTest::keyClick(focus(), Qt::Key_Space);
    EXPECT_EQ(settings->theme(), AppTheme::light);
    // The chips were made again for the new selection; the focus is still on them.
    EXPECT_EQ(focus(), page().themeChips());

    page().openPanelOnLaunchSwitch()->setFocus(Qt::TabFocusReason);
    const bool before = settings->openPanelOnLaunch();
    QTest::keyClick(focus(), Qt::Key_Space);
    EXPECT_EQ(settings->openPanelOnLaunch(), !before);
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_EQ(settings->openPanelOnLaunch(), before);

    page().resetButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focus(), Qt::Key_Return);
    ASSERT_NE(page().resetConfirmation(), nullptr);
    page().resetConfirmation()->reject();
}

// The confirmation's destructive button is drawn in the destructive colour, Cancel is not.
TEST_F(SettingsKeyboardTest, TheResetDialogsDestructiveButtonHasTheDestructiveRoleAndColour)
{
    showActive();
    QTest::mouseClick(page().resetButton(), Qt::LeftButton);
    QMessageBox* dialog = page().resetConfirmation();
    ASSERT_NE(dialog, nullptr);
    const QColor destructive = Palette::of(&page()).meterHigh;
    int destructiveButtons = 0;
    for (QAbstractButton* button : dialog->buttons()) {
        const bool isReset = dialog->buttonRole(button) == QMessageBox::DestructiveRole;
        destructiveButtons += isReset;
        EXPECT_EQ(button->palette().color(QPalette::ButtonText) == destructive, isReset)
            << button->text().toStdString();
    }
    EXPECT_EQ(destructiveButtons, 1);
    dialog->reject();
}

} // namespace
