// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/devices/AudioPropertyListener.h"

using namespace coreaudio;

// The block outlives the listener when a notification is already queued at removal; the target is
// cleared on destruction so such a late delivery calls nothing.
struct AudioPropertyListener::Target {
    std::function<void()> handler;
};

std::unique_ptr<AudioPropertyListener>
AudioPropertyListener::create(AudioObjectID objectID, AudioObjectPropertySelector selector,
                              AudioObjectPropertyScope scope, AudioObjectPropertyElement element,
                              DispatchQueueRef queue, std::function<void()> handler)
{
    const AudioObjectPropertyAddress address{selector, scope, element};
    if (!AudioObjectHasProperty(objectID, &address))
        return nullptr;
    auto target = std::make_shared<Target>(Target{std::move(handler)});
    auto block = std::make_shared<AudioObjectPropertyListenerBlock>(
        [target](UInt32, const AudioObjectPropertyAddress*) {
            if (target->handler)
                target->handler();
        });
    if (AudioObjectAddPropertyListenerBlock(objectID, &address, queue, block) != noErr)
        return nullptr;
    return std::unique_ptr<AudioPropertyListener>(
        new AudioPropertyListener(objectID, address, std::move(queue), std::move(target), std::move(block)));
}

AudioPropertyListener::AudioPropertyListener(AudioObjectID objectID,
                                             const AudioObjectPropertyAddress& address,
                                             DispatchQueueRef queue, std::shared_ptr<Target> target,
                                             AudioObjectPropertyListenerBlockRef block)
    : m_objectID(objectID), m_address(address), m_queue(std::move(queue)), m_target(std::move(target)),
      m_block(std::move(block))
{
}

AudioPropertyListener::~AudioPropertyListener()
{
    m_target->handler = nullptr;
    // Removal must name the queue the block was added on; callers use the main queue.
    AudioObjectRemovePropertyListenerBlock(m_objectID, &m_address, m_queue, m_block);
}
