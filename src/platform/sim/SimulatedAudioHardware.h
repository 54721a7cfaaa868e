// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An in-process audio system with the platform's object model: the system object, devices,
// process objects, process taps, aggregate devices and IO procs. Property answers are byte-exact.
// Each output device mixes what reaches it (untapped processes natively, aggregates), keeps peak
// meters and a bounded capture of its recent audio, and can record to a WAV file.
//
// Private aggregates are not in the system's device list ("dev#"): they are the creating
// program's plumbing, not devices for it to list. IO proc ids are opaque handles, never reused.
//
// Two clocks: RealTime runs the IO procs on threads of their own in 512-frame cycles paced by
// the wall clock; Manual runs nothing until advance(frames), which renders every started IO
// proc synchronously on the caller's thread.

#include "Scenario.h"
#include "platform/coreaudio/Backend.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace sim {

// The calls a fault can be injected into.
enum class Call {
    CreateProcessTap,
    DestroyProcessTap,
    CreateAggregateDevice,
    DestroyAggregateDevice,
    CreateIOProcID,
    DeviceStart,
    DeviceStop,
    DestroyIOProcID,
    SetPropertyData,
};

// What tests can see of a live aggregate device.
struct AggregateInfo {
    coreaudio::AudioObjectID id = 0;
    QVariantMap description;
};

class SimulatedAudioHardware final : public coreaudio::Backend {
public:
    enum class ClockMode { RealTime, Manual };

    explicit SimulatedAudioHardware(ClockMode mode = ClockMode::Manual);
    ~SimulatedAudioHardware() override;

    // Replaces the whole object model with the scenario's; all or nothing. Also refuses, with
    // one line saying why, when the real-time clock's thread could not be started.
    bool load(const Scenario& scenario, QString* error);

    // Devices. Object ids are stable for the life of the device.
    coreaudio::AudioObjectID addDevice(const DeviceSpec& spec);
    coreaudio::AudioObjectID deviceID(const QString& uid) const; // 0 when absent
    void setDevicePresent(const QString& uid, bool present);     // false: unplugged, vanishes
    void setDefaultOutput(const QString& uid);                   // notifies "dOut" listeners
    void setDefaultSystemOutput(const QString& uid);             // notifies "sOut" listeners
    std::optional<QString> defaultOutputUID() const;

    // Process objects.
    coreaudio::AudioObjectID addProcess(const ProcessSpec& spec);
    coreaudio::AudioObjectID processObjectID(std::int32_t pid) const; // 0 when absent
    void setProcessRunning(std::int32_t pid, bool running);
    void setProcessSignal(std::int32_t pid, const SignalSpec& signal);
    void removeProcess(std::int32_t pid); // the process vanishes

    // Byte-level answers for tests: the property answers exactly these bytes (a shorter
    // capacity truncates) with this status; or is absent altogether. The size query of an
    // overridden property answers the bytes' size with noErr, so the failing read itself is
    // what a caller meets.
    void overrideProperty(coreaudio::AudioObjectID object,
                          const coreaudio::AudioObjectPropertyAddress& address, const QByteArray& bytes,
                          coreaudio::OSStatus status = coreaudio::noErr);
    void removeProperty(coreaudio::AudioObjectID object,
                        const coreaudio::AudioObjectPropertyAddress& address);
    void clearOverrides();

    // Fault injection.
    void failCall(Call call, coreaudio::OSStatus status); // every later call answers status
    void clearFault(Call call);
    void setAggregatesNeverAlive(bool neverAlive);
    void setAggregateAliveAfterPolls(int polls); // "livn" reads 0 for the first polls reads
    void setCaptureDenied(bool denied);          // taps deliver silence, still muting, and say nothing flows

    // Manual clock: renders `frames` frames of every device and every started IO proc.
    void advance(std::uint32_t frames);
    // How long one 512-frame cycle of the real-time clock lasts: at the default output's nominal
    // rate, 48 kHz without one.
    double cycleSeconds() const;

    // Observation. A device's capture and peaks hold what reaches it (native processes and
    // aggregates, mixed), before its own volume and mute control, so that tests see the gains
    // the program applied and nothing else.
    std::vector<float> capturedAudio(const QString& uid) const; // interleaved, most recent last
    void clearCapturedAudio();
    float peak(const QString& uid, int channel) const; // since the last clearCapturedAudio
    std::vector<coreaudio::CATapDescription> taps() const;
    std::vector<AggregateInfo> aggregates() const;
    int startedIOProcCount() const;
    int ioProcCount() const;
    int listenerCount() const;
    int callCount(Call call) const;

    // Records each output device to dir/<escaped uid>.wav (32-bit float, its rate and channels).
    bool startRecording(const QString& dir, QString* error);
    void stopRecording(); // finishes and closes the files

    // Backend.
    bool hasProperty(coreaudio::AudioObjectID object,
                     const coreaudio::AudioObjectPropertyAddress& address) override;
    coreaudio::OSStatus getPropertyDataSize(coreaudio::AudioObjectID object,
                                            const coreaudio::AudioObjectPropertyAddress& address,
                                            coreaudio::UInt32* outSize) override;
    coreaudio::OSStatus getPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        coreaudio::UInt32* ioSize, void* outData) override;
    coreaudio::OSStatus setPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        coreaudio::UInt32 size, const void* data) override;
    coreaudio::OSStatus addPropertyListener(coreaudio::AudioObjectID object,
                                            const coreaudio::AudioObjectPropertyAddress& address,
                                            coreaudio::DispatchQueueRef queue,
                                            coreaudio::AudioObjectPropertyListenerBlockRef block) override;
    coreaudio::OSStatus removePropertyListener(coreaudio::AudioObjectID object,
                                               const coreaudio::AudioObjectPropertyAddress& address,
                                               coreaudio::DispatchQueueRef queue,
                                               coreaudio::AudioObjectPropertyListenerBlockRef block) override;
    coreaudio::OSStatus createProcessTap(const coreaudio::CATapDescription& description,
                                         coreaudio::AudioObjectID* outTapID) override;
    coreaudio::OSStatus destroyProcessTap(coreaudio::AudioObjectID tapID) override;
    coreaudio::OSStatus createAggregateDevice(const QVariantMap& description,
                                              coreaudio::AudioObjectID* outDeviceID) override;
    coreaudio::OSStatus destroyAggregateDevice(coreaudio::AudioObjectID deviceID) override;
    coreaudio::OSStatus createIOProcID(coreaudio::AudioDeviceIOProcID* outProcID,
                                       coreaudio::AudioObjectID device, coreaudio::DispatchQueueRef queue,
                                       coreaudio::AudioDeviceIOBlockRef block) override;
    coreaudio::OSStatus startDevice(coreaudio::AudioObjectID device,
                                    coreaudio::AudioDeviceIOProcID procID) override;
    coreaudio::OSStatus stopDevice(coreaudio::AudioObjectID device,
                                   coreaudio::AudioDeviceIOProcID procID) override;
    coreaudio::OSStatus destroyIOProcID(coreaudio::AudioObjectID device,
                                        coreaudio::AudioDeviceIOProcID procID) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sim
