// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFixture.h"

#include "ui/kit/PlainButton.h"
#include "ui/settings/AboutSettingsView.h"
#include "ui/settings/SettingsView.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// Stands in for the browser: remembers the addresses it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class AboutSettingsViewTest : public SettingsFixture {};

TEST_F(AboutSettingsViewTest, PillsNameVersionLicenceAndSoundServerAndTheLinkOpensTheSourcePage)
{
    openWindow();
    AboutSettingsView& about = *window->view()->aboutPage();
    const QString version = QCoreApplication::applicationVersion().isEmpty()
                                ? QStringLiteral("1.0")
                                : QCoreApplication::applicationVersion();
    EXPECT_EQ(about.pillTexts(),
              (QStringList{QStringLiteral("Version ") + version, QStringLiteral("GPL-3.0-or-later"),
                           QStringLiteral("PipeWire 0.3+")}));

    UrlRecorder browser;
    QDesktopServices::setUrlHandler(AboutSettingsView::sourceAddress().scheme(), &browser, "open");
    about.sourceLink()->click();
    QDesktopServices::unsetUrlHandler(AboutSettingsView::sourceAddress().scheme());
    EXPECT_EQ(browser.opened, QList<QUrl>{AboutSettingsView::sourceAddress()});
    EXPECT_TRUE(AboutSettingsView::sourceAddress().isValid());

    localization->setLanguage(AppLanguage::french);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->view()->aboutPage()->pillTexts().first(),
              localization->t(QStringLiteral("about.version")) + QLatin1Char(' ') + version);
}

} // namespace

#include "AboutSettingsViewTest.moc"
