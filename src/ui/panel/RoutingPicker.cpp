// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoutingPicker.h"

#include "RoutingRow.h"
#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/ThemedRoot.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Margin on every side of the column, and also the divider's inset from the left and right edges
// in paintEvent.
constexpr int padding = 8;
// Gap between device rows, and the spacing on each side of the divider band under the system row.
constexpr int rowSpacing = 2;
// Above and below the divider's line, besides the column's spacing.
constexpr int dividerPadding = 3;
// Distance between the anchor and the popup, whether the popup sits below or above it.
constexpr int gapBelowAnchor = 4;

// Bold 9-point text with one extra pixel between letters, for the upper-cased header.
QFont headerFont()
{
    QFont font = KitFont::system(9.0, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}

// Keeps the engine's order and drops devices the user hid. showDevices compares this list with the
// shown rows element by element, so a change in order alone also rebuilds the rows.
QList<AudioDevice> visibleDevices(const AudioEngine& engine)
{
    QList<AudioDevice> visible;
    for (const AudioDevice& device : engine.outputDevices()) {
        if (!device.isHiddenByUser)
            visible.append(device);
    }
    return visible;
}

} // namespace

// The space after the system row is rowSpacing + dividerPadding + 1 + dividerPadding + rowSpacing,
// which is 2 + 3 + 1 + 3 + 2 = 11 pixels. That band is left empty for the one-pixel divider that
// paintEvent draws in its middle.
RoutingPicker::RoutingPicker(AudioEngine& engine, LocalizationManager& localization, const QString& appID,
                             QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization), m_appID(appID)
{
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);

    m_header = new RoleLabel(headerFont(), &Palette::textTertiary);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setContentsMargins(8, 0, 8, 4);
    column->addWidget(m_header);
    column->addSpacing(rowSpacing);

    m_systemRow = new RoutingRow(QString(), QStringLiteral("arrow.triangle.branch"));
    m_systemRow->setObjectName(QStringLiteral("systemDefaultRow"));
    // A null route clears any stored route, so the application follows the default output again.
    // Unlike a device row, this row also closes the popover.
    connect(m_systemRow, &QAbstractButton::clicked, this, [this] {
        m_engine.setRoute(std::nullopt, m_appID);
        Q_EMIT closeRequested();
    });
    column->addWidget(m_systemRow);
    column->addSpacing(rowSpacing + dividerPadding + 1 + dividerPadding + rowSpacing);

    m_deviceColumn = new QVBoxLayout;
    m_deviceColumn->setContentsMargins(0, 0, 0, 0);
    m_deviceColumn->setSpacing(rowSpacing);
    column->addLayout(m_deviceColumn);

    m_footer = new RoleLabel(KitFont::system(9.0, QFont::Medium), &Palette::accent);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setContentsMargins(8, rowSpacing + 4, 8, 0);
    m_footer->hide();
    column->addWidget(m_footer);

    // The engine announces every application's state on this signal, so states of other
    // applications are ignored.
    connect(&m_engine, &AudioEngine::appStateChanged, this, [this](const QString& id) {
        if (id == m_appID)
            showState();
    });
    connect(&m_engine, &AudioEngine::outputDevicesChanged, this, &RoutingPicker::showState);
    connect(&m_engine, &AudioEngine::defaultOutputUIDChanged, this, &RoutingPicker::showState);
    connect(&m_localization, &LocalizationManager::languageChanged, this, &RoutingPicker::retranslate);

    retranslate();
    showState();
}

QSize RoutingPicker::sizeHint() const
{
    // Only the height comes from the layout, so rows with long titles never widen the popover
    // beyond fixedWidth.
    return QSize(fixedWidth, QWidget::sizeHint().height());
}

