// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel's applications: a section header with the number of applications playing, then one
// row per listed application in the engine's order, or the empty-state card when none is listed.
// Rows are kept by application id: a republished list adds, removes and moves rows, and leaves
// every other row as it is.
//
// The rows stay where they are while they are in use: while the pointer is over the list (a drag
// keeps it there until the button is released) and while a menu or popover of a row is open.
// Otherwise a volume set with the fader would pin its application, and its row would jump to the
// top under the hand, so the next click at the same place would change another application.
// Rows that come or go meanwhile still do; the engine's order is taken once the pointer leaves
// the list or the popup closes, the rows sliding to their new places in 0.16 s.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppRow;
class AudioEngine;
class EmptyState;
class LocalizationManager;
class PointerHover;
class RoleLabel;
class QVBoxLayout;
class QVariantAnimation;
class SectionHeader;

class AppsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int moveMilliseconds = 160;

    AppsSection(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    // The rows shown, in order.
    const QList<AppRow*>& rows() const { return m_order; }
    AppRow* row(const QString& appID) const { return m_rows.value(appID); }
    EmptyState* emptyState() const { return m_empty; }
    RoleLabel* playingCount() const { return m_count; }
    // The rows are held in their places: they are in use.
    bool isHoldingOrder() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reconcile();
    void applyTexts();
    // Shows `order`; rows that change places slide there when `animated`.
    void showOrder(const QList<AppRow*>& order, bool animated);
    // Takes the engine's order now unless the rows are still in use.
    void releaseOrder();
    // The open popup window (a menu, the routing popover) that belongs to one of the rows, if any.
    QWidget* rowsPopup() const;
    // Asks to hear when that popup closes.
    void watchPopup();
    void stepMoves(qreal progress);

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    SectionHeader* m_header = nullptr;
    RoleLabel* m_count = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    PointerHover* m_listHover = nullptr;
    EmptyState* m_empty = nullptr;
    QHash<QString, AppRow*> m_rows;
    QList<AppRow*> m_order;
    // The engine's order differs from the one shown, which is held.
    bool m_orderHeld = false;
    // The popup being watched for its closing while it holds the rows.
    QPointer<QWidget> m_watchedPopup;

    struct Move {
        QPointer<AppRow> row;
        int from;
        int to;
    };
    QList<Move> m_moves;
    QVariantAnimation* m_moveAnimation = nullptr;
};
