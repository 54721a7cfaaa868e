// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A named equaliser curve. The English name is the preset's identity; the localization key, when
// there is one, names its display text in the localization tables.

#include "audio/eq/EQSettings.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

struct EQPreset {
    QString name;
    std::optional<QString> localizationKey;
    std::vector<float> gains;
    float preampDB = 0.0f;

    // The first ten gains (fewer are padded with 0 dB), the preamp and the given enabled flag.
    EQSettings settings(bool isEnabled) const;

    // Keys "name", "localizationKey" (left out when there is none), "gains", "preampDB".
    QJsonObject toJson() const;

    friend bool operator==(const EQPreset&, const EQPreset&) = default;
};

size_t qHash(const EQPreset& preset, size_t seed = 0) noexcept;
