// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one desktop entry: which group counts, escapes, the program Exec starts, the Name for
// a locale and the icon.

#include "platform/workspace/DesktopEntry.h"

#include <gtest/gtest.h>

namespace {

// Forwards the text as raw bytes, so each case can test the returned optional directly.
std::optional<DesktopEntry> parse(const char* text)
{
    return DesktopEntry::parse(QByteArray(text));
}

TEST(DesktopEntry, TheProgramIsTheFirstWordOfExecPastAnEnvPrefix)
{
    struct Case {
        const char* line; // as written in the file
        const char* program;
    };
    const Case cases[] = {
        {"Exec=player %U", "player"},
        {"Exec=/usr/bin/player --new-window", "/usr/bin/player"},
        {"Exec=\"/opt/My Player/player\" %f", "/opt/My Player/player"},
        {"Exec=\"/opt/a \\\\\"q\\\\\" b/player\"", "/opt/a \"q\" b/player"},
        {"Exec=env GDK_BACKEND=x11 LANG=C player --x", "player"},
        {"Exec=/usr/bin/env PULSE_PROP=1 \"/opt/p q/player\"", "/opt/p q/player"},
        {"Exec=env", ""},
        {"Exec=  ", ""},
        {"Exec=player\\sfast", "player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The Exec line is appended with no trailing newline, so it is always the file's last,
        // unterminated line.
        const auto entry = DesktopEntry::parse(QByteArray("[Desktop Entry]\nType=Application\n") + c.line);
        ASSERT_TRUE(entry);
        EXPECT_EQ(DesktopEntry::programOfExec(entry->exec()), QString::fromUtf8(c.program));
    }
}

TEST(DesktopEntry, OnlyTheMainGroupCountsAndItMustComeFirst)
{
    // Besides group order, this text checks that a key before any group is ignored, that CRLF
    // endings and spaces around '=' are trimmed, and that Icon=player.png becomes the theme name
    // player.
    const auto entry = parse("# comment\n"
                             "Name=Before any group\n"
                             "[Desktop Entry]\r\n"
                             "Type=Application\r\n"
                             "Name = Player\r\n"
                             "Name=Second Name\n"
                             "Icon=player.png\n"
                             "NoDisplay=true\n"
                             "[Desktop Action new]\n"
                             "Name=New Window\n"
                             "Hidden=true\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication());
    // A locale list holding only an empty key selects the plain Name.
    EXPECT_EQ(entry->name({QString()}), QStringLiteral("Player")) << "the first of a repeated key stands";
    EXPECT_TRUE(entry->isNoDisplay());
    EXPECT_FALSE(entry->isHidden()) << "an action's keys are not the entry's";
    EXPECT_EQ(entry->icon(), AppIcon::themeName(QStringLiteral("player")));

    // The main group must come first: these bytes are rejected even though a [Desktop Entry] group
    // follows.
    EXPECT_FALSE(parse("[Desktop Action new]\nName=New\n[Desktop Entry]\nType=Application\nName=Late\n"));
    EXPECT_FALSE(parse("Name=No group\n"));
    EXPECT_FALSE(parse(""));
    // Type=Link still parses, and the dereference relies on that; only isApplication is false.
    EXPECT_FALSE(parse("[Desktop Entry]\nType=Link\n")->isApplication());
}

TEST(DesktopEntry, IconIsAThemeNameOrAnAbsoluteFile)
{
    struct Case {
        const char* icon;
        AppIcon expected;
    };
    // A relative name loses its .svg suffix and becomes a theme name, an absolute path stays a
    // file, and an empty value gives a default AppIcon.
    const Case cases[] = {
        {"multimedia-player", AppIcon::themeName(QStringLiteral("multimedia-player"))},
        {"org.example.Player.svg", AppIcon::themeName(QStringLiteral("org.example.Player"))},
        {"/opt/player/icon.png", AppIcon::filePath(QStringLiteral("/opt/player/icon.png"))},
        {"", AppIcon()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        // There is no Type line here, so parsing succeeds without one.
        const auto entry = DesktopEntry::parse(QByteArray("[Desktop Entry]\nIcon=") + c.icon);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->icon(), c.expected);
    }
}

TEST(DesktopEntry, NameFollowsTheLocaleFromCountryToLanguageToTheDefault)
{
    const auto entry = parse("[Desktop Entry]\n"
                             "Name=Player\n"
                             "Name[de]=Abspieler\n"
                             "Name[de_AT]=Abspieler (AT)\n"
                             "Name[zh_CN]=播放器\n"
                             "Name[zh_TW]=播放機\n"
                             "Name[pt_BR]=Reprodutor\n");
    ASSERT_TRUE(entry);
    struct Case {
        const char* locale;
        const char* name;
    };
    // de_CH has no key of its own and falls back to de. The script-only zh-Hans and zh-Hant reach
    // the names keyed by country through localeKeys. pt_PT never takes pt_BR.
    const Case cases[] = {
        {"de", "Abspieler"},   {"de_CH", "Abspieler"}, {"de_AT", "Abspieler (AT)"}, {"zh-Hans", "播放器"},
        {"zh-Hant", "播放機"}, {"fr", "Player"},       {"pt_PT", "Player"}, // another country's name is not
                                                                            // the language's
        {"C", "Player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(entry->name(DesktopEntry::localeKeys(QLocale(QString::fromLatin1(c.locale)))),
                  QString::fromUtf8(c.name));
    }
}

} // namespace
