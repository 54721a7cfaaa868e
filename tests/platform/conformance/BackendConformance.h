// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every audio backend must answer exactly as the platform does, whatever devices it has:
// value sizes to the byte, and the quiet failures the engine's property reads rely on (a wrong
// size, a short buffer, an unknown object, selector, scope or element each fail with the
// platform's status and hand back nothing).
//
// A backend takes part with a small traits type:
//     struct MyBackend {
//         // A backend with at least one present output device and one process playing; nullptr
//         // skips the suite (say why in *why).
//         static std::shared_ptr<coreaudio::Backend> make(std::string* why);
//     };
//
// It also keeps the contract Backend.h writes down for the calls that make and destroy taps and
// aggregates: none waits for the audio system, an aggregate is alive from its creation, and a tap
// destroyed and made again in one main-thread turn is made again at once.
//     INSTANTIATE_TYPED_TEST_SUITE_P(Mine, BackendConformance, MyBackend);

#include "platform/coreaudio/Backend.h"
#include "platform/coreaudio/CoreAudioTypes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QUuid>
#include <QVariantMap>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace conformance {

using namespace coreaudio;

inline AudioObjectPropertyAddress
address(const char (&selector)[5], AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal,
        AudioObjectPropertyElement element = kAudioObjectPropertyElementMain)
{
    return {fourCC(selector), scope, element};
}

struct Answer {
    OSStatus status = noErr;
    QByteArray bytes;
};

// Reads into a buffer of `capacity` bytes, or of the size the backend announces when negative.
inline Answer read(Backend& backend, AudioObjectID object, const AudioObjectPropertyAddress& addr,
                   int capacity = -1)
{
    UInt32 size = 0;
    if (capacity < 0) {
        const OSStatus sizeStatus = backend.getPropertyDataSize(object, addr, &size);
        if (sizeStatus != noErr)
            return {sizeStatus, {}};
    } else {
        size = UInt32(capacity);
    }
    QByteArray buffer(qsizetype(size) + 1, '\0');
    UInt32 io = size;
    const OSStatus status = backend.getPropertyData(object, addr, &io, buffer.data());
    buffer.truncate(status == noErr ? qsizetype(io) : 0);
    if (status == noErr && qsizetype(io) > qsizetype(size))
        ADD_FAILURE() << "the backend claimed " << io << " bytes of a " << size << "-byte buffer";
    return {status, buffer};
}

template <typename T> std::vector<T> listOf(const QByteArray& bytes)
{
    std::vector<T> list(std::size_t(bytes.size()) / sizeof(T));
    std::memcpy(list.data(), bytes.constData(), list.size() * sizeof(T));
    return list;
}

template <typename T> T valueOf(const QByteArray& bytes)
{
    T value{};
    std::memcpy(&value, bytes.constData(), std::min(sizeof(T), std::size_t(bytes.size())));
    return value;
}

template <typename Traits> class BackendConformance : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        backend = Traits::make(&why);
        // A backend that could not be made is skipped only when nothing failed on the way.
        ASSERT_TRUE(backend || !HasFailure());
        if (!backend)
            GTEST_SKIP() << why;
        for (AudioObjectID device :
             listOf<AudioObjectID>(read(*backend, kAudioObjectSystemObject, address("dev#")).bytes)) {
            if (backend->hasProperty(device, address("slay", kAudioObjectPropertyScopeOutput)) &&
                read(*backend, device, address("slay", kAudioObjectPropertyScopeOutput)).bytes.size() >
                    qsizetype(sizeof(UInt32) * 2)) {
                output = device;
                break;
            }
        }
        ASSERT_NE(output, 0u) << "the backend lists no output device";
    }

    // An id no backend hands out.
    static constexpr AudioObjectID missingObject = 0x7ffffff0;

    std::shared_ptr<Backend> backend;
    AudioObjectID output = 0;
};

TYPED_TEST_SUITE_P(BackendConformance);

