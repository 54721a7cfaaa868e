// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetMenu.h"

#include "audio/eq/EQPresetLibrary.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/CutTextTip.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/Symbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal horizontalPadding = 8.0;
constexpr qreal verticalPadding = 4.0;
constexpr qreal spacing = 4.0;
constexpr int chevronSize = 7;

QFont titleFont()
{
    return KitFont::system(10.0, QFont::Medium);
}

QString keyOf(const EQPreset& preset)
{
    // A preset is known by its localisation key when it has one, else by its name. This is the key
    // matched against the stored one for the check mark.
    return preset.localizationKey.value_or(preset.name);
}

} // namespace

PresetMenu::PresetMenu(LocalizationManager& localization, QWidget* parent)
    : QAbstractButton(parent), m_localization(localization), m_focusRing(this)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &PresetMenu::showMenu);
}

void PresetMenu::setCurrentKey(const std::optional<QString>& key)
{
    // Equal keys change nothing. A new key updates the accessible name, width and drawing through
    // retranslate.
    if (key == m_currentKey)
        return;
    m_currentKey = key;
    retranslate();
}

QString PresetMenu::title() const
{
    return m_localization.t(m_currentKey.value_or(QStringLiteral("preset.custom")));
}

void PresetMenu::retranslate()
{
    setAccessibleName(title());
    updateGeometry();
    update();
}

QSize PresetMenu::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Example: a title 60 wide gives 2·8 + 60 + 4 + 7 = 87 wide, and 2·4 plus the font's height
    // tall, both rounded up.
    return QSize(
        int(std::ceil(2 * horizontalPadding + metrics.horizontalAdvance(title()) + spacing + chevronSize)),
        int(std::ceil(2 * verticalPadding + metrics.height())));
}

qreal PresetMenu::titleRoom() const
{
    return width() - 2 * horizontalPadding - spacing - chevronSize;
}

bool PresetMenu::isTitleCut() const
{
    // Half a point of tolerance keeps fractional widths from marking a title as cut when it fits.
    return QFontMetricsF(titleFont()).horizontalAdvance(title()) > titleRoom() + 0.5;
}

bool PresetMenu::event(QEvent* event)
{
    // When CutTextTip answers the tooltip event, it is consumed. Any other event, or a tooltip it
    // declines, goes to the base class.
    if (event->type() == QEvent::ToolTip && CutTextTip::answer(*this, event, title(), isTitleCut()))
        return true;
    return QAbstractButton::event(event);
}

void PresetMenu::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape pill = RoundedShape::continuous(QRectF(rect()), 6.0);
    pill.fill(painter, palette.surfaceRaised);

    const QString text = title();
    const QFontMetricsF metrics(titleFont());
    // Centred as a whole; when the header is narrower than the pill wants, the text is cut first.
    const qreal textWidth = std::min(metrics.horizontalAdvance(text), titleRoom());
    const qreal contentWidth = textWidth + spacing + chevronSize;
    // Example: a pill 100 wide with a 50-point title has content 61 wide, so the content starts at
    // 19.5.
    const qreal left = (width() - contentWidth) / 2.0;
    painter.setFont(titleFont());
    painter.setPen(palette.textPrimary);
    painter.drawText(QRectF(left, 0.0, textWidth + 0.5, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, textWidth + 0.5));
    const QImage chevron = Symbols::image(QStringLiteral("chevron.down"), chevronSize, Symbols::Weight::bold,
                                          palette.textPrimary, painter.device()->devicePixelRatioF());
    if (!chevron.isNull())
        painter.drawImage(QPointF(left + textWidth + spacing, (height() - chevronSize) / 2.0), chevron);

    pill.strokeBorder(painter, 1.0, palette.stroke);
    m_focusRing.paint(painter, pill);
}

void PresetMenu::showMenu()
{
    // The QPointer clears itself when the menu, deleted on close, goes away. Only one menu is open
    // at a time, and a click after closing builds a fresh one.
    if (m_menu)
        return;
    const Palette& palette = Palette::of(this);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(titleFont());
    for (const EQPreset& preset : EQPresetLibrary::builtIn()) {
        const QString key = keyOf(preset);
        QAction* action = menu->addAction(m_localization.t(key));
        action->setObjectName(preset.name);
        // Only the preset whose key equals the stored one gets a check. With no stored key (a
        // custom curve) none does.
        if (m_currentKey == key) {
            action->setIcon(Symbols::icon(QStringLiteral("checkmark"), 12, palette.textPrimary));
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The preset is captured by value, so the action hands its own copy to the owner's
        // callback, which may be unset.
        connect(action, &QAction::triggered, this, [this, preset] {
            if (m_onSelect)
                m_onSelect(preset);
        });
    }
    m_menu = menu;
    menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}
