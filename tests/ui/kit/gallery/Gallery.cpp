// SPDX-License-Identifier: GPL-3.0-or-later
// Draws each kit control, in its usual states, on the palette's canvas in the dark and the light
// theme, and writes one PNG per control and theme (at twice the point size) into the folder given
// on the command line; then each control that takes the keyboard with its focus ring, as Tab
// leaves it, one under the other. Exits non-zero when an image cannot be written.

#include "ui/kit/BandFader.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Fader.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/InsetWell.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/LevelMeter.h"
#include "ui/kit/LogoMark.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PanelSurface.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/SegmentedChips.h"
#include "ui/kit/SettingsGlyphLink.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/ThemedRoot.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The page every control is shown on: the palette's canvas.
class Canvas : public QWidget {
protected:
    // Fills with the canvas of the palette its nearest root resolves to, so each page's background
    // follows the scheme being rendered.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::of(this).canvas); }
};

// A panel or a well around a caption, the way the settings pages and the equaliser use them.
class SurfaceSample : public QWidget {
public:
    // `well` chooses InsetWell with radius 8; otherwise PanelSurface with radius 12 is used.
    SurfaceSample(bool well, QWidget* parent = nullptr) : QWidget(parent), m_well(well)
    {
        setFixedSize(160, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::of(this);
        QPainter painter(this);
        const QRectF frame(rect());
        const qreal radius = m_well ? 8.0 : 12.0;
        // The surface's behind layer is painted before the caption and its over layer after it, so
        // the caption sits between the two layers, as content does.
        m_well ? InsetWell::paintBehind(painter, frame, radius, palette)
               : PanelSurface::paintBehind(painter, frame, radius, palette);
        painter.setFont(KitFont::system(12, QFont::Medium));
        painter.setPen(palette.textPrimary);
        painter.drawText(frame, Qt::AlignCenter,
                         m_well ? QStringLiteral("InsetWell") : QStringLiteral("PanelSurface"));
        m_well ? InsetWell::paintOver(painter, frame, radius, palette)
               : PanelSurface::paintOver(painter, frame, radius, palette);
    }

private:
    bool m_well;
};

// The brand's status images side by side; they are templates the desktop tints, drawn here as they are.
class StatusImages : public QWidget {
public:
    // Allows four 24-point cells spaced 30 apart.
    StatusImages() { setFixedSize(4 * 30, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        int x = 0;
        for (BrandIcon::Style style : BrandIcon::allStyles) {
            // Each status image is drawn at 18 points, inset 3, on a near-white square, since the
            // images are shown untinted.
            painter.fillRect(QRect(x, 0, 24, 24), QColor(255, 255, 255, 200));
            painter.drawImage(QRectF(x + 3, 3, 18, 18), BrandIcon::statusImage(style));
            x += 30;
        }
    }
};

// Values the controls show: volume, boost, a full fader; ten band gains around the range.
float volume = 0.62f;
float boost = 2.0f;
float full = 1.0f;
// The gains cover the −18…18 range the band faders are given, including both ends, 0.03 just off
// zero, and values in between.
float bandGains[10] = {0.0f, 3.0f, 9.0f, 4.5f, 0.03f, -2.0f, -6.5f, -12.0f, 18.0f, -18.0f};
// The frequency handed to each band fader; each value roughly doubles the one before, from 32 to
// 16000.
const float bandFrequencies[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Both closures hold a reference to `value`, so the variable must outlive every control bound to
// it; here every bound variable is a global or a function-local static.
FloatBinding bound(float& value)
{
    return FloatBinding{[&value] { return value; }, [&value](float v) { value = v; }};
}

// Sends a synthetic enter event at the widget's centre, so the control paints its hover state
// without any real pointer; no move or leave event follows.
void hover(QWidget* widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent event(inside, inside, inside);
    QApplication::sendEvent(widget, &event);
}

// Lays the widgets out left to right, 10 points apart. The trailing stretch keeps them at their
// natural widths, packed to the left.
QWidget* row(std::vector<QWidget*> widgets)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return holder;
}

QWidget* faders()
{
    // The volume fader and the disabled one share the `volume` binding, so both show 0.62. Boost
    // uses the range 1…4 and the warm colour.
    auto* volumeFader = new Fader(bound(volume), 0.0f, 1.0f, &Palette::accent, 0.01f, 16);
    auto* boostFader = new Fader(bound(boost), 1.0f, 4.0f, &Palette::warm, 0.01f, 16);
    auto* disabled = new Fader(bound(volume), 0.0f, 1.0f, &Palette::accent, 0.01f, 16);
    disabled->setEnabled(false);
    // `full` is 1.0, the fader's maximum, so this fader is shown at the top of its range.
    auto* fullFader = new Fader(bound(full), 0.0f, 1.0f, &Palette::accent, 0.01f, 22);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (Fader* fader : {volumeFader, boostFader, disabled, fullFader}) {
        // The same fixed width for every fader keeps their tracks the same length in the image.
        fader->setFixedWidth(220);
        layout->addWidget(fader);
    }
    return holder;
}

QWidget* bandFaders()
{
    std::vector<QWidget*> bands;
    for (int band = 0; band < 10; ++band)
        bands.push_back(
            new BandFader(bandFrequencies[band], bound(bandGains[band]), -18.0f, 18.0f, band < 7, 72));
    return row(bands);
}

QWidget* meters()
{
    std::vector<QWidget*> all;
    // Five left/right pairs, from silence up to 1.3 on the right channel, which exceeds 1.0.
    for (const auto& [left, right] : {std::pair{0.0f, 0.0f}, std::pair{0.05f, 0.1f}, std::pair{0.5f, 0.4f},
                                      std::pair{0.8f, 0.7f}, std::pair{1.0f, 1.3f}})
        all.push_back(new LevelMeter(left, right, 3, 30, 14));
    return row(all);
}

QWidget* glyphButtons()
{
    // Hovered copies of the plain and the active button are placed right after their unhovered
    // twins, so each state can be compared with its neighbour in the row.
    auto* hovered =
        new GlyphButton(QStringLiteral("speaker.wave.2.fill"), 11, false, &Palette::accent, {}, {});
    hover(hovered);
    auto* activeHovered =
        new GlyphButton(QStringLiteral("slider.vertical.3"), 11, true, &Palette::accent, {}, {});
    hover(activeHovered);
    auto* link = new SettingsGlyphLink(13);
    return row(
        {new GlyphButton(QStringLiteral("speaker.wave.2.fill"), 11, false, &Palette::accent, {}, {}), hovered,
         new GlyphButton(QStringLiteral("speaker.slash.fill"), 11, true, &Palette::meterHigh, {}, {}),
         new GlyphButton(QStringLiteral("slider.vertical.3"), 11, true, &Palette::accent, {}, {}),
         activeHovered, new GlyphButton(QStringLiteral("power"), 14, false, &Palette::accent, {}, {}), link});
}

QWidget* pills()
{
    // Only this pill is hovered. The last pill passes an explicit colour for its symbol; the
    // others pass an empty one.
    auto* hot = new PillLabel(QStringLiteral("Source code"), QStringLiteral("doc.text"), {}, true);
    hover(hot);
    return row({new PillLabel(QStringLiteral("Version 1.0"), {}, {}, false),
                new PillLabel(QStringLiteral("GPL-3.0"), QStringLiteral("tag"), {}, true), hot,
                new PillLabel(QStringLiteral("macOS 14.2+"), QStringLiteral("checkmark.circle.fill"),
                              QColor(59, 224, 190), false)});
}

QWidget* chips()
{
    const std::vector<QString> themes{QStringLiteral("System"), QStringLiteral("Dark"),
                                      QStringLiteral("Light")};
    // The items are strings that are their own titles. "none" is not among them, so the second
    // strip shows no chip selected.
    const auto title = [](const QString& item) { return item; };
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SegmentedChips<QString>(themes, title, QStringLiteral("Dark"), {}));
    layout->addWidget(new SegmentedChips<QString>(themes, title, QStringLiteral("none"), {}));
    return holder;
}

QWidget* sectionHeaders()
{
    auto* holder = new QWidget;
    // A fixed width gives the rules a definite length, one header with a trailing button and one
    // without.
    holder->setFixedWidth(300);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SectionHeader(QStringLiteral("Devices")));
    layout->addWidget(
        new SectionHeader(QStringLiteral("Applications"),
                          new GlyphButton(QStringLiteral("eye.slash"), 10, false, &Palette::accent, {}, {})));
    return holder;
}

