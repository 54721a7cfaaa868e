// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux workspace names a stream's application from a desktop entry written by the test.

#include "PipeWireFixture.h"

#include "audio/engine/AudioEngine.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "platform/workspace/LinuxWorkspace.h"

#include <QFile>
#include <QTemporaryDir>

namespace pwtest {
namespace {

// Writes a desktop entry into its own data folder and builds the workspace over that folder before
// the fixture's own setup runs.
class PipeWireWorkspaceTest : public PipeWireFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data/applications"))));
        // The file name, without ".desktop", is the id the first test looks for:
        // org.example.Chime.
        QFile entry(dir.filePath(QStringLiteral("data/applications/org.example.Chime.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // Exec starts with env and a variable assignment before chime-player; the first test
        // expects the stream playing chime-player to be matched to this entry anyway.
        entry.write("[Desktop Entry]\nType=Application\nName=Chime\nName[de]=Glockenspiel\nIcon=chime\n"
                    "Exec=env CHIME_VOLUME=3 chime-player --loop %U\n");
        entry.close();
        workspace = std::make_shared<LinuxWorkspace>(QStringList{dir.filePath(QStringLiteral("data"))});
        // With a German locale, the expected name is the Name[de] value, Glockenspiel, not Name.
        workspace->setLocale(QLocale(QStringLiteral("de")));
        PipeWireFixture::SetUp();
    }

    QTemporaryDir dir;
    std::shared_ptr<LinuxWorkspace> workspace;
};

TEST_F(PipeWireWorkspaceTest, AStreamWithoutAnApplicationIdIsListedUnderTheEntryThatStartsItsProgram)
{
    // The stream says only which program plays it.
    auto chime = play(440, 0.2,
                      {QStringLiteral("application.name=chime"),
                       QStringLiteral("application.process.binary=chime-player")});
    ASSERT_NE(processOf(*chime), 0u);

    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    AudioEngine engine(defaults, Clock::system(), workspace);
    engine.setTapsEnabled(false);
    std::shared_ptr<AudioApp> listed;
    // Each try refreshes the engine's list again, because the player's stream may reach the graph
    // only some time after the process starts.
    EXPECT_TRUE(eventually([&] {
        engine.refreshApps();
        for (const std::shared_ptr<AudioApp>& app : engine.apps()) {
            if (app->id() == QLatin1String("org.example.Chime"))
                listed = app;
        }
        return listed != nullptr;
    }));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->name(), QStringLiteral("Glockenspiel"));
    EXPECT_EQ(listed->icon(), AppIcon::themeName(QStringLiteral("chime")));
    // The listed application keeps the pid of the process that plays, not just the entry's name
    // and icon.
    EXPECT_EQ(listed->pid(), chime->processId());
}

// Without a desktop entry, an application is named by the name it gives its stream rather than
// by the program that plays it or the last word of its id.
TEST_F(PipeWireWorkspaceTest, AnApplicationWithoutAnEntryIsNamedByItsStreamsApplicationName)
{
    struct Case {
        const char* what;
        QStringList props;
        const char* name;
    };
    // Neither case has a desktop entry: one names pw-cat as its binary and one has an id,
    // org.study.A, that no entry carries; both expect the application.name value.
    const Case cases[] = {
        {"a player that names its program",
         {QStringLiteral("application.name=Podcast Player"),
          QStringLiteral("application.process.binary=pw-cat")},
         "Podcast Player"},
        {"an application with an id of its own",
         {QStringLiteral("application.name=AppA"), QStringLiteral("application.id=org.study.A")},
         "AppA"},
    };
    // One engine serves both cases, so its list may still hold the earlier case's application when
    // the next case looks.
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    AudioEngine engine(defaults, Clock::system(), workspace);
    engine.setTapsEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = play(440, 0.2, c.props);
        ASSERT_NE(processOf(*client), 0u);
        std::shared_ptr<AudioApp> listed;
        EXPECT_TRUE(eventually([&] {
            engine.refreshApps();
            for (const std::shared_ptr<AudioApp>& app : engine.apps()) {
                // Matched by the client's pid, since neither case has an entry id to search for
                // and the earlier case's application may still be listed.
                if (app->pid() == client->processId())
                    listed = app;
            }
            return listed != nullptr;
        }));
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->name(), QLatin1String(c.name));
    }
}

} // namespace
} // namespace pwtest
