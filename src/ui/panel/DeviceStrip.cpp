// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceStrip.h"

#include "DeviceCard.h"

#include "audio/engine/AudioEngine.h"
#include "ui/kit/BackdropScrollArea.h"
#include "ui/kit/StripFade.h"

#include <QHBoxLayout>
#include <QScrollBar>

#include <cmath>

namespace {

// The share of the visible band, at its right, that fades out.
constexpr qreal fadeShare = 0.06;

} // namespace

DeviceStrip::DeviceStrip(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization)
{
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_band = new QWidget;
    m_bandLayout = new QHBoxLayout(m_band);
    m_bandLayout->setContentsMargins(2, 2, 2, 2);
    m_bandLayout->setSpacing(8);
    m_bandLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_bandLayout->addStretch(1);
    m_scroll = new BackdropScrollArea(m_band, this);

    m_fade = new StripFade(this);
    // The fade says there is more to the right; on a strip whose cards all fit it would only dim
    // the last one.
    m_fade->hide();
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { m_fade->setVisible(maximum > 0); });

    connect(&engine, &AudioEngine::outputDevicesChanged, this, &DeviceStrip::reconcile);
    reconcile();
}

QList<DeviceCard*> DeviceStrip::cards() const
{
    return m_order;
}

void DeviceStrip::reconcile()
{
    QList<DeviceCard*> order;
    QHash<coreaudio::AudioObjectID, DeviceCard*> kept;
    for (const AudioDevice& device : m_engine.outputDevices()) {
        if (device.isHiddenByUser || kept.contains(device.id))
            continue;
        DeviceCard* card = m_cards.take(device.id);
        if (card)
            card->setDevice(device);
        else
            card = new DeviceCard(m_engine, m_localization, device, m_band);
        kept.insert(device.id, card);
        order.append(card);
    }
    // Deleted once control is back in the event loop: the change may come from the leaving
    // widget's own menu or button, still on the stack.
    for (DeviceCard* gone : std::as_const(m_cards)) {
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);

    if (order != m_order) {
        // Re-inserting a card moves it within the band; it is never rebuilt.
        for (int i = 0; i < order.size(); ++i)
            m_bandLayout->insertWidget(i, order[i]);
        m_order = std::move(order);
    }
}

void DeviceStrip::resizeEvent(QResizeEvent*)
{
    m_scroll->setGeometry(rect());
    placeFade();
}

void DeviceStrip::placeFade()
{
    const int fadeWidth = int(std::ceil(width() * fadeShare));
    m_fade->setGeometry(width() - fadeWidth, 0, fadeWidth, height());
    m_fade->raise();
}
