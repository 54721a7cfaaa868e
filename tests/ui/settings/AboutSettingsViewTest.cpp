// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFixture.h"

#include "ui/kit/PlainButton.h"
#include "ui/settings/AboutSettingsView.h"
#include "ui/settings/SettingsView.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QTabWidget>

#include <QUrl>
#include <cmath>

namespace {

// Stands in for the browser: remembers the addresses it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Each call to open appends here in call order, so the later comparison with a one-element
    // list also fails if the link opened the address twice or opened a second address.
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler looks this method up by the string "open", so it must stay a slot with this
    // exact name and the url parameter, and the generated moc file included at the end is what
    // makes it callable that way.
    void open(const QUrl& url) { opened.append(url); }
};

class AboutSettingsViewTest : public SettingsFixture {};

TEST_F(AboutSettingsViewTest, PillsNameVersionLicenceAndSoundServerAndTheLinkOpensTheSourcePage)
{
    openWindow();
    AboutSettingsView& about = *window->view()->aboutPage();
    // When the application has no version set, the page's pill is expected to show "1.0", so the
    // expected text uses the same fallback.
    const QString version = QCoreApplication::applicationVersion().isEmpty()
                                ? QStringLiteral("1.0")
                                : QCoreApplication::applicationVersion();
    EXPECT_EQ(about.pillTexts(),
              (QStringList{QStringLiteral("Version ") + version, QStringLiteral("GPL-3.0-or-later"),
                           QStringLiteral("PipeWire 0.3+")}));

    UrlRecorder browser;
    // The link's scheme is routed to the recorder instead of the desktop, so the click records the
    // address rather than opening a browser; it is unset right after so no later test inherits the
    // handler.
    QDesktopServices::setUrlHandler(AboutSettingsView::sourceAddress().scheme(), &browser, "open");
    about.sourceLink()->click();
    QDesktopServices::unsetUrlHandler(AboutSettingsView::sourceAddress().scheme());
    EXPECT_EQ(browser.opened, QList<QUrl>{AboutSettingsView::sourceAddress()});
    EXPECT_TRUE(AboutSettingsView::sourceAddress().isValid());

    localization->setLanguage(AppLanguage::french);
    // Flushes deferred deletions left by the language change before the page is fetched again
    // through the view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->view()->aboutPage()->pillTexts().first(),
              localization->t(QStringLiteral("about.version")) + QLatin1Char(' ') + version);
}

// Japanese and Korean draw the link from a taller fallback font: it is as tall as that line, not cut.
TEST_F(AboutSettingsViewTest, TheSourceLinkIsWholeInJapaneseAndKorean)
{
    openWindow();
    window->view()->tabs()->setCurrentWidget(window->view()->aboutPage());
    for (AppLanguage language : {AppLanguage::japanese, AppLanguage::korean}) {
        localization->setLanguage(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        PlainButton* link = window->view()->aboutPage()->sourceLink();
        // Measures the text as a single line with the link's own font, inside a rectangle large
        // enough never to clip it.
        const QRectF line =
            QFontMetricsF(link->font())
                .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::TextSingleLine, link->text());
        // The height is rounded up, so a line of 17.2 pixels needs a button at least 18 pixels
        // tall.
        EXPECT_GE(link->height(), int(std::ceil(line.height()))) << rawValue(language).toStdString();
    }
}

} // namespace

#include "AboutSettingsViewTest.moc"
