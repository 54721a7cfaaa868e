// SPDX-License-Identifier: GPL-3.0-or-later
// Output devices: the engine's picture of them, the default output and the taps that follow it,
// volume, mute, default and the user's hidden list.
#include "audio/engine/AudioEngine.h"

#include "audio/devices/AudioDeviceReader.h"
#include "audio/devices/AudioPropertyListener.h"
#include "audio/devices/CoreAudioProperties.h"
#include "audio/devices/DeviceVolume.h"
#include "audio/tap/AppTapController.h"
#include "platform/coreaudio/CoreAudio.h"
#include "platform/system/Log.h"
#include "platform/system/MainQueue.h"
#include "platform/system/UserDefaults.h"

#include <QPointer>

using namespace coreaudio;
namespace props = CoreAudioProperties;

// Reads the output devices (passing the stored hidden set to the reader), the input devices, the
// default output, and each listed output's volume and mute. Each value is published only when it
// differs from what the engine already holds, so a reload that finds nothing new emits no signal.
void AudioEngine::reloadDevices()
{
    // The hidden list is read from the user defaults on every reload, so hideDevice and
    // unhideDevice take effect through the reload they call.
    const QSet<QString> hidden = storedHiddenUIDs();

    const auto read = AudioDeviceReader::outputDevices(hidden);
    const QList<AudioDevice> devices(read.begin(), read.end());
    if (devices != m_outputDevices) {
        publish(m_outputDevices, devices, &AudioEngine::outputDevicesChanged);
    }

    const auto inputs = AudioDeviceReader::inputDevices();
    // Inputs are compared by uid alone, so an input whose other fields change but whose uid stays
    // is not republished. The two-range std::equal also reports a change when the counts differ.
    const bool inputsChanged =
        !std::equal(inputs.begin(), inputs.end(), m_inputDevices.begin(), m_inputDevices.end(),
                    [](const AudioInputDevice& a, const AudioInputDevice& b) { return a.uid == b.uid; });
    if (inputsChanged) {
        publish(m_inputDevices, QList<AudioInputDevice>(inputs.begin(), inputs.end()),
                &AudioEngine::inputDevicesChanged);
    }

    const std::optional<QString> newDefault = AudioDeviceReader::defaultOutputUID();
    // An optional compares unequal when only one side has a value, so losing the default output
    // (nullopt) is published too. The handler then leaves every tap where it is.
    if (newDefault != m_defaultOutputUID) {
        publish(m_defaultOutputUID, newDefault, &AudioEngine::defaultOutputUIDChanged);
        handleDefaultDeviceChange(newDefault);
    }

    // Only devices from this reload are queried, so a device that has gone or is hidden drops out
    // of both maps. A device whose volume or mute cannot be read is left out of the map, not
    // stored as 0 or false.
    QMap<QString, float> volumes;
    QMap<QString, bool> mutes;
    for (const AudioDevice& device : devices) {
        if (const auto volume = DeviceVolume::volume(device.id))
            volumes.insert(device.uid, *volume);
        if (const auto muted = DeviceVolume::isMuted(device.id))
            mutes.insert(device.uid, *muted);
    }
    if (volumes != m_deviceVolumes) {
        publish(m_deviceVolumes, volumes, &AudioEngine::deviceVolumesChanged);
    }
    if (mutes != m_deviceMutes) {
        publish(m_deviceMutes, mutes, &AudioEngine::deviceMutesChanged);
    }
}

// Only taps whose application has no explicit route are moved; an application with a route keeps
// its devices.
void AudioEngine::handleDefaultDeviceChange(const std::optional<QString>& newDefault)
{
    // With no default output there is nowhere to follow to, so taps keep their current outputs.
    if (!newDefault)
        return;
    for (auto& [id, controller] : m_controllers) {
        const bool followsDefault = !appState(id).routeDeviceUIDs;
        if (!followsDefault)
            continue;
        // A failure is logged and the loop goes on to the next tap; it is not passed to
        // reportTapError, so the view's error message does not change.
        if (const auto error = controller->switchOutputs(QStringList{*newDefault})) {
            qCCritical(lcEngine).noquote()
                << QStringLiteral("Failed to follow default device: %1").arg(error->userText());
        }
    }
}

void AudioEngine::installDeviceListeners()
{
    // Two system properties are watched, each with a listener of its own; a change to either
    // triggers a full reload.
    for (AudioObjectPropertySelector selector :
         {kAudioHardwarePropertyDefaultOutputDevice, kAudioHardwarePropertyDefaultSystemOutputDevice}) {
        // The guarded pointer makes a notification that arrives after the engine is destroyed do
        // nothing.
        QPointer<AudioEngine> engine(this);
        auto listener =
            AudioPropertyListener::create(kAudioObjectSystemObject, selector, kAudioObjectPropertyScopeGlobal,
                                          kAudioObjectPropertyElementMain, dispatchMainQueue(), [engine] {
                                              // The reload is posted to the main queue instead of
                                              // running inside the listener callback.
                                              MainQueue::post([engine] {
                                                  if (engine)
                                                      engine->reloadDevices();
                                              });
                                          });
        // A listener that could not be created is dropped without a log line, and that property
        // then goes unwatched.
        if (listener)
            m_deviceListeners.push_back(std::move(listener));
    }
}

