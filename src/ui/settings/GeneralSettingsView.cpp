// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeneralSettingsView.h"

#include "SurfacePanel.h"
#include "SwitchToggle.h"

#include "audio/engine/AudioEngine.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/LogoMark.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/SegmentedChips.h"
#include "ui/kit/Symbols.h"
#include "ui/shell/BrandIconStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One of the four tray-icon style buttons: the style's glyph on a small rounded face, filled
// with the accent while it is the current style.
class IconStyleButton : public QAbstractButton {
public:
    // The button keeps only its own style and reads the current one from the settings each time it
    // paints. A change of style therefore needs nothing but a repaint, which followSettings
    // requests for every button.
    IconStyleButton(MenuBarIconStyle style, AppSettings& settings, QWidget* parent)
        : QAbstractButton(parent), m_style(style), m_settings(settings), m_focusRing(this)
    {
        // StrongFocus lets both Tab and a click focus the button. The focus ring is drawn in
        // paintEvent.
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(30, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::of(this);
        const bool current = m_settings.menuBarStyle() == m_style;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const RoundedShape face = RoundedShape::continuous(QRectF(rect()), 6);
        face.fill(painter, current ? palette.accent : palette.canvasDeep);
        // The brand style paints the logo mark centred at 17 px; the other styles paint their
        // symbol at 12 px. On the 30×24 face, the logo's origin is at (6.5, 3.5) and the symbol's
        // at (9, 6).
        if (m_style == MenuBarIconStyle::brand) {
            const qreal size = 17;
            painter.save();
            painter.translate((width() - size) / 2.0, (height() - size) / 2.0);
            LogoMark::paint(painter, size);
            painter.restore();
        } else {
            const int size = 12;
            // The symbol is rendered at the screen's pixel ratio so it stays sharp. On the current
            // style's accent face it takes the canvasDeep colour, which inverts the colours of the
            // faces that are not current.
            const QImage glyph = Symbols::image(BrandIcon::symbolName(brandIconStyle(m_style)), size,
                                                current ? palette.canvasDeep : palette.textSecondary,
                                                painter.device()->devicePixelRatioF());
            painter.drawImage(QPointF((width() - size) / 2.0, (height() - size) / 2.0), glyph);
        }
        // The border and the focus ring are drawn last, so they sit on top of the glyph.
        face.strokeBorder(painter, 1.0, palette.stroke);
        m_focusRing.paint(painter, face);
    }

private:
    MenuBarIconStyle m_style;
    AppSettings& m_settings;
    FocusRing m_focusRing;
};

// These translation keys supply each style button's tooltip, which is also its accessible name.
const char* helpKey(MenuBarIconStyle style)
{
    switch (style) {
    case MenuBarIconStyle::brand:
        return "style.brand";
    case MenuBarIconStyle::speaker:
        return "style.speaker";
    case MenuBarIconStyle::waveform:
        return "style.waveform";
    case MenuBarIconStyle::equalizer:
        return "style.equalizer";
    }
    return "";
}

// These translation keys supply the titles of the theme chips, which are rebuilt on every language
// change.
const char* themeKey(AppTheme theme)
{
    switch (theme) {
    case AppTheme::system:
        return "settings.themeSystem";
    case AppTheme::dark:
        return "settings.themeDark";
    case AppTheme::light:
        return "settings.themeLight";
    }
    return "";
}

// A row with zero margins, so the spacing between controls comes only from the enclosing layouts.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

GeneralSettingsView::GeneralSettingsView(AudioEngine& engine, AppSettings& settings,
                                         LocalizationManager& localization,
                                         std::function<void()> showWelcomePage, QWidget* parent)
    : SettingsPage(parent), m_engine(engine), m_settings(settings), m_localization(localization),
      m_showWelcomePage(std::move(showWelcomePage))
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(group("settings.language", buildLanguage()));
    column->addWidget(group("settings.appearance", buildAppearance()));
    column->addWidget(group("settings.general", buildGeneral()));
    column->addWidget(group("settings.devices", buildDevices()));
    column->addStretch(1);
    setWidget(page);
    page->setAutoFillBackground(false);

    // relabel must run once after every builder has registered its closures. Until then the labels
    // are empty and the theme chips do not exist, and followSettings' theme handler relies on the
    // chips being there.
    followSettings();
    relabel();
}

