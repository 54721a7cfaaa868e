// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which process a stream plays for. The daemon vouches for a native client's process id (the
// peer of its socket); the PulseAudio bridge is a single process that connects once per
// PulseAudio client, so its clients name their own process in their properties, as the bridge
// read it from its own socket's peer. ALSA clients connect natively.
//
// What else a process says of itself is reported as it is: which application that makes it is for
// the program to decide (it knows the installed applications). The one match made here, on the
// loop thread, is against the facts the program handed over with a tap.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <cstdint>
#include <map>
#include <string>

namespace pipewire {

// `client` may be null (a node without a client); `stream` holds the node's own properties.
// 0 when neither names a process.
std::int32_t streamProcessID(const std::map<std::string, std::string>* client,
                             const std::map<std::string, std::string>& stream);

// What a process says of itself: each fact as its stream gives it, else as its client does; the
// sandbox's application id only as the client has it (the portal vouches for it there). Empty
// when neither gives it.
struct ProcessFacts {
    std::string applicationID;   // application.id
    std::string sandboxAppID;    // pipewire.access.portal.app_id
    std::string executableName;  // application.process.binary
    std::string applicationName; // application.name
};
ProcessFacts processFacts(const std::map<std::string, std::string>* client,
                          const std::map<std::string, std::string>& stream);

// Whether a process with these facts belongs to the application the tap description names by
// its bundle ids and executable names (see CATapDescription).
bool belongsToApplication(const ProcessFacts& facts, const coreaudio::CATapDescription& tap);
// Whether the description names an application at all.
bool namesApplication(const coreaudio::CATapDescription& tap);
// Whether two descriptions name the same application: one id or executable name in common.
bool sameApplication(const coreaudio::CATapDescription& a, const coreaudio::CATapDescription& b);

} // namespace pipewire
