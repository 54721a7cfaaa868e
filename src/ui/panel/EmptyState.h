// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The card the applications section shows while nothing is listed: a muted waveform, a title and a
// short explanation that wraps onto as many lines as it needs.

#include <QWidget>

class LocalizationManager;
class RoleLabel;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(LocalizationManager& localization, QWidget* parent = nullptr);

    RoleLabel* title() const { return m_title; }
    RoleLabel* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    LocalizationManager& m_localization;
    RoleLabel* m_title = nullptr;
    RoleLabel* m_body = nullptr;
};
