// SPDX-License-Identifier: GPL-3.0-or-later
#include "RevealClip.h"

#include "Motion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

RevealClip::RevealClip(int inset, int milliseconds, QWidget* parent) : QWidget(parent), m_inset(inset)
{
    // The clip starts closed at zero height, with progress 0.
    setFixedHeight(0);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(milliseconds);
    m_animation->setEasingCurve(Motion::easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
    // The content is dropped only when a close finishes. A finished open keeps it.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_open)
            dropContent();
    });
}

void RevealClip::setContent(QWidget* content)
{
    // A second content is ignored while one is held. Once dropContent has deleted it, the QPointer
    // reads null and a new one is accepted.
    if (m_content)
        return;
    m_content = content;
    // The content is shown at once. The clip's zero height hides it until progress grows.
    m_content->show();
}

void RevealClip::reveal(bool open, bool animated)
{
    m_open = open;
    const qreal target = open ? 1.0 : 0.0;
    // The animation restarts from the current progress, so reversing halfway continues from where
    // it stood.
    m_animation->stop();
    // Without animation, or already at the target, the clip jumps there. A close then drops the
    // content at once.
    if (!animated || m_progress == target) {
        setProgress(target);
        if (!open)
            dropContent();
        return;
    }
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

int RevealClip::blockHeight() const
{
    // For example, a content hint of 120 and an inset of 8 give a block of 128. The result is 0
    // with no content.
    return m_content ? m_content->sizeHint().height() + m_inset : 0;
}

void RevealClip::setProgress(qreal progress)
{
    m_progress = progress;
    if (m_content) {
        // The content fades as it slides; the effect is only there while it moves, so settled
        // content paints straight to the window.
        if (progress < 1.0) {
            // Any opacity effect already on the content is reused, rather than replaced on every
            // frame.
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
            if (!fade) {
                fade = new QGraphicsOpacityEffect(m_content);
                m_content->setGraphicsEffect(fade);
            }
            fade->setOpacity(progress);
        } else if (m_content->graphicsEffect()) {
            m_content->setGraphicsEffect(nullptr);
        }
    }
    // The height follows progress: 0.5 of a 128 block gives 64.
    setFixedHeight(int(std::round(progress * blockHeight())));
    placeContent();
    Q_EMIT progressChanged(progress);
}

void RevealClip::placeContent()
{
    if (!m_content)
        return;
    // The content slides down from under the row above as the clip opens.
    const int block = blockHeight();
    // At progress 0.5 with a 128 block the top is -64, so the content's lower part shows. At
    // progress 1 the top reaches 0.
    const int top = int(std::round((m_progress - 1.0) * block));
    // The inset is taken from both sides, and the width never goes below zero.
    m_content->setGeometry(m_inset, top, std::max(width() - 2 * m_inset, 0), m_content->sizeHint().height());
}

void RevealClip::resizeEvent(QResizeEvent*)
{
    // The content's width follows the clip's width.
    placeContent();
}

void RevealClip::dropContent()
{
    // After the delete the QPointer reads null, so content() returns null and setContent accepts
    // anew.
    delete m_content;
}
