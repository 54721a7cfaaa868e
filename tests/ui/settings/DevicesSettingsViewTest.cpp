// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFixture.h"

#include "ui/kit/RoleLabel.h"
#include "ui/kit/SectionHeader.h"
#include "ui/settings/DevicesSettingsView.h"
#include "ui/settings/SettingsView.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

// Devices offering one rate, two rates, rates that do not include the one they run at, a range
// the user can move up to 96 kHz, and a name far wider than the page.
QByteArray devicesScenario()
{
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
    DevicesSettingsView& page()
    {
        if (!window) {
            loadScenario(devicesScenario());
            openWindow();
        }
        return *window->view()->devicesPage();
    }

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
        QAbstractButton* button = page().defaultButton(uid);
        if (!button)
            return texts;
        for (const RoleLabel* label : button->parentWidget()->findChildren<RoleLabel*>())
            texts.append(label->text());
        texts.append(button->text());
        return texts;
    }

    void settleRows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(DevicesSettingsViewTest, TheRateMenuOffersTheDevicesRatesAndSelectsTheOneItRunsAt)
{
    struct Case {
        const char* uid;
        QStringList items;
        int selected;
    };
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
    EXPECT_EQ(rowTexts(QStringLiteral("odd")),
              (QStringList{"Odd Rate", "8 ch · 32 kHz", "Set as system output"}));
}

TEST_F(DevicesSettingsViewTest, ChoosingARateWritesItAndTheRowShowsItOnceTheDevicesAreReadAgain)
{
    QComboBox* menu = page().rateMenu(QStringLiteral("studio"));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->activated(1);
    settleRows();
    EXPECT_EQ(rowTexts(QStringLiteral("studio")),
              (QStringList{"Studio", "2 ch · 96 kHz", "Set as system output"}));
    ASSERT_NE(page().rateMenu(QStringLiteral("studio")), nullptr);
    EXPECT_EQ(page().rateMenu(QStringLiteral("studio"))->currentText(), QStringLiteral("96 kHz"));
}

TEST_F(DevicesSettingsViewTest, TheDefaultButtonMakesADeviceTheSystemOutput)
{
    EXPECT_EQ(page().defaultButton(QStringLiteral("one"))->text(), QStringLiteral("Default output"));
    EXPECT_EQ(page().defaultButton(QStringLiteral("two"))->text(), QStringLiteral("Set as system output"));

    page().defaultButton(QStringLiteral("one"))->click();
    settleRows();
    EXPECT_EQ(engine->defaultOutputUID(), QStringLiteral("one")) << "pressing it on the default keeps it";

    page().defaultButton(QStringLiteral("two"))->click();
    settleRows();
    EXPECT_EQ(engine->defaultOutputUID(), QStringLiteral("two"));
    EXPECT_EQ(page().defaultButton(QStringLiteral("two"))->text(), QStringLiteral("Default output"));
    EXPECT_EQ(page().defaultButton(QStringLiteral("one"))->text(), QStringLiteral("Set as system output"));
}

TEST_F(DevicesSettingsViewTest, HidingKeepsTheDeviceListedAndAddsItToTheHiddenListUntilShown)
{
    EXPECT_TRUE(page().hiddenRowUIDs().isEmpty());
    EXPECT_EQ(page().findChildren<SectionHeader*>().size(), 1) << "no hidden section while nothing is hidden";

    page().hideButton(QStringLiteral("two"))->click();
    settleRows();
    EXPECT_EQ(page().hiddenRowUIDs(), QStringList{QStringLiteral("two")});
    EXPECT_NE(page().defaultButton(QStringLiteral("two")), nullptr) << "still in the list of every device";
    EXPECT_EQ(page().findChildren<SectionHeader*>().size(), 2);

    page().showButton(QStringLiteral("two"))->click();
    settleRows();
    EXPECT_TRUE(page().hiddenRowUIDs().isEmpty());
    EXPECT_EQ(page().findChildren<SectionHeader*>().size(), 1);
}

TEST_F(DevicesSettingsViewTest, ALongNameIsCutToOneLineAndTheControlsStayInsideThePage)
{
    const QString uid = QStringLiteral("long");
    DevicesSettingsView& devices = page();
    devices.hideButton(uid)->click();
    settleRows();
    window->view()->tabs()->setCurrentWidget(&devices);
    QCoreApplication::processEvents();

    // The device row's last control is its hide button, the hidden row's its show button; the
    // least gap before the first control is the row's spacing on both sides of its spacer.
    struct Case {
        const char* row;
        QAbstractButton* last;
        QWidget* first;
        int gap;
    };
    const Case cases[] = {
        {"device", devices.hideButton(uid), devices.rateMenu(uid), 9 + 6 + 9},
        {"hidden", devices.showButton(uid), devices.showButton(uid), 8 + 8 + 8},
    };
    const int pageRight = devices.viewport()->width() - 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_NE(c.last, nullptr);
        ASSERT_NE(c.first, nullptr);
        QWidget* row = c.last->parentWidget();
        EXPECT_LE(row->mapTo(devices.viewport(), QPoint(row->width(), 0)).x(), pageRight);
        EXPECT_LE(c.last->geometry().right(), row->width());

        auto* name = row->findChild<RoleLabel*>(QStringLiteral("deviceName"));
        ASSERT_NE(name, nullptr);
        EXPECT_LT(name->width(), name->fontMetrics().horizontalAdvance(name->text())) << "cut, not widened";
        EXPECT_EQ(name->height(), name->fontMetrics().height()) << "one line";
        EXPECT_EQ(c.first->geometry().left() - name->geometry().right() - 1, c.gap);
    }
}

} // namespace
