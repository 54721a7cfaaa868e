// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up, scenario loading, test controls and observation of the simulated audio system.
#include "SimulatedAudioHardware_p.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace sim {

using namespace coreaudio;

// Builds, tears down, loads, steers and observes the simulated audio system held in Impl. Almost
// all state (devices, streams, processes, taps, aggregates, IO procs, defaults, overrides, faults,
// call counts, recorders) sits behind d->mutex, while listeners have their own mutex and the clock
// thread's quit flag has clockMutex. Methods change state inside a short lock scope and send
// notify() only after that scope closes, and IO proc threads are likewise stopped after their
// procs have been taken out of the table under the lock. In RealTime mode the constructor starts
// the clock thread; a failure to start it is kept and reported by load(), which every user of the
// clock calls first.
SimulatedAudioHardware::Impl::Impl(ClockMode clockMode) : mode(clockMode)
{
    cycleProcs.reserve(256);
    cycleDispatched.reserve(256);
}

SimulatedAudioHardware::SimulatedAudioHardware(ClockMode mode) : d(std::make_unique<Impl>(mode))
{
    // Only RealTime mode runs a clock thread; in other modes clockThread stays unjoinable, which
    // the destructor checks.
    if (mode != ClockMode::RealTime)
        return;
    try {
        // The thread holds a raw Impl pointer; this is valid because the destructor joins the
        // thread before d is destroyed.
        d->clockThread = std::thread([impl = d.get()] { impl->runClock(); });
    } catch (const std::system_error& e) {
        // Out of threads or memory: said by load(), which every user of the clock calls first.
        d->clockStartError = QStringLiteral("cannot start the simulated audio clock: %1")
                                 .arg(QString::fromLocal8Bit(e.what()));
    }
}

SimulatedAudioHardware::~SimulatedAudioHardware()
{
    // Shutdown order: raise the quit flag under clockMutex, wake the clock and join it, then stop
    // the IO procs, then the recordings, then the listeners.
    if (d->clockThread.joinable()) {
        {
            std::lock_guard lock(d->clockMutex);
            d->clockQuit = true;
        }
        d->clockWake.notify_all();
        d->clockThread.join();
    }
    // The shared_ptr copies keep each proc alive after procs.clear(), so its thread can be stopped
    // once d->mutex is released.
    std::vector<std::shared_ptr<SimIOProc>> procs;
    {
        std::lock_guard lock(d->mutex);
        for (auto& [token, proc] : d->procs)
            procs.push_back(proc);
        d->procs.clear();
    }
    for (auto& proc : procs)
        Impl::stopProcThread(*proc);
    // Resets every recorder, which finishes each WAV header.
    stopRecording();
    // Deliveries still queued find the table empty.
    std::lock_guard lock(d->listeners->mutex);
    d->listeners->entries.clear();
}

// --- object model helpers --------------------------------------------------------------------

SimDevice* SimulatedAudioHardware::Impl::device(AudioObjectID id)
{
    // An absent device answers nullptr here just as an unknown id does.
    auto it = devices.find(id);
    return it == devices.end() || !it->second.spec.present ? nullptr : &it->second;
}

SimDevice* SimulatedAudioHardware::Impl::deviceByUID(const QString& uid, bool presentOnly)
{
    // With presentOnly false, absent devices are found too; the first device with that UID is
    // returned.
    for (auto& [id, dev] : devices) {
        if (dev.spec.uid == uid && (dev.spec.present || !presentOnly))
            return &dev;
    }
    return nullptr;
}

SimAggregate* SimulatedAudioHardware::Impl::aggregateByUID(const QString& uid)
{
    for (auto& [id, aggregate] : aggregates) {
        if (aggregate.uid == uid)
            return &aggregate;
    }
    return nullptr;
}

SimTap* SimulatedAudioHardware::Impl::tapByUUID(const QUuid& uuid)
{
    for (auto& [id, tap] : taps) {
        if (tap.description.uuid == uuid)
            return &tap;
    }
    return nullptr;
}

SimProcess* SimulatedAudioHardware::Impl::processByPID(std::int32_t pid)
{
    for (auto& [id, process] : processes) {
        if (process.spec.pid == pid)
            return &process;
    }
    return nullptr;
}

// A tap takes a process it lists by object id or, failing that, one that belongs to an application
// the tap names.
bool SimulatedAudioHardware::Impl::tapTakes(const SimTap& tap, const SimProcess& process)
{
    const auto& named = tap.description.processes;
    if (std::find(named.begin(), named.end(), process.id) != named.end())
        return true;
    return belongsToApplication(process, tap.description);
}