// A stored route wins even when it is empty: a route of {} yields no ticks rather than the
// default. Only when no route is stored does the default output's UID stand in. When there is also
// no default output, nothing is ticked.
QStringList RoutingPicker::selectedUIDs() const
{
    if (const std::optional<QStringList> route = m_engine.appState(m_appID).routeDeviceUIDs)
        return *route;
    if (const std::optional<QString>& defaultUID = m_engine.defaultOutputUID())
        return {*defaultUID};
    return {};
}

// True only when the route is absent. An empty stored route is not the same as following the
// default.
bool RoutingPicker::followsDefault() const
{
    return !m_engine.appState(m_appID).routeDeviceUIDs;
}

void RoutingPicker::showState()
{
    // Rows are rebuilt first, so that new rows exist when the selection is applied. New rows take
    // their tick from m_shownSelection, so they are already right when the selection has not
    // changed.
    showDevices(visibleDevices(m_engine));

    const QStringList selection = selectedUIDs();
    m_systemRow->setSelected(followsDefault());
    if (selection != m_shownSelection) {
        m_shownSelection = selection;
        for (const DeviceRow& entry : std::as_const(m_deviceRows))
            entry.row->setSelected(selection.contains(entry.device.uid));
    }
    // A route to a hidden or unplugged device still counts: the footer says what the route holds.
    const int count = int(selection.size());
    // m_shownCount starts at -1, and retranslate resets it to -1, so the first call always writes
    // the footer text. For example, a route of three UIDs shows the text with "3" in place of %d.
    // The footer is visible only from two devices up.
    if (count != m_shownCount) {
        m_shownCount = count;
        m_footer->setText(m_localization.t(QStringLiteral("common.devicesCount"))
                              .replace(QStringLiteral("%d"), QString::number(count)));
        m_footer->setVisible(count >= 2);
    }
}

void RoutingPicker::showDevices(const QList<AudioDevice>& visible)
{
    // The two-range form is false when the lengths differ. Whole AudioDevice values are compared,
    // so a rename or a transport change also takes the slow path.
    const bool same =
        std::equal(visible.cbegin(), visible.cend(), m_deviceRows.cbegin(), m_deviceRows.cend(),
                   [](const AudioDevice& device, const DeviceRow& shown) { return device == shown.device; });
    if (same)
        return;

    // Rows are kept by device id; a device that is gone loses its row, a new one gains one.
    QList<DeviceRow> rows;
    for (const AudioDevice& device : visible) {
        // Rows are matched by id and erased from m_deviceRows as they are matched. Whatever
        // remains after the loop belongs to devices that are gone. If two devices share an id, the
        // second gets a new row.
        const auto kept = std::find_if(m_deviceRows.begin(), m_deviceRows.end(),
                                       [&](const DeviceRow& shown) { return shown.device.id == device.id; });
        RoutingRow* row = nullptr;
        if (kept != m_deviceRows.end()) {
            row = kept->row;
            m_deviceRows.erase(kept);
            // The kept row refreshes its title and symbol; both setters return early when nothing
            // differs.
            row->setTitle(device.name);
            row->setSymbolName(device.transport.symbolName());
        } else {
            row = new RoutingRow(device.name, device.transport.symbolName(), this);
            // The lambda captures the row, not the device. chooseDevice looks the row up again at
            // click time, so it uses the device that row holds then.
            connect(row, &QAbstractButton::clicked, this, [this, row] { chooseDevice(row); });
        }
        row->setSelected(m_shownSelection.contains(device.uid));
        rows.append({device, row});
    }
    // Later, not now: the publish that removed a device may come from inside a row's own click.
    for (const DeviceRow& gone : std::as_const(m_deviceRows)) {
        // The row is taken out of the layout and hidden at once, so it takes no space before it is
        // deleted.
        m_deviceColumn->removeWidget(gone.row);
        gone.row->hide();
        gone.row->deleteLater();
    }
    m_deviceRows = rows;
    // Each row is taken out and appended again, so the column's order ends up matching the order
    // of `visible`.
    for (const DeviceRow& entry : std::as_const(m_deviceRows)) {
        m_deviceColumn->removeWidget(entry.row);
        m_deviceColumn->addWidget(entry.row);
        entry.row->show();
    }
}

