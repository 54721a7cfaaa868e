// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A section's title line: the title in small tracked capitals, a hairline rule filling the rest of
// the row, and an optional trailing widget (a count, a button) at the end.

#include <QFont>
#include <QString>
#include <QWidget>

class SectionHeader : public QWidget {
    Q_OBJECT
public:
    // The header takes ownership of `trailing`.
    explicit SectionHeader(QString title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // A new title (a change of language); the trailing widget stays.
    void setTitle(const QString& title);
    // The title as shown: upper-cased by the Unicode default mapping, whatever the locale.
    QString shownTitle() const { return m_shownTitle; }
    // The rule in widget coordinates.
    QRectF ruleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The title's small tracked capitals, for a title that heads a section without this row.
    static QFont titleFont();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTrailing();
    qreal titleWidth() const;
    // Where the trailing widget goes; an empty rectangle at the right inset when there is none.
    QRectF trailingRect() const;
    QSize trailingSize() const;

    QString m_shownTitle;
    QWidget* m_trailing;
};
