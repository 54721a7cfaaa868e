// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/engine/AppAudioState.h"

#include "audio/eq/EQBands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gains, volumes and boosts that cannot be written make the whole map unwritable, so a bad value
// never replaces a good stored one.
bool isWritable(float value)
{
    // Rejects NaN and both infinities.
    return std::isfinite(value);
}

// Every float is checked before the object is built, so one bad value yields nullopt and no
// partial object. The optional preset key and route list are written only when set, which
// decodeState reads back as none.
std::optional<QJsonObject> encodeState(const AppAudioState& state)
{
    QJsonArray gains;
    for (float gain : state.eq.gains) {
        if (!isWritable(gain))
            return std::nullopt;
        gains.append(double(gain));
    }
    if (!isWritable(state.volume) || !isWritable(state.boost) || !isWritable(state.eq.preampDB))
        return std::nullopt;

    QJsonObject object;
    object.insert(QStringLiteral("volume"), double(state.volume));
    object.insert(QStringLiteral("boost"), double(state.boost));
    object.insert(QStringLiteral("isMuted"), state.isMuted);
    object.insert(QStringLiteral("eq"), QJsonObject{{QStringLiteral("gains"), gains},
                                                    {QStringLiteral("preampDB"), double(state.eq.preampDB)},
                                                    {QStringLiteral("isEnabled"), state.eq.isEnabled}});
    if (state.eqPresetKey)
        object.insert(QStringLiteral("eqPresetKey"), *state.eqPresetKey);
    if (state.routeDeviceUIDs)
        object.insert(QStringLiteral("routeDeviceUIDs"), QJsonArray::fromStringList(*state.routeDeviceUIDs));
    object.insert(QStringLiteral("isPinned"), state.isPinned);
    object.insert(QStringLiteral("isIgnored"), state.isIgnored);
    return object;
}

// Any JSON number that fits a 32-bit float.
std::optional<float> readFloat(const QJsonValue& value)
{
    // Strings, booleans, null and a missing key are all rejected, so a wrong type fails the whole
    // entry.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The negated comparison also rejects NaN. A number like 1e39, beyond float range, is refused
    // rather than becoming infinity.
    if (!(std::fabs(number) <= double(std::numeric_limits<float>::max())))
        return std::nullopt;
    return float(number);
}

std::optional<bool> readBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// Gains, preamp and the enabled flag are all required. Any gain that is not a number fails the
// whole EQ, while the gain count is taken as stored, an empty array included.
std::optional<EQSettings> decodeEQ(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue gainsValue = object.value(QStringLiteral("gains"));
    const auto preamp = readFloat(object.value(QStringLiteral("preampDB")));
    const auto enabled = readBool(object.value(QStringLiteral("isEnabled")));
    if (!gainsValue.isArray() || !preamp || !enabled)
        return std::nullopt;
    EQSettings eq;
    for (const QJsonValue& gainValue : gainsValue.toArray()) {
        const auto gain = readFloat(gainValue);
        if (!gain)
            return std::nullopt;
        eq.gains.push_back(*gain);
    }
    eq.preampDB = *preamp;
    eq.isEnabled = *enabled;
    return eq;
}

// Missing and null both read as none; anything else must have the right type.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read)
{
    // Returns true with out empty for a missing or null key; otherwise out takes read's result and
    // false means the value had the wrong type.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    out = read(value);
    return out.has_value();
}

// The six required fields must all read; the two optional ones fail the entry only when present
// with the wrong type.
std::optional<AppAudioState> decodeState(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto volume = readFloat(object.value(QStringLiteral("volume")));
    const auto boost = readFloat(object.value(QStringLiteral("boost")));
    const auto muted = readBool(object.value(QStringLiteral("isMuted")));
    const auto eq = decodeEQ(object.value(QStringLiteral("eq")));
    const auto pinned = readBool(object.value(QStringLiteral("isPinned")));
    const auto ignored = readBool(object.value(QStringLiteral("isIgnored")));
    if (!volume || !boost || !muted || !eq || !pinned || !ignored)
        return std::nullopt;

    AppAudioState state;
    state.volume = *volume;
    // Only boost is clamped on reading, so a stored 6 comes back as 4; volume is taken as stored.
    state.boost = AppAudioState::limitedBoost(*boost);
    state.isMuted = *muted;
    state.eq = *eq;
    state.isPinned = *pinned;
    state.isIgnored = *ignored;
    const bool keyRead =
        readOptional(object, QStringLiteral("eqPresetKey"), state.eqPresetKey, [](const QJsonValue& v) {
            return v.isString() ? std::optional(v.toString()) : std::nullopt;
        });
    const bool routeRead = readOptional(object, QStringLiteral("routeDeviceUIDs"), state.routeDeviceUIDs,
                                        [](const QJsonValue& v) -> std::optional<QStringList> {
                                            if (!v.isArray())
                                                return std::nullopt;
                                            QStringList uids;
                                            for (const QJsonValue& uid : v.toArray()) {
                                                if (!uid.isString())
                                                    return std::nullopt;
                                                uids.append(uid.toString());
                                            }
                                            return uids;
                                        });
    if (!keyRead || !routeRead)
        return std::nullopt;
    return state;
}

} // namespace

float AppAudioState::limitedBoost(float boost)
{
    // The explicit NaN test is needed because std::clamp compares with < only and would pass NaN
    // through.
    return std::isnan(boost) ? 1.0f : std::clamp(boost, 1.0f, 4.0f);
}

float AppAudioState::gain() const
{
    // Gain is volume squared times boost: volume 0.5 with boost 2 gives 0.5. An infinite volume
    // with boost 0 gives NaN, which the next lines turn into 0.
    const float g = volume * volume * boost;
    if (std::isnan(g))
        return 0.0f;
    return std::clamp(g, 0.0f, 4.0f);
}

bool AppAudioState::isUntouched() const
{
    // Volume, boost and preamp must match exactly; the negated form counts a NaN anywhere as
    // touched. Preset key, routes, pin, ignore and the enabled flag are not considered.
    if (!(volume == 1.0f && boost == 1.0f && !isMuted && eq.preampDB == 0.0f))
        return false;
    for (float gain : eq.gains) {
        // The negated comparison also makes a NaN gain count as touched.
        if (!(std::fabs(gain) < EQBands::audibleGainDB))
            return false;
    }
    return true;
}

// One unwritable state makes the whole map unwritable, so nothing partial is ever returned.
std::optional<QByteArray> AppAudioState::encode(const Map& states)
{
    QJsonObject root;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const auto object = encodeState(it.value());
        if (!object)
            return std::nullopt;
        root.insert(it.key(), *object);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<AppAudioState::Map> AppAudioState::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error or a non-object root rejects the input, and a bad entry below rejects the
    // whole map rather than dropping that entry.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    Map states;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const auto state = decodeState(it.value());
        if (!state)
            return std::nullopt;
        states.insert(it.key(), *state);
    }
    return states;
}
