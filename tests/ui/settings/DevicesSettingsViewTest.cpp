// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFixture.h"

#include "ui/kit/RoleLabel.h"
#include "ui/kit/SectionHeader.h"
#include "ui/settings/DevicesSettingsView.h"
#include "ui/settings/SettingsView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <string_view>

namespace {

// Devices offering one rate, two rates, rates that do not include the one they run at, a range
// the user can move up to 96 kHz, and a name far wider than the page.
QByteArray devicesScenario()
{
    // Every rate is a pair with equal ends; "odd" runs at 32000, which is in none of its pairs.
    return R"({
      "devices": [
        {"uid": "one", "name": "One Rate", "transport": "bltn", "sampleRate": 48000,
         "sampleRates": [[48000, 48000]], "output": [2]},
        {"uid": "two", "name": "Two Rates", "transport": "usb ", "sampleRate": 48000,
         "sampleRates": [[44100, 44100], [48000, 48000]], "output": [2]},
        {"uid": "odd", "name": "Odd Rate", "transport": "hdmi", "sampleRate": 32000,
         "sampleRates": [[44100, 44100], [48000, 48000]], "output": [8]},
        {"uid": "studio", "name": "Studio", "transport": "usb ", "sampleRate": 48000,
         "sampleRates": [[48000, 48000], [96000, 96000]], "output": [2]},
        {"uid": "long", "name": "Living Room Surround Receiver with a Name Longer Than Any Page, HDMI 2",
         "transport": "hdmi", "sampleRate": 48000, "sampleRates": [[44100, 44100], [48000, 48000]],
         "output": [2]}
      ],
      "defaultOutput": "one",
      "defaultSystemOutput": "one"
    })";
}

class DevicesSettingsViewTest : public SettingsFixture {
protected:
    // The scenario is loaded and the window opened only on the first call, so a test must reach
    // the window through page() first or it will see no scenario devices.
    DevicesSettingsView& page()
    {
        if (!window) {
            loadScenario(devicesScenario());
            openWindow();
        }
        return *window->view()->devicesPage();
    }

    // Collects the menu's texts in item order, for comparing a whole menu at once.
    QStringList items(QComboBox* menu) const
    {
        QStringList texts;
        for (int index = 0; index < menu->count(); ++index)
            texts.append(menu->itemText(index));
        return texts;
    }

    // The texts a device's row shows, in order.
    QStringList rowTexts(const QString& uid)
    {
        QStringList texts;
        // A row is found through its default button's parent; an unknown or hidden uid has no such
        // button and gives an empty list. Labels come in findChildren order, with the button's
        // text last.
        QAbstractButton* button = page().defaultButton(uid);
        if (!button)
            return texts;
        for (const RoleLabel* label : button->parentWidget()->findChildren<RoleLabel*>())
            texts.append(label->text());
        texts.append(button->text());
        return texts;
    }

    // Rows replaced after a change are deleted later; flushing those deletions makes later lookups
    // see only the rows that remain.
    void settleRows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Takes the list by value and sorts the copy, so row lists compare without depending on their
    // order.
    static QStringList sorted(QStringList uids)
    {
        uids.sort();
        return uids;
    }
};

