// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutSettingsView.h"

#include "SurfacePanel.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/LogoMark.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoleLabel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The property under which each pill keeps its text, read back by pillTexts.
const char* const pillTextProperty = "pillText";

// The heading is upper-cased with one pixel of letter spacing. The body wraps, and both labels
// take the height their text needs.
QWidget* card(const QString& title, const QString& body)
{
    auto* surface = new SurfacePanel(9);
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(8);
    auto* heading = new RoleLabel(title.toUpper(), 9, QFont::Bold, &Palette::textTertiary);
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    heading->setFont(font);
    heading->setHeightFollowsText(true);
    layout->addWidget(heading);
    auto* text = new RoleLabel(body, 11, QFont::Normal, &Palette::textSecondary);
    text->setHeightFollowsText(true);
    text->setWordWrap(true);
    layout->addWidget(text);
    return surface;
}

PillLabel* pill(const QString& text, const QString& symbol)
{
    auto* label = new PillLabel(text, symbol, std::nullopt, true);
    // The text is stored a second time on the label, so pillTexts can read it back through the
    // property.
    label->setProperty(pillTextProperty, text);
    return label;
}

// The program's name over its subtitle, centred.
QVBoxLayout* names(const QString& appName, const QString& subtitleText)
{
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    auto* name = new RoleLabel(appName, 17, QFont::DemiBold, &Palette::textPrimary);
    name->setHeightFollowsText(true);
    name->setAlignment(Qt::AlignHCenter);
    names->addWidget(name);
    auto* subtitle = new RoleLabel(subtitleText, 10.5, QFont::Medium, &Palette::textTertiary);
    subtitle->setHeightFollowsText(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    names->addWidget(subtitle);
    return names;
}

// Version, licence and requirement, centred in one line.
QHBoxLayout* pills(const QString& versionWord)
{
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    pills->addStretch(1);
    pills->addWidget(
        pill(versionWord + QLatin1Char(' ') + AboutSettingsView::shortVersion(), QStringLiteral("tag")));
    pills->addWidget(pill(AboutSettingsView::licenceIdentifier(), QStringLiteral("doc.text")));
    pills->addWidget(pill(AboutSettingsView::requirement(), QStringLiteral("desktopcomputer")));
    pills->addStretch(1);
    return pills;
}

} // namespace

// These strings are fixed and not translated.
QString AboutSettingsView::licenceIdentifier()
{
    return QStringLiteral("GPL-3.0-or-later");
}

QString AboutSettingsView::requirement()
{
    return QStringLiteral("PipeWire 0.3+");
}

QUrl AboutSettingsView::sourceAddress()
{
    return QUrl(QStringLiteral(QUILLMERE_SOURCE_URL));
}

QString AboutSettingsView::shortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // Falls back to "1.0" when the application version is not set.
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

AboutSettingsView::AboutSettingsView(LocalizationManager& localization, QWidget* parent)
    : SettingsPage(parent), m_localization(localization)
{
    // Every language change builds the whole page again.
    connect(&m_localization, &LocalizationManager::languageChanged, this, &AboutSettingsView::rebuild);
    rebuild();
}

QStringList AboutSettingsView::pillTexts() const
{
    QStringList texts;
    // Returns an empty list before a page is set. Otherwise it returns the texts of every
    // PillLabel under the page.
    if (widget()) {
        for (PillLabel* each : widget()->findChildren<PillLabel*>())
            texts.append(each->property(pillTextProperty).toString());
    }
    return texts;
}

void AboutSettingsView::rebuild()
{
    // The old page is detached, and its deletion waits for the event loop rather than happening at
    // once.
    if (QWidget* old = takeWidget())
        old->deleteLater();
    // Keys are Latin-1 literals, turned into QString for the lookup.
    auto t = [this](const char* key) { return m_localization.t(QString::fromLatin1(key)); };

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addSpacing(12);
    column->addWidget(new LogoMark(58), 0, Qt::AlignHCenter);
    column->addLayout(names(t("app.name"), t("app.subtitle")));
    column->addLayout(pills(t("about.version")));
    column->addWidget(card(t("about.license"), t("about.licenseBody")));
    column->addWidget(card(t("about.thanks"), t("about.thanksBody")));
    column->addWidget(buildSourceLink(t("about.source")), 0, Qt::AlignHCenter);
    column->addStretch(1);
    setWidget(page);
    // This runs after setWidget, so it is the value that holds whatever setWidget does; the page
    // paints no background of its own.
    page->setAutoFillBackground(false);
}

PlainButton* AboutSettingsView::buildSourceLink(const QString& text)
{
    // Each rebuild creates a new link. The previous one belongs to the old page and is deleted
    // with it.
    m_sourceLink = new PlainButton(text, 10, QFont::Medium, &Palette::accent);
    // Japanese and Korean draw it from a taller fallback font: it takes the height they need.
    m_sourceLink->setHeightFollowsText(true);
    // The address is opened by the desktop's own handler when the link is clicked.
    connect(m_sourceLink, &QAbstractButton::clicked, this,
            [] { QDesktopServices::openUrl(sourceAddress()); });
    return m_sourceLink;
}