// Searches the published list, so a hidden or vanished device is not found, and every setter below
// does nothing for it. A copy is returned.
std::optional<AudioDevice> AudioEngine::findOutputDevice(const QString& uid) const
{
    for (const AudioDevice& device : m_outputDevices) {
        if (device.uid == uid)
            return device;
    }
    return std::nullopt;
}

void AudioEngine::setDeviceVolume(float volume, const QString& uid)
{
    const auto device = findOutputDevice(uid);
    if (!device)
        return;
    // NaN becomes 0 and the value is clamped, for example 1.3 → 1.0. The clamped value is
    // published without reading the device back; the next reload publishes whatever the device
    // actually reports.
    const float v = limited(volume, 0.0f, 1.0f);
    DeviceVolume::setVolume(device->id, v);
    // The map is edited on a copy so that publish sees the new map next to the old one.
    QMap<QString, float> volumes = m_deviceVolumes;
    volumes.insert(uid, v);
    publish(m_deviceVolumes, std::move(volumes), &AudioEngine::deviceVolumesChanged);
}

void AudioEngine::toggleDeviceMute(const QString& uid)
{
    const auto device = findOutputDevice(uid);
    if (!device)
        return;
    const auto known = m_deviceMutes.constFind(uid);
    // An unknown mute state counts as unmuted, so the first toggle mutes: absent → true, known
    // true → false, known false → true.
    const bool muted = known == m_deviceMutes.cend() || !*known;
    DeviceVolume::setMuted(device->id, muted);
    QMap<QString, bool> mutes = m_deviceMutes;
    mutes.insert(uid, muted);
    publish(m_deviceMutes, std::move(mutes), &AudioEngine::deviceMutesChanged);
}

void AudioEngine::setDeviceSampleRate(double rate, const QString& uid)
{
    const auto device = findOutputDevice(uid);
    if (!device)
        return;
    // The rate is kept in neither map, so the devices are read again after the change instead of
    // being patched in place.
    DeviceVolume::setNominalSampleRate(device->id, rate);
    reloadDevices();
}

void AudioEngine::setDefaultOutput(const QString& uid)
{
    const auto device = findOutputDevice(uid);
    if (!device)
        return;
    const AudioObjectPropertyAddress address{kAudioHardwarePropertyDefaultOutputDevice,
                                             kAudioObjectPropertyScopeGlobal,
                                             kAudioObjectPropertyElementMain};
    const AudioObjectID id = device->id;
    // The status of the set call is ignored; the uid below is published whether or not the system
    // took the change.
    AudioObjectSetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, sizeof(id), &id);
    // The comparison has to come before publish, which replaces m_defaultOutputUID.
    const bool changed = m_defaultOutputUID != uid;
    publish(m_defaultOutputUID, uid, &AudioEngine::defaultOutputUIDChanged);
    // The system's notification will find the default already published and move nothing, so a
    // default chosen here moves the following taps now rather than never.
    if (changed)
        handleDefaultDeviceChange(uid);
}

QSet<QString> AudioEngine::storedHiddenUIDs() const
{
    const QVariant stored = m_defaults.value(QString::fromLatin1(hiddenDevicesKey));
    // A missing key or a value of any other type gives an empty set, and every device is then
    // shown.
    if (stored.typeId() != QMetaType::QStringList)
        return {};
    const QStringList uids = stored.toStringList();
    return QSet<QString>(uids.begin(), uids.end());
}

void AudioEngine::storeHiddenUIDs(const QSet<QString>& uids)
{
    // A set has no defined order, so the stored list's order is arbitrary; it never holds
    // duplicates.
    m_defaults.setValue(QString::fromLatin1(hiddenDevicesKey), QStringList(uids.begin(), uids.end()));
}

void AudioEngine::hideDevice(const QString& uid)
{
    QSet<QString> hidden = storedHiddenUIDs();
    hidden.insert(uid);
    storeHiddenUIDs(hidden);
    // Reloading before routes are cleared drops the device from m_outputDevices first.
    reloadDevices();

    // The states are edited on a copy and published together, so publishAppStates emits
    // appStateChanged once for each application it changed.
    AppStateMap states = m_appStates;
    bool cleared = false;
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (!it->routeDeviceUIDs || !it->routeDeviceUIDs->contains(uid))
            continue;
        // The whole route goes back to the default output, not just the hidden device.
        it->routeDeviceUIDs.reset();
        cleared = true;
        AppTapController* controller = controllerFor(it.key());
        // With no default output the route is still cleared, but the tap keeps its current
        // outputs. A failed move is discarded.
        if (controller && m_defaultOutputUID)
            (void)controller->switchOutputs(QStringList{*m_defaultOutputUID});
    }
    if (cleared)
        publishAppStates(std::move(states));
    // The state is saved even when no route was cleared.
    saveState();
}

void AudioEngine::unhideDevice(const QString& uid)
{
    QSet<QString> hidden = storedHiddenUIDs();
    hidden.remove(uid);
    storeHiddenUIDs(hidden);
    // Routes that were cleared when the device was hidden are not restored.
    reloadDevices();
}

QList<AudioDevice> AudioEngine::hiddenDevices() const
{
    const QSet<QString> hidden = storedHiddenUIDs();
    // With nothing hidden, the system is not asked at all.
    if (hidden.isEmpty())
        return {};
    QList<AudioDevice> devices;
    // The reader is asked again, this time without the hidden set, because m_outputDevices was
    // read with that set passed in.
    for (const AudioDevice& device : AudioDeviceReader::outputDevices()) {
        if (hidden.contains(device.uid))
            devices.append(device);
    }
    return devices;
}
