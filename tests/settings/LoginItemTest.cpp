// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/LoginItem.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The path is wrapped in double quotes. The characters quote, dollar, backtick and backslash each
// get a backslash, and every backslash is then doubled again, so a quote becomes a doubled
// backslash and a quote. A percent sign is doubled so it is not read as a field code, and a
// newline becomes backslash-n.
TEST(LoginItemTest, ExecValueQuotesThePathAndEscapesItTwice)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/quillmere", R"("/usr/bin/quillmere")"},
        {"/opt/My Apps/quillmere", R"("/opt/My Apps/quillmere")"},
        {R"(/tmp/a"b)", R"("/tmp/a\\"b")"},
        {"/tmp/$HOME/`x`", R"("/tmp/\\$HOME/\\`x\\`")"},
        {R"(/tmp/back\slash)", R"("/tmp/back\\\\slash")"},
        {"/tmp/100%u", R"("/tmp/100%%u")"},
        {"/tmp/line\nbreak", R"("/tmp/line\nbreak")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoginItem::execValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
    }
}

// registerItem returns an empty optional on success. The first call must create the missing
// autostart folder, and the second must overwrite the first entry so only the new path remains.
TEST(LoginItemTest, RegisteringCreatesTheFolderAndReplacesAnOlderEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autostart/quillmere.desktop"));
    ASSERT_FALSE(LoginItem(path, QStringLiteral("/old/quillmere")).registerItem());
    ASSERT_FALSE(LoginItem(path, QStringLiteral("/new/quillmere")).registerItem());

    QFile entry(path);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(entry.readAll()), QStringLiteral("[Desktop Entry]\n"
                                                                 "Type=Application\n"
                                                                 "Name=Quillmere\n"
                                                                 "Exec=\"/new/quillmere\"\n"
                                                                 "Terminal=false\n"
                                                                 "X-GNOME-Autostart-enabled=true\n"));
}

// An empty program path yields an error value and leaves no file behind.
TEST(LoginItemTest, AnUnknownProgramCannotBeRegistered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autostart/quillmere.desktop"));
    EXPECT_TRUE(LoginItem(path, QString()).registerItem().has_value());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
