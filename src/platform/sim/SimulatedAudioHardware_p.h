// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of SimulatedAudioHardware, shared by its implementation files: the object model
// (guarded by one mutex), the listener table, and the render buffers that are allocated when an
// object is made so that a cycle never allocates.

#include "CaptureRing.h"
#include "SignalGenerator.h"
#include "SimulatedAudioHardware.h"
#include "WavFileWriter.h"
#include "platform/coreaudio/PropertyValue.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace sim {

constexpr std::uint32_t kCycleFrames = 512;

// Buffer `index` of a variable-length buffer list held in raw storage.
inline coreaudio::AudioBuffer* bufferAt(void* list, std::size_t index)
{
    return reinterpret_cast<coreaudio::AudioBuffer*>(static_cast<std::byte*>(list) +
                                                     offsetof(coreaudio::AudioBufferList, mBuffers) +
                                                     index * sizeof(coreaudio::AudioBuffer));
}

// Channels of all buffers of a stream layout together.
inline std::uint32_t sum(const std::vector<std::uint32_t>& layout)
{
    std::uint32_t total = 0;
    for (std::uint32_t channels : layout)
        total += channels;
    return total;
}

using coreaudio::AudioObjectID;
using coreaudio::AudioObjectPropertyAddress;
using coreaudio::OSStatus;

struct SimDevice {
    AudioObjectID id = 0;
    DeviceSpec spec;
    std::vector<AudioObjectID> outputStreams;
    std::vector<AudioObjectID> inputStreams;
    std::uint32_t outputChannels = 0; // all output buffers together
    std::vector<float> mix;           // one cycle, interleaved over outputChannels
    std::vector<float> peaks;         // per channel, since the last clear
    CaptureRing capture;
    std::unique_ptr<WavFileWriter> recorder;
};

struct SimProcess {
    AudioObjectID id = 0;
    ProcessSpec spec;
    SignalGenerator generator;
    std::vector<float> stereo = std::vector<float>(2 * kCycleFrames);
    bool mutedByTap = false; // this cycle
};

struct SimTap {
    AudioObjectID id = 0;
    coreaudio::CATapDescription description;
    std::vector<float> stereo = std::vector<float>(2 * kCycleFrames);
};

struct SimAggregate {
    AudioObjectID id = 0;
    QVariantMap description;
    QString uid;
    QString name;
    QString mainUID;
    std::vector<QString> subDeviceUIDs;
    std::vector<QUuid> tapUUIDs;
    bool stacked = false;
    bool isPrivate = false;
    std::vector<std::uint32_t> outputLayout; // the main sub-device's, fixed at creation
    double fallbackRate = 48000;
    std::vector<AudioObjectID> outputStreams;
    std::vector<AudioObjectID> inputStreams; // one stereo stream per tap
    int livenessPolls = 0;
};

struct SimStream {
    AudioObjectID owner = 0;
    bool isInput = false;
    std::uint32_t channels = 0;
    bool isTapStream = false;
};

// One installed IO proc. Its buffers are sized for a full cycle when it is made; in real time
// its own thread runs the block when the clock thread hands it a cycle.
struct SimIOProc {
    std::uintptr_t token = 0;
    AudioObjectID device = 0;
    coreaudio::DispatchQueueRef queue;
    coreaudio::AudioDeviceIOBlockRef block;
    bool started = false; // under the model mutex

    std::vector<std::uint32_t> inputLayout;
    std::vector<std::uint32_t> outputLayout;
    std::vector<std::byte> inputListStorage;
    std::vector<std::byte> outputListStorage;
    std::vector<std::vector<float>> inputData;
    std::vector<std::vector<float>> outputData;
    std::vector<float> outputInterleaved;
    std::uint32_t outputChannels = 0;
    std::uint32_t cycleFrames = 0;
    double sampleTime = 0;

