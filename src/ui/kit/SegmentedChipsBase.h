// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The drawing and clicking of SegmentedChips, independent of the item type: a row of titled chips
// in a rounded well, the selected one (if any) filled with the accent. A click on a chip reports
// its index; the row never changes its selection by itself. Tab reaches the row with the selected
// chip under the focus ring; the arrow keys move the ring from chip to chip, and Space, Return or
// Enter choose the chip under it as a click does.

#include "FocusRing.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class SegmentedChipsBase : public QWidget {
    Q_OBJECT
public:
    // Each chip's rectangle in widget coordinates.
    std::vector<QRectF> chipRects() const;
    // The chip the keys act on.
    int focusedChip() const { return m_focused; }
    QSize sizeHint() const override;

protected:
    explicit SegmentedChipsBase(QWidget* parent);

    void setTitles(QStringList titles);
    // -1 when the selection is none of the items.
    void setSelectedIndex(int index);
    virtual void chipClicked(int index) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int chipAt(QPointF position) const;

    QStringList m_titles;
    int m_selected = -1;
    int m_pressed = -1;
    int m_focused = 0;
    FocusRing m_focusRing;
};
