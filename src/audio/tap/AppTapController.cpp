// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/tap/AppTapController.h"

#include "audio/apps/AudioProcessCatalog.h"
#include "audio/common/DebugLog.h"
#include "audio/devices/AudioDeviceReader.h"
#include "audio/devices/CoreAudioProperties.h"
#include "audio/render/TapRenderer.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <cmath>

using namespace coreaudio;
namespace props = CoreAudioProperties;

namespace {

// Upper bound handed to waitUntilReady in createAggregate; an aggregate not ready within it makes
// activation fail with aggregateNotReady, and the tap and aggregate already made are destroyed.
constexpr double aggregateReadyTimeoutSeconds = 2.0;
// Time constant of the gain ramp; primeRenderState turns it into a per-sample coefficient at the
// aggregate's nominal rate.
constexpr float rampTimeConstantSeconds = 0.02f;

// Braceless upper-case form, used both for the tap's entry in the aggregate description and for
// the aggregate's own UID.
QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Wireless and virtual outputs keep their own clocks; the tap must not be resampled towards them.
bool tapDriftFor(const QString& mainUID)
{
    // A UID with no device gives 0, so its transport counts as unknown.
    const AudioObjectID device = AudioDeviceReader::findDevice(mainUID);
    const AudioTransport transport =
        device ? AudioDeviceReader::transport(device) : AudioTransport(AudioTransport::unknown);
    // Every transport other than these three, unknown included, gets drift compensation on the
    // tap.
    return !(transport == AudioTransport::bluetooth || transport == AudioTransport::virtual_ ||
             transport == AudioTransport::airPlay);
}

// Log text only; "nil" when the tap's stream format could not be read.
QString formatText(const std::optional<AudioStreamBasicDescription>& format)
{
    if (!format)
        return QStringLiteral("nil");
    return QStringLiteral("{rate=%1 format=%2 flags=%3 bytesPerPacket=%4 framesPerPacket=%5 bytesPerFrame=%6 "
                          "channels=%7 bits=%8}")
        .arg(DebugLog::formatFloat(float(format->mSampleRate)),
             QString::fromStdString(fourCCText(format->mFormatID)))
        .arg(format->mFormatFlags)
        .arg(format->mBytesPerPacket)
        .arg(format->mFramesPerPacket)
        .arg(format->mBytesPerFrame)
        .arg(format->mChannelsPerFrame)
        .arg(format->mBitsPerChannel);
}

} // namespace

// The tap UUID drawn here survives switchOutputs rebuilds; only refreshProcesses replaces it.
AppTapController::AppTapController(std::shared_ptr<AudioApp> app, QStringList targetDeviceUIDs,
                                   float sampleRate, std::shared_ptr<Clock> clock)
    : m_app(std::move(app)), m_targetDeviceUIDs(std::move(targetDeviceUIDs)), m_tapUUID(QUuid::createUuid()),
      m_queue(dispatchQueueCreate("quillmere.tap")),
      m_render(std::make_shared<TapRenderState>(TapRenderState::defaultCycleCapacity, sampleRate)),
      m_eq(std::make_shared<EQProcessor>(sampleRate)), m_clock(std::move(clock))
{
}

AppTapController::~AppTapController() = default;

// One name serves both the tap description and the aggregate device.
QString AppTapController::tapName() const
{
    return QStringLiteral("Quillmere-") + m_app->name();
}

// Every failing build step returns through here, so a later failure also tears down what earlier
// steps made; m_isActive is left alone and stays false, since activate sets it only after startIO
// succeeds.
std::optional<TapError> AppTapController::fail(TapError error)
{
    destroyResources();
    return error;
}

std::optional<TapError> AppTapController::activate()
{
    return activate(Onset::fadeIn);
}

