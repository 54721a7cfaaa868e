// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pill in the equaliser editor's header that names the application's preset ("Custom" when its
// curve is its own) and opens the menu of the built-in presets, in the library's order, with a check
// on the stored one. Choosing one hands it to the owner; the pill changes nothing itself and shows
// whatever key its owner gives it.

#include "ui/kit/FocusRing.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class LocalizationManager;
struct EQPreset;

class PresetMenu : public QAbstractButton {
    Q_OBJECT
public:
    using Select = std::function<void(const EQPreset&)>;

    explicit PresetMenu(LocalizationManager& localization, QWidget* parent = nullptr);

    const std::optional<QString>& currentKey() const { return m_currentKey; }
    // The stored preset key; none means a custom curve.
    void setCurrentKey(const std::optional<QString>& key);
    void setOnSelect(Select onSelect) { m_onSelect = std::move(onSelect); }

    // The pill's text in the current language: the stored key's text, or that of "preset.custom".
    QString title() const;
    // Call when the language changed: the pill's width follows its text.
    void retranslate();

    // The menu while it is open, else null.
    QMenu* openMenu() const { return m_menu; }
    // Opens the menu under the pill (a click does the same).
    void showMenu();

    // The header is narrower than the pill wants and the title is drawn cut; its tooltip then
    // says it whole.
    bool isTitleCut() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal titleRoom() const;

    LocalizationManager& m_localization;
    std::optional<QString> m_currentKey;
    Select m_onSelect;
    QPointer<QMenu> m_menu;
    FocusRing m_focusRing;
};
