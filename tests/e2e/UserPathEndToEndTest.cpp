// SPDX-License-Identifier: GPL-3.0-or-later
// A new user's path through the real program on the simulated system, under a real X11 tray host,
// with the pointer and the keyboard only: the welcome page, Start, an application ignored, an
// editor opened, a preset chosen, a band dragged, the editor closed, the volume fader clicked and
// fine-tuned with the arrow keys and the editor opened and closed from the keyboard, a second
// device ticked in the route pill's popover, the settings window from the gear, a new language, every
// application reset, the panel again, a lower row's fader dragged twice at the same place, quick
// tray clicks, quit.
//
// After every step the popup's rectangle is checked: under the tray icon, at the place it opened,
// as tall as its content. What the engine did is checked where it shows: in what each simulated
// device plays (its recording) and in the stored settings file. A picture of the screen is saved
// at every step.

#include "LiveRecording.h"
#include "TrayProgramFixture.h"

#include "audio/engine/AppAudioState.h"
#include "audio/eq/EQPresetLibrary.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

namespace {

using namespace e2e;

// Two outputs; two applications playing sines of their own frequencies to the speakers.
constexpr const char* scenario = R"({
  "devices": [
    { "uid": "speakers", "name": "Speakers", "transport": "bltn", "sampleRate": 48000, "output": [2],
      "volume": 0.7, "mute": false },
    { "uid": "usb-dac", "name": "USB DAC", "transport": "usb ", "sampleRate": 48000, "output": [2],
      "volume": 0.5 }
  ],
  "defaultOutput": "speakers",
  "processes": [
    { "pid": 100, "bundleID": "org.example.Tone", "executable": "/usr/bin/tone", "running": true,
      "signal": { "type": "sine", "frequency": 1000, "amplitude": 0.5 } },
    { "pid": 200, "bundleID": "org.example.Chime", "executable": "/usr/bin/chime", "running": true,
      "signal": { "type": "sine", "frequency": 660, "amplitude": 0.3 } }
  ],
  "installedApps": [
    { "bundleID": "org.example.Tone", "path": "/usr/share/applications/org.example.Tone.desktop",
      "displayName": "Tone", "icon": "tone" },
    { "bundleID": "org.example.Chime", "path": "/usr/share/applications/org.example.Chime.desktop",
      "displayName": "Chime", "icon": "chime" }
  ]
})";

const QString tone = QStringLiteral("org.example.Tone");
constexpr double toneFrequency = 1000.0;
// Heard: well above what leaks of other tones and the equaliser's ripple; silent: far below.
constexpr double heard = 0.05;
constexpr double silent = 0.005;

// The panel's height for n listed applications and no open editor, and with one open.
int panelHeight(int applications, bool editor = false)
{
    return 214 + 82 * applications + (editor ? 316 : 0);
}

// Places in the panel, from its top-left corner, of what this path presses. The applications are
// listed by name, so the row the path works with is always the first one.
namespace panelPoint {
const QPoint gear(352, 24);
const QPoint quit(384, 24);
const QPoint firstRow(150, 213);
const QPoint firstRowRoutePill(268, 213);
const QPoint firstRowEqualiser(358, 213);
// Three fifths along the first row's volume fader.
const QPoint firstRowFader(190, 237);
// The second row's volume fader, towards its right end.
const QPoint secondRowFader(250, 299);
const QPoint presetMenu(254, 273);
// The 4 kHz band's handle on the curve, at 0 dB.
const QPoint band4k(298, 336);
} // namespace panelPoint

class UserPathEndToEndTest : public TrayProgramFixture {
protected:
    QString recording(const QString& uid) const
    {
        return m_home.filePath(QStringLiteral("recordings/%1.wav").arg(uid));
    }

    std::optional<double> toneOn(const QString& uid) const
    {
        return LiveRecording::toneLevel(recording(uid), toneFrequency);
    }

