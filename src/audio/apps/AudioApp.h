// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One listed application: a group of process objects under one id (the bundle identifier, or
// "pid:<n>" when it has none). The object keeps its identity while the id stays listed, so a row
// can hold on to it. Only the icon is published here; name, processes and running flag reach the
// views through the engine's republished application list.

#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/workspace/AppIcon.h"
#include "platform/workspace/Workspace.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AudioApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppIcon icon READ icon NOTIFY iconChanged)

public:
    // Looks the icon up in `workspace` once, here; it never changes afterwards.
    AudioApp(QString id, std::optional<QString> bundleID, std::int32_t pid,
             std::vector<coreaudio::AudioObjectID> processObjectIDs, QString name, bool isRunningOutput,
             const Workspace& workspace, QObject* parent = nullptr);

    const QString& id() const { return m_id; }
    const std::optional<QString>& bundleID() const { return m_bundleID; }
    std::int32_t pid() const { return m_pid; }
    const std::vector<coreaudio::AudioObjectID>& processObjectIDs() const { return m_processObjectIDs; }
    const QString& name() const { return m_name; }
    bool isRunningOutput() const { return m_isRunningOutput; }
    const AppIcon& icon() const { return m_icon; }

    // Takes a later pass's view of the group. `pid` is ignored: the id, bundle id, pid and icon
    // stay those of creation.
    void merge(std::vector<coreaudio::AudioObjectID> processObjectIDs, QString name, bool isRunningOutput,
               std::int32_t pid);

    // The icon lookup creation uses: the installed application (or, for a helper, its parent),
    // else the running process's application.
    static AppIcon icon(const std::optional<QString>& bundleID, std::int32_t pid, const Workspace& workspace);

Q_SIGNALS:
    void iconChanged();

private:
    void setIcon(AppIcon icon);

    QString m_id;
    std::optional<QString> m_bundleID;
    std::int32_t m_pid;
    std::vector<coreaudio::AudioObjectID> m_processObjectIDs;
    QString m_name;
    bool m_isRunningOutput;
    AppIcon m_icon;
};
