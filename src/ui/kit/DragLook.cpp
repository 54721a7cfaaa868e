// SPDX-License-Identifier: GPL-3.0-or-later
#include "DragLook.h"

#include "Motion.h"

#include <QWidget>

DragLook::DragLook(QWidget* control)
{
    // Eases over Motion's value time.
    m_animation.setDuration(Motion::valueMilliseconds);
    m_animation.setEasingCurve(Motion::easeOut());
    // The animation is the connection's context, so the connection ends with this object;
    // `control` is captured as a raw pointer.
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, &m_animation,
                     [this, control](const QVariant& look) {
                         m_value = look.toReal();
                         control->update();
                     });
}

void DragLook::animateTo(bool dragging)
{
    // Stopping first lets start() take the new values even while a run is under way.
    m_animation.stop();
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(dragging ? 1.0 : 0.0);
    m_animation.start();
}