TYPED_TEST_P(BackendConformance, ValuesHaveThePlatformsSizes)
{
    Backend& backend = *this->backend;
    const AudioObjectID device = this->output;

    const Answer uid = read(backend, device, address("uid "));
    ASSERT_EQ(uid.status, noErr);
    ASSERT_EQ(uid.bytes.size(), qsizetype(sizeof(AudioStringRef))) << "a text is a pointer-sized handle";
    const auto text = valueOf<AudioStringRef>(uid.bytes);
    EXPECT_FALSE(AudioStringGetText(text).isEmpty());
    AudioStringRelease(text);

    EXPECT_EQ(read(backend, device, address("nsrt")).bytes.size(), 8) << "the nominal rate is a Float64";
    EXPECT_GT(valueOf<Float64>(read(backend, device, address("nsrt")).bytes), 0.0);
    EXPECT_EQ(read(backend, device, address("tran")).bytes.size(), 4);
    EXPECT_EQ(read(backend, device, address("livn")).bytes.size(), 4);
    EXPECT_EQ(read(backend, device, address("nsr#")).bytes.size() % qsizetype(sizeof(AudioValueRange)), 0);

    // A layout is a count and then that many buffers, with no data pointers.
    const Answer layout = read(backend, device, address("slay", kAudioObjectPropertyScopeOutput));
    ASSERT_EQ(layout.status, noErr);
    const auto count = valueOf<UInt32>(layout.bytes);
    ASSERT_GE(count, 1u);
    ASSERT_EQ(std::size_t(layout.bytes.size()), audioBufferListSize(count));
    for (UInt32 i = 0; i < count; ++i) {
        AudioBuffer buffer;
        std::memcpy(&buffer,
                    layout.bytes.constData() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer),
                    sizeof(buffer));
        EXPECT_GE(buffer.mNumberChannels, 1u);
        EXPECT_EQ(buffer.mData, nullptr);
    }

    const auto streams =
        listOf<AudioObjectID>(read(backend, device, address("stm#", kAudioObjectPropertyScopeOutput)).bytes);
    ASSERT_FALSE(streams.empty());
    const Answer format = read(backend, streams.front(), address("sfmt"));
    ASSERT_EQ(format.bytes.size(), 40) << "a stream format is 40 bytes";
    EXPECT_EQ(valueOf<AudioStreamBasicDescription>(format.bytes).mFormatID, kAudioFormatLinearPCM);

    const Answer defaultOutput = read(backend, kAudioObjectSystemObject, address("dOut"));
    EXPECT_EQ(defaultOutput.bytes.size(), 4);
}

struct FailureCase {
    const char* name;
    AudioObjectPropertyAddress address;
    bool onDevice; // else an object that does not exist
    int capacity;
    OSStatus status;
};

TYPED_TEST_P(BackendConformance, WrongReadsFailQuietlyWithThePlatformsStatuses)
{
    const FailureCase cases[] = {
        {"unknown object", address("uid "), false, 8, kAudioHardwareBadObjectError},
        {"unknown selector", address("zzzz"), true, 8, kAudioHardwareUnknownPropertyError},
        {"layout in the global scope", address("slay"), true, 64, kAudioHardwareUnknownPropertyError},
        {"element other than main", address("uid ", kAudioObjectPropertyScopeGlobal, 1), true, 8,
         kAudioHardwareUnknownPropertyError},
        {"rate into 4 bytes", address("nsrt"), true, 4, kAudioHardwareBadPropertySizeError},
        {"text into 4 bytes", address("lnam"), true, 4, kAudioHardwareBadPropertySizeError},
        {"text into 3 bytes", address("uid "), true, 3, kAudioHardwareBadPropertySizeError},
        {"transport into 3 bytes", address("tran"), true, 3, kAudioHardwareBadPropertySizeError},
        {"layout into a short buffer", address("slay", kAudioObjectPropertyScopeOutput), true, 8,
         kAudioHardwareBadPropertySizeError},
    };
    for (const FailureCase& c : cases) {
        const Answer answer =
            read(*this->backend, c.onDevice ? this->output : this->missingObject, c.address, c.capacity);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_TRUE(answer.bytes.isEmpty()) << c.name;
    }
    UInt32 size = 0;
    EXPECT_EQ(this->backend->getPropertyDataSize(this->missingObject, address("uid "), &size),
              kAudioHardwareBadObjectError);
    EXPECT_FALSE(this->backend->hasProperty(this->missingObject, address("uid ")));
    EXPECT_FALSE(this->backend->hasProperty(this->output, address("zzzz")));
}

TYPED_TEST_P(BackendConformance, ListsTruncateToWholeEntries)
{
    const Answer devices = read(*this->backend, kAudioObjectSystemObject, address("dev#"), 6);
    EXPECT_EQ(devices.status, noErr);
    EXPECT_EQ(devices.bytes.size(), 4) << "six bytes take one whole id";

    const Answer ranges = read(*this->backend, this->output, address("nsr#"), 20);
    EXPECT_EQ(ranges.status, noErr);
    EXPECT_EQ(ranges.bytes.size(), 16) << "twenty bytes take one whole range";
}

