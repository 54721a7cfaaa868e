// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A view's hold on the live meter levels, for as long as the view shows them: while any is held the
// engine's meter loop runs its 50 ms tick; once the last is dropped, the loop runs only while a
// tap's capture check counts silent ticks (or the developer trace writes its meter lines), so an
// engine nobody looks at does no work twenty times a second. Dropping a hold after its engine is
// gone is harmless.

#include <QPointer>

class AudioEngine;

class LevelWatch {
public:
    ~LevelWatch();
    LevelWatch(const LevelWatch&) = delete;
    LevelWatch& operator=(const LevelWatch&) = delete;

private:
    friend class AudioEngine;
    explicit LevelWatch(AudioEngine& engine);

    QPointer<AudioEngine> m_engine;
};
