// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scenario.h"

#include "CaptureRing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace sim {

namespace {

// Thrown inside the reader only; fromJson turns it into the one message the caller sees.
struct ScenarioError {
    // Already prefixed with the path of the value at fault, such as devices[0].uid.
    QString message;
};

// A root-level failure has an empty path and gives the message alone; otherwise it reads like
// "devices[1].volume: expected a number from 0 to 1".
[[noreturn]] void fail(const QString& path, const QString& message)
{
    throw ScenarioError{path.isEmpty() ? message : path + QStringLiteral(": ") + message};
}

// Path of a named member: "devices[2]" and "name" give "devices[2].name"; at the root, whose path
// is empty, it is just the name.
QString member(const QString& path, const QString& name)
{
    return path.isEmpty() ? name : path + QLatin1Char('.') + name;
}

// Path of an array entry: "processes" and 3 give "processes[3]".
QString element(const QString& path, qsizetype index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// Throws on the first key, in the object's own order, that is not in `known`, so a misspelled
// member is an error instead of being ignored.
void refuseUnknownMembers(const QJsonObject& object, const QString& path,
                          std::initializer_list<const char*> known)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char* name : known)
            found = found || it.key() == QLatin1String(name);
        if (!found)
            fail(path, QStringLiteral("unknown member \"%1\"").arg(it.key()));
    }
}

// Each as… reader checks the JSON type only and never converts: a rate written as the string
// "48000" fails with "expected a number".
QJsonObject asObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        fail(path, QStringLiteral("expected an object"));
    return value.toObject();
}

QJsonArray asArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        fail(path, QStringLiteral("expected an array"));
    return value.toArray();
}

QString asString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        fail(path, QStringLiteral("expected a string"));
    return value.toString();
}

bool asBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        fail(path, QStringLiteral("expected true or false"));
    return value.toBool();
}

// Every JSON number is a double in QJsonValue, so whole numbers pass here as well.
double asNumber(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        fail(path, QStringLiteral("expected a number"));
    return value.toDouble();
}

double asPositiveNumber(const QJsonValue& value, const QString& path)
{
    const double number = asNumber(value, path);
    // Written as !(number > 0) so that NaN fails too; isfinite refuses infinity.
    if (!(number > 0) || !std::isfinite(number))
        fail(path, QStringLiteral("expected a number above 0"));
    return number;
}

float asAmplitude(const QJsonValue& value, const QString& path)
{
    const double number = asNumber(value, path);
    // The negated range test also refuses NaN; 0 and 1 themselves are allowed.
    if (!(number >= 0 && number <= 1))
        fail(path, QStringLiteral("expected a number from 0 to 1"));
    return float(number);
}

std::int64_t asWholeNumber(const QJsonValue& value, const QString& path, std::int64_t minimum,
                           std::int64_t maximum)
{
    const double number = asNumber(value, path);
    // 3.0 passes and 3.5 fails. The bounds are compared as doubles before the cast, so the cast
    // never sees a value out of range.
    if (number != std::floor(number) || number < double(minimum) || number > double(maximum))
        fail(path, QStringLiteral("expected a whole number from %1 to %2").arg(minimum).arg(maximum));
    return std::int64_t(number);
}

// Packs the four characters into one number, first character in the highest byte: "abcd" puts 'a'
// in bits 24–31 and 'd' in bits 0–7. Only printable ASCII from 0x20 to 0x7e is accepted, so each
// character fits a byte.
std::uint32_t asFourCharCode(const QJsonValue& value, const QString& path)
{
    const QString text = asString(value, path);
    if (text.size() != 4)
        fail(path, QStringLiteral("expected a four-character code"));
    std::uint32_t code = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            fail(path, QStringLiteral("expected a four-character code"));
        code = (code << 8) | c.unicode();
    }
    return code;
}

// One entry per stream, each its channel count from 1 to 64; an empty array means no streams in
// that direction. The total is bounded later, in layoutProblem.
std::vector<std::uint32_t> readLayout(const QJsonValue& value, const QString& path)
{
    std::vector<std::uint32_t> layout;
    const QJsonArray array = asArray(value, path);
    for (qsizetype i = 0; i < array.size(); ++i)
        layout.push_back(std::uint32_t(asWholeNumber(array[i], element(path, i), 1, 64)));
    return layout;
}

