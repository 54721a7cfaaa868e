// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceCard.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Fader.h"
#include "ui/kit/Format.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PointerHover.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Builds and drives one device card. The constructor lays out three rows of child widgets,
// connects to the engine and the language, then shows the device's look with force. Every engine
// signal leads to refresh, which builds a fresh Look with lookFor and hands it to showLook.
// showLook returns when nothing differs; otherwise it pushes each value into the children and
// repaints the card only when its own fill can change. Clicks, keys, the mute glyph, the fader and
// the menu never change m_look themselves: they call the engine, whose republished values come
// back through refresh.
constexpr qreal cornerRadius = 9.0;

QFont defaultLabelFont()
{
    QFont font = KitFont::system(7.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

} // namespace

DeviceCard::DeviceCard(AudioEngine& engine, LocalizationManager& localization, const AudioDevice& device,
                       QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization), m_focusRing(this)
{
    setFixedWidth(cardWidth);
    setFocusPolicy(Qt::TabFocus);
    // The card's fill depends on hover, so each hover change asks for a repaint.
    m_hover = new PointerHover(*this, [this](bool) { update(); });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(9, 9, 9, 9);
    stack->setSpacing(7);
    stack->addLayout(buildTopRow(device));
    stack->addLayout(buildControlRow());
    stack->addLayout(buildInfoRow());
    // The stretch keeps the three rows at the top when the card is taller than they need.
    stack->addStretch(1);
    followEngine();

    // Forced because the children start empty: a look equal to the default-constructed m_look
    // would otherwise return early and leave them blank.
    showLook(lookFor(engine, device), true);
}

QHBoxLayout* DeviceCard::buildTopRow(const AudioDevice& device)
{
    auto* top = new QHBoxLayout;
    top->setSpacing(5);
    m_transport = new SymbolLabel(device.transport.symbolName(), 10, &Palette::textSecondary, this);
    m_transport->setWeight(Symbols::Weight::semibold);
    m_name = new RoleLabel(KitFont::system(10.5, QFont::DemiBold), &Palette::textPrimary, this);
    m_name->setMinimumScale(0.85);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_defaultDot = new StatusDot(4, &Palette::accent, this);
    top->addWidget(m_transport);
    top->addWidget(m_name, 1);
    top->addWidget(m_defaultDot);
    return top;
}

QHBoxLayout* DeviceCard::buildControlRow()
{
    auto* control = new QHBoxLayout;
    control->setSpacing(5);
    // A frame a little larger than the glyph, where its focus ring goes.
    m_muteGlyph =
        new SymbolLabel(QStringLiteral("speaker.fill"), 8, &Palette::textTertiary, QSize(14, 12), this);
    // The UID is read from m_look at tap time, so after setDevice the tap acts on the device now
    // shown.
    m_muteGlyph->setTapAction([this] { m_engine.toggleDeviceMute(m_look.device.uid); });
    m_fader =
        new Fader(FloatBinding{[this] { return m_look.volume; },
                               [this](float value) { m_engine.setDeviceVolume(value, m_look.device.uid); }},
                  0.0f, 1.0f, &Palette::accent, 0.01f, 12, this);
    // A press on the fader acts on it alone. Qt hands a press on a disabled widget (a device whose
    // volume cannot be set) to its parent, which would make this device the default.
    m_fader->setAttribute(Qt::WA_NoMousePropagation);
    m_readout = new RoleLabel(KitFont::monospaced(8, QFont::Medium), &Palette::textTertiary, this);
    // A fixed width keeps the fader's length the same whether the readout shows "100%", "5%" or a
    // dash.
    m_readout->setFixedWidth(28);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    control->addWidget(m_muteGlyph);
    control->addWidget(m_fader, 1);
    control->addWidget(m_readout);
    return control;
}

QHBoxLayout* DeviceCard::buildInfoRow()
{
    auto* info = new QHBoxLayout;
    info->setSpacing(4);
    m_rate = new RoleLabel(KitFont::monospaced(8, QFont::DemiBold), &Palette::textTertiary, this);
    // The rate stays whole; a long default label gives way.
    m_rate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_defaultLabel = new RoleLabel(defaultLabelFont(), &Palette::textTertiary, this);
    m_defaultLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->addWidget(m_rate);
    info->addStretch(1);
    info->addWidget(m_defaultLabel);
    return info;
}

void DeviceCard::followEngine()
{
    connect(&m_engine, &AudioEngine::defaultOutputUIDChanged, this, &DeviceCard::refresh);
    connect(&m_engine, &AudioEngine::deviceVolumesChanged, this, &DeviceCard::refresh);
    connect(&m_engine, &AudioEngine::deviceMutesChanged, this, &DeviceCard::refresh);
    connect(&m_localization, &LocalizationManager::languageChanged, this, &DeviceCard::applyTexts);
}

DeviceCard::Look DeviceCard::lookFor(const AudioEngine& engine, const AudioDevice& device)
{
    Look look;
    look.device = device;
    // With no default output, no card is marked as the default.
    look.isDefault = engine.defaultOutputUID().has_value() && *engine.defaultOutputUID() == device.uid;
    look.volume = engine.deviceVolumes().value(device.uid, 1.0f);
    look.isMuted = engine.deviceMutes().value(device.uid, false);
    look.hasVolume = device.isVolumeSettable;
    return look;
}

void DeviceCard::setDevice(const AudioDevice& device)
{
    // Only changes to the device record itself go on. Changes to engine values for the same device
    // come in through refresh.
    if (device == m_look.device)
        return;
    showLook(lookFor(m_engine, device), false);
}

void DeviceCard::refresh()
{
    showLook(lookFor(m_engine, m_look.device), false);
}

void DeviceCard::showLook(const Look& look, bool force)
{
    if (!force && look == m_look)
        return;
    // The card itself paints only its fill and border, which follow the default status and hover.
    const bool cardChanged = force || look.isDefault != m_look.isDefault;
    // The fader gets no value pushed to it; its binding reads m_look, so an update is requested
    // only when the volume or its settability changed.
    const bool volumeChanged = force || look.volume != m_look.volume || look.hasVolume != m_look.hasVolume;
    // Stored before the children are updated: applyTexts and the fader's binding both read m_look.
    m_look = look;

    m_transport->setSystemName(look.device.transport.symbolName());
    m_transport->setRole(look.isDefault ? &Palette::accent : &Palette::textSecondary);
    m_name->setText(look.device.name);
    m_defaultDot->setVisible(look.isDefault);
    m_muteGlyph->setSystemName(look.isMuted ? QStringLiteral("speaker.slash.fill")
                                            : QStringLiteral("speaker.fill"));
    m_muteGlyph->setRole(look.isMuted ? &Palette::warm : &Palette::textTertiary);
    m_fader->setEnabled(look.hasVolume);
    m_fader->setAccent(look.isMuted ? &Palette::textTertiary : &Palette::accent);
    if (volumeChanged)
        m_fader->update();
    // A device whose volume cannot be set shows a dash instead of a percentage.
    m_readout->setText(look.hasVolume ? Format::percent(look.volume) : QStringLiteral("—"));
    m_rate->setText(Format::sampleRate(look.device.sampleRate));
    m_defaultLabel->setRole(look.isDefault ? &Palette::accent : &Palette::textTertiary);
    // Texts depend on the default status, the mute state, settability and the name, so they are
    // redone on every change.
    applyTexts();
    if (cardChanged)
        update();
}

void DeviceCard::applyTexts()
{
    m_defaultLabel->setText(m_look.isDefault ? m_localization.t(QStringLiteral("device.default")).toUpper()
                                             : m_localization.t(QStringLiteral("device.setDefault")));
    // An empty string clears the tooltip on a device whose volume can be set.
    setToolTip(m_look.hasVolume ? QString() : m_localization.t(QStringLiteral("device.volumeUnsupported")));
    // What a screen reader names the card and its parts that show no words of their own.
    setAccessibleName(m_look.device.name);
    m_muteGlyph->setAccessibleName(
        m_localization.t(m_look.isMuted ? QStringLiteral("action.unmute") : QStringLiteral("action.mute")));
    m_fader->setAccessibleName(m_localization.t(QStringLiteral("label.volume")));
    m_fader->setAccessibleDescription(m_look.device.name);
}

std::unique_ptr<QMenu> DeviceCard::contextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    // The UID and the engine are copied into the actions, so they never go through the card, which
    // may be gone by the time one runs.
    const QString uid = m_look.device.uid;
    AudioEngine* engine = &m_engine;
    menu->addAction(m_localization.t(QStringLiteral("device.setDefault")),
                    [engine, uid] { engine->setDefaultOutput(uid); });
    menu->addSeparator();
    menu->addAction(m_localization.t(QStringLiteral("action.hideDevice")),
                    [engine, uid] { engine->hideDevice(uid); });
    return menu;
}

