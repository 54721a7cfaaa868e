// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A scenario for the simulated audio system: its devices, processes and applications, read from
// a JSON file. Loading either gives a whole scenario or one message that names the problem.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <QString>

#include <optional>
#include <vector>

namespace sim {

struct SignalSpec {
    enum class Type { Sine, Noise, Tune, Silence };
    Type type = Type::Silence;
    double frequency = 440.0;
    float amplitude = 0.5f;
};

struct DeviceSpec {
    // The range a real device could offer; a scenario asking for more is refused rather than
    // sizing buffers from it, and for less rather than stretching the clock's cycle without end.
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 768000.0;
    static constexpr std::uint32_t maxChannels = 128; // per direction, over all its streams

    QString uid;
    QString name;
    std::uint32_t transport = 0; // four-character transport code
    double sampleRate = 48000.0;
    std::vector<coreaudio::AudioValueRange> sampleRates; // empty: only the nominal rate
    std::vector<std::uint32_t> output;                   // channels of each output stream buffer
    std::vector<std::uint32_t> input;                    // channels of each input stream buffer
    std::optional<float> volume;                         // none: no volume control
    std::optional<bool> mute;                            // none: no mute control
    bool present = true;
};

struct ProcessSpec {
    std::int32_t pid = 0;
    std::optional<QString> bundleID;
    QString executable;
    bool running = false; // a scenario file's process runs unless it says "running": false
    SignalSpec signal;
    std::optional<QString> device; // none: plays to the default output
};

struct InstalledAppSpec {
    QString bundleID;
    QString path;
    QString displayName;
    QString icon;
};

struct RunningAppSpec {
    std::int32_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    QString icon;
};

struct Scenario {
    // More than any real system holds; every device and process costs buffers and a share of
    // each cycle, so a scenario beyond these is refused rather than exhausting memory.
    static constexpr std::size_t maxDevices = 256;
    static constexpr std::size_t maxProcesses = 4096;
    // Devices within every bound of their own can still add up: the capture buffers of all
    // output devices together, each at the highest rate it offers, stay within this.
    static constexpr std::uint64_t maxCaptureBytes = std::uint64_t(512) << 20;

    std::vector<DeviceSpec> devices;
    std::optional<QString> defaultOutput;
    std::optional<QString> defaultSystemOutput;
    std::vector<ProcessSpec> processes;
    std::vector<InstalledAppSpec> installedApps;
    std::vector<RunningAppSpec> runningApps;
    bool captureDenied = false;

    // Parses and validates; on failure returns none and sets *error to one message naming the
    // problem (unknown member, wrong type, duplicate UID or pid, a default naming no device).
    static std::optional<Scenario> fromJson(const QByteArray& json, QString* error);
    static std::optional<Scenario> fromFile(const QString& path, QString* error);

    // The first inconsistency of a scenario built in code or read from a file (more devices or
    // processes than the bounds above, a duplicate UID or pid, a default or a process device
    // naming no output device, a device beyond its bounds); empty when there is none.
    QString problem() const;
    // The output the scenario plays to by default: defaultOutput, else the first present device
    // with output streams; none when there is no such device.
    std::optional<QString> effectiveDefaultOutput() const;
};

} // namespace sim
