// SPDX-License-Identifier: GPL-3.0-or-later
// process() and resetState() run on the IO thread: no allocation, no lock, no system call.
#include "audio/dsp/EQProcessor.h"

#include "audio/dsp/VectorOps.h"
#include "audio/eq/EQBands.h"

#include <cmath>

// One filter section per equaliser band, everywhere the band count is written down.
static_assert(EQProcessor::bandCount == EQBands::count && EQBands::frequencies.size() == EQBands::count);

static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<std::int64_t>::is_always_lock_free);

EQProcessor::EQProcessor(float sampleRate)
    : m_sampleRate(sampleRate), m_lastSettings(EQSettings::flat()), m_handOver(1 | swapRequestedBit),
      m_writeSlot(0), m_lastPublishedSlot(1), m_readSlot(2)
{
    for (Sections& slot : m_slots)
        slot.fill(BiquadCoefficients::identity());
}

void EQProcessor::update(const EQSettings& settings)
{
    m_lastSettings = settings;
    Sections& pending = m_slots[std::size_t(m_writeSlot)];
    std::int64_t active = 0;
    // A stored curve may hold any gain a float can; the filters only ever see what the faders and
    // the preamp control can set, so no gain overflows a coefficient or a sample.
    for (std::size_t band = 0; band < pending.size(); ++band) {
        const float gain =
            band < settings.gains.size() ? EQBands::limited(settings.gains[band], EQBands::gainRange) : 0.0f;
        if (std::fabs(gain) < EQBands::audibleGainDB) {
            pending[band] = BiquadCoefficients::identity();
            continue;
        }
        pending[band] = BiquadCoefficients::peaking(gain, EQBands::frequencies[band], m_sampleRate);
        ++active;
    }
    m_activeBandCount.store(active, std::memory_order_relaxed);
    const float preampDB = EQBands::limited(settings.preampDB, EQBands::preampRange);
    m_preampLinear.store(std::pow(10.0f, preampDB / 20.0f), std::memory_order_relaxed);
    m_isEnabled.store(settings.isEnabled, std::memory_order_relaxed);

    const int previousMiddle = m_handOver.exchange(m_writeSlot | swapRequestedBit, std::memory_order_acq_rel);
    m_lastPublishedSlot = m_writeSlot;
    m_writeSlot = previousMiddle & slotMask;
}

void EQProcessor::resetState() noexcept
{
    m_cascade.clearState();
}

void EQProcessor::process(float* left, float* right, std::int64_t frames) noexcept
{
    if (m_handOver.load(std::memory_order_acquire) & swapRequestedBit) {
        m_readSlot = m_handOver.exchange(m_readSlot, std::memory_order_acq_rel) & slotMask;
        m_cascade.setSections(m_slots[std::size_t(m_readSlot)]);
        resetState();
    }
    if (!m_isEnabled.load(std::memory_order_relaxed))
        return;
    const float preamp = m_preampLinear.load(std::memory_order_relaxed);
    if (m_activeBandCount.load(std::memory_order_relaxed) > 0) {
        m_cascade.process(left, right, frames, preamp);
        m_cascade.flushDenormalState();
    } else if (preamp != 1.0f) {
        VectorOps::scale(left, frames, preamp);
        VectorOps::scale(right, frames, preamp);
    }
}
