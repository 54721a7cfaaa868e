// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fonts the kit draws with: the application font or its monospaced design at an exact size
// in device-independent pixels (one point of the design is one such pixel) and weight.

#include <QFont>

class KitFont {
public:
    KitFont() = delete;

    static QFont system(qreal pixelSize, QFont::Weight weight);
    static QFont monospaced(qreal pixelSize, QFont::Weight weight);
};
