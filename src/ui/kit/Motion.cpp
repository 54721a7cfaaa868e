// SPDX-License-Identifier: GPL-3.0-or-later
#include "Motion.h"

#include <QPointF>

QEasingCurve Motion::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Only the two control points and the end are given; the curve starts at (0, 0), and the first
    // control point on the start makes the motion leave at full speed.
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve Motion::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A control point at (0.42, 0) eases the start as the other eases the end.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}
