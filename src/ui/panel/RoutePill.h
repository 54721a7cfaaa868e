// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The capsule in an application row that names where the application plays: the system default
// in the quiet look, or a route of its own in the accent look: one device with its transport
// symbol, "Unknown" for a device no longer listed, or a count of devices. A click is the owner's:
// it opens the routing picker under the pill.
//
// Where the row is narrow (a long name in a language with a long default label) the pill gives the
// name room first: it shrinks to its symbol and a short form of its label, then to its symbol
// alone, and its tooltip then says the whole label.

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
        // The label in a few characters (a count's number, a name's start), or none.
        QString shortLabel;
        // The label before a long device name was cut.
        QString wholeLabel;
        friend bool operator==(const Route&, const Route&) = default;
    };

    // The longest device name shown whole, in user-perceived characters.
    static constexpr int nameLimit = 28;
    // The longest name shown whole in the short form.
    static constexpr int shortNameLimit = 8;

    enum class Form { whole, shortened, symbolOnly };

    explicit RoutePill(QWidget* parent = nullptr);

    void setRoute(const Route& route);
    const Route& route() const { return m_route; }
    void setForm(Form form);
    Form form() const { return m_form; }
    // The tooltip while the whole label shows.
    void setHelp(const QString& help);
    // The label as the form shows it.
    QString shownLabel() const;
    QSize sizeHintFor(Form form) const;

    // The pill for an application's state. Devices are looked up
    // by UID among all output devices, hidden ones included.
    static Route routeFor(const AppAudioState& state, const QList<AudioDevice>& devices,
                          const LocalizationManager& localization);
    // A device name of at most `limit` characters whole, a longer one cut to limit - 1 and "…".
    static QString shortName(const QString& name, int limit = nameLimit);
    // The "%d devices" text with its number filled in.
    static QString devicesCount(const LocalizationManager& localization, int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString labelFor(Form form) const;
    void updateToolTip();

    Route m_route;
    Form m_form = Form::whole;
    QString m_help;
    FocusRing m_focusRing;
};
