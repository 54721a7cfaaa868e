// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel's applications: a section header with the number of applications playing, then one
// row per listed application in the engine's order, or the empty-state card when none is listed.
// Rows are kept by application id: a republished list adds, removes and moves rows, and leaves
// every other row as it is.

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class AppRow;
class AudioEngine;
class EmptyState;
class LocalizationManager;
class RoleLabel;
class QVBoxLayout;
class SectionHeader;

class AppsSection : public QWidget {
    Q_OBJECT
public:
    AppsSection(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    // The rows shown, in order.
    const QList<AppRow*>& rows() const { return m_order; }
    AppRow* row(const QString& appID) const { return m_rows.value(appID); }
    EmptyState* emptyState() const { return m_empty; }
    RoleLabel* playingCount() const { return m_count; }

private:
    void reconcile();
    void applyTexts();

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    SectionHeader* m_header = nullptr;
    RoleLabel* m_count = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    EmptyState* m_empty = nullptr;
    QHash<QString, AppRow*> m_rows;
    QList<AppRow*> m_order;
};
