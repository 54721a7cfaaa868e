// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on the IO thread, but only in a tap's first cycle while the trace is on.
#include "audio/render/RenderTrace.h"

#include "audio/common/DebugLog.h"

namespace RenderTrace {

namespace {

// Writes one "ch<channels>/<bytes>B " entry per buffer. For example, a single buffer with 2
// channels and 4096 bytes gives "[ch2/4096B ]".
QString describeBuffers(const coreaudio::AudioBufferList* list)
{
    QString text = QStringLiteral("[");
    // Testing for null in the loop condition makes a null list print as "[]" without a separate
    // branch.
    for (coreaudio::UInt32 i = 0; list && i < list->mNumberBuffers; ++i) {
        const coreaudio::AudioBuffer& buffer = list->mBuffers[i];
        text += QStringLiteral("ch%1/%2B ").arg(buffer.mNumberChannels).arg(buffer.mDataByteSize);
    }
    return text + QLatin1Char(']');
}

} // namespace

QString firstCallback(const coreaudio::AudioBufferList* input, const coreaudio::AudioBufferList* output)
{
    return QStringLiteral("first callback in=") + describeBuffers(input) + QStringLiteral(" out=") +
           describeBuffers(output);
}

// Each level is formatted with DebugLog::formatFloat and the frame count as a plain integer. The
// text lists the values in the same order as the parameters.
QString firstPeaks(float inputL, float inputR, float outputL, float outputR, float gain, std::int64_t frames)
{
    using DebugLog::formatFloat;
    return QStringLiteral("first-cb peaks raw=") + formatFloat(inputL) + QLatin1Char('/') +
           formatFloat(inputR) + QStringLiteral(" out=") + formatFloat(outputL) + QLatin1Char('/') +
           formatFloat(outputR) + QStringLiteral(" gain=") + formatFloat(gain) + QStringLiteral(" frames=") +
           QString::number(frames);
}

} // namespace RenderTrace
