// SPDX-License-Identifier: GPL-3.0-or-later
// The render cycle of the simulated audio system, and its real-time threads. A cycle runs on the
// clock thread (real time) or on the caller of advance() (manual clock); IO blocks run on their
// proc's own thread in real time. Nothing here allocates once the objects exist.
#include "SimulatedAudioHardware_p.h"

#include "platform/coreaudio/CoreAudio.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace sim {

using namespace coreaudio;

namespace {

// Adds `frames` frames of `src` into `dst`, matching channels: a mono destination takes the mean
// of the first two source channels, a mono source feeds the first two destination channels.
void mixInto(float* dst, std::uint32_t dstChannels, const float* src, std::uint32_t srcChannels,
             std::uint32_t frames) noexcept
{
    if (dstChannels == 0 || srcChannels == 0)
        return;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float* s = src + std::size_t(i) * srcChannels;
        float* d = dst + std::size_t(i) * dstChannels;
        if (dstChannels == 1 && srcChannels >= 2) {
            d[0] += 0.5f * (s[0] + s[1]);
        } else if (srcChannels == 1) {
            d[0] += s[0];
            if (dstChannels >= 2)
                d[1] += s[0];
        } else {
            for (std::uint32_t c = 0; c < std::min(srcChannels, dstChannels); ++c)
                d[c] += s[c];
        }
    }
}

constexpr auto kProcWaitLimit = std::chrono::milliseconds(50);

} // namespace

void SimIOProc::runBlock() noexcept
{
    const AudioTimeStamp now{sampleTime, AudioGetCurrentHostTime()};
    (*block)(&now, inputList(), &now, outputList(), &now);
    sampleTime += cycleFrames;
}

void SimulatedAudioHardware::advance(std::uint32_t frames)
{
    while (frames > 0) {
        const std::uint32_t n = std::min(frames, kCycleFrames);
        d->renderCycle(n);
        frames -= n;
    }
}

void SimulatedAudioHardware::Impl::renderCycle(std::uint32_t frames)
{
    std::lock_guard renderLock(renderMutex);
    {
        std::lock_guard lock(mutex);
        prepareCycle(frames);
    }
    // The blocks run without the model lock, as a real device's IO thread would.
    if (mode == ClockMode::Manual) {
        for (std::size_t i = 0; i < cycleProcs.size(); ++i) {
            if (cycleDispatched[i])
                cycleProcs[i]->runBlock();
        }
    } else {
        for (std::size_t i = 0; i < cycleProcs.size(); ++i) {
            if (!cycleDispatched[i])
                continue;
            SimIOProc& proc = *cycleProcs[i];
            {
                std::lock_guard lock(proc.cycleMutex);
                ++proc.requested;
            }
            proc.cycleRequested.notify_one();
        }
        const auto deadline = std::chrono::steady_clock::now() + kProcWaitLimit;
        for (std::size_t i = 0; i < cycleProcs.size(); ++i) {
            if (!cycleDispatched[i])
                continue;
            SimIOProc& proc = *cycleProcs[i];
            std::unique_lock lock(proc.cycleMutex);
            // A block that overruns keeps its buffers; its output is left out of this cycle. A proc
            // stopped since it was handed the cycle may have no thread left to answer: stop waiting.
            cycleDispatched[i] = proc.cycleDone.wait_until(lock, deadline, [&] {
                return proc.quit || proc.completed == proc.requested;
            }) && !proc.quit;
        }
    }
    std::lock_guard lock(mutex);
    finishCycle(frames);
}

