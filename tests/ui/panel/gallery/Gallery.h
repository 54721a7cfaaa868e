// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel gallery's subjects: each file registers the views it shows with GALLERY_SUBJECT, and
// the gallery's main renders every subject in each palette and language over one engine on the
// simulated audio system (Built-in Speakers, Studio Monitors, Buds Pro and a television; a music
// player playing a tune, a video call that is quiet).

#include <QString>

#include <functional>
#include <vector>

class AudioEngine;
class LocalizationManager;
class QWidget;

namespace sim {
class SimulatedAudioHardware;
}

struct GalleryContext {
    AudioEngine& engine;
    LocalizationManager& localization;
    sim::SimulatedAudioHardware& hardware;

    // Plays `seconds` of audio, taking spectrum snapshots of `appID` at the editor's rate on the
    // way, so its bars have settled as an open editor would show them.
    void play(double seconds, const QString& appID);
};

// The ids of the scenario's applications.
namespace GalleryApps {
inline const QString player = QStringLiteral("org.example.Music");
inline const QString call = QStringLiteral("org.example.Call");
} // namespace GalleryApps

struct GallerySubject {
    QString name;
    // The width the view is shown at; its height is its own.
    int width;
    // Sets the engine up and builds the view. The engine's per-application states are reset before
    // each subject.
    std::function<QWidget*(GalleryContext&)> make;
};

class GalleryRegistry {
public:
    static std::vector<GallerySubject>& subjects();

    struct Registration {
        Registration(const char* name, int width, std::function<QWidget*(GalleryContext&)> make);
    };
};

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
// GALLERY_SUBJECT("name", width, [](GalleryContext& context) -> QWidget* { ... });
#define GALLERY_SUBJECT(name, width, make)                                                                   \
    static const GalleryRegistry::Registration GALLERY_CONCAT(galleryRegistration, __LINE__)(name, width,    \
                                                                                             make)