// Each entry is a [minimum, maximum] pair, and equal ends give a single rate. Whether the ends are
// rates a device can have is checked later, by deviceProblem.
std::vector<coreaudio::AudioValueRange> readRates(const QJsonValue& value, const QString& path)
{
    std::vector<coreaudio::AudioValueRange> ranges;
    const QJsonArray array = asArray(value, path);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString at = element(path, i);
        const QJsonArray pair = asArray(array[i], at);
        if (pair.size() != 2)
            fail(at, QStringLiteral("expected [minimum, maximum]"));
        const double minimum = asNumber(pair[0], element(at, 0));
        const double maximum = asNumber(pair[1], element(at, 1));
        if (minimum > maximum)
            fail(at, QStringLiteral("minimum above maximum"));
        ranges.push_back({minimum, maximum});
    }
    return ranges;
}

// readMember alone leaves a missing member at its default; this makes its absence an error
// reported at the object's path.
void requireMember(const QJsonObject& o, const QString& path, const char* name)
{
    if (!o.contains(QLatin1String(name)))
        fail(path, QStringLiteral("missing member \"%1\"").arg(QLatin1String(name)));
}

// Sets `field` from the member `name` when the object has it; `read` checks its type.
template <typename Field, typename Read>
void readMember(const QJsonObject& o, const QString& path, const char* name, Field& field, Read read)
{
    // An absent member leaves `field` untouched, so the spec's default stays; the reader gets the
    // member's own path for its messages.
    const QLatin1String key(name);
    if (o.contains(key))
        field = read(o.value(key), member(path, key));
}

// A process id from 1 to the largest 32-bit signed value.
std::int32_t asPid(const QJsonValue& value, const QString& path)
{
    return std::int32_t(asWholeNumber(value, path, 1, std::numeric_limits<std::int32_t>::max()));
}

DeviceSpec readDevice(const QJsonObject& o, const QString& path)
{
    refuseUnknownMembers(o, path,
                         {"uid", "name", "transport", "sampleRate", "sampleRates", "output", "input",
                          "volume", "mute", "present"});
    DeviceSpec d;
    // Only uid is required; every other member keeps the DeviceSpec default when absent. Rates
    // here need only be above 0, and their bounds are checked by problem().
    requireMember(o, path, "uid");
    readMember(o, path, "uid", d.uid, asString);
    readMember(o, path, "name", d.name, asString);
    readMember(o, path, "transport", d.transport, asFourCharCode);
    readMember(o, path, "sampleRate", d.sampleRate, asPositiveNumber);
    readMember(o, path, "sampleRates", d.sampleRates, readRates);
    readMember(o, path, "output", d.output, readLayout);
    readMember(o, path, "input", d.input, readLayout);
    readMember(o, path, "volume", d.volume, asAmplitude);
    readMember(o, path, "mute", d.mute, asBool);
    readMember(o, path, "present", d.present, asBool);
    return d;
}

SignalSpec readSignal(const QJsonObject& o, const QString& path)
{
    refuseUnknownMembers(o, path, {"type", "frequency", "amplitude"});
    SignalSpec s;
    // The type is read and decided before frequency and amplitude, and an unknown type is reported
    // at the .type path.
    requireMember(o, path, "type");
    QString type;
    readMember(o, path, "type", type, asString);
    if (type == QLatin1String("sine"))
        s.type = SignalSpec::Type::Sine;
    else if (type == QLatin1String("noise"))
        s.type = SignalSpec::Type::Noise;
    else if (type == QLatin1String("tune"))
        s.type = SignalSpec::Type::Tune;
    else if (type == QLatin1String("silence"))
        s.type = SignalSpec::Type::Silence;
    else
        fail(member(path, QStringLiteral("type")),
             QStringLiteral("unknown signal \"%1\" (sine, noise, tune or silence)").arg(type));
    readMember(o, path, "frequency", s.frequency, asPositiveNumber);
    readMember(o, path, "amplitude", s.amplitude, asAmplitude);
    return s;
}