TYPED_TEST_P(BackendConformance, WritesCheckTheirSize)
{
    // A rate written with a 4-byte value is refused before anything changes.
    const Float64 before = valueOf<Float64>(read(*this->backend, this->output, address("nsrt")).bytes);
    const Float32 shortRate = 44100.0f;
    EXPECT_EQ(this->backend->setPropertyData(this->output, address("nsrt"), sizeof(shortRate), &shortRate),
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(valueOf<Float64>(read(*this->backend, this->output, address("nsrt")).bytes), before);
    const UInt32 value = 1;
    EXPECT_EQ(this->backend->setPropertyData(this->missingObject,
                                             address("mute", kAudioObjectPropertyScopeOutput), sizeof(value),
                                             &value),
              kAudioHardwareBadObjectError);
}

// A tap of a playing process and an aggregate that plays it on the output, built, torn down and
// built again in one turn as the tap controller rebuilds on a route change: every call answers at
// once, and each aggregate is alive the moment it exists, so the controller's wait for it never
// sleeps on the main thread.
TYPED_TEST_P(BackendConformance, TapsAndAggregatesAreMadeWithoutWaitingAndAliveAtOnce)
{
    Backend& backend = *this->backend;
    const auto processes =
        listOf<AudioObjectID>(read(backend, kAudioObjectSystemObject, address("prs#")).bytes);
    ASSERT_FALSE(processes.empty()) << "the backend lists no process";
    const Answer uid = read(backend, this->output, address("uid "));
    const auto text = valueOf<AudioStringRef>(uid.bytes);
    const QString output = AudioStringGetText(text);
    AudioStringRelease(text);

    struct Built {
        AudioObjectID tap = 0;
        AudioObjectID aggregate = 0;
    };
    auto build = [&] {
        Built built;
        CATapDescription tap = CATapDescription::stereoMixdownOfProcesses({processes.front()});
        tap.uuid = QUuid::createUuid();
        tap.muteBehavior = CATapMutedWhenTapped;
        tap.isPrivate = true;
        tap.name = QStringLiteral("Quillmere-Conformance");
        EXPECT_EQ(backend.createProcessTap(tap, &built.tap), noErr);
        const QVariantMap aggregate{
            {kAudioAggregateDeviceNameKey, tap.name},
            {kAudioAggregateDeviceUIDKey, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {kAudioAggregateDeviceMainSubDeviceKey, output},
            {kAudioAggregateDeviceClockDeviceKey, output},
            {kAudioAggregateDeviceIsPrivateKey, true},
            {kAudioAggregateDeviceIsStackedKey, false},
            {kAudioAggregateDeviceTapAutoStartKey, true},
            {kAudioAggregateDeviceSubDeviceListKey,
             QVariantList{
                 QVariantMap{{kAudioSubDeviceUIDKey, output}, {kAudioSubDeviceDriftCompensationKey, false}}}},
            {kAudioAggregateDeviceTapListKey,
             QVariantList{QVariantMap{{kAudioSubTapUIDKey, tap.uuid.toString(QUuid::WithoutBraces).toUpper()},
                                      {kAudioSubTapDriftCompensationKey, true}}}},
        };
        EXPECT_EQ(backend.createAggregateDevice(aggregate, &built.aggregate), noErr);
        EXPECT_EQ(valueOf<UInt32>(read(backend, built.aggregate, address("livn")).bytes), 1u)
            << "alive from its creation";
        return built;
    };
    auto tearDown = [&](const Built& built) {
        EXPECT_EQ(backend.destroyAggregateDevice(built.aggregate), noErr);
        EXPECT_EQ(backend.destroyProcessTap(built.tap), noErr);
    };

    const Built first = build();
    tearDown(first);
    const Built second = build(); // the same turn: the processes are handed over
    EXPECT_NE(second.tap, first.tap);
    tearDown(second);
    QCoreApplication::sendPostedEvents(); // the turn ends
}

REGISTER_TYPED_TEST_SUITE_P(BackendConformance, ValuesHaveThePlatformsSizes,
                            WrongReadsFailQuietlyWithThePlatformsStatuses, ListsTruncateToWholeEntries,
                            WritesCheckTheirSize, TapsAndAggregatesAreMadeWithoutWaitingAndAliveAtOnce);

} // namespace conformance