std::optional<TapError> AppTapController::activate(Onset onset)
{
    // An active controller reports success without rebuilding; switchOutputs and refreshProcesses
    // call release() first.
    if (m_isActive)
        return std::nullopt;
    // Checked before any hardware call, so this error leaves nothing to destroy.
    if (m_app->processObjectIDs().empty())
        return TapError::noProcesses();

    // Requested outputs that exist now, kept in their requested order; the first survivor becomes
    // the aggregate's main and clock device. With ["A","B","C"] and only B and C present, B is
    // main and C is resampled towards it.
    QStringList outputs;
    for (const QString& uid : std::as_const(m_targetDeviceUIDs)) {
        if (AudioDeviceReader::findDevice(uid) != 0)
            outputs.append(uid);
    }
    if (outputs.isEmpty())
        return TapError::noOutputDevice();

    // The order is required: the aggregate description names the tap by m_tapUUID, the render
    // state reads the aggregate's rate, and the IO proc attaches to the aggregate.
    if (auto error = createTap())
        return error;
    if (auto error = createAggregate(outputs))
        return error;
    // Cannot fail; runs before startIO so the first IO cycle finds the ramp and equaliser set for
    // this aggregate.
    const float rate = primeRenderState(onset);
    if (auto error = startIO())
        return error;

    m_isActive = true;
    traceStarted(rate);
    // One substitution pass, so a name that holds "%2" cannot swallow the numbers after it.
    qCInfo(lcTap).noquote() << QStringLiteral("Tap active for %1 → %2 output(s) @ %3 Hz")
                                   .arg(m_app->name(), QString::number(outputs.size()),
                                        QString::number(qint64(rate)));
    return std::nullopt;
}

std::optional<TapError> AppTapController::createTap()
{
    CATapDescription description = CATapDescription::stereoMixdownOfProcesses(m_app->processObjectIDs());
    AudioProcessCatalog::describeApplication(description, m_app->bundleID());
    // buildAggregateDescription puts this same UUID into the aggregate's tap list, which is how
    // the aggregate finds this tap.
    description.uuid = m_tapUUID;
    description.muteBehavior = CATapMutedWhenTapped;
    description.isPrivate = true;
    description.name = tapName();
    AudioObjectID tapID = 0;
    const OSStatus status = AudioHardwareCreateProcessTap(description, &tapID);
    // A zero id counts as failure even with noErr.
    if (status != noErr || tapID == 0)
        return fail(TapError::tapCreationFailed(status));
    m_tapID = tapID;
    return std::nullopt;
}

std::optional<TapError> AppTapController::createAggregate(const QStringList& outputs)
{
    AudioObjectID aggregateID = 0;
    const OSStatus status =
        AudioHardwareCreateAggregateDevice(buildAggregateDescription(outputs), &aggregateID);
    if (status != noErr || aggregateID == 0)
        return fail(TapError::aggregateCreationFailed(status));
    // Stored before the readiness wait, so a timeout's fail() destroys this aggregate together
    // with the tap.
    m_aggregateID = aggregateID;

    traceCreated();

    // m_clock paces the wait, letting a test clock drive it.
    if (!props::waitUntilReady(m_aggregateID, aggregateReadyTimeoutSeconds, *m_clock))
        return fail(TapError::aggregateNotReady());
    return std::nullopt;
}

// The aggregate runs at its own rate: the ramp and the equaliser follow it. Returns that rate.
float AppTapController::primeRenderState(Onset onset)
{
    const float rate = props::nominalSampleRate(m_aggregateID);
    // One-pole coefficient 1 - exp(-1/(0.02·rate)): at 48000 Hz that is 1 - exp(-1/960) ≈ 0.00104,
    // so the gain moves about 63% of the way to its target in 960 samples.
    const float coefficient = 1.0f - std::exp(-1.0f / (rampTimeConstantSeconds * rate));
    // fadeIn starts from silence; goOn starts from the gain already reached, for a rebuild that
    // hands the audio over in one turn.
    if (onset == Onset::fadeIn)
        m_render->primeBeforeStart(coefficient, m_desiredGain);
    else
        m_render->primeToGoOn(coefficient, m_desiredGain);
    // Only a rate change reconfigures the equaliser, re-applying its last settings at the new
    // rate.
    if (rate != m_eq->sampleRate()) {
        m_eq->setSampleRate(rate);
        m_eq->update(m_eq->lastSettings());
    }
    // Runs on every activation, whether or not the rate changed.
    m_eq->resetState();
    return rate;
}

