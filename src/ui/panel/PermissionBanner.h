// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The warning the panel shows while audio capture is blocked: what happened, what to do, a button
// that opens the desktop's sound settings and one that asks the engine to try capturing again.

#include <QWidget>

#include <functional>

class AudioEngine;
class LocalizationManager;
class RoleLabel;
class PlainButton;

class PermissionBanner : public QWidget {
    Q_OBJECT
public:
    PermissionBanner(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    PlainButton* settingsButton() const { return m_settings; }
    PlainButton* retryButton() const { return m_retry; }
    RoleLabel* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    LocalizationManager& m_localization;
    RoleLabel* m_title = nullptr;
    RoleLabel* m_body = nullptr;
    PlainButton* m_settings = nullptr;
    PlainButton* m_retry = nullptr;
};
