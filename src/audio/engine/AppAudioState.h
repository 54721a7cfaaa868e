// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stored settings of one application: volume, boost, mute, equaliser, chosen preset, output
// route and the pinned and ignored flags. A default-constructed record is what every reader takes
// for an application without an entry.
//
// Stored form: one compact JSON object from application id to state object, kept as a data
// value in the user defaults. Reading is all or nothing: a state object that lacks a required
// member, or holds one of the wrong type, makes the whole map unreadable.

#include "audio/eq/EQSettings.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct AppAudioState {
    using Map = QMap<QString, AppAudioState>;

    float volume = 1.0f; // 0…1 when set through the engine; a loaded value is taken as it is
    float boost = 1.0f;  // 1…4, also when loaded
    bool isMuted = false;
    EQSettings eq = EQSettings::flat();
    std::optional<QString> eqPresetKey; // none: a custom curve
    // none: follow the system default output; an empty list: no output at all.
    std::optional<QStringList> routeDeviceUIDs;
    bool isPinned = false;
    bool isIgnored = false;

    // A boost within 1…4, as the engine keeps it (NaN gives 1). Views turn the boost into whole
    // numbers, so a stored one is held to this range too.
    static float limitedBoost(float boost);

    // The linear gain the tap applies: volume² × boost within 0…4 (NaN gives 0).
    float gain() const;

    // Nothing the user would hear was changed: unity volume and boost, unmuted, preamp 0 dB and
    // every band within ±0.01 dB. The preset key and the enabled flag do not count.
    bool isUntouched() const;

    friend bool operator==(const AppAudioState&, const AppAudioState&) = default;

    // None when a number cannot be written as JSON (NaN or infinity).
    static std::optional<QByteArray> encode(const Map& states);
    // None when the text is not the stored form.
    static std::optional<Map> decode(const QByteArray& json);
};
