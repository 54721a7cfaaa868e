// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The part of an expanding card that opens below its always-shown row: it holds one content
// widget, grows from nothing to the content's height (plus an inset around it) and back, and
// slides the content down from under the row as it opens, fading it while it moves. Its progress
// runs from 0 (closed) to 1 (open); the card follows it through progressChanged to blend its own
// fill and border. A closed clip drops its content, so a card that is not open holds none.

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class RevealClip : public QWidget {
    Q_OBJECT
public:
    RevealClip(int inset, int milliseconds, QWidget* parent = nullptr);

    // The content while the clip is open or closing, else null.
    QWidget* content() const { return m_content; }
    // Takes `content` (made with this clip as its parent) while the clip holds none.
    void setContent(QWidget* content);
    // Starts opening or closing; `animated` false jumps to the end.
    void reveal(bool open, bool animated);
    qreal progress() const { return m_progress; }
    // The room the open clip takes: the content's height and the inset under it.
    int blockHeight() const;

Q_SIGNALS:
    void progressChanged(qreal progress);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setProgress(qreal progress);
    void placeContent();
    void dropContent();

    int m_inset;
    bool m_open = false;
    qreal m_progress = 0.0;
    QVariantAnimation* m_animation = nullptr;
    QPointer<QWidget> m_content;
};
