// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the panel's own tests share beyond PanelFixture: an audio system with any number of playing
// applications, the engine's meter tick on the manual clock, and a count of the paint events each
// widget receives.

#include "PanelFixture.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <algorithm>

namespace paneltest {

inline QString appID(int i)
{
    return QStringLiteral("org.example.App%1").arg(i);
}

class PanelViewFixture : public PanelFixture {
protected:
    // The three outputs of the base scenario and `playing` applications that play a sine each, plus
    // `silent` ones that are present but silent (listed only once adjusted).
    static QByteArray appsScenario(int playing, int silent = 0)
    {
        QJsonObject scenario = QJsonDocument::fromJson(baseScenario()).object();
        QJsonArray processes;
        QJsonArray installed;
        for (int i = 0; i < playing + silent; ++i) {
            const QString bundleID = QStringLiteral("org.example.App%1").arg(i);
            const bool plays = i < playing;
            QJsonObject signal{{"type", plays ? "sine" : "silence"}};
            if (plays) {
                signal.insert("frequency", 300 + 100 * i);
                signal.insert("amplitude", std::min(0.1 + 0.1 * i, 0.9));
            }
            processes.append(QJsonObject{{"pid", 600 + i},
                                         {"bundleID", bundleID},
                                         {"executable", QStringLiteral("/usr/bin/app%1").arg(i)},
                                         {"running", plays},
                                         {"signal", signal}});
            installed.append(
                QJsonObject{{"bundleID", bundleID},
                            {"path", QStringLiteral("/usr/share/applications/%1.desktop").arg(bundleID)},
                            {"displayName", QStringLiteral("App %1").arg(QChar('A' + i))},
                            {"icon", QStringLiteral("app%1").arg(i)}});
        }
        scenario.insert("processes", processes);
        scenario.insert("installedApps", installed);
        return QJsonDocument(scenario).toJson(QJsonDocument::Compact);
    }

    // One meter tick after 50 ms of audio, as the engine's meter loop does it.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            hardware->advance(2400);
            engine->pollLevels();
        }
    }
};

// Counts the paint events of every widget below a root.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& root)
    {
        root.installEventFilter(this);
        for (QWidget* child : root.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int paints(const QObject* widget) const { return m_paints.value(widget); }
    void reset() { m_paints.clear(); }
    QList<const QObject*> painted() const { return m_paints.keys(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        return false;
    }

private:
    QHash<const QObject*, int> m_paints;
};

// Lets every pending repaint happen.
inline void flushPaints()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace paneltest
