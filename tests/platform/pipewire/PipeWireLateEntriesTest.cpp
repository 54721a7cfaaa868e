// SPDX-License-Identifier: GPL-3.0-or-later
// A stream that plays while the desktop entries are still being read: listed at once under its
// fallback, and renamed in the one pass the workspace's word starts once they are in.

#include "PipeWireFixture.h"

#include "audio/devices/CoreAudioProperties.h"
#include "audio/engine/AudioEngine.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "platform/workspace/LinuxWorkspace.h"

#include <QFile>
#include <QTemporaryDir>

namespace pwtest {
namespace {

namespace props = CoreAudioProperties;

class PipeWireLateEntriesTest : public PipeWireFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data/applications"))));
        QFile entry(dir.filePath(QStringLiteral("data/applications/org.example.Chime.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Chime\nExec=chime-player %U\n");
        entry.close();
        PipeWireFixture::SetUp();
    }

    QTemporaryDir dir;
    std::shared_ptr<LinuxWorkspace> workspace;
};

TEST_F(PipeWireLateEntriesTest, AStreamListedBeforeTheEntriesAreReadIsRenamedWhenTheyAre)
{
    auto chime = play(440, 0.2,
                      {QStringLiteral("application.name=chime"),
                       QStringLiteral("application.process.binary=chime-player")});
    const AudioObjectID process = processOf(*chime);
    ASSERT_NE(process, 0u);
    ASSERT_TRUE(eventually(
        [&] { return props::readValue<UInt32>(process, kAudioProcessPropertyIsRunningOutput) == 1u; }));

    // The engine lists the stream before the workspace has read a single entry.
    workspace = std::make_shared<LinuxWorkspace>(QStringList{dir.filePath(QStringLiteral("data"))});
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    AudioEngine engine(defaults, Clock::system(), workspace);
    engine.setTapsEnabled(false);
    auto listedAs = [&] {
        for (const std::shared_ptr<AudioApp>& app : engine.apps()) {
            if (app->pid() == chime->processId())
                return app->id() + QLatin1Char(' ') + app->name();
        }
        return QStringLiteral("(not listed)");
    };
    // How the stream is listed when the workspace says its entries are in (after the engine heard it).
    QStringList atAnnouncement;
    QObject::connect(workspace.get(), &Workspace::installedApplicationsChanged,
                     [&] { atAnnouncement.append(listedAs()); });
    engine.start();
    ASSERT_TRUE(workspace->isReadingApplications());
    const QString early = listedAs();
    EXPECT_NE(early, QStringLiteral("(not listed)"));
    EXPECT_FALSE(early.startsWith(QStringLiteral("org.example.Chime"))) << early.toStdString();

    EXPECT_TRUE(eventually([&] { return !workspace->isReadingApplications(); }));
    EXPECT_EQ(atAnnouncement, QStringList{QStringLiteral("org.example.Chime Chime")});
    EXPECT_EQ(listedAs(), QStringLiteral("org.example.Chime Chime"));
    engine.stop();
}

} // namespace
} // namespace pwtest
