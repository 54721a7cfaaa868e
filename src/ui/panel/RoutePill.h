// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The capsule in an application row that names where the application plays: the system default
// in the quiet look, or a route of its own in the accent look: one device with its transport
// symbol, "Unknown" for a device no longer listed, or a count of devices. A click is the owner's:
// it opens the routing picker under the pill.

#include "audio/devices/AudioDevice.h"
#include "audio/engine/AppAudioState.h"
#include "ui/kit/FocusRing.h"

#include <QAbstractButton>
#include <QList>

#include <optional>

class LocalizationManager;

class RoutePill : public QAbstractButton {
    Q_OBJECT
public:
    // What the pill shows for a route.
    struct Route {
        QString symbol;
        QString label;
        bool isExplicit = false;
        friend bool operator==(const Route&, const Route&) = default;
    };

    // The longest device name shown whole, in user-perceived characters.
    static constexpr int nameLimit = 28;

    explicit RoutePill(QWidget* parent = nullptr);

    void setRoute(const Route& route);
    const Route& route() const { return m_route; }

    // The pill for an application's state. Devices are looked up
    // by UID among all output devices, hidden ones included.
    static Route routeFor(const AppAudioState& state, const QList<AudioDevice>& devices,
                          const LocalizationManager& localization);
    // A device name of at most nameLimit characters whole, a longer one cut to nameLimit - 1 and "…".
    static QString shortName(const QString& name);
    // The "%d devices" text with its number filled in.
    static QString devicesCount(const LocalizationManager& localization, int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Route m_route;
    FocusRing m_focusRing;
};
