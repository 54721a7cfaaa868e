// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamProcess.h"

#include <pipewire/keys.h>

#include <cstdlib>
#include <initializer_list>

namespace pipewire {

namespace {

using Properties = std::map<std::string, std::string>;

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

bool bridged(const Properties* props)
{
    if (!props)
        return false;
    const auto it = props->find(PW_KEY_CLIENT_API);
    return it != props->end() && it->second == "pipewire-pulse";
}

} // namespace

std::int32_t streamProcessID(const Properties* client, const Properties& stream)
{
    if (bridged(client) || (!client && bridged(&stream))) {
        for (const Properties* props : {client, &stream}) {
            if (const std::int32_t pid = numberAt(props, PW_KEY_APP_PROCESS_ID))
                return pid;
        }
        return 0; // never the bridge's own pid: that would make one application of all its clients
    }
    for (const char* key : {PW_KEY_SEC_PID, PW_KEY_APP_PROCESS_ID}) {
        for (const Properties* props : {client, &stream}) {
            if (const std::int32_t pid = numberAt(props, key))
                return pid;
        }
    }
    return 0;
}

} // namespace pipewire