    // The stored settings file as it stands (the program writes it shortly after each change).
    QJsonObject stored() const
    {
        QFile file(defaultsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    std::optional<AppAudioState> storedState(const QString& id) const
    {
        const QJsonValue data = stored().value(QStringLiteral("Quillmere.appStates.v1"));
        const auto states = AppAudioState::decode(
            QByteArray::fromBase64(data.toObject().value(QStringLiteral("$data")).toString().toLatin1()));
        if (!states || !states->contains(id))
            return std::nullopt;
        return states->value(id);
    }

    // Waits for the popup to show `height` tall and checks it is where it opened: under the icon,
    // its top edge and its centre unchanged.
    QRect expectPopupInPlace(const char* step, int height)
    {
        std::optional<WindowInfo> popup;
        EXPECT_TRUE(waitUntil([&] {
            popup = findWindow([height](const QRect& r) { return r.width() == 408 && r.height() == height; });
            return popup.has_value();
        })) << step
            << ": the popup did not take the height " << height;
        if (!popup)
            return {};
        const QRect r = popup->geometry;
        std::cout << "[ popup    ] " << step << ": " << r.width() << "x" << r.height() << "+" << r.x() << "+"
                  << r.y() << std::endl;
        EXPECT_GT(r.top(), m_icon.bottom()) << step << ": the popup is not under the icon";
        EXPECT_LE(r.top(), m_icon.bottom() + 8) << step << ": the popup is not under the icon";
        EXPECT_TRUE(r.left() <= m_icon.center().x() && m_icon.center().x() <= r.right())
            << step << ": the popup is not under the icon";
        if (m_opened.isValid()) {
            EXPECT_EQ(r.top(), m_opened.top()) << step << ": the popup moved";
            EXPECT_EQ(r.center().x(), m_opened.center().x()) << step << ": the popup moved";
        } else {
            m_opened = r;
        }
        return r;
    }

    // Waits until `condition` has held for `milliseconds` on end (the program has settled on it).
    static bool holdsFor(const std::function<bool()>& condition, int milliseconds)
    {
        QElapsedTimer held;
        return waitUntil([&] {
            if (!condition()) {
                held.invalidate();
                return false;
            }
            if (!held.isValid())
                held.start();
            return held.elapsed() >= milliseconds;
        });
    }

    // Clicks a place in the panel.
    void clickPanel(const QRect& panel, QPoint at, int button = 1) { click(panel.topLeft() + at, button); }

    QRect m_icon;
    QRect m_opened;
};

TEST_F(UserPathEndToEndTest, FromFirstLaunchToQuitWithThePointerAndTheKeyboard)
{
    const QString scenarioFile = m_home.filePath(QStringLiteral("scenario.json"));
    {
        QFile file(scenarioFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(scenario);
    }
    launch({QStringLiteral("--scenario"), scenarioFile, QStringLiteral("--sim-record"),
            m_home.filePath(QStringLiteral("recordings"))});

    // First launch: the welcome page opens under the tray icon.
    ASSERT_TRUE(waitUntil([] { return findWindow(isTrayIcon) && findWindow(isWelcome); }))
        << "the welcome page did not open on first launch";
    m_icon = findWindow(isTrayIcon)->geometry;
    const QRect welcome = findWindow(isWelcome)->geometry;
    m_opened = welcome;
    expectPopupInPlace("welcome page", 500);
    screenshot(QStringLiteral("path-01-welcome"));

    // Start: the same popup turns into the panel with both applications, in place.
    click(QPoint(welcome.center().x(), welcome.bottom() - 28));
    QRect panel = expectPopupInPlace("Start", panelHeight(2));
    ASSERT_TRUE(panel.isValid());
    screenshot(QStringLiteral("path-02-start"));
    EXPECT_TRUE(waitUntil([this] {
        return stored().value(QStringLiteral("Quillmere.hasCompletedOnboarding")).toBool();
    })) << "Start was not stored";

    // The first row (Chime) is ignored from its menu: the list, and the popup, shrink in place.
    const auto isSmallMenu = [](const QRect& r) {
        return !isTrayIcon(r) && r.width() < 300 && r.height() < 200;
    };
    clickPanel(panel, panelPoint::firstRow, 3);
    ASSERT_TRUE(waitUntil([&] { return findWindow(isSmallMenu).has_value(); }))
        << "the row's menu did not open";
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !findWindow(isSmallMenu); })) << "the row's menu stayed open";
    panel = expectPopupInPlace("an application ignored", panelHeight(1));
    screenshot(QStringLiteral("path-03-one-application"));