void DeviceCard::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape shape = RoundedShape::continuous(QRectF(rect()), cornerRadius);
    // The default fill takes precedence over the hover fill.
    const QColor fill = m_look.isDefault ? Palette::withOpacity(palette.accentDim, 0.5)
                        : isHovering()   ? palette.surfaceHover
                                         : palette.surface;
    shape.fill(painter, fill);
    shape.strokeBorder(painter, 1.0,
                       m_look.isDefault ? Palette::withOpacity(palette.accent, 0.45) : palette.stroke);
    m_focusRing.paint(painter, shape);
}

void DeviceCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        m_engine.setDefaultOutput(m_look.device.uid);
        return;
    }
    // Other keys, Tab among them, go on to the base handler.
    QWidget::keyPressEvent(event);
}

bool DeviceCard::isHovering() const
{
    return m_hover->isHovering();
}

void DeviceCard::mousePressEvent(QMouseEvent* event)
{
    // Only a left press is accepted; any other press is ignored and passes to the parent.
    m_pressed = event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void DeviceCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // A click needs a left press that began on the card and a release inside it, so dragging off
    // the card before releasing does nothing.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_engine.setDefaultOutput(m_look.device.uid);
}

void DeviceCard::contextMenuEvent(QContextMenuEvent* event)
{
    // The card may go while the menu is open (the device was unplugged); the menu is its child and
    // goes with it, so it is only deleted here when it is still there.
    QPointer<QMenu> menu = contextMenu().release();
    menu->exec(event->globalPos());
    delete menu.data();
}
