// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppsSection.h"

#include "AppRow.h"
#include "EmptyState.h"
#include "RoutingPicker.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PointerHover.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SectionHeader.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

// Builds the header with its count, the rows box, and the empty state shown when nothing is
// listed. It then sets up the move animation and runs one reconcile so rows exist from the start.
AppsSection::AppsSection(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);

    // Shows the number of listed applications currently producing sound, as counted in reconcile.
    m_count = new RoleLabel(KitFont::monospaced(9, QFont::Medium), &Palette::textTertiary);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_header = new SectionHeader(localization.t(QStringLiteral("menu.sectionApps")), m_count, this);
    stack->addWidget(m_header);

    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    stack->addWidget(m_rowsBox);
    // The pointer leaving the rows lets go of an order held while it was over them.
    m_listHover = new PointerHover(*m_rowsBox, [this](bool over) {
        if (!over)
            releaseOrder();
    });

    m_empty = new EmptyState(localization, this);
    stack->addWidget(m_empty);

    // Runs from 0 to 1; stepMoves turns each value into row positions.
    m_moveAnimation = new QVariantAnimation(this);
    m_moveAnimation->setDuration(moveMilliseconds);
    m_moveAnimation->setEasingCurve(Motion::easeInOut());
    m_moveAnimation->setStartValue(0.0);
    m_moveAnimation->setEndValue(1.0);
    connect(m_moveAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { stepMoves(value.toReal()); });

    connect(&engine, &AudioEngine::appsChanged, this, &AppsSection::reconcile);
    connect(&localization, &LocalizationManager::languageChanged, this, &AppsSection::applyTexts);
    reconcile();
}

void AppsSection::applyTexts()
{
    m_header->setTitle(m_localization.t(QStringLiteral("menu.sectionApps")));
}

// Returns the active popup only when it belongs to a row: a menu parented under the rows box, or a
// row's routing popover window. Any other popup returns null.
QWidget* AppsSection::rowsPopup() const
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return nullptr;
    // A menu is parented inside its row (the row's own menu, the editor's preset menu); the routing
    // popover is a window of its own that its row knows.
    for (const QWidget* owner = popup->parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner == m_rowsBox)
            return popup;
    }
    for (const AppRow* row : m_order) {
        if (const RoutingPicker* picker = row->routingPicker(); picker && picker->window() == popup)
            return popup;
    }
    return nullptr;
}

bool AppsSection::isHoldingOrder() const
{
    // The order freezes while the section shows and the pointer is over the rows or a row's popup
    // is open, so a row does not jump away from the user.
    return isVisible() && (m_listHover->isHovering() || rowsPopup());
}