void SimulatedAudioHardware::Impl::prepareCycle(std::uint32_t frames)
{
    for (auto& [id, process] : processes) {
        process.mutedByTap = false;
        if (process.spec.running)
            process.generator.render(process.stereo.data(), frames, processRate(process));
        else
            std::fill_n(process.stereo.begin(), 2 * frames, 0.0f);
    }
    for (const auto& [id, tap] : taps) {
        if (tap.description.muteBehavior == CATapUnmuted)
            continue;
        if (tap.description.muteBehavior == CATapMutedWhenTapped && !isTapRead(tap))
            continue;
        for (auto& [processID, process] : processes) {
            if (tapTakes(tap, process))
                process.mutedByTap = true;
        }
    }
    for (auto& [processID, process] : processes) {
        if (heldForTurn(process))
            process.mutedByTap = true;
    }
    for (auto& [id, dev] : devices)
        std::fill(dev.mix.begin(), dev.mix.end(), 0.0f);
    for (const auto& [id, process] : processes) {
        if (process.mutedByTap || !process.spec.running || !process.generator.isAudible())
            continue;
        const std::optional<QString>& target = process.spec.device ? process.spec.device : defaultOutput;
        if (SimDevice* dev = target ? deviceByUID(*target) : nullptr)
            mixInto(dev->mix.data(), dev->outputChannels, process.stereo.data(), 2, frames);
    }
    for (auto& [id, tap] : taps) {
        std::fill(tap.stereo.begin(), tap.stereo.end(), 0.0f);
        if (captureDenied)
            continue;
        for (const auto& [processID, process] : processes) {
            if (tapTakes(tap, process))
                mixInto(tap.stereo.data(), 2, process.stereo.data(), 2, frames);
        }
    }

    cycleProcs.clear();
    cycleDispatched.clear();
    for (auto& [token, proc] : procs) {
        if (!proc->started)
            continue;
        if (mode == ClockMode::RealTime) {
            std::lock_guard lock(proc->cycleMutex);
            if (proc->completed != proc->requested)
                continue; // still inside its last block
        }
        cycleProcs.push_back(proc);
        cycleDispatched.push_back(true);
        SimIOProc& p = *proc;
        p.cycleFrames = frames;
        const SimAggregate* aggregate = nullptr;
        if (auto it = aggregates.find(p.device); it != aggregates.end())
            aggregate = &it->second;
        for (std::size_t k = 0; k < p.inputData.size(); ++k) {
            std::vector<float>& buffer = p.inputData[k];
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            const SimTap* tap =
                aggregate && k < aggregate->tapUUIDs.size() ? tapByUUID(aggregate->tapUUIDs[k]) : nullptr;
            if (tap)
                std::copy_n(tap->stereo.begin(), 2 * frames, buffer.begin());
            AudioBuffer* header = bufferAt(p.inputList(), k);
            header->mData = buffer.data();
            header->mDataByteSize = UInt32(frames * p.inputLayout[k] * sizeof(float));
        }
        for (std::size_t k = 0; k < p.outputData.size(); ++k) {
            std::vector<float>& buffer = p.outputData[k];
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            AudioBuffer* header = bufferAt(p.outputList(), k);
            header->mData = buffer.data();
            header->mDataByteSize = UInt32(frames * p.outputLayout[k] * sizeof(float));
        }
    }
}

bool SimulatedAudioHardware::Impl::isTapRead(const SimTap& tap) const
{
    for (const auto& [token, proc] : procs) {
        if (!proc->started)
            continue;
        const auto it = aggregates.find(proc->device);
        if (it == aggregates.end())
            continue;
        const std::vector<QUuid>& read = it->second.tapUUIDs;
        if (std::find(read.begin(), read.end(), tap.description.uuid) != read.end())
            return true;
    }
    return false;
}

