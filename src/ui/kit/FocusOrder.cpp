// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusOrder.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace {

// The visible parts of `container`, read line by line: sorted by their middles from the top, each
// line gathers the parts whose middle falls within the first part's height, and is read from the
// left.
QList<QWidget*> readingOrderOfParts(QWidget* container)
{
    QList<QWidget*> parts;
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && widget->isVisibleTo(container))
            parts.append(widget);
    }
    std::stable_sort(parts.begin(), parts.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().center().y() < b->geometry().center().y();
    });
    QList<QWidget*> ordered;
    for (qsizetype start = 0; start < parts.size();) {
        const QRect first = parts[start]->geometry();
        qsizetype end = start + 1;
        while (end < parts.size() && parts[end]->geometry().center().y() <= first.bottom())
            ++end;
        std::stable_sort(parts.begin() + start, parts.begin() + end, [](const QWidget* a, const QWidget* b) {
            return a->geometry().left() < b->geometry().left();
        });
        for (qsizetype i = start; i < end; ++i)
            ordered.append(parts[i]);
        start = end;
    }
    return ordered;
}

void collect(QWidget* container, QList<QWidget*>& controls)
{
    for (QWidget* part : readingOrderOfParts(container)) {
        // A scrolling area is no stop of its own: Tab brings what is inside it into view.
        if (part->isEnabled() && (part->focusPolicy() & Qt::TabFocus) && !part->focusProxy() &&
            !qobject_cast<QAbstractScrollArea*>(part))
            controls.append(part);
        collect(part, controls);
    }
}

} // namespace

QList<QWidget*> FocusOrder::controls(QWidget* root)
{
    QList<QWidget*> found;
    if (root)
        collect(root, found);
    return found;
}

QWidget* FocusOrder::next(QWidget* root, QWidget* from, bool forward)
{
    const QList<QWidget*> order = controls(root);
    if (order.isEmpty())
        return nullptr;
    // A focus inside a control (a combo box's own parts) counts as that control's.
    qsizetype at = -1;
    for (QWidget* w = from; w && w != root && at < 0; w = w->parentWidget())
        at = order.indexOf(w);
    if (at < 0)
        return forward ? order.first() : order.last();
    const qsizetype count = order.size();
    return order[(at + (forward ? 1 : count - 1)) % count];
}

bool FocusOrder::moveFocus(QWidget* root, bool forward)
{
    QWidget* from = root->focusWidget();
    QWidget* target = next(root, from, forward);
    if (!target)
        return false;
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    target->setFocus(reason);
    // The focus arriving can show a control that waits for it (a row's chip that shows while the
    // keyboard is in the row). Going forward, one that now stands between where the focus came
    // from and where it went is taken first, so it is visited in its place as going back visits it.
    if (forward && QApplication::focusWidget() == target) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QWidget* first = next(root, from, true); first && first != target) {
            target = first;
            target->setFocus(reason);
        }
    }
    for (QWidget* w = target->parentWidget(); w && w != root; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(target, 4, 4);
    }
    return true;
}