ProcessSpec readProcess(const QJsonObject& o, const QString& path)
{
    refuseUnknownMembers(o, path, {"pid", "bundleID", "executable", "running", "signal", "device"});
    ProcessSpec p;
    requireMember(o, path, "pid");
    readMember(o, path, "pid", p.pid, asPid);
    readMember(o, path, "bundleID", p.bundleID, asString);
    readMember(o, path, "executable", p.executable, asString);
    // A process listed in a scenario is running unless it says otherwise.
    p.running = true;
    readMember(o, path, "running", p.running, asBool);
    // A nested signal object reports its faults under paths like processes[0].signal.frequency.
    readMember(o, path, "signal", p.signal, [](const QJsonValue& value, const QString& at) {
        return readSignal(asObject(value, at), at);
    });
    readMember(o, path, "device", p.device, asString);
    return p;
}

InstalledAppSpec readInstalledApp(const QJsonObject& o, const QString& path)
{
    refuseUnknownMembers(o, path, {"bundleID", "path", "displayName", "icon"});
    InstalledAppSpec a;
    // Only bundleID is required; its uniqueness among installed apps is checked by problem().
    requireMember(o, path, "bundleID");
    readMember(o, path, "bundleID", a.bundleID, asString);
    readMember(o, path, "path", a.path, asString);
    readMember(o, path, "displayName", a.displayName, asString);
    readMember(o, path, "icon", a.icon, asString);
    return a;
}

RunningAppSpec readRunningApp(const QJsonObject& o, const QString& path)
{
    refuseUnknownMembers(o, path, {"pid", "bundleID", "localizedName", "icon"});
    RunningAppSpec a;
    // Only pid is required; duplicate pids among running apps are found by problem().
    requireMember(o, path, "pid");
    readMember(o, path, "pid", a.pid, asPid);
    readMember(o, path, "bundleID", a.bundleID, asString);
    readMember(o, path, "localizedName", a.localizedName, asString);
    readMember(o, path, "icon", a.icon, asString);
    return a;
}

// An absent list reads as empty. A present one must be an array whose every entry is an object,
// read with the path name[i].
template <typename Spec, typename Read>
std::vector<Spec> readList(const QJsonObject& root, const char* name, Read read)
{
    std::vector<Spec> list;
    if (!root.contains(QLatin1String(name)))
        return list;
    const QString path = QString::fromLatin1(name);
    const QJsonArray array = asArray(root.value(QLatin1String(name)), path);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString at = element(path, i);
        list.push_back(read(asObject(array[i], at), at));
    }
    return list;
}

// Reads shape and types only, throwing ScenarioError at the first fault; the root's path is empty.
// Rules that span members, such as unique ids and known device uids, are left to problem().
Scenario readScenario(const QJsonObject& root)
{
    refuseUnknownMembers(root, QString(),
                         {"devices", "defaultOutput", "defaultSystemOutput", "processes", "installedApps",
                          "runningApps", "captureDenied"});
    Scenario s;
    s.devices = readList<DeviceSpec>(root, "devices", readDevice);
    readMember(root, QString(), "defaultOutput", s.defaultOutput, asString);
    readMember(root, QString(), "defaultSystemOutput", s.defaultSystemOutput, asString);
    s.processes = readList<ProcessSpec>(root, "processes", readProcess);
    s.installedApps = readList<InstalledAppSpec>(root, "installedApps", readInstalledApp);
    s.runningApps = readList<RunningAppSpec>(root, "runningApps", readRunningApp);
    readMember(root, QString(), "captureDenied", s.captureDenied, asBool);
    return s;
}

// Returns the first device with this uid, or null. The pointer points into s.devices and lasts
// only while that list is unchanged.
const DeviceSpec* findDevice(const Scenario& s, const QString& uid)
{
    for (const DeviceSpec& d : s.devices) {
        if (d.uid == uid)
            return &d;
    }
    return nullptr;
}

// Empty when the uid names a device with at least one output stream; whether that device is
// present is not checked here.
QString outputProblem(const Scenario& s, const QString& path, const QString& uid)
{
    const DeviceSpec* device = findDevice(s, uid);
    if (!device)
        return path + QStringLiteral(": no device \"%1\"").arg(uid);
    if (device->output.empty())
        return path + QStringLiteral(": device \"%1\" has no output").arg(uid);
    return {};
}

// Inclusive bounds; a NaN rate fails both comparisons.
bool isDeviceRate(double rate)
{
    return rate >= DeviceSpec::minSampleRate && rate <= DeviceSpec::maxSampleRate;
}

QString rateProblem(const QString& path)
{
    return path + QStringLiteral(": expected a rate from %1 to %2 Hz")
                      .arg(DeviceSpec::minSampleRate)
                      .arg(DeviceSpec::maxSampleRate);
}

