// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panel/RoutingPicker.h"

#include "PanelFixture.h"
#include "ui/kit/KitWidgetTesting.h"
#include "ui/kit/RoleLabel.h"
#include "ui/panel/RoutingRow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest/QTest>

#include <functional>

namespace {

// Each test builds a picker inside the fixture's root and reads its rows back from the widgets.
// The picker always routes the one application `app`, and its device rows are matched by title.
class RoutingPickerTest : public PanelFixture {
protected:
    RoutingPicker& openPicker()
    {
        // Starts the engine only when no test has started it yet. A test that starts and
        // configures the engine first keeps that setup when it then opens the picker.
        if (!engine)
            startEngine();
        // Hosts the picker at its own fixed width and returns it. The helpers below search `root`,
        // so only one picker may be hosted at a time.
        return *host(new RoutingPicker(*engine, *localization, app), RoutingPicker::fixedWidth);
    }

    QList<RoutingRow*> deviceRows() const
    {
        QList<RoutingRow*> rows;
        // The system default row and any hidden rows are left out, so the list holds only the
        // devices the picker shows.
        for (RoutingRow* row : root->findChildren<RoutingRow*>()) {
            if (row->objectName() != QStringLiteral("systemDefaultRow") && row->isVisible())
                rows.append(row);
        }
        // In the order they stand.
        std::sort(rows.begin(), rows.end(), [](RoutingRow* a, RoutingRow* b) { return a->y() < b->y(); });
        return rows;
    }

    QStringList rowTitles() const
    {
        QStringList titles;
        for (RoutingRow* row : deviceRows())
            titles.append(row->title());
        return titles;
    }

    // Follows on-screen order, not route order: a route of usb then speakers gives "Built-in
    // Speakers", "USB DAC".
    QStringList tickedTitles() const
    {
        QStringList titles;
        for (RoutingRow* row : deviceRows()) {
            if (row->isSelected())
                titles.append(row->title());
        }
        return titles;
    }

    RoutingRow* systemRow() const { return root->findChild<RoutingRow*>(QStringLiteral("systemDefaultRow")); }
    RoutingRow* row(const QString& title) const
    {
        for (RoutingRow* r : deviceRows()) {
            if (r->title() == title)
                return r;
        }
        // Records a non-fatal failure that names the missing title, and returns null.
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }
    // The footer's text, or an empty text while it is hidden.
    QString footer() const
    {
        auto* text = root->findChild<RoleLabel*>(QStringLiteral("footer"));
        // `isVisibleTo(root)` asks whether the footer would show within `root`, so the answer does
        // not depend on whether the root window itself is shown.
        return text && text->isVisibleTo(root.get()) ? text->text() : QString();
    }

    // The stored route's device UIDs, or nullopt while the application follows the system default.
    std::optional<QStringList> route() const { return stateOf(app).routeDeviceUIDs; }

    const QString app = QString::fromLatin1(player);
    // Display names of the devices whose UIDs are "speakers", "usb" and "buds"; rows are found by
    // these titles.
    const QString speakers = QStringLiteral("Built-in Speakers");
    const QString usb = QStringLiteral("USB DAC");
    const QString buds = QStringLiteral("Buds");
};

TEST_F(RoutingPickerTest, TicksFollowTheDefaultOrTheStoredRoute)
{
    // `ticked` is in row order. `footer` is the empty text whenever the footer is hidden.
    struct Case {
        const char* name;
        std::function<void(AudioEngine&, const QString& app)> setUp;
        bool systemTicked;
        QStringList ticked;
        QString footer;
    };
    const std::vector<Case> cases{
        {"follows the default",
         [](AudioEngine&, const QString&) {},
         true,
         {QStringLiteral("Built-in Speakers")},
         QString()},
        {"explicit default alone",
         [](AudioEngine& e, const QString& id) { e.setRoute(QStringList{QStringLiteral("speakers")}, id); },
         false,
         {QStringLiteral("Built-in Speakers")},
         QString()},
        {"two devices",
         [](AudioEngine& e, const QString& id) {
             // The order stored here is usb, speakers, but the ticks read in row order. Two
             // entries show the "2 devices" footer.
             e.setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("speakers")}, id);
         },
         false,
         {QStringLiteral("Built-in Speakers"), QStringLiteral("USB DAC")},
         QStringLiteral("2 devices")},
        {"one of three unplugged",
         [](AudioEngine& e, const QString& id) {
             // "gone" matches no device, so only two rows are ticked. The footer still counts all
             // three entries.
             e.setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("gone"), QStringLiteral("buds")},
                        id);
         },
         false,
         {QStringLiteral("USB DAC"), QStringLiteral("Buds")},
         QStringLiteral("3 devices")},
        {"empty route",
         [](AudioEngine& e, const QString& id) { e.setRoute(QStringList{}, id); },
         false,
         {},
         QString()},
        {"hidden device in the route",
         [](AudioEngine& e, const QString& id) {
             // Buds is hidden before it is routed: it gets no row and so no tick, yet the footer
             // counts both entries.
             e.hideDevice(QStringLiteral("buds"));
             e.setRoute(QStringList{QStringLiteral("speakers"), QStringLiteral("buds")}, id);
         },
         false,
         {QStringLiteral("Built-in Speakers")},
         QStringLiteral("2 devices")},
    };
    // All cases share one engine. States are reset and buds is unhidden each time, so a route or
    // hidden device from the previous case does not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!engine)
            startEngine();
        engine->resetAllAppStates();
        engine->unhideDevice(QStringLiteral("buds"));
        c.setUp(*engine, app);
        openPicker();

        EXPECT_EQ(systemRow()->isSelected(), c.systemTicked);
        EXPECT_EQ(tickedTitles(), c.ticked);
        EXPECT_EQ(footer(), c.footer);
        // Drops the picker, so the next case hosts a fresh one and the child searches never see
        // two pickers.
        root.reset();
    }
}

