// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bottom line of the panel: a dot that is lit while applications are listed, the status (the
// last tap error, "nothing is playing", or the number of visible output devices) and the version.

#include <QString>
#include <QWidget>

class AudioEngine;
class LocalizationManager;
class RoleLabel;
class StatusDot;

class PanelFooter : public QWidget {
    Q_OBJECT
public:
    PanelFooter(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    // The first that applies: the last failed tap, said in the interface's language; the empty-list
    // title; the count of output devices the user has not hidden.
    static QString statusText(const AudioEngine& engine, const LocalizationManager& localization);
    // The application's version, "1.0" when it has none.
    static QString shortVersion();

    StatusDot* dot() const { return m_dot; }
    RoleLabel* status() const { return m_status; }
    RoleLabel* version() const { return m_version; }

private:
    void refresh();

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    StatusDot* m_dot = nullptr;
    RoleLabel* m_status = nullptr;
    RoleLabel* m_version = nullptr;
};
