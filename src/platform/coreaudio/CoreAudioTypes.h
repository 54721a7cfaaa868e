// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The value types of the audio hardware layer, laid out byte for byte as the engine expects them:
// property values travel as raw bytes, so sizes here are part of the contract.

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreaudio {

using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using Float32 = float;
using Float64 = double;
using AudioObjectID = std::uint32_t;
using AudioObjectPropertySelector = std::uint32_t;
using AudioObjectPropertyScope = std::uint32_t;
using AudioObjectPropertyElement = std::uint32_t;

// Builds a four-character code; the first character is the most significant byte.
constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// The four characters of a code, for logs and scenario files.
std::string fourCCText(std::uint32_t code);

constexpr OSStatus noErr = 0;
// Statuses the backends answer with; the values are the platform's.
constexpr OSStatus kAudioHardwareNotRunningError = fourCC("stop");
constexpr OSStatus kAudioHardwareUnspecifiedError = fourCC("what");
constexpr OSStatus kAudioHardwareUnknownPropertyError = fourCC("who?");
constexpr OSStatus kAudioHardwareBadPropertySizeError = fourCC("!siz");
constexpr OSStatus kAudioHardwareIllegalOperationError = fourCC("nope");
constexpr OSStatus kAudioHardwareBadObjectError = fourCC("!obj");
constexpr OSStatus kAudioHardwareBadDeviceError = fourCC("!dev");
constexpr OSStatus kAudioHardwareUnsupportedOperationError = fourCC("unop");
constexpr OSStatus kAudioHardwareNotPermittedError = fourCC("!per");
constexpr OSStatus kAudio_ParamError = -50;

constexpr AudioObjectID kAudioObjectUnknown = 0;
constexpr AudioObjectID kAudioObjectSystemObject = 1;

// Scopes and the one element every address uses.
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = fourCC("glob");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = fourCC("outp");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = fourCC("inpt");
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;

// System object.
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = fourCC("dev#");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultOutputDevice = fourCC("dOut");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultSystemOutputDevice = fourCC("sOut");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyProcessObjectList = fourCC("prs#");
// Devices.
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreamConfiguration = fourCC("slay");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = fourCC("uid ");
constexpr AudioObjectPropertySelector kAudioObjectPropertyName = fourCC("lnam");
constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType = fourCC("tran");
constexpr AudioObjectPropertySelector kAudioDevicePropertyNominalSampleRate = fourCC("nsrt");
constexpr AudioObjectPropertySelector kAudioDevicePropertyAvailableNominalSampleRates = fourCC("nsr#");
constexpr AudioObjectPropertySelector kAudioHardwareServiceDeviceProperty_VirtualMainVolume = fourCC("vmvc");
constexpr AudioObjectPropertySelector kAudioDevicePropertyMute = fourCC("mute");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsAlive = fourCC("livn");
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreams = fourCC("stm#");
// Streams and taps.
constexpr AudioObjectPropertySelector kAudioStreamPropertyVirtualFormat = fourCC("sfmt");
constexpr AudioObjectPropertySelector kAudioTapPropertyFormat = fourCC("tfmt");
constexpr AudioObjectPropertySelector kAudioTapPropertyUID = fourCC("tuid");
// UInt32, 1 while audio reaches the tap from the tapped processes' side (silent or not), 0 while
// nothing arrives at all; absent where the system cannot tell the two apart.
constexpr AudioObjectPropertySelector kAudioTapPropertyInputIsFlowing = fourCC("tifl");
// Process objects. A process reports what it says of itself, as the audio system heard it; which
// application that makes it is for the program to decide. kAudioObjectPropertyName of a process is
// the name it gives its audio (a PipeWire stream's application name), absent when it gives none.
constexpr AudioObjectPropertySelector kAudioProcessPropertyPID = fourCC("ppid");
// Text: the application id the process gives itself (a PipeWire client's application.id).
constexpr AudioObjectPropertySelector kAudioProcessPropertyBundleID = fourCC("pbid");
constexpr AudioObjectPropertySelector kAudioProcessPropertyIsRunningOutput = fourCC("piro");
// Text: the file name of the program the process runs, as it told the audio system; absent when
// it did not.
constexpr AudioObjectPropertySelector kAudioProcessPropertyExecutableName = fourCC("pexe");
// Text: the id of the sandboxed application (a Flatpak) the process runs in, as the sandbox's
// portal vouches for it; absent outside a sandbox.
constexpr AudioObjectPropertySelector kAudioProcessPropertySandboxAppID = fourCC("psbx");

// Transport types.
constexpr UInt32 kAudioDeviceTransportTypeBuiltIn = fourCC("bltn");
constexpr UInt32 kAudioDeviceTransportTypeAggregate = fourCC("grup");
constexpr UInt32 kAudioDeviceTransportTypeAutoAggregate = fourCC("fgrp");
constexpr UInt32 kAudioDeviceTransportTypeVirtual = fourCC("virt");
constexpr UInt32 kAudioDeviceTransportTypeUSB = fourCC("usb ");
constexpr UInt32 kAudioDeviceTransportTypeBluetooth = fourCC("blue");
constexpr UInt32 kAudioDeviceTransportTypeBluetoothLE = fourCC("blea");
constexpr UInt32 kAudioDeviceTransportTypeHDMI = fourCC("hdmi");
constexpr UInt32 kAudioDeviceTransportTypeDisplayPort = fourCC("dprt");
constexpr UInt32 kAudioDeviceTransportTypeAirPlay = fourCC("airp");
constexpr UInt32 kAudioDeviceTransportTypeThunderbolt = fourCC("thun");

constexpr UInt32 kAudioFormatLinearPCM = fourCC("lpcm");
constexpr UInt32 kAudioFormatFlagIsFloat = 1u << 0;
constexpr UInt32 kAudioFormatFlagIsPacked = 1u << 3;

struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector mSelector = 0;
    AudioObjectPropertyScope mScope = kAudioObjectPropertyScopeGlobal;
    AudioObjectPropertyElement mElement = kAudioObjectPropertyElementMain;

    friend bool operator==(const AudioObjectPropertyAddress&, const AudioObjectPropertyAddress&) = default;
};

