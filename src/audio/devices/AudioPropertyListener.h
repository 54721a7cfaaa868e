// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One registered property listener, held for as long as the object lives: dropping it removes
// exactly the registration it made. There is no separate unregister call, so a listener can never
// be left half torn down.

#include "platform/coreaudio/CoreAudio.h"

#include <functional>
#include <memory>

class AudioPropertyListener {
public:
    // Registers `handler` for changes of the property; none when the object lacks the property or
    // the registration fails.
    static std::unique_ptr<AudioPropertyListener>
    create(coreaudio::AudioObjectID objectID, coreaudio::AudioObjectPropertySelector selector,
           coreaudio::AudioObjectPropertyScope scope, coreaudio::AudioObjectPropertyElement element,
           coreaudio::DispatchQueueRef queue, std::function<void()> handler);

    ~AudioPropertyListener();
    AudioPropertyListener(const AudioPropertyListener&) = delete;
    AudioPropertyListener& operator=(const AudioPropertyListener&) = delete;

    coreaudio::AudioObjectID objectID() const { return m_objectID; }
    const coreaudio::AudioObjectPropertyAddress& address() const { return m_address; }

private:
    struct Target;
    AudioPropertyListener(coreaudio::AudioObjectID objectID,
                          const coreaudio::AudioObjectPropertyAddress& address,
                          coreaudio::DispatchQueueRef queue, std::shared_ptr<Target> target,
                          coreaudio::AudioObjectPropertyListenerBlockRef block);

    coreaudio::AudioObjectID m_objectID;
    coreaudio::AudioObjectPropertyAddress m_address;
    coreaudio::DispatchQueueRef m_queue;
    std::shared_ptr<Target> m_target;
    coreaudio::AudioObjectPropertyListenerBlockRef m_block;
};
