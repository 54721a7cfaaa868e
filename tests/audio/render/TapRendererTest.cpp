// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/BufferListFixture.h"
#include "audio/fixtures/Noise.h"

#include "audio/common/DebugLog.h"
#include "audio/dsp/EQProcessor.h"
#include "audio/dsp/StereoBiquadCascade.h"
#include "audio/dsp/VectorOps.h"
#include "audio/eq/BiquadCoefficients.h"
#include "audio/render/TapRenderState.h"
#include "audio/render/TapRenderer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

using Buffer = BufferListFixture::Buffer;

namespace {

constexpr float leftValue(std::size_t frame)
{
    return 0.001f * float(frame + 1);
}
constexpr float rightValue(std::size_t frame)
{
    return -0.0005f * float(frame + 1);
}

// Fills each input buffer: interleaved buffers get left, right, then 0.3, 0.4… in further
// channels; a lone mono buffer gets left; of two mono buffers the second gets right.
void fillInput(BufferListFixture& input)
{
    const coreaudio::AudioBufferList* list = input.list();
    for (std::size_t k = 0; k < list->mNumberBuffers; ++k) {
        const std::size_t channels = std::max<std::size_t>(1, list->mBuffers[k].mNumberChannels);
        std::vector<float>& samples = input.samples(k);
        for (std::size_t s = 0; s < samples.size(); ++s) {
            const std::size_t frame = s / channels, channel = s % channels;
            if (channels == 1)
                samples[s] = k == 1 ? rightValue(frame) : leftValue(frame);
            else
                samples[s] = channel == 0   ? leftValue(frame)
                             : channel == 1 ? rightValue(frame)
                                            : 0.1f * float(channel);
        }
    }
}

// A tap past its fade-in at unity gain with a flat equaliser: the output is the input.
struct SteadyTap {
    explicit SteadyTap(std::int64_t capacity = TapRenderState::defaultCycleCapacity)
        : render(capacity, 48000), eq(48000)
    {
        render.isFadingIn.store(false);
    }
    void cycle(BufferListFixture& input, BufferListFixture& output)
    {
        TapRenderer::renderBuffer(render, eq, input.list(), output.list());
    }
    TapRenderState render;
    EQProcessor eq;
};

} // namespace