struct AudioBuffer {
    UInt32 mNumberChannels = 0;
    UInt32 mDataByteSize = 0;
    void* mData = nullptr;
};

// Variable length: mNumberBuffers entries follow, the first declared inline.
struct AudioBufferList {
    UInt32 mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};

// Byte size of a buffer list holding `bufferCount` buffers.
constexpr std::size_t audioBufferListSize(std::size_t bufferCount)
{
    return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (bufferCount == 0 ? 1 : bufferCount);
}

struct AudioStreamBasicDescription {
    Float64 mSampleRate = 0;
    UInt32 mFormatID = 0;
    UInt32 mFormatFlags = 0;
    UInt32 mBytesPerPacket = 0;
    UInt32 mFramesPerPacket = 0;
    UInt32 mBytesPerFrame = 0;
    UInt32 mChannelsPerFrame = 0;
    UInt32 mBitsPerChannel = 0;
    UInt32 mReserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

// Interleaved 32-bit float samples, the only format our backends hand out.
inline AudioStreamBasicDescription packedFloatFormat(Float64 rate, UInt32 channels)
{
    AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    f.mBytesPerPacket = 4 * channels;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = 4 * channels;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

struct AudioValueRange {
    Float64 mMinimum = 0;
    Float64 mMaximum = 0;
};
static_assert(sizeof(AudioValueRange) == 16);

struct AudioTimeStamp {
    Float64 mSampleTime = 0;
    std::uint64_t mHostTime = 0;
};

enum CATapMuteBehavior : int { CATapUnmuted = 0, CATapMuted = 1, CATapMutedWhenTapped = 2 };

// What a process tap captures and how it behaves.
struct CATapDescription {
    std::vector<AudioObjectID> processes;
    bool isMixdown = true;
    bool isMono = false;
    QUuid uuid;
    CATapMuteBehavior muteBehavior = CATapUnmuted;
    bool isPrivate = false;
    QString name;
    // The application the processes belong to, by what its processes report of themselves: a
    // process that is not in `processes` (one that starts later, or that the caller has not seen
    // yet) is tapped as well, from its first buffer, when the id it gives (its bundle id, else its
    // sandbox application id) is one of `bundleIDs`, or, when it gives neither, its executable
    // name is one of `executableNames`. Both empty: only `processes` are tapped.
    std::vector<QString> bundleIDs;
    std::vector<QString> executableNames;

    // A stereo mix-down of the given process objects.
    static CATapDescription stereoMixdownOfProcesses(std::vector<AudioObjectID> processObjectIDs)
    {
        CATapDescription d;
        d.processes = std::move(processObjectIDs);
        return d;
    }
};

// Text values cross the property interface as a pointer-sized owned handle, as on the platform.
struct AudioStringObject;
using AudioStringRef = const AudioStringObject*;
AudioStringRef AudioStringCreate(const QString& text);
QString AudioStringGetText(AudioStringRef string);
void AudioStringRelease(AudioStringRef string);
static_assert(sizeof(AudioStringRef) == sizeof(void*));

// The queue a listener or an IO block is delivered on. Listeners only ever use the main queue;
// an IO block gets a thread of its own named after the queue's label.
struct DispatchQueue {
    std::string label;
    bool isMain = false;
};
using DispatchQueueRef = std::shared_ptr<const DispatchQueue>;
DispatchQueueRef dispatchMainQueue();
DispatchQueueRef dispatchQueueCreate(std::string label);

using AudioObjectPropertyListenerBlock =
    std::function<void(UInt32 inNumberAddresses, const AudioObjectPropertyAddress* inAddresses)>;
// The pointer is the block's identity: removal must pass the very object that was added.
using AudioObjectPropertyListenerBlockRef = std::shared_ptr<AudioObjectPropertyListenerBlock>;

using AudioDeviceIOBlock = std::function<void(
    const AudioTimeStamp* inNow, const AudioBufferList* inInputData, const AudioTimeStamp* inInputTime,
    AudioBufferList* outOutputData, const AudioTimeStamp* inOutputTime)>;
using AudioDeviceIOBlockRef = std::shared_ptr<AudioDeviceIOBlock>;

struct AudioDeviceIOProc;
using AudioDeviceIOProcID = AudioDeviceIOProc*;

// Aggregate description keys: the platform's key texts.
inline constexpr const char* kAudioAggregateDeviceNameKey = "name";
inline constexpr const char* kAudioAggregateDeviceUIDKey = "uid";
inline constexpr const char* kAudioAggregateDeviceMainSubDeviceKey = "master";
inline constexpr const char* kAudioAggregateDeviceClockDeviceKey = "clock";
inline constexpr const char* kAudioAggregateDeviceIsPrivateKey = "private";
inline constexpr const char* kAudioAggregateDeviceIsStackedKey = "stacked";
inline constexpr const char* kAudioAggregateDeviceTapAutoStartKey = "tapautostart";
inline constexpr const char* kAudioAggregateDeviceSubDeviceListKey = "subdevices";
inline constexpr const char* kAudioAggregateDeviceTapListKey = "taps";
inline constexpr const char* kAudioSubDeviceUIDKey = "uid";
inline constexpr const char* kAudioSubDeviceDriftCompensationKey = "drift";
inline constexpr const char* kAudioSubTapUIDKey = "uid";
inline constexpr const char* kAudioSubTapDriftCompensationKey = "drift";

} // namespace coreaudio
