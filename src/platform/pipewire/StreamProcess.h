// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which process a stream plays for. The daemon vouches for a native client's process id (the
// peer of its socket); the PulseAudio bridge is a single process that connects once per
// PulseAudio client, so its clients name their own process in their properties, as the bridge
// read it from its own socket's peer. ALSA clients connect natively.

#include <cstdint>
#include <map>
#include <string>

namespace pipewire {

// `client` may be null (a node without a client); `stream` holds the node's own properties.
// 0 when neither names a process.
std::int32_t streamProcessID(const std::map<std::string, std::string>* client,
                             const std::map<std::string, std::string>& stream);

} // namespace pipewire