// The expectation is built from the engine's own device list minus the user-hidden ones, so the
// rows must keep the engine's order.
TEST_F(RoutingPickerTest, RowsAreTheVisibleDevicesInTheEnginesOrder)
{
    startEngine();
    engine->hideDevice(QStringLiteral("usb"));
    openPicker();

    QStringList expected;
    for (const AudioDevice& device : engine->outputDevices()) {
        if (!device.isHiddenByUser)
            expected.append(device.name);
    }
    EXPECT_EQ(rowTitles(), expected);
    EXPECT_FALSE(rowTitles().contains(usb));
    // Buds shows the Bluetooth transport's symbol.
    EXPECT_EQ(row(buds)->symbolName(), AudioTransport(AudioTransport::bluetooth).symbolName());
    EXPECT_EQ(systemRow()->title(), QStringLiteral("System default"));
    EXPECT_EQ(root->findChild<RoleLabel*>(QStringLiteral("header"))->text(), QStringLiteral("ROUTE TO"));
}

TEST_F(RoutingPickerTest, DeviceRowsToggleTheRouteButNeverRemoveItsLastDevice)
{
    openPicker();
    // Watches for a close request, which no device click below may send.
    QSignalSpy closing(root->findChild<RoutingPicker*>(), &RoutingPicker::closeRequested);

    // Ticking the default while following it makes the route explicit.
    row(speakers)->click();
    EXPECT_EQ(route(), QStringList{QStringLiteral("speakers")});
    EXPECT_FALSE(systemRow()->isSelected());
    EXPECT_EQ(tickedTitles(), QStringList{speakers});

    // A newly ticked device is appended to the end of the stored route.
    row(usb)->click();
    EXPECT_EQ(route(), (QStringList{QStringLiteral("speakers"), QStringLiteral("usb")}));
    EXPECT_EQ(tickedTitles(), (QStringList{speakers, usb}));
    EXPECT_EQ(footer(), QStringLiteral("2 devices"));

    // Back to one device, so the footer hides.
    row(speakers)->click();
    EXPECT_EQ(route(), QStringList{QStringLiteral("usb")});
    EXPECT_EQ(footer(), QString());

    // The last ticked device stays.
    row(usb)->click();
    // The click on the only ticked device is ignored, and the route keeps it.
    EXPECT_EQ(route(), QStringList{QStringLiteral("usb")});
    EXPECT_EQ(tickedTitles(), QStringList{usb});
    EXPECT_TRUE(closing.isEmpty());
}

TEST_F(RoutingPickerTest, TheSystemDefaultRowFollowsTheDefaultAndClosesThePopup)
{
    startEngine();
    engine->setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("buds")}, app);
    auto* anchor = host(new QWidget, 300);
    // Opens the picker in a popup window of its own. The QPointers turn null once the objects are
    // deleted.
    QPointer<RoutingPicker> picker = RoutingPicker::popUpUnder(*engine, *localization, app, anchor);
    QPointer<QWidget> popup = picker->window();
    ASSERT_NE(popup.data(), picker.data());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));

    // A device row leaves it open.
    picker->findChildren<RoutingRow*>().last()->click();
    EXPECT_TRUE(popup->isVisible());

    picker->findChild<RoutingRow*>(QStringLiteral("systemDefaultRow"))->click();
    // Choosing the system default clears the stored route (nullopt), instead of storing the
    // default's UID.
    EXPECT_EQ(route(), std::nullopt);
    // Closed, and gone once the event loop has run.
    QTRY_VERIFY(popup.isNull());
    EXPECT_TRUE(picker.isNull());
}

