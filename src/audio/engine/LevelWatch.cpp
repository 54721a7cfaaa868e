// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/engine/LevelWatch.h"

#include "audio/engine/AudioEngine.h"

// Only AudioEngine constructs a hold; the guarded pointer detects an engine that has gone.
LevelWatch::LevelWatch(AudioEngine& engine) : m_engine(&engine) {}

LevelWatch::~LevelWatch()
{
    // Once the engine is destroyed, the pointer is null and the count is left alone.
    if (m_engine)
        m_engine->endLevelWatch();
}
