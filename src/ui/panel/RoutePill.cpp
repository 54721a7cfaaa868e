// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoutePill.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

constexpr qreal symbolSize = 8.0;
constexpr qreal gap = 3.0;
constexpr qreal sidePadding = 6.0;
constexpr qreal endPadding = 2.5;

QFont labelFont()
{
    return KitFont::system(9, QFont::Medium);
}

const AudioDevice* findDevice(const QList<AudioDevice>& devices, const QString& uid)
{
    // The first device with the UID wins. The pointer refers into the list and is good only while
    // that list is unchanged.
    for (const AudioDevice& device : devices) {
        if (device.uid == uid)
            return &device;
    }
    return nullptr;
}

} // namespace

RoutePill::RoutePill(QWidget* parent) : QAbstractButton(parent), m_focusRing(this)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RoutePill::setRoute(const Route& route)
{
    if (route == m_route)
        return;
    m_route = route;
    updateToolTip();
    updateGeometry();
    update();
}

void RoutePill::setForm(Form form)
{
    if (form == m_form)
        return;
    m_form = form;
    updateToolTip();
    updateGeometry();
    update();
}

void RoutePill::setHelp(const QString& help)
{
    m_help = help;
    updateToolTip();
}

void RoutePill::updateToolTip()
{
    // The whole label is the uncut device name when one was kept, else the label itself. The help
    // text shows only while the whole form displays that label uncut; a cut name or a shorter form
    // makes the tooltip say the whole label.
    const QString whole = m_route.wholeLabel.isEmpty() ? m_route.label : m_route.wholeLabel;
    setToolTip(m_form == Form::whole && whole == m_route.label ? m_help : whole);
}

QString RoutePill::labelFor(Form form) const
{
    switch (form) {
    case Form::whole:
        return m_route.label;
    case Form::shortened:
        return m_route.shortLabel;
    case Form::symbolOnly:
        // The symbol-only form has no label, which drops the gap and text from sizeHintFor and
        // paintEvent.
        break;
    }
    return {};
}

QString RoutePill::shownLabel() const
{
    return labelFor(m_form);
}

QString RoutePill::devicesCount(const LocalizationManager& localization, int count)
{
    // The number goes in by replacement, never by handing the table's text to a format function.
    return localization.t(QStringLiteral("common.devicesCount"))
        .replace(QStringLiteral("%d"), QString::number(count));
}

QString RoutePill::shortName(const QString& name, int limit)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    qsizetype cut = -1;
    // Counting user-perceived characters keeps accented letters and emoji whole. The cut point is
    // remembered after limit - 1 characters; once the count passes the limit, the name is returned
    // up to there with "…". With a limit of 8, "Headphones" (10) becomes "Headpho…" and "Speakers"
    // (8) stays whole.
    for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary()) {
        ++count;
        if (count == limit - 1)
            cut = at;
        if (count > limit)
            return name.left(cut) + QChar(0x2026);
    }
    return name;
}

RoutePill::Route RoutePill::routeFor(const AppAudioState& state, const QList<AudioDevice>& devices,
                                     const LocalizationManager& localization)
{
    // With no route of its own, the pill shows the system default in the quiet look, with no short
    // form.
    if (!state.routeDeviceUIDs)
        return {QStringLiteral("arrow.triangle.branch"),
                localization.t(QStringLiteral("common.systemDefault")),
                false,
                {},
                {}};
    const QStringList& uids = *state.routeDeviceUIDs;
    // For several devices, the label counts them and the short form is the bare number, e.g. "3".
    if (uids.size() > 1)
        return {QStringLiteral("square.stack.3d.up"),
                devicesCount(localization, int(uids.size())),
                true,
                QString::number(uids.size()),
                {}};
    // An empty UID list looks up an empty UID. A device that is no longer listed shows as unknown,
    // but still in the accent look.
    const AudioDevice* device = findDevice(devices, uids.isEmpty() ? QString() : uids.first());
    if (!device)
        return {
            QStringLiteral("speaker.wave.2"), localization.t(QStringLiteral("common.unknown")), true, {}, {}};
    // For one device: its transport symbol, its name cut at nameLimit, a short form cut at
    // shortNameLimit, and the full name for the tooltip.
    return {device->transport.symbolName(), shortName(device->name), true,
            shortName(device->name, shortNameLimit), device->name};
}

QSize RoutePill::sizeHint() const
{
    return sizeHintFor(m_form);
}

QSize RoutePill::sizeHintFor(Form form) const
{
    const QFontMetricsF metrics(labelFont());
    const QString label = labelFor(form);
    // Example: a label 40 wide gives 6 + 8 + 3 + 40 + 6 = 63. With no label, only the symbol and
    // side padding remain, 20.
    const qreal width = sidePadding + symbolSize +
                        (label.isEmpty() ? 0.0 : gap + metrics.horizontalAdvance(label)) + sidePadding;
    const qreal height = std::max(metrics.height(), symbolSize) + 2 * endPadding;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void RoutePill::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    const QColor content = m_route.isExplicit ? palette.accent : palette.textTertiary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape capsule = RoundedShape::capsule(QRectF(rect()));
    capsule.fill(painter, m_route.isExplicit ? palette.accentDim : palette.canvasDeep);
    capsule.strokeBorder(painter, 1.0,
                         m_route.isExplicit ? Palette::withOpacity(palette.accent, 0.3) : palette.stroke);

    const int glyph = int(symbolSize);
    painter.drawPixmap(
        QPointF(sidePadding, (height() - glyph) / 2.0),
        Symbols::pixmap(m_route.symbol, glyph, Symbols::Weight::semibold, content, devicePixelRatioF()));
    if (const QString label = shownLabel(); !label.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(content);
        const QRectF text(sidePadding + symbolSize + gap, 0, width() - 2 * sidePadding - symbolSize - gap,
                          height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    m_focusRing.paint(painter, capsule);
}