TEST_F(RoutingPickerTest, AnOpenPickerFollowsDevicesAndTheDefaultOutput)
{
    RoutingPicker& picker = openPicker();
    const int heightBefore = root->sizeHint().height();

    sim::DeviceSpec spec;
    spec.uid = QStringLiteral("hdmi");
    spec.name = QStringLiteral("Living Room Television With A Very Long Name Indeed");
    spec.transport = coreaudio::kAudioDeviceTransportTypeHDMI;
    spec.output = {2};
    hardware->addDevice(spec);
    // The open picker picks up the new device after the reload, without being reopened.
    engine->reloadDevices();
    EXPECT_TRUE(rowTitles().contains(spec.name));
    EXPECT_GT(root->sizeHint().height(), heightBefore);
    // A long name is cut, not widening the popover.
    EXPECT_EQ(picker.width(), RoutingPicker::fixedWidth);

    // A following application's tick moves with the default.
    hardware->setDefaultOutput(QStringLiteral("usb"));
    // No route is stored here, so the application follows the default: its tick moves to USB and
    // the system row stays ticked.
    engine->reloadDevices();
    EXPECT_EQ(tickedTitles(), QStringList{usb});
    EXPECT_TRUE(systemRow()->isSelected());

    hardware->setDevicePresent(QStringLiteral("hdmi"), false);
    engine->reloadDevices();
    EXPECT_FALSE(rowTitles().contains(spec.name));

    // Hiding takes effect on the open picker without a reload. Speakers and USB DAC are the two
    // rows left.
    engine->hideDevice(QStringLiteral("buds"));
    EXPECT_FALSE(rowTitles().contains(buds));
    EXPECT_EQ(rowTitles().size(), 2);
}

TEST_F(RoutingPickerTest, WithNoDefaultOutputOnlyTheSystemRowIsTicked)
{
    // The default output is a device that is unplugged.
    loadScenario(R"({
      "devices": [{"uid": "usb", "name": "USB DAC", "transport": "usb ", "output": [2]},
                  {"uid": "old", "name": "Old", "transport": "usb ", "output": [2], "present": false}],
      "defaultOutput": "old",
      "processes": [{"pid": 501, "bundleID": "org.example.Player", "executable": "/usr/bin/player",
                     "signal": {"type": "silence"}}]
    })");
    startEngine();
    // The default output "old" is not present, so the engine reports no default UID.
    ASSERT_FALSE(engine->defaultOutputUID());
    openPicker();
    EXPECT_TRUE(systemRow()->isSelected());
    EXPECT_EQ(tickedTitles(), QStringList{});
    EXPECT_EQ(footer(), QString());

    // Toggling a device then starts from nothing.
    row(usb)->click();
    // The route holds only the clicked device, with no default added in front of it.
    EXPECT_EQ(route(), QStringList{QStringLiteral("usb")});
}

TEST_F(RoutingPickerTest, ThePopupOpensUnderItsAnchorInItsSchemeAndStaysOnScreen)
{
    startEngine();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* where;
        QPoint anchorAt;
        bool below;
    };
    // The bottom-right case has no room below, so the popup must open above. The left-edge case
    // must be pushed inward to stay on screen.
    const std::vector<Case> cases{{"middle", screen.topLeft() + QPoint(200, 40), true},
                                  {"bottom right corner", screen.bottomRight() - QPoint(30, 20), false},
                                  {"left edge", screen.topLeft() + QPoint(0, 40), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        auto* anchor = new QWidget;
        anchor->setFixedSize(30, 20);
        host(anchor, 30);
        // The popup must take this scheme over from the anchor's window.
        root->setColorScheme(ThemedRoot::ColorScheme::Light);
        root->move(c.anchorAt);
        // Lets the move take effect before the anchor's global position is read.
        QCoreApplication::processEvents();

        QPointer<RoutingPicker> picker = RoutingPicker::popUpUnder(*engine, *localization, app, anchor);
        auto* popup = qobject_cast<ThemedRoot*>(picker->window());
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->colorScheme(), ThemedRoot::ColorScheme::Light);
        const QRect frame = popup->geometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // Together with the no-overlap check, `below == false` means the popup sits wholly above
        // the anchor.
        EXPECT_EQ(frame.top() > anchorRect.bottom(), c.below);
        EXPECT_FALSE(frame.intersects(anchorRect));

        // Closing deletes the picker once events run; `root.reset()` then frees the anchor for the
        // next case.
        popup->close();
        QTRY_VERIFY(picker.isNull());
        root.reset();
    }
}