// The label starts empty and gets its text from the closure on each relabel. The closure keeps the
// key pointer itself, so the key must outlive the page; the string literals passed here do.
RoleLabel* GeneralSettingsView::label(const char* key, qreal size, QFont::Weight weight, RoleLabel::Role role)
{
    auto* text = new RoleLabel(QString(), size, weight, role);
    text->setHeightFollowsText(true);
    m_relabel.push_back([this, text, key] { text->setText(m_localization.t(QString::fromLatin1(key))); });
    return text;
}

QWidget* GeneralSettingsView::buildLanguage()
{
    auto* language = new QWidget;
    auto* languageLayout = new QVBoxLayout(language);
    languageLayout->setContentsMargins(0, 0, 0, 0);
    languageLayout->setSpacing(10);
    m_language = new QComboBox;
    m_language->setFixedWidth(190);
    // Each item's index is its position in allAppLanguages. setCurrentIndex(int(language)) and the
    // lookup in the handler both assume that this position equals the enum value.
    for (AppLanguage each : allAppLanguages)
        m_language->addItem(nativeName(each), QVariant::fromValue(int(each)));
    m_language->setCurrentIndex(int(m_localization.language()));
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_localization.setLanguage(allAppLanguages[std::size_t(index)]); });
    languageLayout->addWidget(m_language, 0, Qt::AlignLeft);
    languageLayout->addWidget(label("settings.languageHint", 10, QFont::Medium, &Palette::textTertiary));
    return language;
}

QWidget* GeneralSettingsView::buildAppearance()
{
    auto* appearance = new QWidget;
    auto* appearanceLayout = new QVBoxLayout(appearance);
    appearanceLayout->setContentsMargins(0, 0, 0, 0);
    appearanceLayout->setSpacing(10);
    QHBoxLayout* themeRow = row(10);
    themeRow->addWidget(label("settings.theme", 11.5, QFont::Medium, &Palette::textSecondary));
    themeRow->addStretch(1);
    m_themeHolder = new QWidget;
    auto* themeHolderLayout = new QHBoxLayout(m_themeHolder);
    themeHolderLayout->setContentsMargins(0, 0, 0, 0);
    themeRow->addWidget(m_themeHolder);
    appearanceLayout->addLayout(themeRow);
    QHBoxLayout* iconRow = row(10);
    iconRow->addWidget(label("settings.menuBarStyle", 11.5, QFont::Medium, &Palette::textSecondary));
    iconRow->addStretch(1);
    QHBoxLayout* icons = row(6);
    // The buttons are stored in the order of allMenuBarIconStyles. iconStyleButton indexes them by
    // the enum's value, so the two orders must agree.
    for (MenuBarIconStyle style : allMenuBarIconStyles) {
        auto* button = new IconStyleButton(style, m_settings, appearance);
        connect(button, &QAbstractButton::clicked, this,
                [this, style] { m_settings.setMenuBarStyle(style); });
        // The tooltip doubles as the accessible name. Both are set again on each relabel.
        m_relabel.push_back([this, button, style] {
            button->setToolTip(m_localization.t(QString::fromLatin1(helpKey(style))));
            button->setAccessibleName(button->toolTip());
        });
        icons->addWidget(button);
        m_iconButtons.push_back(button);
    }
    iconRow->addLayout(icons);
    appearanceLayout->addLayout(iconRow);
    return appearance;
}

QWidget* GeneralSettingsView::buildGeneral()
{
    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    generalLayout->setSpacing(10);
    m_launchAtLogin = switchRow(*generalLayout, "settings.launchAtLogin", m_settings.launchAtLogin(),
                                &AppSettings::setLaunchAtLogin, &AppSettings::launchAtLoginChanged);
    m_showDockIcon = switchRow(*generalLayout, "settings.showDockIcon", m_settings.showDockIcon(),
                               &AppSettings::setShowDockIcon, &AppSettings::showDockIconChanged);
    m_openPanelOnLaunch =
        switchRow(*generalLayout, "settings.openPanelOnLaunch", m_settings.openPanelOnLaunch(),
                  &AppSettings::setOpenPanelOnLaunch, &AppSettings::openPanelOnLaunchChanged);
    generalLayout->addLayout(buildWelcomeHint());
    return general;
}