std::optional<TapError> AppTapController::startIO()
{
    AudioDeviceIOProcID procID = nullptr;
    // The IO block receives the shared render state and equaliser and runs on m_queue.
    OSStatus status = AudioDeviceCreateIOProcIDWithBlock(&procID, m_aggregateID, m_queue,
                                                         TapRenderer::makeIOBlock(m_render, m_eq));
    if (status != noErr || procID == nullptr)
        return fail(TapError::ioProcCreationFailed(status));
    // Stored before starting, so a start failure's fail() stops and destroys this IO proc too.
    m_ioProcID = procID;

    status = AudioDeviceStart(m_aggregateID, m_ioProcID);
    if (status != noErr)
        return fail(TapError::startFailed(status));
    return std::nullopt;
}

void AppTapController::setGain(float gain)
{
    // Kept so that primeRenderState on any later activation heads for the same gain.
    m_desiredGain = gain;
    m_render->setTargetGain(gain);
}

std::optional<bool> AppTapController::inputFlows() const
{
    // No tap means the question has no answer.
    if (m_tapID == kAudioObjectUnknown)
        return std::nullopt;
    const std::optional<UInt32> flowing = props::readValue<UInt32>(m_tapID, kAudioTapPropertyInputIsFlowing);
    // An unreadable property also gives none; any nonzero value means audio is flowing.
    return flowing ? std::optional<bool>(*flowing != 0) : std::nullopt;
}

void AppTapController::release()
{
    destroyResources();
    m_isActive = false;
}

// Copes with partial builds: each handle is checked and every status ignored. The IO proc is
// stopped and destroyed before its aggregate, and the aggregate before the tap it joins.
void AppTapController::destroyResources()
{
    if (m_aggregateID != 0) {
        if (m_ioProcID) {
            AudioDeviceStop(m_aggregateID, m_ioProcID);
            AudioDeviceDestroyIOProcID(m_aggregateID, m_ioProcID);
        }
        AudioHardwareDestroyAggregateDevice(m_aggregateID);
    }
    // Zeroing the handles makes a second call issue no hardware calls.
    m_ioProcID = nullptr;
    m_aggregateID = 0;
    if (m_tapID != 0)
        AudioHardwareDestroyProcessTap(m_tapID);
    m_tapID = 0;
    // Clears the meters' peaks so they do not keep the old path's level.
    m_render->clearPeaks();
}

std::optional<TapError> AppTapController::switchOutputs(const QStringList& uids)
{
    // An identical list changes nothing and rebuilds nothing.
    if (uids == m_targetDeviceUIDs)
        return std::nullopt;
    // Stored even when inactive, so the next activate uses it.
    m_targetDeviceUIDs = uids;
    if (!m_isActive)
        return std::nullopt;
    // Read before release() in case the rebuild disturbs it.
    const float gain = m_desiredGain;
    release();
    // release() then activate(goOn) in one main-thread turn is the destroy-then-create order in
    // which the backend hands the processes from the old tap to the new one.
    if (auto error = activate(Onset::goOn))
        return error;
    // Re-applied only on success, with NaN turned into 0 and anything else clamped to [0, 4]: 5.0
    // becomes 4.0, -1 becomes 0.
    setGain(std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 4.0f));
    return std::nullopt;
}

std::optional<TapError> AppTapController::refreshProcesses()
{
    if (!m_isActive)
        return std::nullopt;
    release();
    // Unlike switchOutputs, the rebuilt tap gets a fresh UUID, and the gain is not re-set here;
    // primeRenderState still heads for m_desiredGain.
    m_tapUUID = QUuid::createUuid();
    return activate(Onset::goOn);
}

std::optional<TapError> AppTapController::refreshProcesses(std::shared_ptr<AudioApp> app)
{
    // Replaced even when inactive, in which case it takes effect at the next activate.
    m_app = std::move(app);
    return refreshProcesses();
}