    coreaudio::AudioBufferList* inputList()
    {
        return reinterpret_cast<coreaudio::AudioBufferList*>(inputListStorage.data());
    }
    coreaudio::AudioBufferList* outputList()
    {
        return reinterpret_cast<coreaudio::AudioBufferList*>(outputListStorage.data());
    }
    void runBlock() noexcept;

    // Real-time hand-over between the clock thread and this proc's thread.
    std::thread thread;
    std::mutex cycleMutex;
    std::condition_variable cycleRequested;
    std::condition_variable cycleDone;
    std::uint64_t requested = 0;
    std::uint64_t completed = 0;
    bool quit = false;
};

struct ListenerEntry {
    AudioObjectID object = 0;
    AudioObjectPropertyAddress address;
    coreaudio::AudioObjectPropertyListenerBlockRef block;
};

// Shared with the tasks posted to the main queue, so that a delivery after the hardware is gone
// or after the listener was removed does nothing.
struct ListenerTable {
    std::mutex mutex;
    std::vector<ListenerEntry> entries;
};

struct PropertyOverride {
    AudioObjectID object = 0;
    AudioObjectPropertyAddress address;
    bool removed = false;
    QByteArray bytes;
    OSStatus status = coreaudio::noErr;
};

using PropertyValue = coreaudio::PropertyValue;

struct SimulatedAudioHardware::Impl {
    explicit Impl(ClockMode mode);

    ClockMode mode;
    mutable std::mutex mutex; // the object model and every render buffer outside IO procs
    std::mutex renderMutex;   // one cycle at a time, whoever drives it

