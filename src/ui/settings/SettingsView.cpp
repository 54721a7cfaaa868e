// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsView.h"

#include "AboutSettingsView.h"
#include "DevicesSettingsView.h"
#include "GeneralSettingsView.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Symbols.h"

#include <QEvent>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One tab's label: a localization key for its text and a symbol name for its glyph, both looked up
// again on every relabel.
struct Tab {
    const char* key;
    const char* symbol;
};

// Listed in the order the pages are added in the constructor, because relabel reads entry i for
// tab index i.
constexpr Tab tabList[] = {
    {"settings.general", "gearshape"},
    {"settings.devices", "hifispeaker"},
    {"settings.about", "info.circle"},
};

} // namespace

SettingsView::SettingsView(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                           std::function<void()> showWelcomePage, QWidget* parent)
    : QWidget(parent), m_localization(localization)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_general = new GeneralSettingsView(engine, settings, localization, std::move(showWelcomePage));
    m_devices = new DevicesSettingsView(engine, localization);
    m_about = new AboutSettingsView(localization);
    // Tabs start without text; relabel gives each its text and icon.
    m_tabs->addTab(m_general, QString());
    m_tabs->addTab(m_devices, QString());
    m_tabs->addTab(m_about, QString());
    m_tabs->setIconSize(QSize(14, 14));
    layout->addWidget(m_tabs);
    // Run once before the language connection so the tabs are labelled from the start, not only
    // after the first language change.
    relabel();
    connect(&m_localization, &LocalizationManager::languageChanged, this, &SettingsView::relabel);
}

void SettingsView::relabel()
{
    const Palette& palette = Palette::of(this);
    // Three is both tabList's length and the number of tabs added above.
    for (int index = 0; index < 3; ++index) {
        m_tabs->setTabText(index, m_localization.t(QString::fromLatin1(tabList[index].key)));
        // The glyph is tinted with the current palette's secondary text colour, which is why a
        // palette change relabels as well.
        m_tabs->setTabIcon(
            index, Symbols::icon(QString::fromLatin1(tabList[index].symbol), 14, palette.textSecondary));
    }
}

void SettingsView::changeEvent(QEvent* event)
{
    // A new colour scheme arrives as a new Qt palette on the window; the tab glyphs follow it.
    if (event->type() == QEvent::PaletteChange)
        relabel();
    QWidget::changeEvent(event);
}

void SettingsView::paintEvent(QPaintEvent*)
{
    // Covers the whole widget, including the 8-pixel margins round the tabs (none at the bottom).
    QPainter(this).fillRect(rect(), Palette::of(this).canvas);
}
