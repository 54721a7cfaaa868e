// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One choice of the routing popover: a tick (filled in the accent when chosen), a symbol and a
// title on one line, cut at its end when too long. The whole padded row is the button; it has no
// hover look. Clicking only reports the click.

#include "ui/kit/FocusRing.h"
#include <QAbstractButton>
#include <QString>

class RoutingRow : public QAbstractButton {
    Q_OBJECT
public:
    RoutingRow(const QString& title, const QString& symbolName, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& symbolName);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A title cut to the popover's width shows whole as the tooltip.
    bool event(QEvent* event) override;

private:
    QString m_title;
    QString m_symbolName;
    bool m_selected = false;
    FocusRing m_focusRing;
};
