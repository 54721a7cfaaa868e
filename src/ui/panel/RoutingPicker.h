// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The routing popover of one application: under a header, a "system default" row and one row per
// output device the user has not hidden, each with a tick; a footer counts the chosen devices when
// there are two or more. The system-default row makes the application follow the default output and
// closes the popover; a device row adds or removes that device and leaves the popover open, so
// several can be ticked in a row.
//
// It reads the engine afresh whenever the states, the devices or the default output are published,
// so a device plugged in, removed or hidden while it is open gains or loses its row, and a change of
// the default moves a following application's tick. It keeps only what it last showed.

#include "audio/devices/AudioDevice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AudioEngine;
class LocalizationManager;
class RoleLabel;
class QVBoxLayout;
class RoutingRow;

class RoutingPicker : public QWidget {
    Q_OBJECT
public:
    RoutingPicker(AudioEngine& engine, LocalizationManager& localization, const QString& appID,
                  QWidget* parent = nullptr);

    // Opens a popup window holding a RoutingPicker under `anchor`, in the anchor's colour scheme and
    // kept on screen; it closes on a click outside and deletes itself when closed.
    static RoutingPicker* popUpUnder(AudioEngine& engine, LocalizationManager& localization,
                                     const QString& appID, QWidget* anchor);

    const QString& appID() const { return m_appID; }
    // The device UIDs shown ticked: the stored route as it is (even empty, even naming devices that
    // are absent), else the default output while the application follows it, else none.
    QStringList selectedUIDs() const;
    // No route is stored: the application follows the system default output.
    bool followsDefault() const;

    static constexpr int fixedWidth = 234;
    // The fixed width, and the height the rows need.
    QSize sizeHint() const override;

Q_SIGNALS:
    // The system-default row was chosen; the popup closes on it.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct DeviceRow {
        AudioDevice device;
        RoutingRow* row;
    };

    // Compares the engine's state with what is shown and updates only what differs.
    void showState();
    void showDevices(const QList<AudioDevice>& visible);
    void retranslate();
    void chooseDevice(const RoutingRow* row);

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    const QString m_appID;

    RoleLabel* m_header = nullptr;
    RoutingRow* m_systemRow = nullptr;
    QVBoxLayout* m_deviceColumn = nullptr;
    QList<DeviceRow> m_deviceRows;
    RoleLabel* m_footer = nullptr;

    // The popover opened above its anchor (no room below): it keeps its bottom edge as it resizes.
    bool m_aboveAnchor = false;
    // What is shown, to find what changed.
    QStringList m_shownSelection;
    int m_shownCount = -1;
};