// A user's click writes the setting through `set`. The setting's `changed` signal sets the switch
// back, so a change made elsewhere also shows. setChecked does not emit clicked, so the two
// connections never loop.
SwitchToggle* GeneralSettingsView::switchRow(QVBoxLayout& into, const char* key, bool on,
                                             void (AppSettings::*set)(bool),
                                             void (AppSettings::*changed)(bool))
{
    QHBoxLayout* line = row(6);
    line->addWidget(label(key, 11.5, QFont::Medium, &Palette::textSecondary));
    line->addStretch(1);
    auto* toggle = new SwitchToggle;
    toggle->setChecked(on);
    // The switch has no text of its own; its accessible name is its label's translated text.
    m_relabel.push_back(
        [this, toggle, key] { toggle->setAccessibleName(m_localization.t(QString::fromLatin1(key))); });
    connect(toggle, &QAbstractButton::clicked, this,
            [this, set](bool checked) { (m_settings.*set)(checked); });
    connect(&m_settings, changed, toggle, [toggle](bool value) { toggle->setChecked(value); });
    line->addWidget(toggle);
    into.addLayout(line);
    return toggle;
}

QHBoxLayout* GeneralSettingsView::buildWelcomeHint()
{
    QHBoxLayout* hint = row(8);
    RoleLabel* hintText = label("settings.openPanelOnLaunchHint", 10, QFont::Medium, &Palette::textTertiary);
    hintText->setWordWrap(true);
    hint->addWidget(hintText, 1);
    m_replay = new PlainButton(QString(), 10, QFont::Medium, &Palette::accent);
    m_relabel.push_back([this] { m_replay->setText(m_localization.t(QStringLiteral("onboarding.replay"))); });
    // The callback may be empty. In that case the button does nothing.
    connect(m_replay, &QAbstractButton::clicked, this, [this] {
        if (m_showWelcomePage)
            m_showWelcomePage();
    });
    hint->addWidget(m_replay);
    return hint;
}

QWidget* GeneralSettingsView::buildDevices()
{
    auto* devices = new QWidget;
    auto* devicesLayout = new QVBoxLayout(devices);
    devicesLayout->setContentsMargins(0, 0, 0, 0);
    // The reset button is drawn in meterHigh, the same colour confirmReset gives the dialog's
    // reset button.
    m_reset = new PlainButton(QString(), 11, QFont::Medium, &Palette::meterHigh);
    m_reset->setFill(&Palette::meterHigh, 0.1, 7);
    m_reset->setBorder(&Palette::meterHigh, 0.3);
    m_reset->setPadding(QMargins(10, 6, 10, 6));
    m_relabel.push_back([this] { m_reset->setText(m_localization.t(QStringLiteral("settings.resetAll"))); });
    connect(m_reset, &QAbstractButton::clicked, this, &GeneralSettingsView::confirmReset);
    devicesLayout->addWidget(m_reset, 0, Qt::AlignLeft);
    return devices;
}

void GeneralSettingsView::followSettings()
{
    // m_themeChips is only ever assigned a SegmentedChips<AppTheme> in rebuildThemeChips, and this
    // cast relies on that. A theme set elsewhere moves the selection without rebuilding the chips.
    connect(&m_settings, &AppSettings::themeChanged, this, [this](AppTheme theme) {
        static_cast<SegmentedChips<AppTheme>*>(m_themeChips)->setSelection(theme);
    });
    connect(&m_settings, &AppSettings::menuBarStyleChanged, this, [this] {
        for (QAbstractButton* button : m_iconButtons)
            button->update();
    });
    // The picker is synced before relabel, so its shown item matches the language the texts are
    // about to be looked up in.
    connect(&m_localization, &LocalizationManager::languageChanged, this, [this](AppLanguage language) {
        m_language->setCurrentIndex(int(language));
        relabel();
    });
}

// The names are not looked up, so each one reads the same whatever the interface language is.
QString GeneralSettingsView::nativeName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::english:
        return QStringLiteral("English");
    case AppLanguage::simplifiedChinese:
        return QStringLiteral("简体中文");
    case AppLanguage::traditionalChinese:
        return QStringLiteral("繁體中文");
    case AppLanguage::japanese:
        return QStringLiteral("日本語");
    case AppLanguage::korean:
        return QStringLiteral("한국어");
    case AppLanguage::german:
        return QStringLiteral("Deutsch");
    case AppLanguage::french:
        return QStringLiteral("Français");
    case AppLanguage::spanish:
        return QStringLiteral("Español");
    }
    return {};
}