QWidget* surfaces()
{
    return row({new SurfaceSample(false), new SurfaceSample(true)});
}

QWidget* brand()
{
    return row({new LogoMark(24), new LogoMark(44), new LogoMark(60), new StatusImages});
}

// The controls that take the keyboard, each drawn in a window of its own with the focus on it.
QImage focusedControls(ThemedRoot::ColorScheme scheme)
{
    // Static because the capture-less makers below cannot refer to locals, and the bound controls
    // keep references to these values.
    static float gain = 4.5f;
    static float headroom = 0.62f;
    // Each maker builds a fresh control, so every control gets its own window with focus on it
    // alone.
    const std::vector<std::function<QWidget*()>> makers = {
        [] { return new Fader(bound(headroom), 0.0f, 1.0f, &Palette::accent, 0.01f, 14); },
        [] { return new BandFader(125.0f, bound(gain), -18.0f, 18.0f, true, 72); },
        [] {
            return new GlyphButton(QStringLiteral("speaker.wave.2.fill"), 10, false, &Palette::accent, {},
                                   {});
        },
        [] {
            return new GlyphButton(QStringLiteral("slider.vertical.3"), 10, true, &Palette::accent, {}, {});
        },
        [] { return new SettingsGlyphLink(13); },
        [] {
            auto* button = new PlainButton(QStringLiteral("Reset every application"), 11, QFont::Medium,
                                           &Palette::meterHigh);
            button->setFill(&Palette::meterHigh, 0.1, 7);
            button->setBorder(&Palette::meterHigh, 0.3);
            button->setPadding(QMargins(10, 6, 10, 6));
            return button;
        },
        [] { return new PlainButton(QStringLiteral("Show"), 10, QFont::Medium, &Palette::accent); },
        [] {
            return new SegmentedChips<QString>(
                {QStringLiteral("System"), QStringLiteral("Dark"), QStringLiteral("Light")},
                [](const QString& item) { return item; }, QStringLiteral("Dark"), {});
        },
        [] {
            auto* glyph =
                new SymbolLabel(QStringLiteral("speaker.fill"), 8, &Palette::textTertiary, QSize(14, 14));
            glyph->setTapAction([] {});
            return glyph;
        },
    };
    std::vector<QImage> shots;
    for (const auto& make : makers) {
        auto* page = new Canvas;
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(12, 8, 12, 8);
        QWidget* control = make();
        // Faders get the same fixed width of 220 as on their gallery page, which leaves room
        // beside them for the window's 260 width.
        if (qobject_cast<Fader*>(control))
            control->setFixedWidth(220);
        layout->addWidget(control);
        layout->addStretch();
        ThemedRoot root(page);
        root.setColorScheme(scheme);
        root.resize(260, root.sizeHint().height());
        root.show();
        QCoreApplication::processEvents();
        root.activateWindow();
        // Waits up to 100 rounds of 10 ms for the window to become active. The focus set below is
        // meant to land as it would in an active window, as when a user presses Tab.
        for (int wait = 0; wait < 100 && !root.isActiveWindow(); ++wait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // From no control to this one, as the first Tab does (the window focused its first control
        // when it became active).
        root.setFocus();
        // Focusing the root first takes focus off whatever control the window picked on
        // activation, so this control then gets a fresh focus-in with the Tab reason.
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Renders at twice the size; resetting the ratio to 1 afterwards makes the painter below
        // place the 2× pixels one for one, without scaling them down.
        QImage shot(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2.0);
        shot.fill(Qt::transparent);
        root.render(&shot);
        // Laid one under the other pixel for pixel.
        shot.setDevicePixelRatio(1.0);
        shots.push_back(shot);
    }
    int height = 0;
    for (const QImage& shot : shots)
        height += shot.height();
    // 520 is the 260-point window width doubled; the shots are stacked top to bottom in maker
    // order.
    QImage image(520, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    int y = 0;
    for (const QImage& shot : shots) {
        painter.drawImage(QPoint(0, y), shot);
        y += shot.height();
    }
    return image;
}

bool writeImage(const std::function<QWidget*()>& make, const QString& name, ThemedRoot::ColorScheme scheme,
                const QDir& folder)
{
    // Each control sits on a canvas with a 16-point margin, and adjustSize then fits the window to
    // it.
    auto* page = new Canvas;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(make());
    ThemedRoot root(page);
    root.setColorScheme(scheme);
    root.adjustSize();
    root.show();
    QCoreApplication::processEvents();

    QImage image(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    root.render(&image);
    // The file is named after the control and the scheme, for example fader-dark.png and
    // fader-light.png.
    const QString file = folder.filePath(
        QStringLiteral("%1-%2.png").arg(name, scheme == ThemedRoot::ColorScheme::Light ? "light" : "dark"));
    // A failed save is reported and returns false; the caller goes on to the remaining images.
    if (!image.save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform by default so the gallery runs without a display; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument names the output folder; without one, "gallery" is used, relative to the
    // working directory.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir folder;
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!folder.mkpath(output)) {
        std::fprintf(stderr, "could not create %s\n", qPrintable(output));
        return 1;
    }
    folder.setPath(output);

    // The makers are called once per scheme, so each image is drawn from freshly built widgets.
    const std::pair<const char*, std::function<QWidget*()>> controls[] = {
        {"fader", faders},
        {"band-fader", bandFaders},
        {"level-meter", meters},
        {"glyph-button", glyphButtons},
        {"pill-label", pills},
        {"segmented-chips", chips},
        {"section-header", sectionHeaders},
        {"surfaces", surfaces},
        {"brand", brand},
    };
    bool written = true;
    for (const auto& [name, make] : controls) {
        for (auto scheme : {ThemedRoot::ColorScheme::Dark, ThemedRoot::ColorScheme::Light})
            written = writeImage(make, QString::fromLatin1(name), scheme, folder) && written;
    }
    for (auto scheme : {ThemedRoot::ColorScheme::Dark, ThemedRoot::ColorScheme::Light}) {
        const QString file =
            folder.filePath(QStringLiteral("focus-ring-%1.png")
                                .arg(scheme == ThemedRoot::ColorScheme::Light ? "light" : "dark"));
        // The focus-ring sheets are written for both schemes in the same way, and a failure here
        // also turns `written` false.
        if (!focusedControls(scheme).save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            written = false;
        }
    }
    // Exits with 1 when any image failed to be written, and 0 otherwise.
    return written ? 0 : 1;
}
