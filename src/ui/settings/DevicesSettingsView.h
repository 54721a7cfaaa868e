// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings window's Devices page: every output device the panel shows with its glyph, name,
// channels and rate, a rate menu where the device offers more than one rate, a button that makes it
// the system output and one that hides it from the panel; below them the hidden devices, each listed
// there alone, marked when it is the default output, with a button that shows it again. It keeps
// nothing: it lays its rows out again whenever what it shows from the engine (devices, default,
// hidden set) or the language changes.

#include "SettingsPage.h"

#include "audio/devices/AudioDevice.h"

#include <QList>

#include <optional>

class AudioEngine;
class LocalizationManager;
class QAbstractButton;
class QComboBox;
class QVBoxLayout;

class DevicesSettingsView : public SettingsPage {
    Q_OBJECT
public:
    DevicesSettingsView(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    // The row of the output device with this UID: its rate menu (null when it has none), and its
    // default and hide buttons.
    QComboBox* rateMenu(const QString& uid) const;
    QAbstractButton* defaultButton(const QString& uid) const;
    QAbstractButton* hideButton(const QString& uid) const;
    // The show button of the hidden device with this UID, null when it is not listed as hidden.
    QAbstractButton* showButton(const QString& uid) const;
    // The UIDs of the hidden rows, in order.
    QStringList hiddenRowUIDs() const;
    // The UIDs of the device rows above them, in order.
    QStringList deviceRowUIDs() const;
    // The mark a hidden row shows when its device is the default output, else null.
    QWidget* hiddenDefaultMark(const QString& uid) const;

private:
    struct Shown {
        QList<AudioDevice> devices;
        std::optional<QString> defaultUID;
        QList<AudioDevice> hidden;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void refresh();
    void rebuild();
    QWidget* deviceRow(const AudioDevice& device, bool isDefault);
    // The device row's parts, left to right.
    QVBoxLayout* deviceTexts(const AudioDevice& device);
    // Null where the device offers fewer than two rates.
    QComboBox* rateMenu(const AudioDevice& device);
    QWidget* defaultButton(const AudioDevice& device, bool isDefault);
    QWidget* hideButton(const AudioDevice& device);
    QWidget* hiddenRow(const AudioDevice& device, bool isDefault);

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    std::optional<Shown> m_shown;
    QWidget* m_column = nullptr;
};
