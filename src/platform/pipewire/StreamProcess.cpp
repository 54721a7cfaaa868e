// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamProcess.h"

#include <pipewire/keys.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace pipewire {

namespace {

using Properties = std::map<std::string, std::string>;

// Reads a decimal id from a property. The whole text must be a number from 1 to INT32_MAX, so
// "12x", "-5", "0" and an empty text all give 0, the same as a missing key or a null map.
std::int32_t numberAt(const Properties* props, const char* key)
{
    if (!props)
        return 0;
    const auto it = props->find(key);
    if (it == props->end())
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(it->second.c_str(), &end, 10);
    return end != it->second.c_str() && *end == '\0' && pid > 0 && pid <= INT32_MAX ? std::int32_t(pid) : 0;
}

// Whether these properties say the client speaks through the PulseAudio bridge.
bool bridged(const Properties* props)
{
    if (!props)
        return false;
    const auto it = props->find(PW_KEY_CLIENT_API);
    return it != props->end() && it->second == "pipewire-pulse";
}

std::string textAt(const Properties* props, const char* key)
{
    if (!props)
        return {};
    const auto it = props->find(key);
    return it == props->end() ? std::string() : it->second;
}

// The stream's value wins; an empty one counts as missing and falls back to the client's.
std::string firstOf(const Properties* client, const Properties& stream, const char* key)
{
    std::string text = textAt(&stream, key);
    return text.empty() ? textAt(client, key) : text;
}

// An empty fact never matches, not even an empty entry in the tap's list.
bool contains(const std::vector<QString>& texts, const std::string& text)
{
    return !text.empty() &&
           std::find(texts.begin(), texts.end(), QString::fromStdString(text)) != texts.end();
}

} // namespace

ProcessFacts processFacts(const Properties* client, const Properties& stream)
{
    ProcessFacts facts;
    facts.applicationID = firstOf(client, stream, PW_KEY_APP_ID);
    facts.sandboxAppID = textAt(client, "pipewire.access.portal.app_id");
    facts.executableName = firstOf(client, stream, PW_KEY_APP_PROCESS_BINARY);
    facts.applicationName = firstOf(client, stream, PW_KEY_APP_NAME);
    return facts;
}

bool belongsToApplication(const ProcessFacts& facts, const coreaudio::CATapDescription& tap)
{
    // The id a process gives decides; its program counts only for one that gives none, so a
    // process of another application started from the same program is not taken.
    const std::string& id = !facts.applicationID.empty() ? facts.applicationID : facts.sandboxAppID;
    // Example: facts with applicationID "org.a" and executableName "player", against a tap that
    // names only the executable "player". The id is checked alone, matches none of the tap's
    // bundle ids, and the result is false.
    if (!id.empty())
        return contains(tap.bundleIDs, id);
    return contains(tap.executableNames, facts.executableName);
}

bool namesApplication(const coreaudio::CATapDescription& tap)
{
    return !tap.bundleIDs.empty() || !tap.executableNames.empty();
}

// Bundle ids are compared only with bundle ids and executable names only with executable names; an
// empty list meets nothing.
bool sameApplication(const coreaudio::CATapDescription& a, const coreaudio::CATapDescription& b)
{
    auto meet = [](const std::vector<QString>& x, const std::vector<QString>& y) {
        return std::any_of(x.begin(), x.end(), [&](const QString& text) {
            return std::find(y.begin(), y.end(), text) != y.end();
        });
    };
    return meet(a.bundleIDs, b.bundleIDs) || meet(a.executableNames, b.executableNames);
}

std::int32_t streamProcessID(const Properties* client, const Properties& stream)
{
    // This path covers a bridged client, or a clientless node whose own properties say bridged,
    // and reads only PW_KEY_APP_PROCESS_ID, client first. A client that is present but not bridged
    // takes the native path even when the stream says bridged.
    if (bridged(client) || (!client && bridged(&stream))) {
        for (const Properties* props : {client, &stream}) {
            if (const std::int32_t pid = numberAt(props, PW_KEY_APP_PROCESS_ID))
                return pid;
        }
        return 0; // never the bridge's own pid: that would make one application of all its clients
    }
    // Key order outranks source order: PW_KEY_SEC_PID from either map beats PW_KEY_APP_PROCESS_ID
    // from either. Example: the client lacks PW_KEY_SEC_PID, the stream has it as 42, and the
    // client's PW_KEY_APP_PROCESS_ID is 7; the result is 42.
    for (const char* key : {PW_KEY_SEC_PID, PW_KEY_APP_PROCESS_ID}) {
        for (const Properties* props : {client, &stream}) {
            if (const std::int32_t pid = numberAt(props, key))
                return pid;
        }
    }
    return 0;
}

} // namespace pipewire
