// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fresh simulated audio system on the manual clock, installed as the backend for one test and
// replaced by the previous backend afterwards.

#include "platform/coreaudio/CoreAudio.h"
#include "platform/sim/SimulatedAudioHardware.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <vector>

// The backend is global, so SetUp installs the fresh manual-clock hardware and TearDown must
// reinstall whatever was there before. Otherwise the next test would talk to this one's hardware.
class SimulatedHardwareFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
        previous = coreaudio::installBackend(hardware);
    }
    void TearDown() override { coreaudio::installBackend(previous); }

    // Output defaults to a single entry of 2 and input to none. The returned id is the one the
    // hardware assigns, used to address the device's properties.
    coreaudio::AudioObjectID addDevice(const QString& uid, const QString& name, std::uint32_t transport,
                                       std::vector<std::uint32_t> output = {2},
                                       std::vector<std::uint32_t> input = {})
    {
        sim::DeviceSpec spec;
        spec.uid = uid;
        spec.name = name;
        spec.transport = transport;
        spec.output = std::move(output);
        spec.input = std::move(input);
        return hardware->addDevice(spec);
    }

    // The bytes of the elements as laid out in memory, for property overrides; an empty vector
    // gives an empty array.
    template <typename T> static QByteArray bytesOf(const std::vector<T>& values)
    {
        return QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(T)));
    }
    // The raw bytes of one value, e.g. 4 for an SInt32 or a UInt32.
    template <typename T> static QByteArray bytesOf(const T& value)
    {
        return QByteArray(reinterpret_cast<const char*>(&value), qsizetype(sizeof(T)));
    }

    // Scope defaults to global, and the element is always the main one.
    static coreaudio::AudioObjectPropertyAddress
    address(coreaudio::AudioObjectPropertySelector selector,
            coreaudio::AudioObjectPropertyScope scope = coreaudio::kAudioObjectPropertyScopeGlobal)
    {
        return {selector, scope, coreaudio::kAudioObjectPropertyElementMain};
    }

    std::shared_ptr<sim::SimulatedAudioHardware> hardware;
    std::shared_ptr<coreaudio::Backend> previous;
};