// The popover's window fits its content as it changes: a second device ticked shows the footer and
// the window grows; unticked, the window shrinks back with it, with no empty band left around.
TEST_F(RoutingPickerTest, ThePopupResizesWithItsContent)
{
    startEngine();
    // A real top-level window holds the anchor, so the popup is placed against an actual window's
    // geometry.
    QWidget anchorWindow;
    anchorWindow.setGeometry(100, 40, 200, 40);
    auto* anchor = new QWidget(&anchorWindow);
    anchor->setGeometry(20, 10, 80, 20);
    anchorWindow.show();
    QPointer<RoutingPicker> picker = RoutingPicker::popUpUnder(*engine, *localization, app, anchor);
    QWidget* popup = picker->window();
    // Waits until the popup is exposed, so its geometry is the one actually shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    const QRect opened = popup->geometry();
    EXPECT_EQ(popup->height(), picker->height());

    // Takes the last unticked device row. Because the application follows the default, ticking it
    // gives a two-device route.
    RoutingRow* second = nullptr;
    for (RoutingRow* row : picker->findChildren<RoutingRow*>()) {
        if (row->objectName() != QLatin1String("systemDefaultRow") && !row->isSelected())
            second = row;
    }
    ASSERT_NE(second, nullptr);
    // Clicks through the popup's window handle, with a move first, so the event travels as a real
    // pointer click would.
    const auto click = [&](RoutingRow* row) {
        const QPoint at = row->mapTo(popup, row->rect().center());
        QTest::mouseMove(popup->windowHandle(), at);
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    click(second);
    ASSERT_EQ(route()->size(), 2);
    // Retries, since the window's resize can land after the click's events.
    QTRY_COMPARE(popup->height(), picker->sizeHint().height());
    EXPECT_GT(popup->height(), opened.height());
    EXPECT_EQ(picker->height(), popup->height());

    click(second);
    ASSERT_EQ(route()->size(), 1);
    QTRY_COMPARE(popup->height(), opened.height());
    EXPECT_EQ(picker->geometry(), popup->rect());
    // Unchanged top-left: the popup grows and shrinks downward only.
    EXPECT_EQ(popup->geometry().topLeft(), opened.topLeft());
    popup->close();
}

// A device name cut to the popover's width shows whole when the pointer rests on its row.
TEST(RoutingRowTitle, ACutTitleShowsWholeAsTheTooltip)
{
    for (const QString& title :
         {QStringLiteral("Kopfhörer Wireless Pro Max Studio Edition"), QStringLiteral("Buds")}) {
        QWidget window;
        auto* row = new RoutingRow(title, QStringLiteral("bluetooth"), &window);
        // Sized 16 narrower than the picker's fixed width; whether the title is cut is judged from
        // its size hint below.
        row->resize(RoutingPicker::fixedWidth - 16, row->sizeHint().height());
        window.show();
        QToolTip::hideText();
        // A synthetic tooltip request at the row's centre, as a resting pointer would send.
        QHelpEvent help(QEvent::ToolTip, row->rect().center(), row->mapToGlobal(row->rect().center()));
        QApplication::sendEvent(row, &help);
        const bool cut = row->sizeHint().width() > row->width();
        // A tooltip with the full title only when the title is cut; otherwise none shows.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), cut ? title : QString())
            << title.toStdString();
        QToolTip::hideText();
    }
}

TEST_F(RoutingPickerTest, TextsFollowTheLanguage)
{
    startEngine();
    engine->setRoute(QStringList{QStringLiteral("speakers"), QStringLiteral("usb")}, app);
    openPicker();
    // The language is switched after the picker has opened, so its texts must update live.
    localization->setLanguage(AppLanguage::german);

    EXPECT_EQ(root->findChild<RoleLabel*>(QStringLiteral("header"))->text(), QStringLiteral("AUSGEBEN AN"));
    EXPECT_EQ(systemRow()->title(), QStringLiteral("Systemstandard"));
    EXPECT_EQ(footer(), QStringLiteral("2 Geräte"));
    // Device names are shown as they are.
    EXPECT_EQ(tickedTitles(), (QStringList{speakers, usb}));
}

} // namespace
