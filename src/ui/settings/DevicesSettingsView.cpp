// SPDX-License-Identifier: GPL-3.0-or-later
#include "DevicesSettingsView.h"

#include "SurfacePanel.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Format.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/StackSpacer.h"
#include "ui/kit/SymbolLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The two dynamic properties tag each row with its device UID and with the list it sits in:
// "device" for the main list, "hidden" for the hidden list. partOf and the UID lists find rows
// only through these tags, so a row without both is never found.
const char* const uidProperty = "deviceUID";
const char* const partProperty = "devicePart";

// Puts the horizontal layout on the row with the padding every row shares. Only the spacing
// differs: device rows use 9 and hidden rows use 8.
QHBoxLayout* rowLayout(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

DevicesSettingsView::DevicesSettingsView(AudioEngine& engine, LocalizationManager& localization,
                                         QWidget* parent)
    : SettingsPage(parent), m_engine(engine), m_localization(localization)
{
    // Both engine signals go through refresh, which rebuilds only when the snapshot has changed. A
    // language change calls rebuild directly: the snapshot is the same, but every text must be
    // looked up again.
    connect(&m_engine, &AudioEngine::outputDevicesChanged, this, &DevicesSettingsView::refresh);
    connect(&m_engine, &AudioEngine::defaultOutputUIDChanged, this, &DevicesSettingsView::refresh);
    connect(&m_localization, &LocalizationManager::languageChanged, this, &DevicesSettingsView::rebuild);
    // This first refresh fills m_shown. Until it has run, rebuild returns without doing anything.
    refresh();
}

void DevicesSettingsView::refresh()
{
    // The snapshot holds all three things the page shows. The defaulted operator== compares them
    // member by member.
    Shown shown{m_engine.outputDevices(), m_engine.defaultOutputUID(), m_engine.hiddenDevices()};
    // If the engine repeats a signal with the same devices, default and hidden list, the page
    // returns here. The existing rows stay as they are, including an open rate menu.
    if (m_shown && *m_shown == shown)
        return;
    m_shown = std::move(shown);
    rebuild();
}

void DevicesSettingsView::rebuild()
{
    if (!m_shown)
        return;
    // The old rows go once control is back in the event loop: the click that changed what the
    // page shows may have come from one of them.
    if (QWidget* old = takeWidget())
        old->deleteLater();

    // The lookups below search only under m_column. Once it points at the new column, rows that
    // are waiting for deleteLater are no longer found.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(new SectionHeader(m_localization.t(QStringLiteral("menu.sectionDevices"))));
    auto* devices = new QVBoxLayout;
    devices->setSpacing(5);
    // A hidden device is listed once, below, where its one button shows it again.
    QSet<QString> hiddenUIDs;
    for (const AudioDevice& device : m_shown->hidden)
        hiddenUIDs.insert(device.uid);
    // With devices A, B and C, where B is hidden, the main list shows rows for A and C only. The
    // hidden section walks the hidden list by itself, so a hidden device gets its row even when it
    // is absent from the device list.
    for (const AudioDevice& device : m_shown->devices) {
        if (!hiddenUIDs.contains(device.uid))
            devices->addWidget(deviceRow(device, m_shown->defaultUID == device.uid));
    }
    column->addLayout(devices);
    // With no hidden devices, neither the header nor the section is built, and hiddenRowUIDs
    // returns an empty list.
    if (!m_shown->hidden.isEmpty()) {
        column->addWidget(new SectionHeader(m_localization.t(QStringLiteral("device.hiddenTitle"))));
        auto* hidden = new QVBoxLayout;
        hidden->setSpacing(5);
        for (const AudioDevice& device : m_shown->hidden)
            hidden->addWidget(hiddenRow(device, m_shown->defaultUID == device.uid));
        column->addLayout(hidden);
    }
    // The stretch takes up the leftover height, so the rows stay at the top of the page.
    column->addStretch(1);
    setWidget(m_column);
    m_column->setAutoFillBackground(false);
}

QWidget* DevicesSettingsView::deviceRow(const AudioDevice& device, bool isDefault)
{
    auto* row = new SurfacePanel(7);
    row->setProperty(uidProperty, device.uid);
    row->setProperty(partProperty, QStringLiteral("device"));
    QHBoxLayout* layout = rowLayout(row, 9);
    // The glyph is drawn in the accent colour only for the default output; every other device gets
    // the secondary text colour.
    layout->addWidget(new SymbolLabel(device.transport.symbolName(), 11,
                                      isDefault ? &Palette::accent : &Palette::textSecondary, QSize(16, 16)));
    layout->addLayout(deviceTexts(device));
    StackSpacer::add(*layout, 6);
    if (QComboBox* menu = rateMenu(device))
        layout->addWidget(menu);
    layout->addWidget(defaultButton(device, isDefault));
    layout->addWidget(hideButton(device));
    return row;
}

QVBoxLayout* DevicesSettingsView::deviceTexts(const AudioDevice& device)
{
    // A long name gives way to the controls: the row never grows past the page.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new RoleLabel(device.name, 11.5, QFont::Medium, &Palette::textPrimary);
    name->setObjectName(QStringLiteral("deviceName"));
    name->setHeightFollowsText(true);
    texts->addWidget(name);
    // For example, a device with 2 channels reads "2 ch · " followed by Format::sampleRate's text
    // for its current rate.
    auto* subtitle = new RoleLabel(QString::number(device.outputChannels) + QStringLiteral(" ch · ") +
                                       Format::sampleRate(device.sampleRate),
                                   9, QFont::Medium, &Palette::textTertiary);
    subtitle->setHeightFollowsText(true);
    texts->addWidget(subtitle);
    return texts;
}

QComboBox* DevicesSettingsView::rateMenu(const AudioDevice& device)
{
    const QList<double>& rates = device.offeredSampleRates;
    // With zero or one offered rate there is nothing to choose. No menu is added to the row, and
    // rateMenu(uid) returns null for that device.
    if (rates.size() < 2)
        return nullptr;
    auto* menu = new QComboBox;
    menu->setObjectName(QStringLiteral("rateMenu"));
    menu->setFixedWidth(92);
    QFont small = menu->font();
    small.setPixelSize(11);
    menu->setFont(small);
    // Each item stores the rate itself as its data. The handler reads that exact double back
    // instead of parsing the label.
    for (double rate : rates)
        menu->addItem(Format::sampleRate(rate), rate);
    // findData needs an exact match with the current rate. If the current rate is not among the
    // offered ones, the index is -1 and the menu shows no selection.
    menu->setCurrentIndex(menu->findData(device.sampleRate));
    // The UID is copied into a local so the lambda owns its own value. The device it came from
    // lives in m_shown, which the next refresh replaces.
    const QString uid = device.uid;
    // activated fires only on a user's choice, not on the setCurrentIndex call above. Building the
    // menu therefore never writes a rate back to the engine.
    connect(menu, &QComboBox::activated, this, [this, menu, uid](int index) {
        m_engine.setDeviceSampleRate(menu->itemData(index).toDouble(), uid);
    });
    return menu;
}

QWidget* DevicesSettingsView::defaultButton(const AudioDevice& device, bool isDefault)
{
    // The default device's button reads "device.default" in the accent colour; the others read
    // "device.setDefault". A click on any of them, the default's included, calls setDefaultOutput.
    auto* makeDefault = new PlainButton(
        m_localization.t(isDefault ? QStringLiteral("device.default") : QStringLiteral("device.setDefault")),
        9, QFont::Medium, isDefault ? &Palette::accent : &Palette::textSecondary);
    makeDefault->setObjectName(QStringLiteral("defaultButton"));
    connect(makeDefault, &QAbstractButton::clicked, this,
            [this, uid = device.uid] { m_engine.setDefaultOutput(uid); });
    return makeDefault;
}

QWidget* DevicesSettingsView::hideButton(const AudioDevice& device)
{
    // The click only asks the engine to hide the device. The page changes only when a later
    // refresh sees a different snapshot.
    auto* hide = new GlyphButton(QStringLiteral("eye.slash"), 9, false, &Palette::accent,
                                 m_localization.t(QStringLiteral("action.hideDevice")),
                                 [this, uid = device.uid] { m_engine.hideDevice(uid); });
    hide->setObjectName(QStringLiteral("hideButton"));
    return hide;
}

QWidget* DevicesSettingsView::hiddenRow(const AudioDevice& device, bool isDefault)
{
    auto* row = new SurfacePanel(7);
    row->setProperty(uidProperty, device.uid);
    row->setProperty(partProperty, QStringLiteral("hidden"));
    QHBoxLayout* layout = rowLayout(row, 8);
    // A hidden device can still be the system output: the row says so as a device row does.
    layout->addWidget(new SymbolLabel(device.transport.symbolName(), 10,
                                      isDefault ? &Palette::accent : &Palette::textTertiary, QSize(12, 12)));
    auto* name = new RoleLabel(device.name, 11, QFont::Medium, &Palette::textSecondary);
    name->setObjectName(QStringLiteral("deviceName"));
    name->setHeightFollowsText(true);
    layout->addWidget(name);
    // The platform's default spacer: at least 8 between the name and the button.
    StackSpacer::add(*layout, 8);
    // The mark appears only on the hidden row of the current default output. hiddenDefaultMark
    // returns null for every other row.
    if (isDefault) {
        auto* mark = new RoleLabel(m_localization.t(QStringLiteral("device.default")), 9, QFont::Medium,
                                   &Palette::accent);
        mark->setObjectName(QStringLiteral("defaultMark"));
        mark->setHeightFollowsText(true);
        layout->addWidget(mark);
    }
    auto* show = new PlainButton(m_localization.t(QStringLiteral("action.unhideDevice")), 10, QFont::Medium,
                                 &Palette::accent);
    show->setObjectName(QStringLiteral("showButton"));
    connect(show, &QAbstractButton::clicked, this, [this, uid = device.uid] { m_engine.unhideDevice(uid); });
    layout->addWidget(show);
    return row;
}

namespace {

// Walks every widget under the column and finds the first one tagged with both this part and this
// UID. It returns that row's child with the given object name. The result is null when there is no
// column yet, when no row matches, or when the matching row has no such child.
template <typename T>
T* partOf(const QWidget* column, const QString& part, const QString& uid, const char* name)
{
    if (!column)
        return nullptr;
    for (QWidget* row : column->findChildren<QWidget*>()) {
        if (row->property(partProperty).toString() == part && row->property(uidProperty).toString() == uid)
            return row->findChild<T*>(QString::fromLatin1(name));
    }
    return nullptr;
}

} // namespace

QComboBox* DevicesSettingsView::rateMenu(const QString& uid) const
{
    // The part is "device", so the result is null for a hidden device and for a device that offers
    // fewer than two rates.
    return partOf<QComboBox>(m_column, QStringLiteral("device"), uid, "rateMenu");
}

QAbstractButton* DevicesSettingsView::defaultButton(const QString& uid) const
{
    return partOf<QAbstractButton>(m_column, QStringLiteral("device"), uid, "defaultButton");
}

QAbstractButton* DevicesSettingsView::hideButton(const QString& uid) const
{
    return partOf<QAbstractButton>(m_column, QStringLiteral("device"), uid, "hideButton");
}

QAbstractButton* DevicesSettingsView::showButton(const QString& uid) const
{
    // The part is "hidden", so a device in the main list has no show button.
    return partOf<QAbstractButton>(m_column, QStringLiteral("hidden"), uid, "showButton");
}

QWidget* DevicesSettingsView::hiddenDefaultMark(const QString& uid) const
{
    return partOf<QWidget>(m_column, QStringLiteral("hidden"), uid, "defaultMark");
}

QStringList DevicesSettingsView::deviceRowUIDs() const
{
    QStringList uids;
    if (!m_column)
        return uids;
    // Rows are recognised only by their part tag. Labels and buttons inside a row carry no tag, so
    // they are passed over.
    for (QWidget* row : m_column->findChildren<QWidget*>()) {
        if (row->property(partProperty).toString() == QStringLiteral("device"))
            uids.append(row->property(uidProperty).toString());
    }
    return uids;
}

QStringList DevicesSettingsView::hiddenRowUIDs() const
{
    QStringList uids;
    if (!m_column)
        return uids;
    for (QWidget* row : m_column->findChildren<QWidget*>()) {
        if (row->property(partProperty).toString() == QStringLiteral("hidden"))
            uids.append(row->property(uidProperty).toString());
    }
    return uids;
}