void SimulatedAudioHardware::Impl::finishCycle(std::uint32_t frames)
{
    for (std::size_t i = 0; i < cycleProcs.size(); ++i) {
        SimIOProc& p = *cycleProcs[i];
        if (!cycleDispatched[i] || !p.started || p.outputChannels == 0)
            continue;
        // Interleave the proc's buffers over all its output channels.
        std::uint32_t firstChannel = 0;
        for (std::size_t k = 0; k < p.outputData.size(); ++k) {
            const std::uint32_t channels = p.outputLayout[k];
            for (std::uint32_t f = 0; f < frames; ++f) {
                for (std::uint32_t c = 0; c < channels; ++c)
                    p.outputInterleaved[std::size_t(f) * p.outputChannels + firstChannel + c] =
                        p.outputData[k][std::size_t(f) * channels + c];
            }
            firstChannel += channels;
        }
        const auto playOn = [&](SimDevice* dev) {
            if (dev)
                mixInto(dev->mix.data(), dev->outputChannels, p.outputInterleaved.data(), p.outputChannels,
                        frames);
        };
        if (auto it = aggregates.find(p.device); it != aggregates.end()) {
            // On the sub-devices that are present; while none is, on the default output, so the
            // application is still heard at the level set, until a sub-device returns under its UID.
            bool played = false;
            const auto playOnSubDevice = [&](const QString& uid) {
                if (SimDevice* dev = deviceByUID(uid)) {
                    playOn(dev);
                    played = true;
                }
            };
            if (it->second.stacked) {
                for (const QString& uid : it->second.subDeviceUIDs)
                    playOnSubDevice(uid);
            } else {
                playOnSubDevice(it->second.mainUID);
            }
            if (!played && defaultOutput)
                playOn(deviceByUID(*defaultOutput));
        } else {
            playOn(device(p.device));
        }
    }
    for (auto& [id, dev] : devices) {
        if (!dev.spec.present || dev.outputChannels == 0)
            continue;
        for (std::uint32_t f = 0; f < frames; ++f) {
            for (std::uint32_t c = 0; c < dev.outputChannels; ++c)
                dev.peaks[c] =
                    std::max(dev.peaks[c], std::abs(dev.mix[std::size_t(f) * dev.outputChannels + c]));
        }
        dev.capture.push(dev.mix.data(), frames);
        if (dev.recorder)
            dev.recorder->write(dev.mix.data(), frames);
    }
}

double SimulatedAudioHardware::cycleSeconds() const
{
    return d->cycleSeconds();
}

double SimulatedAudioHardware::Impl::cycleSeconds()
{
    std::lock_guard lock(mutex);
    const SimDevice* dev = defaultOutput ? deviceByUID(*defaultOutput) : nullptr;
    return kCycleFrames / (dev ? dev->spec.sampleRate : 48000.0);
}

void SimulatedAudioHardware::Impl::runClock()
{
    using namespace std::chrono;
    auto next = steady_clock::now();
    std::unique_lock clockLock(clockMutex);
    // A device added in code is not held to a scenario's rates: the cycle stays within what those
    // rates give, so a tiny rate cannot overflow the period nor a huge one spin the clock.
    constexpr double shortest = kCycleFrames / DeviceSpec::maxSampleRate;
    constexpr double longest = kCycleFrames / DeviceSpec::minSampleRate;
    while (!clockQuit) {
        const double seconds = cycleSeconds();
        const auto period = duration_cast<steady_clock::duration>(
            duration<double>(seconds >= shortest ? std::min(seconds, longest) : shortest));
        next += period;
        const auto now = steady_clock::now();
        if (next < now - 4 * period)
            next = now; // fell far behind (a suspended machine): resume instead of catching up in a burst
        if (clockWake.wait_until(clockLock, next, [&] { return clockQuit; }))
            break;
        clockLock.unlock();
        renderCycle(kCycleFrames);
        clockLock.lock();
    }
}

bool SimulatedAudioHardware::Impl::startProcThread(const std::shared_ptr<SimIOProc>& proc)
{
    {
        std::lock_guard lock(proc->cycleMutex);
        proc->quit = false;
        proc->requested = proc->completed = 0;
    }
    std::string name = proc->queue ? proc->queue->label : std::string("sim-ioproc");
    name.resize(std::min<std::size_t>(name.size(), 15)); // the kernel's limit for a thread name
    try {
        proc->thread = std::thread([p = proc.get(), name] {
            pthread_setname_np(pthread_self(), name.c_str());
            std::unique_lock lock(p->cycleMutex);
            while (true) {
                p->cycleRequested.wait(lock, [&] { return p->quit || p->requested != p->completed; });
                if (p->quit)
                    break;
                lock.unlock();
                p->runBlock();
                lock.lock();
                p->completed = p->requested;
                p->cycleDone.notify_all();
            }
            p->completed = p->requested;
            p->cycleDone.notify_all();
        });
    } catch (const std::system_error&) {
        return false; // out of threads or memory: the start fails as a device's would
    }
    return true;
}

void SimulatedAudioHardware::Impl::stopProcThread(SimIOProc& proc)
{
    if (!proc.thread.joinable())
        return;
    {
        std::lock_guard lock(proc.cycleMutex);
        proc.quit = true;
    }
    proc.cycleRequested.notify_all();
    if (proc.thread.get_id() != std::this_thread::get_id())
        proc.thread.join();
    else
        proc.thread.detach();
}

} // namespace sim