    // Tone's editor opens: the popup grows with the panel's 0.16 s animation, its top edge fixed.
    QList<int> heights;
    clickPanel(panel, panelPoint::firstRowEqualiser);
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<WindowInfo> popup = findWindow(isPanel);
        if (popup && (heights.isEmpty() || heights.last() != popup->geometry.height()))
            heights.append(popup->geometry.height());
        return popup && popup->geometry.height() == panelHeight(1, true);
    }));
    std::cout << "[ heights  ] while the editor opened:";
    for (int height : std::as_const(heights))
        std::cout << " " << height;
    std::cout << std::endl;
    panel = expectPopupInPlace("editor open", panelHeight(1, true));
    screenshot(QStringLiteral("path-04-editor"));

    // A preset from the editor's menu: the second one.
    const auto isTallMenu = [](const QRect& r) {
        return !isTrayIcon(r) && r.width() < 300 && r.height() > 100;
    };
    clickPanel(panel, panelPoint::presetMenu);
    ASSERT_TRUE(waitUntil([&] { return findWindow(isTallMenu).has_value(); }))
        << "the preset menu did not open";
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !findWindow(isTallMenu); })) << "the preset menu stayed open";
    const EQPreset& preset = EQPresetLibrary::builtIn().at(1);
    const std::vector<float> presetGains = preset.settings(true).gains;
    EXPECT_TRUE(waitUntil([&] {
        const auto state = storedState(tone);
        return state && state->eq.gains == presetGains;
    })) << "the stored equaliser is not the chosen preset "
        << preset.name.toStdString();
    screenshot(QStringLiteral("path-05-preset"));

    // The 4 kHz band dragged up on the curve.
    drag(panel.topLeft() + panelPoint::band4k, panel.topLeft() + panelPoint::band4k - QPoint(0, 30));
    EXPECT_TRUE(waitUntil([&] {
        const auto state = storedState(tone);
        return state && state->eq.gains[7] > presetGains[7] + 5.0f;
    })) << "the dragged band did not rise in the stored equaliser";
    {
        const auto state = storedState(tone);
        ASSERT_TRUE(state);
        for (std::size_t band = 0; band < 7; ++band)
            EXPECT_EQ(state->eq.gains[band], presetGains[band]) << "band " << band << " moved with the drag";
    }
    screenshot(QStringLiteral("path-06-band"));

    // The editor closes: back to the one-row height, in place.
    clickPanel(panel, panelPoint::firstRowEqualiser);
    panel = expectPopupInPlace("editor closed", panelHeight(1));
    screenshot(QStringLiteral("path-07-editor-closed"));

    // A click on the volume fader leaves the keyboard there: the arrows fine-tune it by 1 % each.
    clickPanel(panel, panelPoint::firstRowFader);
    float clicked = 0.0f;
    ASSERT_TRUE(holdsFor(
        [&] {
            const auto state = storedState(tone);
            if (!state || state->volume == 1.0f)
                return false;
            clicked = state->volume;
            return true;
        },
        600))
        << "the click on the fader set no volume";
    keys({QStringLiteral("Left"), QStringLiteral("Left"), QStringLiteral("Left")});
    EXPECT_TRUE(waitUntil([&] {
        const auto state = storedState(tone);
        return state && std::abs(state->volume - (clicked - 0.03f)) < 1e-4f;
    })) << "three Left keys did not lower the volume by 3 %";
    screenshot(QStringLiteral("path-07b-fader-keys"));

    // Shift+Tab goes back to the equaliser button, whose Space opens the editor and closes it again;
    // Tab returns to the fader, where Page Up raises the volume by 10 %.
    keys({QStringLiteral("shift+Tab"), QStringLiteral("space")});
    panel = expectPopupInPlace("editor opened from the keyboard", panelHeight(1, true));
    screenshot(QStringLiteral("path-07c-editor-from-keyboard"));
    keys({QStringLiteral("space")});
    panel = expectPopupInPlace("editor closed from the keyboard", panelHeight(1));
    keys({QStringLiteral("Tab"), QStringLiteral("Page_Up")});
    EXPECT_TRUE(waitUntil([&] {
        const auto state = storedState(tone);
        return state && std::abs(state->volume - (clicked + 0.07f)) < 1e-4f;
    })) << "Page Up on the fader reached by Tab did not raise the volume by 10 %";

    // Before routing, Tone plays on the speakers only.
    ASSERT_TRUE(waitUntil([this] { return toneOn(QStringLiteral("speakers")).value_or(0) > heard; }))
        << "Tone is not heard on the speakers";
    EXPECT_LT(toneOn(QStringLiteral("usb-dac")).value_or(1), silent);

    // The route pill opens its popover under the pill.
    clickPanel(panel, panelPoint::firstRowRoutePill);
    const auto isPicker = [](const QRect& r) { return r.width() == 234; };
    ASSERT_TRUE(waitUntil([&] { return findWindow(isPicker).has_value(); }))
        << "the route pill opened nothing";
    const QRect picker = findWindow(isPicker)->geometry;
    std::cout << "[ popover  ] " << picker.width() << "x" << picker.height() << "+" << picker.x() << "+"
              << picker.y() << std::endl;
    const QPoint pill = panel.topLeft() + panelPoint::firstRowRoutePill;
    EXPECT_GT(picker.top(), pill.y());
    EXPECT_LE(picker.top(), pill.y() + 20) << "the popover does not hang from the pill";
    EXPECT_TRUE(picker.left() <= pill.x() && pill.x() <= picker.right());
    screenshot(QStringLiteral("path-08-routing"));

    // The second device, the last row, ticked: the popover stays, and Tone plays on both.
    click(QPoint(picker.left() + 60, picker.bottom() - 20));
    EXPECT_TRUE(waitUntil([] {
        return findWindow([](const QRect& r) { return r.width() == 234; }).has_value();
    })) << "ticking a device closed the popover";
    EXPECT_TRUE(waitUntil([this] {
        const auto state = storedState(tone);
        return state && state->routeDeviceUIDs == std::optional<QStringList>({QStringLiteral("speakers"),
                                                                              QStringLiteral("usb-dac")});
    })) << "the stored route is not both devices";
    EXPECT_TRUE(waitUntil([this] {
        return toneOn(QStringLiteral("speakers")).value_or(0) > heard &&
               toneOn(QStringLiteral("usb-dac")).value_or(0) > heard;
    })) << "Tone does not play on both devices";
    screenshot(QStringLiteral("path-09-two-devices"));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !findWindow(isPicker); })) << "Escape did not close the popover";

    // The gear: the settings window opens, the popup goes.
    clickPanel(panel, panelPoint::gear);
    ASSERT_TRUE(waitUntil([] { return findWindow(isSettings) && !findWindow(isPanel); }))
        << "the gear did not open the settings window in place of the popup";
    const WindowInfo settings = *findWindow(isSettings);
    const QString englishTitle = windowName(settings.id);
    screenshot(QStringLiteral("path-10-settings"));

    // Its first click works: the language list opens at once. German is chosen by typing.
    EXPECT_TRUE(waitUntil([&] {
        return xdotool({QStringLiteral("getwindowfocus")}).trimmed() == settings.id;
    })) << "the settings window does not have the keyboard";
    click(settings.geometry.topLeft() + QPoint(133, 95));
    ASSERT_TRUE(waitUntil([&] { return findWindow(isTallMenu).has_value(); }))
        << "the first click in the settings window did not open the language list";
    screenshot(QStringLiteral("path-11-language-list"));
    xdotool({QStringLiteral("type"), QStringLiteral("Deu")});
    keys({QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !findWindow(isTallMenu); })) << "the language list stayed open";
    EXPECT_TRUE(waitUntil([this] {
        return stored().value(QStringLiteral("Quillmere.language")).toString() == QLatin1String("de");
    })) << "German was not stored";
    EXPECT_TRUE(waitUntil([&] { return windowName(settings.id) != englishTitle; }))
        << "the settings window did not change its language";
    screenshot(QStringLiteral("path-12-german"));

    // Every application reset from the bottom of the General page: Chime is listed again.
    xdotool({QStringLiteral("mousemove"), QString::number(settings.geometry.center().x()),
             QString::number(settings.geometry.center().y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QStringLiteral("20"), QStringLiteral("5")});
    click(QPoint(settings.geometry.left() + 150, settings.geometry.bottom() - 44));
    const auto isDialog = [](const QRect& r) {
        return r.width() > 250 && r.width() < 540 && r.height() < 300;
    };
    ASSERT_TRUE(waitUntil([&] { return findWindow(isDialog).has_value(); })) << "no confirmation";
    screenshot(QStringLiteral("path-13-confirm-reset"));
    keys({QStringLiteral("shift+Tab"), QStringLiteral("space")});
    ASSERT_TRUE(waitUntil([&] { return !findWindow(isDialog); }));
    EXPECT_TRUE(waitUntil([this] { return !storedState(tone); })) << "the reset left Tone's state";
    EXPECT_TRUE(waitUntil([this] { return toneOn(QStringLiteral("usb-dac")).value_or(1) < silent; }))
        << "Tone still plays on the second device after the reset";

    // The tray icon opens the panel in German with the second application back, under the icon.
    click(m_icon.center());
    panel = expectPopupInPlace("a second application appeared", panelHeight(2));
    screenshot(QStringLiteral("path-14-panel-german"));

    // Tone, the lower row, is turned down twice at the same place of its fader, with a refresh of
    // the list between: the first drag pins it, and the engine lists it first from then on, but its
    // row stays under the pointer, so the second drag turns down Tone again, not Chime.
    const QString chime = QStringLiteral("org.example.Chime");
    const QPoint secondFader = panel.topLeft() + panelPoint::secondRowFader;
    drag(secondFader, secondFader - QPoint(40, 0));
    float firstDrag = 1.0f;
    EXPECT_TRUE(waitUntil([&] {
        const auto state = storedState(tone);
        firstDrag = state ? state->volume : 1.0f;
        return state && state->isPinned && state->volume < 0.9f;
    })) << "the first drag did not turn Tone down";
    // The engine's list refreshes every 1.5 s; the popup stays put meanwhile.
    EXPECT_TRUE(holdsFor([] { return findWindow(isPanel).has_value(); }, 1800));
    screenshot(QStringLiteral("path-15-first-drag"));
    drag(secondFader, secondFader - QPoint(80, 0));
    EXPECT_TRUE(waitUntil([&] {
        const auto state = storedState(tone);
        return state && state->volume < firstDrag - 0.05f;
    })) << "the second drag at the same place did not turn Tone down further";
    EXPECT_FALSE(storedState(chime))
        << "the second drag changed Chime, whose row had moved under the pointer";
    // The pointer leaves the list: the rows take the engine's order, Tone first.
    xdotool({QStringLiteral("mousemove"), QString::number(panel.left() + 200),
             QString::number(panel.top() + 24)});
    EXPECT_TRUE(holdsFor([] { return findWindow(isPanel).has_value(); }, 500));
    screenshot(QStringLiteral("path-16-reordered"));

    // Close and open again in quick succession: it ends open, in place.
    xdotool({QStringLiteral("mousemove"), QString::number(m_icon.center().x()),
             QString::number(m_icon.center().y()), QStringLiteral("click"), QStringLiteral("1"),
             QStringLiteral("sleep"), QStringLiteral("0.15"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(holdsFor([] { return findWindow(isPanel).has_value(); }, 1000))
        << "a quick close-and-open of the tray icon ended closed";
    panel = expectPopupInPlace("a quick close and open", panelHeight(2));
    screenshot(QStringLiteral("path-17-quick-clicks"));

    // Quit from the panel.
    clickPanel(panel, panelPoint::quit);
    ASSERT_TRUE(m_program.waitForFinished(30000)) << "the quit button did not end the program";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    const QJsonObject settingsFile = stored();
    EXPECT_EQ(settingsFile.value(QStringLiteral("Quillmere.language")).toString(), QStringLiteral("de"));
    EXPECT_TRUE(settingsFile.value(QStringLiteral("Quillmere.hasCompletedOnboarding")).toBool());
}

} // namespace