bool SimulatedAudioHardware::Impl::belongsToApplication(const SimProcess& process,
                                                        const CATapDescription& tap)
{
    auto contains = [](const std::vector<QString>& texts, const QString& text) {
        return !text.isEmpty() && std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    // A process with a nonempty bundle ID is matched only against bundleIDs, never by its
    // executable name; an empty name never matches anything.
    if (process.spec.bundleID && !process.spec.bundleID->isEmpty())
        return contains(tap.bundleIDs, *process.spec.bundleID);
    return contains(tap.executableNames, executableName(process.spec));
}

QString SimulatedAudioHardware::Impl::executableName(const ProcessSpec& spec)
{
    // "/usr/bin/say" gives "say"; with no slash, lastIndexOf gives -1, so mid(0) returns the whole
    // string.
    return spec.executable.mid(spec.executable.lastIndexOf(QLatin1Char('/')) + 1);
}

bool SimulatedAudioHardware::Impl::heldForTurn(const SimProcess& process) const
{
    // A process is held if its id is in heldMuted or any held application description claims it.
    return heldMuted.count(process.id) ||
           std::any_of(heldMutedApplications.begin(), heldMutedApplications.end(),
                       [&](const CATapDescription& tap) { return belongsToApplication(process, tap); });
}

bool SimulatedAudioHardware::Impl::objectExists(AudioObjectID id) const
{
    if (id == kAudioObjectSystemObject || processes.count(id) || taps.count(id) || aggregates.count(id))
        return true;
    if (auto it = devices.find(id); it != devices.end())
        return it->second.spec.present;
    // A stream exists exactly as long as its owner does, so the streams of an absent device vanish
    // with it.
    if (auto it = streams.find(id); it != streams.end())
        return objectExists(it->second.owner);
    return false;
}

void SimulatedAudioHardware::Impl::formatDevice(SimDevice& dev)
{
    // Output channels are summed over all output streams, e.g. output {2, 2} gives 4; mix holds
    // one cycle of kCycleFrames interleaved frames, and the capture ring is sized for the nominal
    // rate.
    dev.outputChannels = sum(dev.spec.output);
    dev.mix.assign(std::size_t(kCycleFrames) * dev.outputChannels, 0.0f);
    dev.peaks.assign(dev.outputChannels, 0.0f);
    dev.capture.reset(CaptureRing::framesFor(dev.spec.sampleRate, dev.outputChannels), dev.outputChannels);
}

AudioObjectID SimulatedAudioHardware::Impl::addDeviceLocked(const DeviceSpec& spec)
{
    SimDevice dev;
    dev.id = newID();
    dev.spec = spec;
    for (std::uint32_t channels : spec.output) {
        const AudioObjectID stream = newID();
        // Each stream gets its own id after the device's; the second field is false for output
        // streams and true for input ones.
        streams[stream] = {dev.id, false, channels, false};
        dev.outputStreams.push_back(stream);
    }
    for (std::uint32_t channels : spec.input) {
        const AudioObjectID stream = newID();
        streams[stream] = {dev.id, true, channels, false};
        dev.inputStreams.push_back(stream);
    }
    formatDevice(dev);
    const AudioObjectID id = dev.id;
    // The device is moved into the table first, so the recorder is opened on the stored entry
    // rather than on the moved-from local.
    SimDevice& stored = devices[id] = std::move(dev);
    if (recording)
        openRecorder(stored, nullptr); // a device that cannot be recorded still plays
    return id;
}

AudioObjectID SimulatedAudioHardware::Impl::addProcessLocked(const ProcessSpec& spec)
{
    SimProcess process;
    process.id = newID();
    process.spec = spec;
    // Seed is pid times 2654435761 modulo 2^32; the multiplier is odd, so distinct pids give
    // distinct seeds, and pid 0 gives seed 0, which SignalGenerator replaces with its own nonzero
    // seed.
    process.generator = SignalGenerator(spec.signal, std::uint32_t(spec.pid) * 2654435761u);
    const AudioObjectID id = process.id;
    processes[id] = std::move(process);
    return id;
}

double SimulatedAudioHardware::Impl::deviceRate(const QString& uid)
{
    // Absent devices still give their rate; an unknown UID falls back to 48000 Hz.
    const SimDevice* dev = deviceByUID(uid, false);
    return dev ? dev->spec.sampleRate : 48000.0;
}

double SimulatedAudioHardware::Impl::processRate(const SimProcess& process)
{
    // A process's own device wins over the default output.
    const std::optional<QString> uid = process.spec.device ? process.spec.device : defaultOutput;
    return uid ? deviceRate(*uid) : 48000.0;
}

double SimulatedAudioHardware::Impl::tapRate(const SimTap& tap)
{
    // The rate follows the first listed process still known; a tap naming only applications uses
    // the default output's rate.
    for (AudioObjectID id : tap.description.processes) {
        if (auto it = processes.find(id); it != processes.end())
            return processRate(it->second);
    }
    return defaultOutput ? deviceRate(*defaultOutput) : 48000.0;
}

double SimulatedAudioHardware::Impl::aggregateRate(const SimAggregate& aggregate)
{
    const SimDevice* main = deviceByUID(aggregate.mainUID, false);
    // The main device's rate is used even while it is absent; fallbackRate applies only when no
    // device has that UID.
    return main ? main->spec.sampleRate : aggregate.fallbackRate;
}

std::optional<OSStatus> SimulatedAudioHardware::Impl::fault(Call call)
{
    // Every call is counted, whether or not a fault is set; a set fault keeps answering until
    // clearFault().
    ++calls[call];
    if (auto it = faults.find(call); it != faults.end())
        return it->second;
    return std::nullopt;
}

bool SimulatedAudioHardware::Impl::openRecorder(SimDevice& dev, QString* error)
{
    // A device with no outputs, or one already recording, succeeds without opening anything, so
    // startRecording can be called again.
    if (dev.outputChannels == 0 || dev.recorder)
        return true;
    auto writer = std::make_unique<WavFileWriter>();
    const QString path = QDir(recordingDir).filePath(WavFileWriter::escapedFileName(dev.spec.uid) + ".wav");
    // The rate is rounded to whole hertz, e.g. 44100.0 becomes 44100.
    if (!writer->open(path, std::uint32_t(std::lround(dev.spec.sampleRate)),
                      std::uint16_t(dev.outputChannels), error))
        return false;
    dev.recorder = std::move(writer);
    return true;
}

std::vector<std::shared_ptr<SimIOProc>> SimulatedAudioHardware::Impl::takeProcsOf(AudioObjectID deviceID)
{
    std::vector<std::shared_ptr<SimIOProc>> taken;
    for (auto it = procs.begin(); it != procs.end();) {
        if (it->second->device == deviceID) {
            // started is cleared before removal; the caller receives the shared pointers and stops
            // their threads itself.
            it->second->started = false;
            taken.push_back(it->second);
            it = procs.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// --- scenario and controls -------------------------------------------------------------------

bool SimulatedAudioHardware::load(const Scenario& scenario, QString* error)
{
    // A clock start error takes precedence, and the scenario is then not checked at all.
    if (const QString problem = d->clockStartError.isEmpty() ? scenario.problem() : d->clockStartError;
        !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    std::vector<std::shared_ptr<SimIOProc>> stopped;
    {
        std::lock_guard lock(d->mutex);
        // Every proc is stopped and dropped before the object tables are rebuilt; their threads
        // are stopped after the lock is released.
        for (auto& [token, proc] : d->procs) {
            proc->started = false;
            stopped.push_back(proc);
        }
        d->procs.clear();
        // Taps and aggregates go along with the devices, and each device's recorder goes with it.
        d->devices.clear();
        d->processes.clear();
        d->taps.clear();
        d->aggregates.clear();
        d->streams.clear();
        for (const DeviceSpec& spec : scenario.devices)
            d->addDeviceLocked(spec);
        for (const ProcessSpec& spec : scenario.processes)
            d->addProcessLocked(spec);
        d->defaultOutput = scenario.effectiveDefaultOutput();
        // The system output follows the default output unless the scenario names its own.
        d->defaultSystemOutput =
            scenario.defaultSystemOutput ? scenario.defaultSystemOutput : d->defaultOutput;
        d->captureDenied = scenario.captureDenied;
    }
    for (auto& proc : stopped)
        Impl::stopProcThread(*proc);
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList);
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice);
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultSystemOutputDevice);
    return true;
}

AudioObjectID SimulatedAudioHardware::addDevice(const DeviceSpec& spec)
{
    AudioObjectID id = 0;
    {
        std::lock_guard lock(d->mutex);
        // A UID already used by any device, present or absent, or by an aggregate is refused with
        // 0, and nothing is notified.
        if (d->deviceByUID(spec.uid, false) || d->aggregateByUID(spec.uid))
            return 0;
        id = d->addDeviceLocked(spec);
    }
    // An absent device joins silently, since the visible device list does not change.
    if (spec.present)
        d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
    return id;
}

AudioObjectID SimulatedAudioHardware::deviceID(const QString& uid) const
{
    std::lock_guard lock(d->mutex);
    const SimDevice* dev = d->deviceByUID(uid);
    return dev ? dev->id : 0;
}

void SimulatedAudioHardware::setDevicePresent(const QString& uid, bool present)
{
    AudioObjectID id = 0;
    bool isDefault = false;
    bool isDefaultSystem = false;
    {
        std::lock_guard lock(d->mutex);
        SimDevice* dev = d->deviceByUID(uid, false);
        // No change means no notification.
        if (!dev || dev->spec.present == present)
            return;
        dev->spec.present = present;
        id = dev->id;
        // Comparing an optional with a UID is true only when the default is set and equal.
        isDefault = d->defaultOutput == uid;
        isDefaultSystem = d->defaultSystemOutput == uid;
    }
    d->notify(id, kAudioDevicePropertyDeviceIsAlive);
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
    // The defaults answer the device's id only while it is present, so their answers change too.
    if (isDefault)
        d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice);
    if (isDefaultSystem)
        d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultSystemOutputDevice);
}

