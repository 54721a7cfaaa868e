// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small capsule tag: an optional glyph and one line of text. A tint colours text, fill and
// border; without one, an interactive pill brightens under the pointer. Any action around it is
// its owner's.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class PointerHover;

class PillLabel : public QWidget {
    Q_OBJECT
public:
    PillLabel(QString text, std::optional<QString> systemName, std::optional<QColor> tint, bool isInteractive,
              QWidget* parent = nullptr);

    bool isHovering() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<QString> m_systemName;
    std::optional<QColor> m_tint;
    bool m_interactive;
    PointerHover* m_hover = nullptr;
};
