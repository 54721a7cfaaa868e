// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ThemedRoot.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>

namespace {

// Paints itself in its palette's canvas and counts how often it is painted.
class CanvasProbe : public QWidget {
public:
    // The fixed 10×10 size keeps the sampled point (5, 5) inside the probe.
    explicit CanvasProbe(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(10, 10); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        // The palette is looked up at paint time, so a scheme change shows only once the probe is
        // repainted.
        QPainter(this).fillRect(rect(), Palette::of(this).canvas);
    }
};

TEST(ThemedRoot, WidgetsTakeThePaletteOfTheirNearestRootAndDarkWithoutOne)
{
    QWidget loose;
    // Both a widget with no ThemedRoot above it and a null pointer resolve to the dark palette;
    // comparing addresses checks that the same shared object is returned.
    EXPECT_EQ(&Palette::of(&loose), &Palette::dark());
    EXPECT_EQ(&Palette::of(nullptr), &Palette::dark());

    // Widgets created inside the root's content, and the root itself, take its Light scheme.
    ThemedRoot outer(new QWidget);
    outer.setColorScheme(ThemedRoot::ColorScheme::Light);
    auto* deep = new QWidget(outer.content());
    EXPECT_EQ(&Palette::of(deep), &Palette::light());
    EXPECT_EQ(&Palette::of(&outer), &Palette::light());

    // A nested root with its default scheme overrides the outer Light one for its own children,
    // because the nearest root decides.
    auto* inner = new ThemedRoot(nullptr, outer.content());
    auto* innerChild = new QWidget(inner);
    EXPECT_EQ(&Palette::of(innerChild), &Palette::dark());

    // Switching the outer root back changes what `deep` resolves to, with no re-parenting needed.
    outer.setColorScheme(ThemedRoot::ColorScheme::Dark);
    EXPECT_EQ(&Palette::of(deep), &Palette::dark());
}

TEST(ThemedRoot, ChangingTheSchemeRepaintsTheWholeTreeInItsNewColours)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* nested = new QWidget;
    auto* probe = new CanvasProbe(nested);
    layout->addWidget(nested);
    ThemedRoot root(content);
    root.resize(50, 50);
    root.show();
    // Lets the paint events queued by show() run before the probe is rendered and its paint count
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(kittest::render(*probe).pixelColor(5, 5), Palette::dark().canvas);

    const int paintsBefore = probe->paints;
    root.setColorScheme(ThemedRoot::ColorScheme::Light);
    QCoreApplication::processEvents();
    // The scheme change must itself trigger a repaint of the nested probe, not only change what a
    // later render would show.
    EXPECT_GT(probe->paints, paintsBefore);
    EXPECT_EQ(kittest::render(*probe).pixelColor(5, 5), Palette::light().canvas);
}

} // namespace