TEST(TapRendererTest, BufferLayouts)
{
    struct Case {
        const char* what;
        std::vector<Buffer> input;
        std::vector<Buffer> output;
        // Expected output sample s of buffer k, for frames that are rendered.
        std::function<float(std::size_t k, std::size_t frame, std::size_t channel)> expected;
    };
    const auto stereoInterleaved = [](std::size_t, std::size_t frame, std::size_t channel) {
        return channel == 0 ? leftValue(frame) : channel == 1 ? rightValue(frame) : 0.0f;
    };
    const auto split = [](std::size_t k, std::size_t frame, std::size_t) {
        return k == 0 ? leftValue(frame) : k == 1 ? rightValue(frame) : 0.0f;
    };
    const Case cases[] = {
        {"stereo in, stereo out", {{2, 1024}}, {{2, 1024}}, stereoInterleaved},
        {"4-channel in, 6-channel out", {{4, 2048}}, {{6, 3072}}, stereoInterleaved},
        {"two mono in, two mono out and a zeroed third",
         {{1, 512}, {1, 512}},
         {{1, 512}, {1, 512}, {2, 1024}},
         split},
        {"mono in feeds both channels, mono out mixes them",
         {{1, 512}},
         {{1, 512}},
         [](std::size_t, std::size_t frame, std::size_t) { return leftValue(frame); }},
        {"stereo in, mono out",
         {{2, 1024}},
         {{1, 512}},
         [](std::size_t, std::size_t frame, std::size_t) {
             return (leftValue(frame) + rightValue(frame)) * 0.5f;
         }},
        {"no input buffers is silence",
         {},
         {{2, 1024}},
         [](std::size_t, std::size_t, std::size_t) { return 0.0f; }},
        {"null input data is silence",
         {{2, 1024, false}},
         {{2, 1024}},
         [](std::size_t, std::size_t, std::size_t) { return 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyTap tap;
        BufferListFixture input(c.input), output(c.output);
        fillInput(input);
        for (std::size_t k = 0; k < c.output.size(); ++k)
            std::fill(output.samples(k).begin(), output.samples(k).end(), 9.0f);
        tap.cycle(input, output);
        EXPECT_EQ(tap.render.renderedFrames.load(), 512u);
        for (std::size_t k = 0; k < c.output.size(); ++k) {
            const std::size_t channels = std::max(1u, c.output[k].channels);
            for (std::size_t s = 0; s < output.samples(k).size(); ++s)
                ASSERT_EQ(output.samples(k)[s], c.expected(k, s / channels, s % channels))
                    << "buffer " << k << " sample " << s;
        }
    }
}

TEST(TapRendererTest, FrameCountLimits)
{
    // Less than one frame: the cycle is skipped and changes nothing.
    SteadyTap tap;
    BufferListFixture input({{2, 1024}});
    fillInput(input);
    BufferListFixture tooSmall({{2, 1024, true, 4}});
    tap.render.peakL.store(0.5f);
    tap.cycle(input, tooSmall);
    EXPECT_EQ(tap.render.renderedFrames.load(), 0u);
    EXPECT_EQ(tap.render.peakL.load(), 0.5f);
    EXPECT_EQ(tap.render.lastRenderHostTime.load(), 0u);
    BufferListFixture empty({});
    tap.cycle(input, empty);
    EXPECT_EQ(tap.render.renderedFrames.load(), 0u);

    // More than the scratch capacity: the first 16384 frames are rendered, the rest untouched.
    BufferListFixture bigInput({{2, 40000}}), bigOutput({{2, 40000}});
    fillInput(bigInput);
    std::fill(bigOutput.samples(0).begin(), bigOutput.samples(0).end(), 7.0f);
    tap.cycle(bigInput, bigOutput);
    EXPECT_EQ(tap.render.renderedFrames.load(), 16384u);
    EXPECT_GT(tap.render.lastRenderHostTime.load(), 0u);
    EXPECT_EQ(bigOutput.samples(0)[2 * 16383], leftValue(16383));
    EXPECT_EQ(bigOutput.samples(0)[2 * 16384], 7.0f);
    EXPECT_EQ(bigOutput.samples(0).back(), 7.0f);

    // An input buffer shorter than the output: its missing frames are silence, nothing read past it.
    BufferListFixture shortInput({{2, 200}}), output({{2, 1024}});
    fillInput(shortInput);
    tap.cycle(shortInput, output);
    EXPECT_EQ(output.samples(0)[2 * 99], leftValue(99));
    EXPECT_EQ(output.samples(0)[2 * 100], 0.0f);
}

TEST(TapRendererTest, GainRampSnapsWithinHalfAThousandth)
{
    struct Case {
        float start;
        float target;
        bool ramps;
    };
    for (const Case& c : {Case{0.0f, 0.0005f, false}, Case{0.0f, 0.0006f, true}, Case{1.0f, 0.25f, true}}) {
        SteadyTap tap;
        tap.render.currentGain.store(c.start);
        tap.render.targetGain.store(c.target);
        BufferListFixture input({{1, 64}}), output({{1, 64}});
        std::fill(input.samples(0).begin(), input.samples(0).end(), 1.0f);
        tap.cycle(input, output);
        const float firstStep = c.start + (c.target - c.start) * 0.01f;
        EXPECT_EQ(output.samples(0)[0], c.ramps ? firstStep : c.target) << c.target;
        EXPECT_EQ(tap.render.currentGain.load(), c.ramps ? output.samples(0)[63] : c.target);
    }
}

TEST(TapRendererTest, FadeInAndMuteRampInsteadOfCutting)
{
    TapRenderState render(16384, 48000);
    EQProcessor eq(48000);
    render.rampCoefficient.store(float(1.0 - std::exp(-1.0 / (0.02 * 48000))));
    BufferListFixture input({{2, 1024}}), output({{2, 1024}});
    std::fill(input.samples(0).begin(), input.samples(0).end(), 1.0f);

    // A fresh state fades in from silence although currentGain starts at 1.
    TapRenderer::renderBuffer(render, eq, input.list(), output.list());
    EXPECT_FALSE(render.isFadingIn.load());
    EXPECT_LT(output.samples(0)[0], 0.01f);
    EXPECT_NEAR(render.currentGain.load(), 1.0f - std::exp(-512.0f / 960.0f), 1e-3f);

    // About 0.15 s brings it within reach of the target; the next cycle snaps.
    for (int cycle = 0; cycle < 15; ++cycle)
        TapRenderer::renderBuffer(render, eq, input.list(), output.list());
    EXPECT_EQ(render.currentGain.load(), 1.0f);

    render.isMuted.store(true);
    TapRenderer::renderBuffer(render, eq, input.list(), output.list());
    const float afterOneCycle = render.currentGain.load();
    EXPECT_GT(afterOneCycle, 0.5f);
    EXPECT_LT(afterOneCycle, 0.7f);
    EXPECT_GT(output.samples(0)[0], output.samples(0)[1022]); // falls within the cycle
    for (int cycle = 0; cycle < 16; ++cycle)
        TapRenderer::renderBuffer(render, eq, input.list(), output.list());
    EXPECT_EQ(render.currentGain.load(), 0.0f);
    EXPECT_EQ(output.samples(0)[5], 0.0f);
}

TEST(TapRendererTest, PeaksSmoothAndSawAudioFloor)
{
    struct PeakCase {
        float stored;
        float fresh;
        float expected;
    };
    for (const PeakCase& c : {PeakCase{0.5f, 0.1f, 0.428f}, PeakCase{0.1f, 0.5f, 0.5f}}) {
        SteadyTap tap;
        tap.render.peakL.store(c.stored);
        BufferListFixture input({{2, 8}}), output({{2, 8}});
        input.samples(0)[2] = -c.fresh;
        tap.cycle(input, output);
        EXPECT_NEAR(tap.render.peakL.load(), c.expected, 1e-6f);
        EXPECT_NEAR(tap.render.peakR.load(), 0.0f, 1e-6f);
    }
    struct SawCase {
        float sample;
        bool saw;
    };
    for (const SawCase& c : {SawCase{0.0f, false}, SawCase{0.00001f, false}, SawCase{0.00002f, true}}) {
        SteadyTap tap;
        BufferListFixture input({{2, 8}}), output({{2, 8}});
        input.samples(0)[5] = c.sample;
        tap.cycle(input, output);
        EXPECT_EQ(tap.render.sawAudio.load(), c.saw) << c.sample;
    }
}

TEST(TapRendererTest, SawAudioTellsWhatReachesTheTapWhateverItsGain)
{
    // A muted or zero-volume application still delivers its audio to the tap; only what arrives
    // decides whether the tap hears anything, never what the gain leaves of it.
    struct Case {
        const char* what;
        float sample;
        float gain;
        bool muted;
        bool saw;
    };
    for (const Case& c : {
             Case{"muted", 0.5f, 1.0f, true, true},
             Case{"volume 0", 0.5f, 0.0f, false, true},
             Case{"quiet input turned down below the floor", 0.00002f, 0.25f, false, true},
             Case{"input below the floor boosted above it", 0.000005f, 4.0f, false, false},
             Case{"silence", 0.0f, 1.0f, false, false},
         }) {
        SteadyTap tap;
        tap.render.isMuted.store(c.muted);
        const float steadyGain = c.muted ? 0.0f : c.gain;
        tap.render.targetGain.store(c.gain);
        tap.render.currentGain.store(steadyGain);
        BufferListFixture input({{2, 8}}), output({{2, 8}});
        input.samples(0)[4] = c.sample;
        tap.cycle(input, output);
        EXPECT_EQ(tap.render.sawAudio.load(), c.saw) << c.what;
        EXPECT_FLOAT_EQ(output.samples(0)[4], c.sample * steadyGain) << c.what;
    }
}

TEST(TapRendererTest, SpectrumSeesTheInputBeforeGainAndEqualiserThenTheEqualiserFollowsTheGain)
{
    SteadyTap tap;
    BufferListFixture input({{2, 2048}}), output({{2, 2048}});
    for (std::size_t s = 0; s < input.samples(0).size(); ++s)
        input.samples(0)[s] = float(std::sin(double(s / 2) * 2.0 * M_PI * 3000.0 / 48000.0));
    tap.cycle(input, output);
    EXPECT_EQ(tap.render.spectrum.writeIndex(), 0);

    // Muted: the output is silent, yet the spectrum still shows the tapped signal.
    tap.render.isMuted.store(true);
    tap.render.currentGain.store(0.0f);
    tap.render.spectrumEnabled.store(true);
    tap.cycle(input, output);
    EXPECT_EQ(tap.render.spectrum.writeIndex(), 1024);
    EXPECT_EQ(output.samples(0), std::vector<float>(2048, 0.0f));
    const std::vector<float> bars = tap.render.spectrum.snapshot();
    EXPECT_GT(*std::max_element(bars.begin(), bars.end()), 0.5f);

    // Gain 0.5, then a preamp of −6.0206 dB (one half): a quarter of the input.
    tap.render.isMuted.store(false);
    tap.render.currentGain.store(0.5f);
    tap.render.targetGain.store(0.5f);
    EQSettings halfPreamp = EQSettings::flat();
    halfPreamp.preampDB = float(20.0 * std::log10(0.5));
    tap.eq.update(halfPreamp);
    tap.cycle(input, output);
    for (std::size_t s = 0; s < 2048; s += 97)
        EXPECT_NEAR(output.samples(0)[s], input.samples(0)[s] * 0.25f, 1e-6f) << s;
}

TEST(TapRendererTest, IOBlockWritesSilenceOnceItsStateIsGone)
{
    auto render = std::make_shared<TapRenderState>(16384, 48000);
    auto eq = std::make_shared<EQProcessor>(48000);
    render->isFadingIn.store(false);
    const coreaudio::AudioDeviceIOBlockRef block = TapRenderer::makeIOBlock(render, eq);
    BufferListFixture input({{2, 1024}}), output({{2, 1024}, {1, 100}, {1, 100, false}});
    fillInput(input);
    (*block)(nullptr, input.list(), nullptr, output.list(), nullptr);
    EXPECT_EQ(output.samples(0)[0], leftValue(0));
    EXPECT_EQ(render->renderedFrames.load(), 512u);

    const std::weak_ptr<TapRenderState> watch = render;
    render.reset();
    EXPECT_TRUE(watch.expired());
    std::fill(output.samples(0).begin(), output.samples(0).end(), 3.0f);
    std::fill(output.samples(1).begin(), output.samples(1).end(), 3.0f);
    (*block)(nullptr, input.list(), nullptr, output.list(), nullptr);
    EXPECT_EQ(output.samples(0), std::vector<float>(1024, 0.0f));
    EXPECT_EQ(output.samples(1), std::vector<float>(100, 0.0f));
}

TEST(TapRendererTest, FirstCycleWritesTwoTraceLines)
{
    QTemporaryDir dir;
    const QString traceFile = dir.filePath(QStringLiteral("trace.log"));
    DebugLog::configure({.enabled = true, .filePath = traceFile});

    SteadyTap tap;
    BufferListFixture input({{2, 1024}}), output({{2, 1024}});
    input.samples(0)[10] = 0.5f;
    input.samples(0)[11] = -0.25f;
    tap.cycle(input, output);
    tap.cycle(input, output);
    DebugLog::reset();

    QFile file(traceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("[Quillmere] first callback in=[ch2/4096B ] out=[ch2/4096B ]\n"
                         "[Quillmere] first-cb peaks raw=0.5/0.25 out=0.5/0.25 gain=1.0 frames=512\n"));
}

// An application may hand over inf or NaN; through an active band it would stay in the filter
// state for good. The cycle that carries it is silence, and the next clean cycle plays again.
TEST(TapRendererTest, ANonFiniteCycleIsSilenceAndTheFiltersStartAfresh)
{
    struct Case {
        const char* what;
        std::size_t sample; // interleaved index in the stereo input
        float value;
    };
    const Case cases[] = {
        {"inf on the left", 6, INFINITY},
        {"-inf on the right", 201, -INFINITY},
        {"NaN in the last frame", 1023, NAN},
        {"a finite sample the equaliser overflows", 10, 3e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyTap tap;
        EQSettings loud = EQSettings::flat();
        loud.gains[5] = 18.0f;
        loud.preampDB = 12.0f;
        tap.eq.update(loud);
        BufferListFixture input({{2, 1024}}), output({{2, 1024}});
        fillInput(input);
        input.samples(0)[c.sample] = c.value;
        tap.cycle(input, output);
        EXPECT_TRUE(std::all_of(output.samples(0).begin(), output.samples(0).end(),
                                [](float s) { return s == 0.0f; }));

        fillInput(input);
        tap.cycle(input, output);
        EXPECT_TRUE(std::all_of(output.samples(0).begin(), output.samples(0).end(),
                                [](float s) { return std::isfinite(s); }));
        EXPECT_NE(output.samples(0)[0], 0.0f) << "the filters were reset, not left poisoned";
    }
}

namespace {

// Split mono buffers are rendered from the input buffers into the output buffers without the
// scratch buffers; an interleaved pair goes through them. Cycle by cycle, through a fade-in, a
// curve, a gain change, a mute, the spectrum and a poisoned cycle, both give the same samples,
// peaks, gain and analyser input. Also when a channel is rendered in place, and when the output
// buffers are the input buffers crossed over, which only the scratch path can render. A cycle
// longer than the scratch buffers goes through them a span at a time, its gain ramp, filter state
// and peaks carried across the spans.
void expectDirectPathMatchesScratchPath(std::size_t frames)
{
    enum class Layout { split, inPlace, crossed, splitWithThird };
    struct Step {
        float gain;
        bool muted;
        bool spectrum;
        bool curve;
        bool poisoned;
    };
    const Step steps[] = {
        {1.0f, false, false, false, false}, // fading in from silence
        {1.0f, false, true, true, false},   // a curve; the analyser fed
        {0.3f, false, false, true, false},  // ramping down
        {0.3f, false, false, true, true},   // a NaN: silence, the filters start afresh
        {0.3f, false, false, true, false},  // steady gain, scaled
        {0.3f, true, true, false, false},   // muting
        {1.0f, false, false, false, false},
        {1.0f, false, false, false, false}, // unity, flat: the samples pass as they are
    };
    EQSettings curve = EQSettings::flat();
    curve.gains = {6, -3, 2, 0, 1, 4, -6, 3, 2, 9};
    curve.preampDB = -4;
    for (Layout layout : {Layout::split, Layout::inPlace, Layout::crossed, Layout::splitWithThird}) {
        SCOPED_TRACE(int(layout));
        TapRenderState referenceRender(16384, 48000), render(16384, 48000);
        EQProcessor referenceEQ(48000), eq(48000);
        for (std::size_t k = 0; k < std::size(steps); ++k) {
            SCOPED_TRACE(k);
            const Step& step = steps[k];
            for (TapRenderState* state : {&referenceRender, &render}) {
                state->setTargetGain(step.gain);
                state->setMuted(step.muted);
                state->setSpectrumEnabled(step.spectrum);
            }
            // A curve kept from one cycle to the next carries its filter state over.
            if (k == 0 || step.curve != steps[k - 1].curve) {
                for (EQProcessor* equaliser : {&referenceEQ, &eq})
                    equaliser->update(step.curve ? curve : EQSettings::flat());
            }
            std::vector<float> left = noise(frames, unsigned(2 * k)),
                               right = noise(frames, unsigned(2 * k + 1));
            if (step.poisoned)
                right[17] = NAN;

            BufferListFixture interleavedIn({{2, 2 * frames}}), interleavedOut({{2, 2 * frames}});
            for (std::size_t i = 0; i < frames; ++i) {
                interleavedIn.samples(0)[2 * i] = left[i];
                interleavedIn.samples(0)[2 * i + 1] = right[i];
            }
            TapRenderer::renderBuffer(referenceRender, referenceEQ, interleavedIn.list(),
                                      interleavedOut.list());

            BufferListFixture in({{1, frames}, {1, frames}});
            in.samples(0) = left;
            in.samples(1) = right;
            in.list()->mBuffers[0].mData = in.samples(0).data();
            in.list()->mBuffers[1].mData = in.samples(1).data();
            BufferListFixture out(layout == Layout::splitWithThird
                                      ? std::vector<Buffer>{{1, frames}, {1, frames}, {2, 2 * frames}}
                                      : std::vector<Buffer>{{1, frames}, {1, frames}});
            if (layout == Layout::splitWithThird)
                std::fill(out.samples(2).begin(), out.samples(2).end(), 5.0f);
            float* outL = out.samples(0).data();
            float* outR = out.samples(1).data();
            if (layout == Layout::inPlace)
                outL = in.samples(0).data();
            if (layout == Layout::crossed) {
                outL = in.samples(1).data();
                outR = in.samples(0).data();
            }
            out.list()->mBuffers[0].mData = outL;
            out.list()->mBuffers[1].mData = outR;
            TapRenderer::renderBuffer(render, eq, in.list(), out.list());

            for (std::size_t i = 0; i < frames; ++i) {
                ASSERT_EQ(outL[i], interleavedOut.samples(0)[2 * i]) << "left " << i;
                ASSERT_EQ(outR[i], interleavedOut.samples(0)[2 * i + 1]) << "right " << i;
            }
            if (layout == Layout::splitWithThird) {
                EXPECT_EQ(out.samples(2), std::vector<float>(2 * frames, 0.0f));
            }
            EXPECT_EQ(render.peakL.load(), referenceRender.peakL.load());
            EXPECT_EQ(render.peakR.load(), referenceRender.peakR.load());
            EXPECT_EQ(render.currentGain.load(), referenceRender.currentGain.load());
            EXPECT_EQ(render.sawAudio.load(), referenceRender.sawAudio.load());
            EXPECT_EQ(render.renderedFrames.load(), referenceRender.renderedFrames.load());
        }
        EXPECT_EQ(render.spectrum.snapshot(), referenceRender.spectrum.snapshot());
    }
}

} // namespace

TEST(TapRendererTest, SplitBuffersRenderedDirectlyMatchTheScratchPath)
{
    for (const std::size_t frames : {std::size_t(301), std::size_t(2 * TapRenderState::scratchSpan + 77)}) {
        SCOPED_TRACE(frames);
        expectDirectPathMatchesScratchPath(frames);
    }
}

// A flat curve at unity gain skips the gain stage and the ten sections; what it plays must be what
// the full path would play: every sample times a gain of 1, then through ten identity sections of
// both kernels, bit for bit, with the filter state carried from cycle to cycle. (The one value the
// full path changes is a negative zero, which an identity section turns into a positive one.)
TEST(TapRendererTest, AFlatCurveAtUnityGainPlaysWhatTheFullPathWould)
{
    constexpr std::size_t frames = 257;
    StereoBiquadCascade::Sections identities;
    identities.fill(BiquadCoefficients::identity());
    StereoBiquadCascade reference, pipelined;
    reference.setSections(identities);
    pipelined.setSections(identities);
    for (bool split : {true, false}) {
        SCOPED_TRACE(split ? "split buffers" : "interleaved");
        SteadyTap tap;
        tap.eq.update(EQSettings::flat());
        for (unsigned cycle = 0; cycle < 4; ++cycle) {
            std::vector<float> left = noise(frames, 10 + cycle), right = noise(frames, 20 + cycle);
            left[3] = 0.0f;
            right[frames - 1] = 1e-40f; // a denormal passes as it is
            BufferListFixture in(split ? std::vector<Buffer>{{1, frames}, {1, frames}}
                                       : std::vector<Buffer>{{2, 2 * frames}});
            BufferListFixture out(split ? std::vector<Buffer>{{1, frames}, {1, frames}}
                                        : std::vector<Buffer>{{2, 2 * frames}});
            for (std::size_t i = 0; i < frames; ++i) {
                if (split) {
                    in.samples(0)[i] = left[i];
                    in.samples(1)[i] = right[i];
                } else {
                    in.samples(0)[2 * i] = left[i];
                    in.samples(0)[2 * i + 1] = right[i];
                }
            }
            tap.cycle(in, out);

            std::vector<float> fullL = left, fullR = right, pipedL, pipedR;
            const float unity = tap.render.currentGain.load();
            ASSERT_EQ(unity, 1.0f);
            VectorOps::scale(fullL.data(), std::int64_t(frames), unity);
            VectorOps::scale(fullR.data(), std::int64_t(frames), unity);
            pipedL = fullL;
            pipedR = fullR;
            reference.processReference(fullL.data(), fullR.data(), std::int64_t(frames),
                                       tap.eq.preampLinear());
            pipelined.process(pipedL.data(), pipedR.data(), std::int64_t(frames), tap.eq.preampLinear());
            for (std::size_t i = 0; i < frames; ++i) {
                const float playedL = split ? out.samples(0)[i] : out.samples(0)[2 * i];
                const float playedR = split ? out.samples(1)[i] : out.samples(0)[2 * i + 1];
                for (const auto& [played, full, piped] :
                     {std::tuple{playedL, fullL[i], pipedL[i]}, std::tuple{playedR, fullR[i], pipedR[i]}}) {
                    ASSERT_EQ(std::memcmp(&played, &full, sizeof played), 0) << cycle << "/" << i;
                    ASSERT_EQ(std::memcmp(&played, &piped, sizeof played), 0) << cycle << "/" << i;
                }
            }
        }
    }
}