void SimulatedAudioHardware::setDefaultOutput(const QString& uid)
{
    {
        std::lock_guard lock(d->mutex);
        // The UID is stored as given, and the notification goes out even when it is unchanged.
        d->defaultOutput = uid;
    }
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice);
}

void SimulatedAudioHardware::setDefaultSystemOutput(const QString& uid)
{
    {
        std::lock_guard lock(d->mutex);
        d->defaultSystemOutput = uid;
    }
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultSystemOutputDevice);
}

std::optional<QString> SimulatedAudioHardware::defaultOutputUID() const
{
    std::lock_guard lock(d->mutex);
    return d->defaultOutput;
}

AudioObjectID SimulatedAudioHardware::addProcess(const ProcessSpec& spec)
{
    AudioObjectID id = 0;
    {
        std::lock_guard lock(d->mutex);
        // The pid must be positive and unused; 0 is returned otherwise.
        if (spec.pid <= 0 || d->processByPID(spec.pid))
            return 0;
        id = d->addProcessLocked(spec);
    }
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList);
    return id;
}

AudioObjectID SimulatedAudioHardware::processObjectID(std::int32_t pid) const
{
    std::lock_guard lock(d->mutex);
    const SimProcess* process = d->processByPID(pid);
    return process ? process->id : 0;
}

