// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers for the simulated audio system's tests: raw property reads and a two-device
// scenario with two playing processes.

#include "platform/conformance/BackendConformance.h"
#include "platform/sim/SimulatedAudioHardware.h"

#include <QByteArray>
#include <QStringList>

#include <cstring>

namespace simtest {

using namespace coreaudio;

inline AudioObjectPropertyAddress address(AudioObjectPropertySelector selector,
                                          AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal)
{
    return {selector, scope, kAudioObjectPropertyElementMain};
}

// Raw reads and their decoding are the ones every backend is held to.
using RawAnswer = conformance::Answer;
using conformance::listOf;
using conformance::valueOf;

// Reads with a buffer of `capacity` bytes (default: the size the hardware announces).
inline RawAnswer readRaw(sim::SimulatedAudioHardware& hw, AudioObjectID object,
                         const AudioObjectPropertyAddress& addr, int capacity = -1)
{
    return conformance::read(hw, object, addr, capacity);
}

// A text property, or "<status>" when the read fails.
inline QString readText(sim::SimulatedAudioHardware& hw, AudioObjectID object,
                        const AudioObjectPropertyAddress& addr)
{
    const RawAnswer answer = readRaw(hw, object, addr);
    if (answer.status != noErr || answer.bytes.size() != sizeof(AudioStringRef))
        return QStringLiteral("<%1>").arg(QString::fromStdString(fourCCText(std::uint32_t(answer.status))));
    const auto ref = valueOf<AudioStringRef>(answer.bytes);
    const QString text = AudioStringGetText(ref);
    AudioStringRelease(ref);
    return text;
}

inline sim::SignalSpec sine(double frequency, float amplitude)
{
    return {sim::SignalSpec::Type::Sine, frequency, amplitude};
}

// "speakers" (built-in, stereo, volume and mute, 44.1/48 kHz, the default), "usb" (two mono
// buffers, no controls) and "mic" (input only); process 501 plays a 1 kHz sine at 0.5, 502 a
// 500 Hz sine at 0.25.
inline sim::Scenario twoDeviceScenario()
{
    sim::Scenario s;
    sim::DeviceSpec speakers;
    speakers.uid = "speakers";
    speakers.name = "Speakers";
    speakers.transport = kAudioDeviceTransportTypeBuiltIn;
    speakers.sampleRate = 48000;
    speakers.sampleRates = {{44100, 44100}, {48000, 48000}};
    speakers.output = {2};
    speakers.volume = 0.5f;
    speakers.mute = false;
    sim::DeviceSpec usb;
    usb.uid = "usb";
    usb.name = "USB DAC";
    usb.transport = kAudioDeviceTransportTypeUSB;
    usb.sampleRate = 48000;
    usb.output = {1, 1};
    sim::DeviceSpec mic;
    mic.uid = "mic";
    mic.name = "Microphone";
    mic.input = {1};
    s.devices = {speakers, usb, mic};
    sim::ProcessSpec player;
    player.pid = 501;
    player.bundleID = "org.example.Player";
    player.running = true;
    player.signal = sine(1000, 0.5f);
    sim::ProcessSpec other;
    other.pid = 502;
    other.bundleID = "org.example.Other";
    other.running = true;
    other.signal = sine(500, 0.25f);
    s.processes = {player, other};
    return s;
}

// Largest magnitude of one channel of interleaved audio.
inline float channelPeak(const std::vector<float>& interleaved, int channels, int channel)
{
    float peak = 0;
    for (std::size_t i = std::size_t(channel); i < interleaved.size(); i += std::size_t(channels))
        peak = std::max(peak, std::abs(interleaved[i]));
    return peak;
}

inline CATapDescription tapOf(std::vector<AudioObjectID> processes,
                              CATapMuteBehavior behavior = CATapMutedWhenTapped)
{
    CATapDescription tap = CATapDescription::stereoMixdownOfProcesses(std::move(processes));
    tap.uuid = QUuid::createUuid();
    tap.muteBehavior = behavior;
    tap.isPrivate = true;
    return tap;
}

inline QVariantMap aggregateOf(const QStringList& subDevices, const std::vector<QUuid>& taps)
{
    QVariantList subList;
    for (const QString& uid : subDevices)
        subList.append(QVariantMap{{"uid", uid}, {"drift", !subList.isEmpty()}});
    QVariantList tapList;
    for (const QUuid& uuid : taps)
        tapList.append(QVariantMap{{"uid", uuid.toString(QUuid::WithoutBraces).toUpper()}, {"drift", true}});
    return {{"name", "Quillmere-Test"},
            {"uid", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {"master", subDevices.value(0)},
            {"clock", subDevices.value(0)},
            {"private", true},
            {"stacked", subDevices.size() > 1},
            {"tapautostart", true},
            {"subdevices", subList},
            {"taps", tapList}};
}

// What an IO block saw, cycle by cycle.
struct BlockLog {
    std::vector<float> input;              // the first input buffer's samples, all cycles
    std::vector<UInt32> outputBytes;       // output buffer 0's byte size per cycle
    std::vector<UInt32> outputBufferCount; // per cycle
    std::vector<Float64> sampleTimes;
};

// A block that logs its cycles and plays its first input buffer (stereo) times `gain`.
inline AudioDeviceIOBlockRef passThrough(std::shared_ptr<BlockLog> log, float gain)
{
    return std::make_shared<AudioDeviceIOBlock>([log, gain](const AudioTimeStamp* now,
                                                            const AudioBufferList* in, const AudioTimeStamp*,
                                                            AudioBufferList* out, const AudioTimeStamp*) {
        log->sampleTimes.push_back(now->mSampleTime);
        log->outputBufferCount.push_back(out->mNumberBuffers);
        log->outputBytes.push_back(out->mNumberBuffers ? out->mBuffers[0].mDataByteSize : 0);
        if (in->mNumberBuffers == 0 || out->mNumberBuffers == 0)
            return;
        const auto* src = static_cast<const float*>(in->mBuffers[0].mData);
        const std::size_t frames = in->mBuffers[0].mDataByteSize / 8;
        log->input.insert(log->input.end(), src, src + 2 * frames);
        AudioBuffer* buffers = out->mBuffers;
        for (std::size_t f = 0; f < frames; ++f) {
            if (out->mNumberBuffers >= 2) {
                static_cast<float*>(buffers[0].mData)[f] = gain * src[2 * f];
                static_cast<float*>(buffers[1].mData)[f] = gain * src[2 * f + 1];
            } else {
                const UInt32 c = buffers[0].mNumberChannels;
                static_cast<float*>(buffers[0].mData)[c * f] = gain * src[2 * f];
                if (c > 1)
                    static_cast<float*>(buffers[0].mData)[c * f + 1] = gain * src[2 * f + 1];
            }
        }
    });
}

} // namespace simtest