bool RoutingPicker::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The popover's window follows its content (rows that come and go, the footer shown or hidden),
    // growing and shrinking from its edge by the anchor.
    if (event->type() == QEvent::LayoutRequest && window() != this) {
        QWidget* popup = window();
        const QRect before = popup->geometry();
        popup->adjustSize();
        if (m_aboveAnchor && popup->height() != before.height())
            popup->move(before.left(), before.bottom() + 1 - popup->height());
    }
    return handled;
}

// Toggling does not close the popover. The new state comes back through appStateChanged, which
// calls showState and updates the ticks.
void RoutingPicker::chooseDevice(const RoutingRow* row)
{
    for (const DeviceRow& entry : std::as_const(m_deviceRows)) {
        if (entry.row == row) {
            m_engine.toggleRouteDevice(entry.device.uid, m_appID);
            return;
        }
    }
}

void RoutingPicker::retranslate()
{
    m_header->setText(m_localization.t(QStringLiteral("action.route")).toUpper());
    m_systemRow->setTitle(m_localization.t(QStringLiteral("common.systemDefault")));
    // Resetting m_shownCount forces showState to write the footer in the new language, even when
    // the count is unchanged.
    m_shownCount = -1;
    showState();
}

void RoutingPicker::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    // The row's bottom + 1 is the first pixel below it. Adding rowSpacing and dividerPadding puts
    // the line in the middle of the band left empty in the constructor.
    const int dividerY = m_systemRow->geometry().bottom() + 1 + rowSpacing + dividerPadding;
    painter.fillRect(QRect(padding, dividerY, width() - 2 * padding, 1), palette.stroke);
    painter.setPen(palette.strokeStrong);
    // Shrinking the rectangle by one pixel keeps the one-pixel outline inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

RoutingPicker* RoutingPicker::popUpUnder(AudioEngine& engine, LocalizationManager& localization,
                                         const QString& appID, QWidget* anchor)
{
    // The popup's ThemedRoot owns the picker. WA_DeleteOnClose deletes both when the popup closes,
    // so the returned pointer is valid only while the popup is open.
    auto* picker = new RoutingPicker(engine, localization, appID);
    auto* popup = new ThemedRoot(picker);
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &RoutingPicker::closeRequested, popup, &QWidget::close);
    if (ThemedRoot* anchorRoot = ThemedRoot::enclosing(anchor)) {
        popup->setColorScheme(anchorRoot->colorScheme());
        connect(anchorRoot, &ThemedRoot::colorSchemeChanged, popup, &ThemedRoot::setColorScheme);
    }
    // The size is settled before placing, so the position uses the real height.
    popup->adjustSize();

    // Centred under the anchor; moved inside the screen, and above the anchor when there is no room
    // below it.
    const QSize size = popup->size();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // For example, an anchor centred at x = 500 with a width of 234 gives x = 500 - 117 = 383.
    QPoint position(anchorRect.center().x() - size.width() / 2, anchorRect.bottom() + 1 + gapBelowAnchor);
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // When there is no room below, the popup moves above the anchor. m_aboveAnchor then makes
        // later resizes in event() keep the bottom edge.
        if (position.y() + size.height() > area.bottom() + 1) {
            position.setY(anchorRect.top() - gapBelowAnchor - size.height());
            picker->m_aboveAnchor = true;
        }
        // std::max keeps the clamp valid when the popup is wider than the area; the left edge then
        // wins. For example, with an area from 0 to 1919 and a width of 234, x = -20 becomes 0 and
        // x = 1800 becomes 1686.
        position.setX(
            std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        position.setY(
            std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    popup->move(position);
    popup->show();
    return picker;
}
