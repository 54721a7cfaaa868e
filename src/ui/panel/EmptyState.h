// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The card the applications section shows while nothing is listed: a muted waveform, a title and a
// short explanation that wraps onto as many lines as it needs.

#include <QWidget>

class LocalizationManager;
class PaletteText;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(LocalizationManager& localization, QWidget* parent = nullptr);

    PaletteText* title() const { return m_title; }
    PaletteText* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    LocalizationManager& m_localization;
    PaletteText* m_title = nullptr;
    PaletteText* m_body = nullptr;
};
