// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window that hosts the tray popup's content. As a popup it is frameless with rounded corners
// (cut by a mask, which needs no compositor) and closes on a click outside it, telling its owner
// where that click was and handing the click on to the window of ours it was aimed at, so the first
// click into the settings window is not spent on closing the popup; without a tray host it is a
// normal window instead. It holds one themed content root at a time and takes the size its owner
// gives. Tab and Shift+Tab go through its controls in reading order; each time it shows, the focus
// starts on no control, so the first Tab reaches the first one.

#include <QPointer>
#include <QWidget>

class ThemedRoot;

class StatusPopover : public QWidget {
    Q_OBJECT
public:
    enum class Kind { popup, window };
    static constexpr qreal cornerRadius = 12.0;
    // Between the anchor and the popup's edge.
    static constexpr int anchorGap = 4;

    explicit StatusPopover(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    ThemedRoot* root() const { return m_root; }
    // Shows `root` in place of the current one, which is deleted once control returns to the
    // event loop (its own click handler may be what asked for the change).
    void setRoot(ThemedRoot* root);
    void setContentSize(QSize size);

    // Where a popup of `size` goes: under `anchor` (above it when the anchor sits in the lower
    // half of `available`), centred on it, and always inside `available`.
    static QRect placement(QSize size, const QRect& anchor, const QRect& available);

Q_SIGNALS:
    // A press outside the popup, which is about to close it; `timestamp` is the press's own, which
    // Qt keeps when it hands the same press on to the window under the pointer.
    void closedByOutsideClick(quint64 timestamp);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Delivers `press` again to our window under the pointer, if any, as the platform's own press.
    void handOnOutsidePress(const QMouseEvent& press);

    Kind m_kind;
    QPointer<ThemedRoot> m_root;
};