QAbstractButton* GeneralSettingsView::iconStyleButton(MenuBarIconStyle style) const
{
    // Indexes by the enum's value and relies on buildAppearance having filled m_iconButtons in
    // enum order.
    return m_iconButtons[std::size_t(style)];
}

// Each holder contains the header that its relabel closure made most recently. A holder without a
// header is skipped.
QStringList GeneralSettingsView::groupTitles() const
{
    QStringList titles;
    for (QWidget* holder : m_groupHeaders) {
        if (auto* header = holder->findChild<SectionHeader*>())
            titles.append(header->shownTitle());
    }
    return titles;
}

QWidget* GeneralSettingsView::group(const char* titleKey, QWidget* content)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    // The header's title is fixed when it is made, so a new language gets a new header.
    auto* headerHolder = new QWidget;
    auto* headerLayout = new QVBoxLayout(headerHolder);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    // On the first relabel findChild returns null and the delete does nothing. On each later
    // relabel, the old header is removed before its replacement is added, so a holder never holds
    // two headers.
    m_relabel.push_back([this, headerHolder, headerLayout, titleKey] {
        delete headerHolder->findChild<SectionHeader*>();
        headerLayout->addWidget(new SectionHeader(m_localization.t(QString::fromLatin1(titleKey))));
    });
    m_groupHeaders.push_back(headerHolder);
    layout->addWidget(headerHolder);
    auto* surface = new SurfacePanel(9);
    auto* surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(11, 11, 11, 11);
    surfaceLayout->addWidget(content);
    layout->addWidget(surface);
    return box;
}

void GeneralSettingsView::rebuildThemeChips()
{
    // The chips' titles are fixed when they are made, so a new language gets new chips.
    delete m_themeChips;
    // The initial selection comes from the settings, so new chips show the current theme. Choosing
    // a chip writes the setting, and themeChanged then updates the selection.
    auto* chips = new SegmentedChips<AppTheme>(
        std::vector<AppTheme>(allAppThemes.begin(), allAppThemes.end()),
        [this](const AppTheme& theme) { return m_localization.t(QString::fromLatin1(themeKey(theme))); },
        m_settings.theme(), [this](const AppTheme& theme) { m_settings.setTheme(theme); });
    chips->setAccessibleName(m_localization.t(QStringLiteral("settings.theme")));
    m_themeChips = chips;
    m_themeHolder->layout()->addWidget(chips);
}

void GeneralSettingsView::relabel()
{
    // The picker's accessible name is set here directly rather than through a closure in
    // m_relabel.
    m_language->setAccessibleName(m_localization.t(QStringLiteral("settings.language")));
    for (const auto& apply : m_relabel)
        apply();
    // The chips are rebuilt after the closures, on every relabel, the first one included.
    rebuildThemeChips();
}

void GeneralSettingsView::confirmReset()
{
    // m_confirmation is a QPointer. It becomes null once the dialog closes and is deleted through
    // WA_DeleteOnClose, so a click while the dialog is open does nothing, and a click after it has
    // closed opens a new one.
    if (m_confirmation)
        return;
    auto* dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(m_localization.t(QStringLiteral("settings.resetAll")));
    dialog->setText(m_localization.t(QStringLiteral("settings.resetAll")));
    dialog->setInformativeText(m_localization.t(QStringLiteral("settings.resetAllBody")));
    QPushButton* reset = dialog->addButton(m_localization.t(QStringLiteral("settings.resetAll")),
                                           QMessageBox::DestructiveRole);
    // Drawn in the page's destructive colour, the reset button's own, so it does not look like Cancel.
    QPalette destructive = reset->palette();
    destructive.setColor(QPalette::ButtonText, Palette::of(this).meterHigh);
    reset->setPalette(destructive);
    QPushButton* cancel =
        dialog->addButton(m_localization.t(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter and Esc both leave the settings
    // untouched.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // Only a click on the reset button resets the applications' states. Cancel, Esc and closing
    // the window do nothing.
    connect(dialog, &QMessageBox::buttonClicked, this, [this, reset](QAbstractButton* clicked) {
        if (clicked == reset)
            m_engine.resetAllAppStates();
    });
    m_confirmation = dialog;
    // open() shows the dialog as window-modal and returns at once. The answer arrives later
    // through buttonClicked.
    dialog->open();
}
