// SPDX-License-Identifier: GPL-3.0-or-later
// Which process a stream plays for, what that process says of itself, and whether a tap's
// application takes it: the backend's side of "who is this process", without a daemon.

#include "platform/pipewire/StreamProcess.h"

#include <gtest/gtest.h>

namespace {

using Properties = std::map<std::string, std::string>;

// Each case gives the client's properties, or none, the stream's properties and the process id
// expected. For a native client the socket peer's id wins over the one the client names. For a
// client whose api is pipewire-pulse, the peer id is the bridge's own and is never the answer.
TEST(StreamProcessTest, AStreamPlaysForTheProcessItsClientVouchesFor)
{
    // A pipewire-pulse client whose socket peer is 900; no case that uses it may yield 900.
    const Properties bridge{{"client.api", "pipewire-pulse"}, {"pipewire.sec.pid", "900"}};
    struct Case {
        const char* what;
        std::optional<Properties> client;
        Properties stream;
        std::int32_t pid;
    };
    const Case cases[] = {
        {"a native client's socket peer",
         Properties{{"pipewire.sec.pid", "501"}, {"application.process.id", "7"}},
         {},
         501},
        {"a native client that names its process", Properties{{"application.process.id", "502"}}, {}, 502},
        {"a node without a client", std::nullopt, {{"application.process.id", "503"}}, 503},
        {"a PulseAudio client: the process the bridge read",
         Properties{{"client.api", "pipewire-pulse"},
                    {"pipewire.sec.pid", "900"},
                    {"application.process.id", "504"}},
         {},
         504},
        {"a PulseAudio client's stream names it", bridge, {{"application.process.id", "505"}}, 505},
        {"never the bridge's own process", bridge, {}, 0},
        {"a number that is none", Properties{{"application.process.id", "12x"}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A node without a client is passed as a null pointer. 0 stands for no process found, as
        // with "12x", whose digits are followed by other characters.
        EXPECT_EQ(pipewire::streamProcessID(c.client ? &*c.client : nullptr, c.stream), c.pid);
    }
}

// For each fact the stream's value comes before the client's. The stream here has no binary, so
// the executable name comes from the client alone.
TEST(StreamProcessTest, AProcessSaysWhatItsStreamSaysElseWhatItsClientDoes)
{
    const Properties client{{"application.id", "org.example.Client"},
                            {"application.process.binary", "client-binary"},
                            {"application.name", "Client"},
                            {"pipewire.access.portal.app_id", "org.example.Sandboxed"}};
    const Properties stream{{"application.id", "org.example.Stream"},
                            {"application.name", "Stream"},
                            {"pipewire.access.portal.app_id", "org.example.Claimed"}};
    const pipewire::ProcessFacts facts = pipewire::processFacts(&client, stream);
    EXPECT_EQ(facts.applicationID, "org.example.Stream");
    EXPECT_EQ(facts.executableName, "client-binary");
    EXPECT_EQ(facts.applicationName, "Stream");
    // Only the portal, on the client, names a sandbox.
    EXPECT_EQ(facts.sandboxAppID, "org.example.Sandboxed");
    // With no client, a stream's claimed portal id still yields an empty sandbox id.
    EXPECT_EQ(pipewire::processFacts(nullptr, stream).sandboxAppID, "");
}

TEST(StreamProcessTest, ATapTakesAProcessByTheIdItGivesElseByItsProgram)
{
    coreaudio::CATapDescription chime;
    chime.bundleIDs = {QStringLiteral("org.example.Chime")};
    chime.executableNames = {QStringLiteral("chime-player")};
    struct Case {
        const char* what;
        pipewire::ProcessFacts facts; // application id, sandbox id, program, name
        bool taken;
    };
    // The cases show that an id, application or sandbox, decides on its own: a matching program
    // under another id is not taken. The program counts only when no id is given, and the
    // application name never counts.
    const Case cases[] = {
        {"its id", {"org.example.Chime", "", "other-player", ""}, true},
        {"another id, the same program", {"org.example.Other", "", "chime-player", ""}, false},
        {"its sandbox's id", {"", "org.example.Chime", "", ""}, true},
        {"another sandbox, the same program", {"", "org.example.Other", "chime-player", ""}, false},
        {"its program, no id", {"", "", "chime-player", ""}, true},
        {"another program", {"", "", "chime-recorder", ""}, false},
        {"only a name", {"", "", "", "org.example.Chime"}, false},
        {"nothing", {"", "", "", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pipewire::belongsToApplication(c.facts, chime), c.taken);
    }
    // A description that names no application takes nothing beyond its processes.
    EXPECT_FALSE(pipewire::namesApplication(coreaudio::CATapDescription{}));
    // A matching program is not enough when the description names no application.
    EXPECT_FALSE(pipewire::belongsToApplication({"", "", "chime-player", ""}, coreaudio::CATapDescription{}));

    coreaudio::CATapDescription again;
    again.bundleIDs = {QStringLiteral("org.example.Chime")};
    coreaudio::CATapDescription other;
    other.bundleIDs = {QStringLiteral("org.example.Other")};
    // The descriptions here differ only in bundleIDs.
    EXPECT_TRUE(pipewire::sameApplication(chime, again));
    EXPECT_FALSE(pipewire::sameApplication(chime, other));
    // Two descriptions that name nothing are not the same application, so empty never matches
    // empty.
    EXPECT_FALSE(pipewire::sameApplication(coreaudio::CATapDescription{}, coreaudio::CATapDescription{}));
}

} // namespace
