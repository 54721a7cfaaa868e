// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A spacer between two items of a row or column, as our views are laid out: it takes every point
// its neighbours leave, and never less than its minimum length, with the stack's spacing standing
// on both of its sides. So the least gap it leaves between its neighbours is
// spacing + minimum + spacing.
//
// Qt's box layouts put no spacing next to a spacer item, and a stretch shrinks to nothing when
// the row is full; the item added here carries one side's spacing itself and does not shrink
// below its minimum.

class QBoxLayout;

class StackSpacer {
public:
    StackSpacer() = delete;

    // Appends the spacer to `layout`, whose spacing must already be set.
    static void add(QBoxLayout& layout, int minimumLength);
};