TEST_F(DevicesSettingsViewTest, TheRateMenuOffersTheDevicesRatesAndSelectsTheOneItRunsAt)
{
    // An empty items list means the device gets no menu, and selected -1 means no item is current.
    struct Case {
        const char* uid;
        QStringList items;
        int selected;
    };
    // "one" has a single rate, so it gets no menu. "odd" runs at 32000, which its menu does not
    // offer, so nothing is selected. "studio" runs at 48000, its first item, so index 0.
    const Case cases[] = {
        {"one", {}, -1},
        {"two", {"44.1 kHz", "48 kHz"}, 1},
        {"odd", {"44.1 kHz", "48 kHz"}, -1},
        {"studio", {"48 kHz", "96 kHz"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        QComboBox* menu = page().rateMenu(QString::fromLatin1(c.uid));
        if (c.items.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(items(menu), c.items);
        EXPECT_EQ(menu->currentIndex(), c.selected);
    }
    // Although its menu selects nothing, the row still shows the rate the device runs at, with 8
    // channels taken from its output.
    EXPECT_EQ(rowTexts(QStringLiteral("odd")),
              (QStringList{"Odd Rate", "8 ch · 32 kHz", "Set as system output"}));
}

TEST_F(DevicesSettingsViewTest, ChoosingARateWritesItAndTheRowShowsItOnceTheDevicesAreReadAgain)
{
    QComboBox* menu = page().rateMenu(QStringLiteral("studio"));
    ASSERT_NE(menu, nullptr);
    // Emitting activated stands in for a user's choice; setCurrentIndex would not emit it. Index 1
    // is "96 kHz".
    Q_EMIT menu->activated(1);
    settleRows();
    EXPECT_EQ(rowTexts(QStringLiteral("studio")),
              (QStringList{"Studio", "2 ch · 96 kHz", "Set as system output"}));
    // The menu is looked up again, so the check covers the row built after the devices were read
    // again.
    ASSERT_NE(page().rateMenu(QStringLiteral("studio")), nullptr);
    EXPECT_EQ(page().rateMenu(QStringLiteral("studio"))->currentText(), QStringLiteral("96 kHz"));
}

TEST_F(DevicesSettingsViewTest, TheDefaultButtonMakesADeviceTheSystemOutput)
{
    EXPECT_EQ(page().defaultButton(QStringLiteral("one"))->text(), QStringLiteral("Default output"));
    EXPECT_EQ(page().defaultButton(QStringLiteral("two"))->text(), QStringLiteral("Set as system output"));

    // Clicking the button of the device that is already the default must leave the default
    // unchanged.
    page().defaultButton(QStringLiteral("one"))->click();
    settleRows();
    EXPECT_EQ(engine->defaultOutputUID(), QStringLiteral("one")) << "pressing it on the default keeps it";

    page().defaultButton(QStringLiteral("two"))->click();
    settleRows();
    EXPECT_EQ(engine->defaultOutputUID(), QStringLiteral("two"));
    EXPECT_EQ(page().defaultButton(QStringLiteral("two"))->text(), QStringLiteral("Default output"));
    EXPECT_EQ(page().defaultButton(QStringLiteral("one"))->text(), QStringLiteral("Set as system output"));
}

// A hidden device is listed once, under Hidden devices, where its one button shows it again.
TEST_F(DevicesSettingsViewTest, HidingMovesTheDeviceToTheHiddenListUntilShown)
{
    // All five uids in the scenario.
    const QStringList every{"one", "two", "odd", "studio", "long"};
    EXPECT_TRUE(page().hiddenRowUIDs().isEmpty());
    // With nothing hidden, the page has only the one section header.
    EXPECT_EQ(page().findChildren<SectionHeader*>().size(), 1) << "no hidden section while nothing is hidden";
    // The page is made current and events are processed so its buttons are laid out and shown
    // before QTest clicks them.
    window->view()->tabs()->setCurrentWidget(&page());
    QCoreApplication::processEvents();

    QTest::mouseClick(page().hideButton(QStringLiteral("two")), Qt::LeftButton);
    settleRows();
    EXPECT_EQ(page().hiddenRowUIDs(), QStringList{QStringLiteral("two")});
    EXPECT_EQ(sorted(page().deviceRowUIDs()), sorted({"one", "odd", "studio", "long"}));
    // A hidden device has no hide button, so hideButton returns null for it.
    EXPECT_EQ(page().hideButton(QStringLiteral("two")), nullptr)
        << "no second row with a hide that does nothing";
    EXPECT_EQ(page().findChildren<SectionHeader*>().size(), 2);

    QCoreApplication::processEvents();
    QTest::mouseClick(page().showButton(QStringLiteral("two")), Qt::LeftButton);
    settleRows();
    EXPECT_TRUE(page().hiddenRowUIDs().isEmpty());
    EXPECT_EQ(sorted(page().deviceRowUIDs()), sorted(every));
    EXPECT_EQ(page().findChildren<SectionHeader*>().size(), 1);
}

// A hidden device can be the system output: its hidden row says so, and stops saying so when another
// device becomes the default.
TEST_F(DevicesSettingsViewTest, AHiddenDefaultDeviceIsMarkedAsTheDefault)
{
    DevicesSettingsView& devices = page();
    window->view()->tabs()->setCurrentWidget(&devices);
    QCoreApplication::processEvents();
    QTest::mouseClick(page().hideButton(QStringLiteral("one")), Qt::LeftButton);
    settleRows();
    // Hiding a device must not change which device is the system output.
    ASSERT_EQ(engine->defaultOutputUID(), QStringLiteral("one"));
    QWidget* mark = page().hiddenDefaultMark(QStringLiteral("one"));
    ASSERT_NE(mark, nullptr);
    // The mark is cast to RoleLabel to read its text.
    EXPECT_EQ(static_cast<RoleLabel*>(mark)->text(), QStringLiteral("Default output"));

    QCoreApplication::processEvents();
    QTest::mouseClick(page().defaultButton(QStringLiteral("two")), Qt::LeftButton);
    settleRows();
    // Once "two" becomes the default, the hidden "one" has no default mark.
    EXPECT_EQ(page().hiddenDefaultMark(QStringLiteral("one")), nullptr);
}

TEST_F(DevicesSettingsViewTest, ALongNameIsCutToOneLineAndTheControlsStayInsideThePage)
{
    const QString uid = QStringLiteral("long");
    DevicesSettingsView& devices = page();
    window->view()->tabs()->setCurrentWidget(&devices);
    QCoreApplication::processEvents();

    // The device row's last control is its hide button, the hidden row's its show button; the
    // least gap before the first control is the row's spacing on both sides of its spacer.
    struct Case {
        const char* row;
        std::function<QAbstractButton*()> last;
        std::function<QWidget*()> first;
        int gap;
    };
    // The device case must come first, because the hidden case hides "long", which removes its
    // device row.
    const Case cases[] = {
        {"device", [&] { return devices.hideButton(uid); }, [&] { return devices.rateMenu(uid); }, 9 + 6 + 9},
        {"hidden", [&] { return devices.showButton(uid); }, [&] { return devices.showButton(uid); },
         8 + 8 + 8},
    };
    // Each row must end at least 20 pixels before the viewport's right edge.
    const int pageRight = devices.viewport()->width() - 20;
    for (const Case& spec : cases) {
        // The hidden row is there once the device is hidden, and its device row is gone.
        if (std::string_view(spec.row) == "hidden") {
            devices.hideButton(uid)->click();
            settleRows();
            QCoreApplication::processEvents();
        }
        const struct {
            const char* row;
            QAbstractButton* last;
            QWidget* first;
            int gap;
        } c{spec.row, spec.last(), spec.first(), spec.gap};
        SCOPED_TRACE(c.row);
        ASSERT_NE(c.last, nullptr);
        ASSERT_NE(c.first, nullptr);
        QWidget* row = c.last->parentWidget();
        // The row's right edge is mapped into viewport coordinates so it can be compared with
        // pageRight.
        EXPECT_LE(row->mapTo(devices.viewport(), QPoint(row->width(), 0)).x(), pageRight);
        EXPECT_LE(c.last->geometry().right(), row->width());

        auto* name = row->findChild<RoleLabel*>(QStringLiteral("deviceName"));
        ASSERT_NE(name, nullptr);
        // A name narrower than its full text has been elided, not allowed to widen the row.
        EXPECT_LT(name->width(), name->fontMetrics().horizontalAdvance(name->text())) << "cut, not widened";
        EXPECT_EQ(name->height(), name->fontMetrics().height()) << "one line";
        // QRect::right() is left plus width minus 1, so the extra 1 gives the pixels between them:
        // a name ending at 199 and a control starting at 224 give 24, the device row's 9 + 6 + 9.
        EXPECT_EQ(c.first->geometry().left() - name->geometry().right() - 1, c.gap);
    }
}

} // namespace
