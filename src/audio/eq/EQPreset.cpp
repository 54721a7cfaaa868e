// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQPreset.h"

#include "audio/eq/EQBands.h"

#include <QJsonArray>

#include <algorithm>

// Builds a vector of exactly EQBands::count gains and copies in as many of the preset's gains as
// fit, so a short preset gets 0 dB in its missing bands and a long one loses the extra gains.
EQSettings EQPreset::settings(bool isEnabled) const
{
    std::vector<float> bandGains(EQBands::count, 0.0f);
    std::copy_n(gains.begin(), std::min<std::size_t>(gains.size(), EQBands::count), bandGains.begin());
    return EQSettings{std::move(bandGains), preampDB, isEnabled};
}

QJsonObject EQPreset::toJson() const
{
    QJsonArray gainArray;
    for (float gain : gains)
        gainArray.append(double(gain));
    QJsonObject object{{QStringLiteral("name"), name},
                       {QStringLiteral("gains"), gainArray},
                       {QStringLiteral("preampDB"), double(preampDB)}};
    if (localizationKey)
        object.insert(QStringLiteral("localizationKey"), *localizationKey);
    return object;
}

// Combines every field that the defaulted operator== compares, so presets that compare equal also
// hash equal. The has_value flag goes in separately because value_or alone gives an absent key and
// a present empty one the same input.
size_t qHash(const EQPreset& preset, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, preset.name);
    seed = combine(seed, preset.localizationKey.value_or(QString()));
    seed = combine(seed, preset.localizationKey.has_value());
    // Gains go in one by one, so both their order and their count change the hash.
    for (float gain : preset.gains)
        seed = combine(seed, gain);
    return combine(seed, preset.preampDB);
}
