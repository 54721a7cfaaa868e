// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/RoleLabel.h"

#include "KitWidgetTesting.h"
#include "ui/kit/KitFont.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    // Installs itself as an event filter on the watched widget.
    explicit LayoutRequests(QWidget& watched) { watched.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // Returning false lets every event, layout requests included, reach the widget.
        return false;
    }
};

// The smallest rectangle holding every pixel the text was drawn on.
QRect inkOf(const QImage& image)
{
    // The box starts as an empty QRect and each pixel with any alpha, antialiased edges included,
    // is united into it. An image with nothing drawn yields an empty rect.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The readout starts at "-4.1". Text of the same width, or the same text, asks for no layout,
// while the wider "-12.0" does.
TEST(RoleLabel, AReadoutWhoseDigitsChangeAsksForNoNewLayout)
{
    struct Case {
        const char* name;
        QString text;
        bool relayout;
    };
    const Case cases[] = {
        {"same width", QStringLiteral("-5.2"), false},
        {"same text", QStringLiteral("-4.1"), false},
        {"wider", QStringLiteral("-12.0"), true},
    };
    for (const Case& c : cases) {
        QWidget row;
        auto* layout = new QVBoxLayout(&row);
        // In a monospaced font, "-5.2" and "-4.1" take the same width.
        auto* readout = new RoleLabel(KitFont::monospaced(9, QFont::Medium), &Palette::textSecondary);
        readout->setText(QStringLiteral("-4.1"));
        layout->addWidget(readout);
        row.show();
        QCoreApplication::processEvents();
        // The counter is attached only after the first show and event pass, so the initial layout
        // is not counted.
        LayoutRequests requests(row);
        readout->setText(c.text);
        QCoreApplication::processEvents();
        // Posted layout requests arrive in the processEvents above, so a count above zero means a
        // relayout was asked for.
        EXPECT_EQ(requests.count > 0, c.relayout) << c.name;
        EXPECT_EQ(readout->text(), c.text) << c.name;
    }
}

// Each label gets 80% of its natural width. At a minimum scale of 1.0 it cannot shrink and is cut.
// At 0.6 it can shrink below the roughly 0.8 needed, so the whole text fits. At 0.9 it shrinks but
// not enough, and is still cut.
TEST(RoleLabel, ALineTooLongShrinksTowardsItsMinimumScaleBeforeItIsCut)
{
    const QString text = QStringLiteral("Headroom Headroom");
    RoleLabel whole(text, 24, QFont::Medium, &Palette::textPrimary);
    whole.resize(whole.sizeHint());
    const QRect fullInk = inkOf(kittest::render(whole));
    ASSERT_FALSE(fullInk.isEmpty());

    struct Case {
        const char* name;
        qreal minimumScale;
        bool shrunk;
        bool wholeTextShown;
    };
    const Case cases[] = {
        {"cut at once", 1.0, false, false},
        {"shrunk to fit", 0.6, true, true},
        {"shrunk, then cut", 0.9, true, false},
    };
    for (const Case& c : cases) {
        RoleLabel label(text, 24, QFont::Medium, &Palette::textPrimary);
        label.setMinimumScale(c.minimumScale);
        label.resize(int(whole.width() * 0.8), whole.height());
        const QRect ink = inkOf(kittest::render(label));
        // Whether the text shrank is read from its ink height against the label drawn at full
        // size.
        EXPECT_EQ(ink.height() < fullInk.height(), c.shrunk) << c.name;
        // The whole text, shrunk, spans the width.
        if (c.wholeTextShown) {
            // The whole text, shrunk, reaches within 3 pixels of the right edge.
            EXPECT_GE(ink.right(), label.width() - 3) << c.name;
        }
    }
}

// Text that is cut shows whole as the tooltip the platform asks for when the pointer rests on it;
// text that fits (whole or shrunk) asks for none, and a tooltip of the owner's own comes first.
TEST(RoleLabel, ACutTextShowsWholeAsItsTooltip)
{
    const QString text = QStringLiteral("Music Player of Every Sound");
    struct Case {
        const char* name;
        qreal widthShare;
        qreal minimumScale;
        QString ownTip;
        bool cut;
        QString shown;
    };
    // Half the width with a minimum scale of 0.85 is still cut, because 0.85 is above 0.5. At 0.8
    // of the width, a scale of 0.7 fits the text. An owner's tooltip replaces the full text.
    const Case cases[] = {
        {"cut", 0.5, 1.0, {}, true, text},
        {"fits", 1.0, 1.0, {}, false, {}},
        {"shrunk to fit", 0.8, 0.7, {}, false, {}},
        {"shrunk and cut", 0.5, 0.85, {}, true, text},
        {"cut with a tooltip of its own", 0.5, 1.0, QStringLiteral("Help"), true, QStringLiteral("Help")},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* label = new RoleLabel(text, 12, QFont::Medium, &Palette::textPrimary, &window);
        label->setMinimumScale(c.minimumScale);
        label->setToolTip(c.ownTip);
        label->resize(int(label->sizeHint().width() * c.widthShare), label->sizeHint().height());
        window.show();
        // Clears any tooltip left by the previous case, so isVisible reflects this case alone.
        QToolTip::hideText();
        const QPoint at = label->rect().center();
        // The same ToolTip help event the platform sends when the pointer rests on the label's
        // middle.
        QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
        QApplication::sendEvent(label, &help);
        EXPECT_EQ(label->isCut(), c.cut) << c.name;
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.shown) << c.name;
        QToolTip::hideText();
    }
}

TEST(RoleLabel, ItsLinesAreAsTallAsAQLabelsWhenTheHeightFollowsTheText)
{
    // One line is the font's line, whatever the script, unless the label asks to follow its text;
    // then it, and a wrapped text at any width, measure as a QLabel does.
    const QFont font = KitFont::system(11.5, QFont::Medium);
    // The height of one line in this font, rounded up to whole pixels.
    const int fontLine = int(std::ceil(QFontMetricsF(font).height()));
    for (const QString& text : {QStringLiteral("Theme"), QStringLiteral("テーマ"),
                                QStringLiteral("Shows the panel each time you start it, from the tray.")}) {
        SCOPED_TRACE(text.toStdString());
        QLabel reference(text);
        reference.setFont(font);
        RoleLabel label(font, &Palette::textSecondary);
        label.setText(text);
        // By default the height is the font's line, whatever the script.
        EXPECT_EQ(label.sizeHint().height(), fontLine);
        // When the height follows the text, single lines and wrapped text measure as a QLabel in
        // the same font does.
        label.setHeightFollowsText(true);
        EXPECT_EQ(label.sizeHint().height(), reference.sizeHint().height());
        reference.setWordWrap(true);
        label.setWordWrap(true);
        // Each width is checked with word wrap on, down to 60, where the sentence takes several
        // lines.
        for (int width : {400, 120, 60})
            EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << width;
    }
}

TEST(RoleLabel, AWrappedTextTakesTheHeightItsWidthNeedsInALayout)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    // With no margins the label gets the page's full 140 width.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new RoleLabel(QStringLiteral("The sound server refused to let this program read what "
                                              "applications play, so their sound passes unchanged."),
                               9, QFont::Medium, &Palette::textSecondary);
    body->setWordWrap(true);
    layout->addWidget(body);
    // The stretch takes the rest of the 400-point height, so the label gets only the height its
    // width needs.
    layout->addStretch(1);
    page.resize(140, 400);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(body->height(), body->heightForWidth(140));
    // More than two single lines means the text wrapped onto at least three lines at 140 points.
    EXPECT_GT(body->height(), 2 * body->sizeHint().height());
}

} // namespace
