// SPDX-License-Identifier: GPL-3.0-or-later
// The equaliser editor: a playing application's live spectrum under a curve of its own, the same
// with a preset chosen, with the equaliser bypassed, and an application that was never changed and
// has no tap (no bars); and the open preset menu.

#include "Gallery.h"

#include "audio/engine/AudioEngine.h"
#include "audio/eq/EQPresetLibrary.h"
#include "ui/panel/EQPanel.h"
#include "ui/panel/PresetMenu.h"

#include <QMenu>

namespace {

// The editor's width inside an application row of the panel.
constexpr int editorWidth = 368;

const EQPreset& preset(const QString& name)
{
    for (const EQPreset& p : EQPresetLibrary::builtIn()) {
        if (p.name == name)
            return p;
    }
    return EQPresetLibrary::builtIn().front();
}

QWidget* playingEditor(GalleryContext& context)
{
    context.engine.setExpandedApp(GalleryApps::player);
    context.play(1.5, GalleryApps::player);
    return new EQPanel(context.engine, context.localization, GalleryApps::player);
}

GALLERY_SUBJECT("editor-spectrum", editorWidth, [](GalleryContext& context) -> QWidget* {
    AudioEngine& engine = context.engine;
    const QString& app = GalleryApps::player;
    for (const auto& [band, gain] :
         {std::pair{0, 5.0f}, {1, 3.5f}, {4, -4.0f}, {5, -2.5f}, {7, 6.0f}, {9, 9.0f}})
        engine.setEQGain(gain, band, app);
    engine.setEQPreamp(-2.5f, app);
    return playingEditor(context);
});

GALLERY_SUBJECT("editor-preset", editorWidth, [](GalleryContext& context) -> QWidget* {
    context.engine.applyPreset(preset(QStringLiteral("Small Speakers")), GalleryApps::player);
    return playingEditor(context);
});

GALLERY_SUBJECT("editor-bypassed", editorWidth, [](GalleryContext& context) -> QWidget* {
    context.engine.applyPreset(preset(QStringLiteral("Rock")), GalleryApps::player);
    context.engine.setEQBandsEnabled(false, GalleryApps::player);
    return playingEditor(context);
});

GALLERY_SUBJECT("editor-untouched", editorWidth, [](GalleryContext& context) -> QWidget* {
    context.engine.setExpandedApp(GalleryApps::call);
    return new EQPanel(context.engine, context.localization, GalleryApps::call);
});

// The preset menu as it opens from the pill, with the stored preset checked; shown in place on the
// page instead of as a popup window.
GALLERY_SUBJECT("editor-preset-menu", 220, [](GalleryContext& context) -> QWidget* {
    context.engine.applyPreset(preset(QStringLiteral("Podcast")), GalleryApps::player);
    auto* holder = new QWidget;
    auto* pill = new PresetMenu(context.localization, holder);
    pill->setCurrentKey(context.engine.appStates().value(GalleryApps::player).eqPresetKey);
    pill->showMenu();
    QMenu* menu = pill->openMenu();
    menu->hide();
    menu->setParent(holder, Qt::Widget);
    menu->move(0, 0);
    menu->show();
    holder->setFixedHeight(menu->sizeHint().height());
    return holder;
});

} // namespace