// Walks the engine's list and reuses the existing row for each id, creating rows only for new ids.
// A repeated id gets no second row, but an instance of it that produces sound still adds to the
// count.
void AppsSection::reconcile()
{
    const AudioEngine::AppList& apps = m_engine.apps();
    QList<AppRow*> order;
    order.reserve(apps.size());
    QHash<QString, AppRow*> kept;
    int playing = 0;
    for (const auto& app : apps) {
        if (app->isRunningOutput())
            ++playing;
        if (kept.contains(app->id()))
            continue;
        // Taking the row out leaves only rows whose application left the list in m_rows.
        AppRow* row = m_rows.take(app->id());
        if (row)
            row->setApp(app);
        else
            row = new AppRow(m_engine, m_localization, app, m_rowsBox);
        kept.insert(app->id(), row);
        order.append(row);
    }
    // Deleted once control is back in the event loop: the change may come from the leaving
    // widget's own menu or button, still on the stack.
    for (AppRow* gone : std::as_const(m_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);

    // For example, with [B, A] shown and the engine now listing [A, C, B], the held order is [B,
    // A, C]. That differs from the engine's order, so the order is marked held.
    if (isHoldingOrder()) {
        // The rows in use keep their places; a newcomer goes below them.
        QList<AppRow*> held;
        held.reserve(order.size());
        for (AppRow* row : std::as_const(m_order)) {
            if (m_rows.value(row->appID()) == row)
                held.append(row);
        }
        for (AppRow* row : std::as_const(order)) {
            if (!held.contains(row))
                held.append(row);
        }
        m_orderHeld = held != order;
        showOrder(held, false);
        // Watching the popup makes its hiding release the order.
        watchPopup();
    } else {
        m_orderHeld = false;
        showOrder(order, false);
    }
    m_count->setText(QString::number(playing));
    // An empty list hides the rows box and shows the empty state instead.
    m_rowsBox->setVisible(!m_order.isEmpty());
    m_empty->setVisible(m_order.isEmpty());
}

// Watches one popup at a time; a newer popup takes the filter from the old one.
void AppsSection::watchPopup()
{
    QWidget* popup = rowsPopup();
    if (!popup || popup == m_watchedPopup)
        return;
    if (m_watchedPopup)
        m_watchedPopup->removeEventFilter(this);
    m_watchedPopup = popup;
    popup->installEventFilter(this);
}

// If something still holds the order, a newly opened popup is watched instead. Otherwise the rows
// are put back in the engine's order, skipping repeated ids, and move animated only while the
// section shows.
void AppsSection::releaseOrder()
{
    if (!m_orderHeld)
        return;
    if (isHoldingOrder()) {
        watchPopup();
        return;
    }
    m_orderHeld = false;
    QList<AppRow*> order;
    for (const auto& app : m_engine.apps()) {
        if (AppRow* row = m_rows.value(app->id()); row && !order.contains(row))
            order.append(row);
    }
    showOrder(order, isVisible());
}

// Records each row's y before reinserting it, so animated moves start from where the rows were
// drawn.
void AppsSection::showOrder(const QList<AppRow*>& order, bool animated)
{
    if (order == m_order)
        return;
    QHash<AppRow*, int> from;
    if (animated) {
        for (AppRow* row : std::as_const(m_order))
            from.insert(row, row->y());
    }
    // Re-inserting a row moves it; it is never rebuilt, so its hover and any drag survive.
    for (int i = 0; i < order.size(); ++i)
        m_rowsLayout->insertWidget(i, order[i]);
    m_order = order;

    // A new order cancels moves still running; unanimated, the layout alone places the rows.
    m_moveAnimation->stop();
    m_moves.clear();
    if (!animated)
        return;
    // Laying out now makes row->y() the destination. stepMoves(0.0) then puts each row back at its
    // start before the first frame. For example, a row going from y 40 to y 0 sits at y 20
    // halfway.
    m_rowsLayout->activate();
    for (AppRow* row : std::as_const(m_order)) {
        const auto start = from.constFind(row);
        if (start != from.cend() && *start != row->y())
            m_moves.append({row, *start, row->y()});
    }
    if (m_moves.isEmpty())
        return;
    stepMoves(0.0);
    m_moveAnimation->start();
}

void AppsSection::stepMoves(qreal progress)
{
    for (const Move& move : std::as_const(m_moves)) {
        // Rows that read null are skipped.
        if (move.row)
            move.row->move(move.row->x(), int(std::lround(move.from + (move.to - move.from) * progress)));
    }
}

bool AppsSection::eventFilter(QObject* watched, QEvent* event)
{
    // The queued call runs releaseOrder after the hide completes, when the popup no longer counts
    // as active.
    if (watched == m_watchedPopup && event->type() == QEvent::Hide) {
        m_watchedPopup->removeEventFilter(this);
        m_watchedPopup.clear();
        // Qt still counts the popup as open while it hides.
        QMetaObject::invokeMethod(this, &AppsSection::releaseOrder, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void AppsSection::hideEvent(QHideEvent* event)
{
    // The popup closed: it opens next time in the engine's order.
    releaseOrder();
    QWidget::hideEvent(event);
}