// Empty when count is at most maximum. Otherwise the message is headed by the list's name: for a
// maximum of 8, a count of 9 gives "devices: 9 entries, at most 8 expected".
QString countProblem(const char* list, std::size_t count, std::size_t maximum)
{
    if (count <= maximum)
        return {};
    return QString::fromLatin1(list) +
           QStringLiteral(": %1 entries, at most %2 expected").arg(count).arg(maximum);
}

QString layoutProblem(const QString& path, const std::vector<std::uint32_t>& layout)
{
    // Summed in 64 bits, so the total cannot wrap however many streams are listed: [2, 2] gives 4,
    // which is then compared with DeviceSpec::maxChannels.
    std::uint64_t channels = 0;
    for (std::uint32_t streamChannels : layout)
        channels += streamChannels;
    if (channels <= DeviceSpec::maxChannels)
        return {};
    return path + QStringLiteral(": %1 channels in all, at most %2 expected")
                      .arg(channels)
                      .arg(DeviceSpec::maxChannels);
}

// What the simulated system allocates to keep a device's recent audio, at the highest rate the
// device offers (a rate can be switched to after loading).
std::uint64_t captureBytes(const DeviceSpec& device)
{
    // Worked example: sampleRate 48000, a range up to 96000 Hz and output [2] give
    // framesFor(96000, 2) = 384000 frames, × 2 channels × 4 bytes = 3072000 bytes. Input streams
    // count for nothing, and a device without output has 0 channels and so 0 bytes.
    double rate = device.sampleRate;
    for (const coreaudio::AudioValueRange& range : device.sampleRates)
        rate = std::max(rate, range.mMaximum);
    std::uint32_t channels = 0;
    for (std::uint32_t streamChannels : device.output)
        channels += streamChannels;
    return std::uint64_t(CaptureRing::framesFor(rate, channels)) * channels * sizeof(float);
}

QString captureProblem(const std::vector<DeviceSpec>& devices)
{
    // Sums over every device, present or not. A total is shown rounded up to whole mebibytes:
    // 3072000 bytes show as 3 MiB.
    std::uint64_t bytes = 0;
    for (const DeviceSpec& device : devices)
        bytes += captureBytes(device);
    if (bytes <= Scenario::maxCaptureBytes)
        return {};
    constexpr std::uint64_t mebibyte = 1 << 20;
    return QStringLiteral("devices: %1 MiB of capture buffers in all, at most %2 MiB expected")
        .arg((bytes + mebibyte - 1) / mebibyte)
        .arg(Scenario::maxCaptureBytes / mebibyte);
}

// A device a real system could have: its rates and its channel counts within the bounds.
QString deviceProblem(const DeviceSpec& device, const QString& path)
{
    // Reports the first fault only, in this order: sampleRate, each sampleRates entry (both ends),
    // output, input.
    if (!isDeviceRate(device.sampleRate))
        return rateProblem(member(path, QStringLiteral("sampleRate")));
    for (std::size_t i = 0; i < device.sampleRates.size(); ++i) {
        const coreaudio::AudioValueRange& range = device.sampleRates[i];
        if (!isDeviceRate(range.mMinimum) || !isDeviceRate(range.mMaximum))
            return rateProblem(element(member(path, QStringLiteral("sampleRates")), qsizetype(i)));
    }
    if (QString p = layoutProblem(member(path, QStringLiteral("output")), device.output); !p.isEmpty())
        return p;
    return layoutProblem(member(path, QStringLiteral("input")), device.input);
}

} // namespace

