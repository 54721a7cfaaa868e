// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the controller tests host as the panel: a scrolling list (so a kept panel shows by its
// scroll position) that asks for its height through heightChanged(int), as the real panel does; the
// factory that makes it connects that signal to the popup.

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

class PanelStandIn : public QScrollArea {
    Q_OBJECT
public:
    PanelStandIn()
    {
        auto* list = new QWidget;
        auto* layout = new QVBoxLayout(list);
        for (int row = 0; row < 60; ++row)
            layout->addWidget(new QLabel(QStringLiteral("row %1").arg(row)));
        setWidget(list);
    }

    void askForHeight(int height)
    {
        m_height = height;
        Q_EMIT heightChanged(height);
    }
    QSize sizeHint() const override { return QSize(408, m_height); }

Q_SIGNALS:
    void heightChanged(int height);

private:
    int m_height = 300;
};