    AudioObjectID nextID = 2;
    std::uintptr_t nextProcToken = 1;
    std::map<AudioObjectID, SimDevice> devices; // ids ascend in the order devices were added
    std::map<AudioObjectID, SimProcess> processes;
    std::map<AudioObjectID, SimTap> taps;
    std::map<AudioObjectID, SimAggregate> aggregates;
    std::map<AudioObjectID, SimStream> streams;
    std::map<std::uintptr_t, std::shared_ptr<SimIOProc>> procs;
    std::optional<QString> defaultOutput;
    std::optional<QString> defaultSystemOutput;
    bool captureDenied = false;
    // Processes whose tap was let go in this main-thread turn (its IO proc stopped or the tap
    // destroyed): they stay muted until the turn ends, so a tap of them created meanwhile takes
    // them over without their audio reaching their device in between (Backend.h).
    std::set<AudioObjectID> heldMuted;
    // And the applications the taps among them name (their descriptions).
    std::vector<coreaudio::CATapDescription> heldMutedApplications;
    bool heldPosted = false;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0); // for tasks posted to the main queue

    std::vector<PropertyOverride> overrides;
    std::map<Call, OSStatus> faults;
    std::map<Call, int> calls;
    bool aggregatesNeverAlive = false;
    int aggregateAliveAfterPolls = 0;

    std::shared_ptr<ListenerTable> listeners = std::make_shared<ListenerTable>();

    QString recordingDir;
    bool recording = false;

    // Render snapshot, reused every cycle.
    std::vector<std::shared_ptr<SimIOProc>> cycleProcs;
    std::vector<bool> cycleDispatched;

    // Real-time clock thread; when it could not be started, why (load() then refuses).
    std::thread clockThread;
    QString clockStartError;
    std::mutex clockMutex;
    std::condition_variable clockWake;
    bool clockQuit = false;

    // Object model helpers; the caller holds `mutex`.
    AudioObjectID newID() { return nextID++; }
    // Keeps a tap's processes muted until the main-thread turn ends (see heldMuted).
    void holdMutedForTurn(const SimTap& tap);
    // The same for every tap an aggregate's IO proc reads.
    void holdMutedForTurn(AudioObjectID aggregate);
    SimDevice* device(AudioObjectID id);
    SimDevice* deviceByUID(const QString& uid, bool presentOnly = true);
    SimAggregate* aggregateByUID(const QString& uid);
    SimTap* tapByUUID(const QUuid& uuid);
    SimProcess* processByPID(std::int32_t pid);
    // Whether the tap takes the process: it names it, or the process is of the tap's application.
    static bool tapTakes(const SimTap& tap, const SimProcess& process);
    // Whether the process belongs to the application a tap description names (CATapDescription):
    // by the id it gives, else by its program.
    static bool belongsToApplication(const SimProcess& process, const coreaudio::CATapDescription& tap);
    // The file name of the process's program, as it tells the audio system; empty when it names none.
    static QString executableName(const ProcessSpec& spec);
    // Whether a tap let go in this turn still holds the process.
    bool heldForTurn(const SimProcess& process) const;
    AudioObjectID addDeviceLocked(const DeviceSpec& spec);
    AudioObjectID addProcessLocked(const ProcessSpec& spec);
    void formatDevice(SimDevice& device); // sizes the mix, meters and capture for its format
    double deviceRate(const QString& uid);
    double processRate(const SimProcess& process);
    double tapRate(const SimTap& tap);
    double aggregateRate(const SimAggregate& aggregate);
    bool objectExists(AudioObjectID id) const;
    // The value of one property, or none when the object has no such property; one reader per
    // kind of object.
    std::optional<PropertyValue> propertyValue(AudioObjectID id, const AudioObjectPropertyAddress& address);
    std::optional<PropertyValue> systemPropertyValue(coreaudio::AudioObjectPropertySelector selector);
    std::optional<PropertyValue> devicePropertyValue(const SimDevice& device,
                                                     const AudioObjectPropertyAddress& address);
    std::optional<PropertyValue> aggregatePropertyValue(const SimAggregate& aggregate,
                                                        const AudioObjectPropertyAddress& address);
    std::optional<PropertyValue> streamPropertyValue(const SimStream& stream,
                                                     coreaudio::AudioObjectPropertySelector selector);
    std::optional<PropertyValue> processPropertyValue(const SimProcess& process,
                                                      coreaudio::AudioObjectPropertySelector selector);
    std::optional<PropertyValue> tapPropertyValue(const SimTap& tap,
                                                  coreaudio::AudioObjectPropertySelector selector);
    const PropertyOverride* findOverride(AudioObjectID id, const AudioObjectPropertyAddress& address) const;
    std::optional<OSStatus> fault(Call call); // counts the call; the injected status, if any
    // Opens the device's WAV file in recordingDir unless it has one or no output; false on failure.
    bool openRecorder(SimDevice& device, QString* error);
    // The IO proc an id names, when it exists and belongs to `device`; under the model lock.
    std::map<std::uintptr_t, std::shared_ptr<SimIOProc>>::iterator
    findProc(coreaudio::AudioObjectID device, coreaudio::AudioDeviceIOProcID procID);
    // Takes procs out of the model (stopping them first); the caller joins them unlocked.
    std::vector<std::shared_ptr<SimIOProc>> takeProcsOf(AudioObjectID device);

    // Listeners. Called with or without `mutex`; only posts to the main queue.
    void notify(AudioObjectID object, coreaudio::AudioObjectPropertySelector selector,
                coreaudio::AudioObjectPropertyScope scope = coreaudio::kAudioObjectPropertyScopeGlobal);

    // Rendering.
    void renderCycle(std::uint32_t frames);
    void prepareCycle(std::uint32_t frames);
    // Whether a started IO proc reads the tap, which is when a "muted when tapped" tap mutes.
    bool isTapRead(const SimTap& tap) const;
    void finishCycle(std::uint32_t frames);
    double cycleSeconds(); // takes `mutex`
    void runClock();
    // False when the system has no thread to give; the proc then stays stopped.
    bool startProcThread(const std::shared_ptr<SimIOProc>& proc);
    static void stopProcThread(SimIOProc& proc); // without `mutex`
};

} // namespace sim