// Returns the first rule broken, as one path-prefixed message, or an empty string. List sizes are
// checked first, so oversized lists are refused before the per-entry loops. Each device passes its
// own checks before the capture total is summed, so the rates that total uses are already bounded.
QString Scenario::problem() const
{
    if (QString p = countProblem("devices", devices.size(), maxDevices); !p.isEmpty())
        return p;
    if (QString p = countProblem("processes", processes.size(), maxProcesses); !p.isEmpty())
        return p;
    QSet<QString> uids;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const QString at = element(QStringLiteral("devices"), qsizetype(i));
        // A duplicate uid is reported at the later entry: devices[3].uid when devices[1] has the
        // same one.
        if (uids.contains(devices[i].uid))
            return at + QStringLiteral(".uid: duplicate UID \"%1\"").arg(devices[i].uid);
        uids.insert(devices[i].uid);
        if (QString p = deviceProblem(devices[i], at); !p.isEmpty())
            return p;
    }
    if (QString p = captureProblem(devices); !p.isEmpty())
        return p;
    // An explicit default must name an existing device with output; presence is not required.
    if (defaultOutput) {
        if (QString p = outputProblem(*this, QStringLiteral("defaultOutput"), *defaultOutput); !p.isEmpty())
            return p;
    }
    if (defaultSystemOutput) {
        if (QString p = outputProblem(*this, QStringLiteral("defaultSystemOutput"), *defaultSystemOutput);
            !p.isEmpty())
            return p;
    }
    QSet<std::int32_t> pids;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const QString at = element(QStringLiteral("processes"), qsizetype(i));
        // Checked here as well as by asPid, since problem() judges the fields as they stand,
        // whatever filled them.
        if (processes[i].pid <= 0)
            return at + QStringLiteral(".pid: expected a number above 0");
        if (pids.contains(processes[i].pid))
            return at + QStringLiteral(".pid: duplicate pid %1").arg(processes[i].pid);
        pids.insert(processes[i].pid);
        // A process's own device follows the same rule as the defaults.
        if (processes[i].device) {
            if (QString p = outputProblem(*this, at + QStringLiteral(".device"), *processes[i].device);
                !p.isEmpty())
                return p;
        }
    }
    QSet<QString> bundles;
    for (std::size_t i = 0; i < installedApps.size(); ++i) {
        // The empty bundle id counts like any other, so two empty ones are a duplicate.
        if (bundles.contains(installedApps[i].bundleID))
            return element(QStringLiteral("installedApps"), qsizetype(i)) +
                   QStringLiteral(".bundleID: duplicate bundle id \"%1\"").arg(installedApps[i].bundleID);
        bundles.insert(installedApps[i].bundleID);
    }
    QSet<std::int32_t> runningPids;
    for (std::size_t i = 0; i < runningApps.size(); ++i) {
        // Running apps are checked only among themselves, so a pid may appear both here and in
        // processes.
        if (runningPids.contains(runningApps[i].pid))
            return element(QStringLiteral("runningApps"), qsizetype(i)) +
                   QStringLiteral(".pid: duplicate pid %1").arg(runningApps[i].pid);
        runningPids.insert(runningApps[i].pid);
    }
    return {};
}

std::optional<QString> Scenario::effectiveDefaultOutput() const
{
    // An explicit default is returned as given, already checked by problem(). Otherwise this
    // returns the first present device with output, in list order, or none.
    if (defaultOutput)
        return defaultOutput;
    for (const DeviceSpec& d : devices) {
        if (d.present && !d.output.empty())
            return d.uid;
    }
    return std::nullopt;
}

std::optional<Scenario> Scenario::fromJson(const QByteArray& json, QString* error)
{
    // Three cases fail, checked in order: text that is not JSON, a root that is not an object, and
    // a scenario that does not read or breaks a rule. Each gives one message.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    QString message;
    if (parseError.error != QJsonParseError::NoError) {
        message = QStringLiteral("not valid JSON at offset %1: %2")
                      .arg(parseError.offset)
                      .arg(parseError.errorString());
    } else if (!document.isObject()) {
        message = QStringLiteral("expected one JSON object");
    } else {
        // The try covers only the reader, so a ScenarioError never leaves this function; a rule
        // broken after reading comes back from problem() as text, not as a throw.
        try {
            Scenario scenario = readScenario(document.object());
            message = scenario.problem();
            if (message.isEmpty())
                return scenario;
        } catch (const ScenarioError& e) {
            message = e.message;
        }
    }
    // `error` may be null, and it is written only on failure.
    if (error)
        *error = message;
    return std::nullopt;
}

std::optional<Scenario> Scenario::fromFile(const QString& path, QString* error)
{
    QFile file(path);
    // An unreadable file gets its own message, "cannot read <path>: <reason>", not prefixed like a
    // content error.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString message;
    std::optional<Scenario> scenario = fromJson(file.readAll(), &message);
    // Content faults are prefixed with the file path; on success `error` is left as it was.
    if (!scenario && error)
        *error = path + QStringLiteral(": ") + message;
    return scenario;
}

} // namespace sim
