// SPDX-License-Identifier: GPL-3.0-or-later
#include "StackSpacer.h"

#include <QBoxLayout>
#include <QSpacerItem>

#include <algorithm>

void StackSpacer::add(QBoxLayout& layout, int minimumLength)
{
    // The layout adds its spacing once, between the two items the spacer stands between.
    const int length = minimumLength + std::max(layout.spacing(), 0);
    const bool horizontal =
        layout.direction() == QBoxLayout::LeftToRight || layout.direction() == QBoxLayout::RightToLeft;
    layout.addSpacerItem(
        horizontal ? new QSpacerItem(length, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum)
                   : new QSpacerItem(0, length, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
}