void SimulatedAudioHardware::setProcessRunning(std::int32_t pid, bool running)
{
    std::lock_guard lock(d->mutex);
    // Running state changes without any notification.
    if (SimProcess* process = d->processByPID(pid))
        process->spec.running = running;
}

void SimulatedAudioHardware::setProcessSignal(std::int32_t pid, const SignalSpec& signal)
{
    std::lock_guard lock(d->mutex);
    if (SimProcess* process = d->processByPID(pid)) {
        process->spec.signal = signal;
        // setSpec replaces only the spec, so the phase, tune position and noise state carry over
        // into the new signal.
        process->generator.setSpec(signal);
    }
}

void SimulatedAudioHardware::removeProcess(std::int32_t pid)
{
    {
        std::lock_guard lock(d->mutex);
        SimProcess* process = d->processByPID(pid);
        if (!process)
            return;
        d->processes.erase(process->id);
    }
    d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList);
}

void SimulatedAudioHardware::overrideProperty(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                              const QByteArray& bytes, OSStatus status)
{
    std::lock_guard lock(d->mutex);
    // Only one entry is kept per object and address, so a later override or removal replaces an
    // earlier one.
    std::erase_if(d->overrides,
                  [&](const PropertyOverride& o) { return o.object == object && o.address == address; });
    d->overrides.push_back({object, address, false, bytes, status});
}

void SimulatedAudioHardware::removeProperty(AudioObjectID object, const AudioObjectPropertyAddress& address)
{
    std::lock_guard lock(d->mutex);
    std::erase_if(d->overrides,
                  [&](const PropertyOverride& o) { return o.object == object && o.address == address; });
    // The removal is stored as an entry flagged true, not by deleting the property.
    d->overrides.push_back({object, address, true, {}, noErr});
}