// Precondition: uids is non-empty, as first() is read; createAggregate passes only a list that
// activate checked.
QVariantMap AppTapController::buildAggregateDescription(const QStringList& uids) const
{
    QVariantList subDevices;
    for (qsizetype i = 0; i < uids.size(); ++i) {
        // The main device clocks the aggregate; the others are resampled towards it.
        subDevices.append(
            QVariantMap{{kAudioSubDeviceUIDKey, uids[i]}, {kAudioSubDeviceDriftCompensationKey, i > 0}});
    }
    // The tap's drift compensation follows the main output's transport only.
    const QVariantMap tap{{kAudioSubTapDriftCompensationKey, tapDriftFor(uids.first())},
                          {kAudioSubTapUIDKey, uuidText(m_tapUUID)}};
    // The aggregate gets a fresh UID on every build. It is stacked only with more than one output:
    // two outputs give stacked true, the first as main and clock, the second drift-compensated.
    return QVariantMap{
        {kAudioAggregateDeviceNameKey, tapName()},
        {kAudioAggregateDeviceUIDKey, uuidText(QUuid::createUuid())},
        {kAudioAggregateDeviceMainSubDeviceKey, uids.first()},
        {kAudioAggregateDeviceClockDeviceKey, uids.first()},
        {kAudioAggregateDeviceIsPrivateKey, true},
        {kAudioAggregateDeviceIsStackedKey, uids.size() > 1},
        {kAudioAggregateDeviceTapAutoStartKey, true},
        {kAudioAggregateDeviceSubDeviceListKey, subDevices},
        {kAudioAggregateDeviceTapListKey, QVariantList{tap}},
    };
}

void AppTapController::traceCreated()
{
    DebugLog::log([&] {
        QStringList objects;
        for (AudioObjectID object : m_app->processObjectIDs()) {
            // A process object whose PID cannot be read is logged as pid0.
            const auto pid = props::readValue<SInt32>(object, kAudioProcessPropertyPID);
            objects.append(QStringLiteral("%1:pid%2").arg(object).arg(pid.value_or(0)));
        }
        return QStringLiteral("tapping app=") + m_app->name() + QStringLiteral(" pid=") +
               QString::number(m_app->pid()) + QStringLiteral(" objects=") + DebugLog::formatList(objects);
    });
    DebugLog::log([&] {
        return QStringLiteral("tapUID hal=") +
               props::readString(m_tapID, kAudioTapPropertyUID).value_or(QStringLiteral("nil")) +
               QStringLiteral(" desc=") + uuidText(m_tapUUID);
    });
    DebugLog::log([&] {
        return QStringLiteral("aggregate created %1 outCh=%2 inCh=%3")
            .arg(m_aggregateID)
            .arg(props::channelCount(m_aggregateID, kAudioObjectPropertyScopeOutput))
            .arg(props::channelCount(m_aggregateID, kAudioObjectPropertyScopeInput));
    });
}

void AppTapController::traceStarted(float rate)
{
    DebugLog::log([&] {
        const auto outputStreams = props::readObjectList(m_aggregateID, kAudioDevicePropertyStreams,
                                                         kAudioObjectPropertyScopeOutput);
        return QStringLiteral("agg inStreams=") +
               DebugLog::formatList(props::inputStreamFormats(m_aggregateID)) +
               QStringLiteral(" outStreams=") + QString::number(outputStreams.size());
    });
    DebugLog::log([&] {
        // One substitution pass, so a name that holds "%2" cannot pull in the values after it.
        return QStringLiteral("activate OK app=%1 tap=%2 agg=%3 rate=%4 outCh=%5 inCh=%6 tapFmt=%7")
            .arg(m_app->name(), QString::number(m_tapID), QString::number(m_aggregateID),
                 QString::number(qint64(rate)),
                 QString::number(props::channelCount(m_aggregateID, kAudioObjectPropertyScopeOutput)),
                 QString::number(props::channelCount(m_aggregateID, kAudioObjectPropertyScopeInput)),
                 formatText(props::readStreamFormat(m_tapID)));
    });
}
