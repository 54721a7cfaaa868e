// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel views' tests: the engine on the simulated audio system's manual clock (three outputs,
// a player that plays and a chat application that is silent), an English localization manager over
// the built-in tables, and a themed window that hosts the view under test, shown offscreen.

#include "audio/fixtures/EngineFixture.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/ThemedRoot.h"

#include <QCoreApplication>
#include <QCursor>

#include <memory>

class PanelFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The pointer starts away from every window: a test that wants it somewhere puts it there,
        // and none inherits where the last one left it (rows hold their places under it).
        QCursor::setPos(-10000, -10000);
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
    }

    void TearDown() override
    {
        // Views hold the engine and the manager: they go first.
        root.reset();
        localization.reset();
        EngineFixture::TearDown();
    }

    // Shows `view` in a themed window `width` wide, at the height its layout asks for.
    template <typename View> View* host(View* view, int width)
    {
        root = std::make_unique<ThemedRoot>(view);
        root->resize(width, root->sizeHint().height());
        root->show();
        QCoreApplication::processEvents();
        return view;
    }

    const AppAudioState& stateOf(const QString& id) const { return engine->appState(id); }

    std::unique_ptr<LocalizationManager> localization;
    std::unique_ptr<ThemedRoot> root;
};