void SimulatedAudioHardware::clearOverrides()
{
    std::lock_guard lock(d->mutex);
    // Drops both overrides and removals.
    d->overrides.clear();
}

void SimulatedAudioHardware::failCall(Call call, OSStatus status)
{
    std::lock_guard lock(d->mutex);
    d->faults[call] = status;
}

void SimulatedAudioHardware::clearFault(Call call)
{
    std::lock_guard lock(d->mutex);
    d->faults.erase(call);
}

void SimulatedAudioHardware::setAggregatesNeverAlive(bool neverAlive)
{
    std::lock_guard lock(d->mutex);
    d->aggregatesNeverAlive = neverAlive;
}

void SimulatedAudioHardware::setAggregateAliveAfterPolls(int polls)
{
    std::lock_guard lock(d->mutex);
    // Negative counts are clamped to 0.
    d->aggregateAliveAfterPolls = std::max(0, polls);
}

void SimulatedAudioHardware::setCaptureDenied(bool denied)
{
    std::lock_guard lock(d->mutex);
    d->captureDenied = denied;
}

// --- observation -----------------------------------------------------------------------------

std::vector<float> SimulatedAudioHardware::capturedAudio(const QString& uid) const
{
    std::lock_guard lock(d->mutex);
    const SimDevice* dev = d->deviceByUID(uid, false);
    // Returns a copy; an unknown UID gives an empty vector.
    return dev ? dev->capture.snapshot() : std::vector<float>();
}

void SimulatedAudioHardware::clearCapturedAudio()
{
    std::lock_guard lock(d->mutex);
    for (auto& [id, dev] : d->devices) {
        // Captured samples and peaks are reset; recordings already written are kept.
        dev.capture.clear();
        std::fill(dev.peaks.begin(), dev.peaks.end(), 0.0f);
    }
}

float SimulatedAudioHardware::peak(const QString& uid, int channel) const
{
    std::lock_guard lock(d->mutex);
    const SimDevice* dev = d->deviceByUID(uid, false);
    // A missing device or an out-of-range channel answers 0.
    if (!dev || channel < 0 || std::size_t(channel) >= dev->peaks.size())
        return 0;
    return dev->peaks[std::size_t(channel)];
}

std::vector<CATapDescription> SimulatedAudioHardware::taps() const
{
    std::lock_guard lock(d->mutex);
    std::vector<CATapDescription> list;
    for (const auto& [id, tap] : d->taps)
        list.push_back(tap.description);
    return list;
}

std::vector<AggregateInfo> SimulatedAudioHardware::aggregates() const
{
    std::lock_guard lock(d->mutex);
    std::vector<AggregateInfo> list;
    for (const auto& [id, aggregate] : d->aggregates)
        list.push_back({id, aggregate.description});
    return list;
}

int SimulatedAudioHardware::startedIOProcCount() const
{
    std::lock_guard lock(d->mutex);
    // Only started procs are counted here; ioProcCount() counts every registered one.
    return int(
        std::count_if(d->procs.begin(), d->procs.end(), [](const auto& p) { return p.second->started; }));
}

int SimulatedAudioHardware::ioProcCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->procs.size());
}

int SimulatedAudioHardware::listenerCount() const
{
    // Listeners are guarded by their own mutex, not d->mutex.
    std::lock_guard lock(d->listeners->mutex);
    return int(d->listeners->entries.size());
}

int SimulatedAudioHardware::callCount(Call call) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->calls.find(call);
    return it == d->calls.end() ? 0 : it->second;
}

bool SimulatedAudioHardware::startRecording(const QString& dir, QString* error)
{
    // The folder is created before the lock is taken.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the recording folder %1").arg(dir);
        return false;
    }
    std::lock_guard lock(d->mutex);
    d->recordingDir = dir;
    d->recording = true;
    for (auto& [id, dev] : d->devices) {
        // On the first failure, recording is switched off and every recorder is reset, including
        // those already opened, and error holds that device's message.
        if (!d->openRecorder(dev, error)) {
            d->recording = false;
            for (auto& [otherID, other] : d->devices)
                other.recorder.reset();
            return false;
        }
    }
    return true;
}

void SimulatedAudioHardware::stopRecording()
{
    std::lock_guard lock(d->mutex);
    // With recording false, devices added later open no recorder.
    d->recording = false;
    for (auto& [id, dev] : d->devices)
        dev.recorder.reset(); // finishes the header
}

} // namespace sim
