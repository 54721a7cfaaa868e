// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The first-run welcome page, hosted in the tray popup in place of the panel: the three main
// features, what can keep Quillmere from reading a stream and a button to the desktop's sound
// settings, and a Start button that marks onboarding completed and asks for the panel. It keeps
// no state; every text is looked up again when the language changes.

#include "ui/kit/RoleLabel.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppSettings;
class LocalizationManager;
class PlainButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize pageSize{408, 500};

    // `openSoundSettings` is what the permission button does (the desktop's sound settings).
    OnboardingView(AppSettings& settings, LocalizationManager& localization,
                   std::function<void()> openSoundSettings, QWidget* parent = nullptr);

    PlainButton* startButton() const { return m_start; }
    PlainButton* permissionButton() const { return m_permission; }
    // The scrolling list of the three features.
    QScrollArea* featuresArea() const { return m_features; }

Q_SIGNALS:
    // Start was pressed; the stored onboarding flag is already on. The owner switches the popup
    // to the panel.
    void started();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's parts, top to bottom, in the order they are built: creation order is the focus
    // order.
    QVBoxLayout* buildHeader();
    QScrollArea* buildFeatures();
    QHBoxLayout* buildFeatureRow(const char* symbol, const char* titleKey, const char* bodyKey,
                                 QWidget* list);
    QVBoxLayout* buildPermissionCard();
    QVBoxLayout* buildStartButton();
    // A label showing the text of `key`, looked up again when the language changes.
    RoleLabel* textLabel(const char* key, qreal size, QFont::Weight weight, RoleLabel::Role role);

    void relabel();
    void layoutFeatures();
    void start();

    AppSettings& m_settings;
    LocalizationManager& m_localization;
    std::function<void()> m_openSoundSettings;
    std::vector<std::function<void()>> m_relabel;
    QScrollArea* m_features = nullptr;
    PlainButton* m_start = nullptr;
    PlainButton* m_permission = nullptr;
};
