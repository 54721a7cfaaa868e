// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A card in a list that opens to show more of its item below an always-shown head: the head on
// top, a RevealClip under it holding the detail while the card is open, and the card's own
// surface behind both. The surface is a continuous-corner rectangle filled with `surface`, raised
// while the pointer is over the card (detail included) or as far as the card is open, with a
// 1-pixel border inside its edge that turns towards the accent as it opens. A hover changes the
// fill at once; the opening blends fill and border with the clip's progress.
//
// A view that is such a card derives from this, places its head with setHead and opens the clip;
// it paints nothing of the card itself.

#include <QColor>
#include <QWidget>

class PointerHover;
class QVBoxLayout;
class RevealClip;

class ExpandingCard : public QWidget {
    Q_OBJECT
public:
    // `inset` pads the detail left, right and below; `milliseconds` is the opening's length.
    ExpandingCard(qreal radius, int inset, int milliseconds, QWidget* parent = nullptr);

    bool isHovering() const;
    // The card's fill now: raised while hovered, else blending from the surface to raised as it
    // opens. A part drawn over the card in its fill (a meter's backdrop) asks for it here.
    QColor fillColour() const;
    QColor borderColour() const;

    // Holds the detail while the card is open or closing; its progress (0 closed … 1 open)
    // drives the fill and the border.
    RevealClip* clip() const { return m_clip; }

Q_SIGNALS:
    void hoveringChanged(bool hovering);

protected:
    // Puts `head` (made with this card as its parent) above the clip.
    void setHead(QWidget* head);
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QVBoxLayout* m_layout = nullptr;
    PointerHover* m_hover = nullptr;
    RevealClip* m_clip = nullptr;
};
