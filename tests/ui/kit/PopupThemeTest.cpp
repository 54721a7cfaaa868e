// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/PopupTheme.h"

#include "ui/kit/Palette.h"
#include "ui/kit/QtPalette.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

struct Scheme {
    const char* name;
    const Palette& palette;
    const Palette& other;
};

const Scheme schemes[] = {
    {"dark", Palette::dark(), Palette::light()},
    {"light", Palette::light(), Palette::dark()},
};

// Each kind of window our views open, made as the views make it, in each scheme, after the other
// scheme was in force.
TEST(PopupTheme, EveryPopupWeOpenTakesThePaletteInForce)
{
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        const Palette& p = scheme.palette;

        PopupTheme::apply(scheme.other);
        QWidget window;
        window.setPalette(QtPalette::from(scheme.other));
        auto* layout = new QVBoxLayout(&window);
        auto* rates = new QComboBox;
        rates->addItems({QStringLiteral("44.1 kHz"), QStringLiteral("48 kHz")});
        layout->addWidget(rates);
        window.show();

        // The decision the program takes when the scheme changes: popups first, then its windows.
        PopupTheme::apply(p);
        window.setPalette(QtPalette::from(p));

        QMenu* menu = new QMenu(&window);
        menu->addAction(QStringLiteral("Set as Default"));
        menu->ensurePolished();
        EXPECT_EQ(menu->palette().color(QPalette::Window), p.surfaceRaised);
        EXPECT_EQ(menu->palette().color(QPalette::WindowText), p.textPrimary);
        EXPECT_EQ(menu->palette().color(QPalette::Highlight), p.surfaceHover);
        EXPECT_EQ(menu->palette().color(QPalette::HighlightedText), p.textPrimary);

        // Where the style draws the list as a menu (X11) it takes the menus' colours, elsewhere those
        // of the window it opens from: ours either way, never the desktop's.
        rates->showPopup();
        const QPalette list = rates->view()->palette();
        const QColor base = list.color(QPalette::Base);
        EXPECT_TRUE(base == p.surfaceRaised || base == p.canvasDeep) << base.name().toStdString();
        EXPECT_EQ(list.color(QPalette::Text), p.textPrimary);
        const QColor highlight = list.color(QPalette::Highlight);
        EXPECT_TRUE(highlight == p.surfaceHover || highlight == p.accent) << highlight.name().toStdString();
        rates->hidePopup();

        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), p.surfaceRaised);
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), p.textPrimary);

        auto* dialog = new QMessageBox(&window);
        dialog->setText(QStringLiteral("Reset all settings?"));
        dialog->ensurePolished();
        EXPECT_EQ(dialog->palette().color(QPalette::Window), p.canvas);
        EXPECT_EQ(dialog->palette().color(QPalette::WindowText), p.textPrimary);
        EXPECT_EQ(dialog->palette().color(QPalette::Button), p.surfaceRaised);
    }
}

} // namespace
