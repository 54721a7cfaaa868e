// SPDX-License-Identifier: GPL-3.0-or-later
#include "HiddenDeviceRow.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/SymbolLabel.h"

#include <QHBoxLayout>
#include <QPainter>

// Lays out symbol, name, optional default mark and unhide button in one row. isDefault is fixed
// for the row's life: HiddenDevicesSection::refresh builds new rows when the default changes.
HiddenDeviceRow::HiddenDeviceRow(AudioEngine& engine, LocalizationManager& localization,
                                 const AudioDevice& device, bool isDefault, QWidget* parent)
    : QWidget(parent), m_localization(localization), m_device(device)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    // Accent colour when the device is the default output, else the tertiary role.
    auto* symbol = new SymbolLabel(device.transport.symbolName(), 9,
                                   isDefault ? &Palette::accent : &Palette::textTertiary, this);
    auto* name = new RoleLabel(KitFont::system(10, QFont::Medium), &Palette::textSecondary, this);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setText(device.name);
    // Created with no text; applyTexts fills it in the current language.
    m_unhide = new PlainButton(QString(), 9, QFont::Medium, &Palette::accent, this);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    // Stretch 1 gives the name all leftover width, so a long name wraps and the mark and button
    // keep their size.
    row->addWidget(name, 1);
    row->addSpacing(8);
    // The mark exists only for the default device; otherwise m_defaultMark stays null and
    // applyTexts skips it.
    if (isDefault) {
        m_defaultMark = new RoleLabel(KitFont::system(9, QFont::Medium), &Palette::accent, this);
        row->addWidget(m_defaultMark, 0, Qt::AlignVCenter);
    }
    row->addWidget(m_unhide, 0, Qt::AlignVCenter);

    // Only the uid is captured, plus the engine by reference, which must outlive the row. The
    // click may make refresh replace this row, which it deletes later rather than at once.
    const QString uid = device.uid;
    connect(m_unhide, &QAbstractButton::clicked, this, [&engine, uid] { engine.unhideDevice(uid); });
    connect(&localization, &LocalizationManager::languageChanged, this, &HiddenDeviceRow::applyTexts);
    applyTexts();
}

void HiddenDeviceRow::applyTexts()
{
    m_unhide->setText(m_localization.t(QStringLiteral("action.unhideDevice")));
    if (m_defaultMark)
        m_defaultMark->setText(m_localization.t(QStringLiteral("device.default")));
}

// Filled with the surface role in a 7-point rounded shape, with no border, unlike the empty-state
// card.
void HiddenDeviceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    RoundedShape::continuous(QRectF(rect()), 7.0).fill(painter, Palette::of(this).surface);
}
