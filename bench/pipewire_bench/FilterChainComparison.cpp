// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterChainComparison.h"

#include "ProcessLoad.h"

#include "audio/eq/EQBands.h"
#include "audio/eq/EQSettings.h"

#include <QFile>

#include <array>
#include <map>
#include <optional>

namespace pwbench {

namespace {

// Rounds of windows: QUILLMERE_BENCH_ROUNDS, else 3.
int roundCount()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so unset,
    // zero, negative and malformed values all fall back to three rounds; it is re-read at every
    // round check of the loop below.
    const int rounds = qEnvironmentVariableIntValue("QUILLMERE_BENCH_ROUNDS");
    return rounds > 0 ? rounds : 3;
}
// A gain on every band, so that neither side can pass a flat one by.
constexpr std::array<float, EQBands::count> kCurve{3.0f,  -2.0f, 1.5f,  -1.0f, 2.0f,
                                                   -3.0f, 2.5f,  -1.5f, 1.0f,  2.0f};
// The engine's bands are peaking sections of this Q.
constexpr char kBandQ[] = "1.41";

// The order of kSides is the order each round plays them in, so the five sides alternate window by
// window rather than running in blocks; none is the unprocessed baseline that the marginal rows
// subtract.
enum class Side { none, engine, engineFlat, sharedChain, chainPerApp };
constexpr Side kSides[] = {Side::none, Side::engine, Side::engineFlat, Side::sharedChain, Side::chainPerApp};

// The counts of applications measured: QUILLMERE_BENCH_APPS, else 1, 6 and 20.
std::vector<int> appCounts()
{
    std::vector<int> counts;
    // An unset variable gives one empty field, which fails toInt and leaves the list empty; for
    // example "6, x, 0, 20" keeps 6 and 20, dropping the unparsable field and the zero.
    for (const QString& field : qEnvironmentVariable("QUILLMERE_BENCH_APPS").split(QLatin1Char(','))) {
        bool ok = false;
        const int count = field.trimmed().toInt(&ok);
        if (ok && count > 0)
            counts.push_back(count);
    }
    // Only when no field survived is the default of 1, 6 and 20 used; duplicates are kept and
    // measured twice.
    return counts.empty() ? std::vector<int>{1, 6, 20} : counts;
}

QByteArray chainSink(int chain)
{
    // The node name of chain N's capture sink; applications target it by this name, and
    // startChains and the link check look for ports under it.
    return "quillmere.bench.chain." + QByteArray::number(chain);
}

// A PipeWire process of `chains` filter-chain modules, each a virtual sink of ten bq_peaking
// sections per channel that plays on the speakers.
QByteArray chainConfig(int chains)
{
    // Builds the whole configuration text for a second pipewire process: the support modules it
    // needs, then one filter-chain module per chain, then the closing bracket added on return.
    QByteArray text = "context.properties = { log.level = 0 }\n"
                      "context.spa-libs = {\n"
                      "  audio.convert.* = audioconvert/libspa-audioconvert\n"
                      "  support.* = support/libspa-support\n"
                      "}\n"
                      "context.modules = [\n"
                      "  { name = libpipewire-module-rt args = { } flags = [ ifexists nofail ] }\n"
                      "  { name = libpipewire-module-protocol-native }\n"
                      "  { name = libpipewire-module-client-node }\n"
                      "  { name = libpipewire-module-adapter }\n";
    for (int chain = 0; chain < chains; ++chain) {
        text += "  { name = libpipewire-module-filter-chain args = {\n"
                "      node.description = \"Bench chain " +
                QByteArray::number(chain) +
                "\"\n"
                "      filter.graph = {\n"
                "        nodes = [\n";
        // One bq_peaking node per band, named b0, b1 and on, with the engine's band frequency, the
        // shared Q and the same gain as kCurve, so both sides apply the same curve.
        for (int band = 0; band < EQBands::count; ++band) {
            text += "          { type = builtin name = b" + QByteArray::number(band) +
                    " label = bq_peaking control = { \"Freq\" = " +
                    QByteArray::number(double(EQBands::frequencies[std::size_t(band)])) +
                    " \"Q\" = " + kBandQ +
                    " \"Gain\" = " + QByteArray::number(double(kCurve[std::size_t(band)])) + " } }\n";
        }
        text += "        ]\n"
                "        links = [\n";
        // band + 1 < count links each node to the next, giving count - 1 links for count nodes
        // (nine for ten), a single series of b0 into b9.
        for (int band = 0; band + 1 < EQBands::count; ++band)
            text += "          { output = \"b" + QByteArray::number(band) + ":Out\" input = \"b" +
                    QByteArray::number(band + 1) + ":In\" }\n";
        // Capture is the virtual sink the applications play into; its playback side is passive and
        // targets the node named speakers, so the chain's output reaches the same device as the
        // engine's.
        text += "        ]\n"
                "      }\n"
                "      audio.channels = 2\n"
                "      audio.position = [ FL FR ]\n"
                "      capture.props = { node.name = \"" +
                chainSink(chain) +
                "\" media.class = Audio/Sink priority.session = 1 }\n"
                "      playback.props = { node.name = \"" +
                chainSink(chain) +
                ".out\" node.passive = true target.object = \"speakers\" }\n"
                "  } }\n";
    }
    // Closes the context.modules list opened in the header text.
    return text + "]\n";
}

// One measurement window of one side; daemon and processing are percentages from loadOf, and the
// three thread fields are filled only on the engine sides and stay 0 elsewhere.
struct Window {
    double daemon = 0;
    double processing = 0; // the engine's process or the chains'; 0 without processing
    // The engine's process by thread: its main thread, PipeWire's data thread, the backend's loop.
    double mainThread = 0;
    double dataThread = 0;
    double loopThread = 0;
};

// Which of the engine process's threads a name is.
double Window::*threadRole(const QString& name)
{
    // Returns a pointer to the Window field a thread of that name is added into, or nullptr for
    // threads of no known role, which run then drops.
    if (name == QStringLiteral("main"))
        return &Window::mainThread;
    if (name == QStringLiteral("data"))
        return &Window::dataThread;
    if (name.startsWith(QStringLiteral("quillmere-pw")))
        return &Window::loopThread;
    return nullptr;
}

// Sets up one side, measures one window and tears the side down again, sharing the Bench's engine,
// clients and daemon with the rest of the bench.
class Comparison {
public:
    explicit Comparison(Bench& bench) : m_bench(bench) {}

    // Plays `count` applications through `side` and measures one window; none when it could not
    // be set up, with *error saying why.
    std::optional<Window> run(Side side, int count, qint64 daemonPid, std::chrono::milliseconds length,
                              QString* error)
    {
        std::shared_ptr<QProcess> chains;
        // Chain sides start one process: the shared side with one chain, the per-application side
        // with one chain per application (6 applications give 6 chains); engine and unprocessed
        // sides start none.
        const int chainCount = side == Side::sharedChain ? 1 : side == Side::chainPerApp ? count : 0;
        if (chainCount > 0) {
            chains = startChains(chainCount);
            // A null process means the configuration could not be written or the chains' ports
            // never appeared within the wait.
            if (!chains) {
                *error = QStringLiteral("the filter-chain process did not show its sinks");
                return std::nullopt;
            }
        }
        QStringList ids;
        for (int k = 0; k < count; ++k) {
            // The flat side's applications have no stored curve from the curved side's engine.
            ids << QString::fromLatin1(side == Side::engineFlat ? "org.example.Flat%1"
                                                                : "org.example.Curve%1")
                       .arg(k);
            QStringList props;
            // Only chain sides give a target: the shared side sends every application to chain 0,
            // the per-application side sends application k to chain k.
            if (chainCount > 0)
                props << QStringLiteral("target.object=") +
                             QString::fromLatin1(chainSink(side == Side::sharedChain ? 0 : k));
            m_bench.playApp(ids.back(), 300 + 100 * k, props);
        }
        bool ready = true;
        const bool engine = side == Side::engine || side == Side::engineFlat;
        if (engine) {
            m_bench.newEngine();
            m_bench.engine->start();
            if (side == Side::engine) {
                EQSettings curve = EQSettings::flat();
                curve.gains.assign(kCurve.begin(), kCurve.end());
                for (const QString& id : ids)
                    m_bench.engine->setEQ(curve, id, std::nullopt);
            }
            // The wait grows with the count: 20 applications get 40 seconds to all be tapped.
            ready = eventually(
                [&] {
                    return std::all_of(ids.begin(), ids.end(),
                                       [&](const QString& id) { return m_bench.tapped(id); });
                },
                std::chrono::seconds(20 + count));
        } else if (chainCount > 0) {
            // Every application's two channels linked into a chain.
            ready = eventually(
                [&] {
                    const QByteArray links =
                        m_bench.daemon.run(QStringLiteral("pw-link"), {QStringLiteral("-l")});
                    // Each application has two channels, so count applications need 2 * count
                    // links into some chain, both for the shared chain and for one chain each; for
                    // example 6 applications need 12 matching lines.
                    return links.count("|-> quillmere.bench.chain.") >= 2 * count;
                },
                std::chrono::seconds(20 + count));
        }
        // On failure the engine and clients are dropped before returning, so the next call does
        // not start with this side's applications still playing.
        if (!ready) {
            *error = QStringLiteral("the applications never reached their processing");
            tearDown();
            return std::nullopt;
        }
        // The window starts one second after readiness, so the setup just finished is not counted
        // in it.
        spin(std::chrono::seconds(1));
        // The unprocessed side gets -1 and measures the daemon alone; engine sides pass 0 as the
        // second process, chain sides the chains' process id.
        const qint64 processing = engine ? 0 : chains ? chains->processId() : -1;
        std::map<QString, double> threads;
        const std::vector<double> load =
            processing < 0 ? loadOf({daemonPid}, length) : loadOf({daemonPid, processing}, length, &threads);
        tearDown();
        // Releases this reference to the chains' process after the clients are gone, and the
        // half-second pause keeps this side's shutdown out of the next side's window.
        chains.reset();
        spin(std::chrono::milliseconds(500));
        // load[0] is the daemon and load[1] the second process passed; the unprocessed side has no
        // second entry and records 0 processing.
        Window window{load[0], processing < 0 ? 0 : load[1]};
        if (engine) {
            for (const auto& [name, percent] : threads) {
                // Only the part of a thread name before the first '/' is matched; threads sharing
                // a role add their percentages together.
                if (double Window::*role = threadRole(name.section(QLatin1Char('/'), 0, 0)))
                    window.*role += percent;
            }
        }
        return window;
    }

private:
    // Writes chains-N.conf into the bench directory, starts pipewire with it as a client of the
    // bench daemon, and polls pw-link -i until every chain's playback_FL input is listed.
    std::shared_ptr<QProcess> startChains(int count)
    {
        const QString path = m_bench.dir.filePath(QStringLiteral("chains-%1.conf").arg(count));
        QFile file(path);
        // A failed open or write returns before any process is started.
        if (!file.open(QIODevice::WriteOnly) || file.write(chainConfig(count)) < 0)
            return nullptr;
        file.close();
        auto process = m_bench.daemon.startClient(QStringLiteral("pipewire"), {QStringLiteral("-c"), path});
        const bool shown = eventually(
            [&] {
                const QByteArray ports =
                    m_bench.daemon.run(QStringLiteral("pw-link"), {QStringLiteral("-i")});
                for (int chain = 0; chain < count; ++chain) {
                    if (!ports.contains(chainSink(chain) + ":playback_FL"))
                        return false;
                }
                return true;
            },
            std::chrono::seconds(20 + count));
        // On timeout the started process is not returned, and this function's reference to it is
        // dropped.
        return shown ? process : nullptr;
    }

    // Ends the side by dropping the engine and the bench's clients; run calls it on every path
    // after the applications were started.
    void tearDown()
    {
        m_bench.engine.reset();
        m_bench.clients.clear();
    }

    Bench& m_bench;
};

using Round = std::map<Side, Window>;

double total(const Window& window)
{
    return window.daemon + window.processing;
}

// The median over the rounds of value(round).
template <typename Value> double medianOver(const std::vector<Round>& rounds, Value value)
{
    // Takes one value per round and reduces them to a single median.
    std::vector<double> values;
    for (const Round& round : rounds)
        values.push_back(value(round));
    return median(values);
}

// Like medianOver but keeps all values in round order, so a ratio stays paired with its own
// round's windows before spread summarises them.
template <typename Value> std::vector<double> each(const std::vector<Round>& rounds, Value value)
{
    std::vector<double> values;
    for (const Round& round : rounds)
        values.push_back(value(round));
    return values;
}

std::vector<Row> rowsFor(int count, const std::vector<Round>& rounds)
{
    const QString apps =
        count == 1 ? QStringLiteral("1 application") : QStringLiteral("%1 applications").arg(count);
    // Formats the median total of each side with two decimals, joined by " / " in the order given.
    auto totals = [&](std::initializer_list<Side> sides) {
        QStringList medians;
        for (Side side : sides)
            medians << QString::number(medianOver(rounds, [&](const Round& r) { return total(r.at(side)); }),
                                       'f', 2);
        return medians.join(QStringLiteral(" / ")) + QStringLiteral(" %");
    };
    // Paired window by window: one side's total over another's.
    auto ratio = [&](Side side, Side over) {
        // For example an engine total of 4.0 against a shared chain total of 2.5 in the same round
        // gives 1.6 for that round.
        return each(rounds, [&](const Round& r) { return total(r.at(side)) / total(r.at(over)); });
    };
    // What each application adds above the same applications played unprocessed.
    auto marginal = [&](std::initializer_list<Side> sides) {
        QStringList medians;
        for (Side side : sides) {
            medians << QString::number(medianOver(rounds,
                                                  [&](const Round& r) {
                                                      // For example 4.0 with processing, 1.0 unprocessed
                                                      // and 6 applications give (4.0 - 1.0) / 6 = 0.5 per
                                                      // application; three decimals are kept because such
                                                      // values are small.
                                                      return (total(r.at(side)) - total(r.at(Side::none))) /
                                                             count;
                                                  }),
                                       'f', 3);
        }
        return medians.join(QStringLiteral(" / ")) + QStringLiteral(" % each");
    };
    // Median of each engine thread role for one side; for chain or unprocessed sides these fields
    // would all be 0.
    auto threads = [&](Side side) {
        QStringList parts;
        for (auto [name, role] :
             {std::pair{"main", &Window::mainThread}, std::pair{"data", &Window::dataThread},
              std::pair{"loop", &Window::loopThread}}) {
            parts << QStringLiteral("%1 %2")
                         .arg(QLatin1String(name))
                         .arg(medianOver(rounds, [&](const Round& r) { return r.at(side).*role; }), 0, 'f',
                              2);
        }
        return parts.join(QStringLiteral(", ")) + QStringLiteral(" %");
    };
    // Only the ratio row carries a goal, and only at 1 application (<= 1.0) or at 20 or more (<=
    // 1.9); counts in between get an empty one.
    const QString ratioGoal = count == 1    ? QStringLiteral("<= 1.0")
                              : count >= 20 ? QStringLiteral("<= 1.9")
                                            : QString();
    return {
        {apps + QStringLiteral(": ours / shared chain"), spread(ratio(Side::engine, Side::sharedChain), 2),
         ratioGoal},
        {QStringLiteral("  ours flat / shared chain"),
         spread(ratio(Side::engineFlat, Side::sharedChain), 2),
         {}},
        {QStringLiteral("  ours / chain per application"),
         spread(ratio(Side::engine, Side::chainPerApp), 2),
         {}},
        {QStringLiteral("  per application above unprocessed"),
         marginal({Side::engine, Side::engineFlat, Side::sharedChain, Side::chainPerApp}),
         QStringLiteral("ours / flat / shared / per app")},
        {QStringLiteral("  daemon + processing"),
         totals({Side::none, Side::engine, Side::engineFlat, Side::sharedChain, Side::chainPerApp}),
         QStringLiteral("none / ours / flat / shared / per app")},
        {QStringLiteral("  our process's threads, curve"), threads(Side::engine), {}},
        {QStringLiteral("  our process's threads, flat"), threads(Side::engineFlat), {}},
    };
}

} // namespace

// Runs every application count, each for the configured rounds of all five sides, and appends each
// count's rows in order.
std::vector<Row> compareWithFilterChains(Bench& bench)
{
    const QString title = QStringLiteral("filter-chain comparison");
    // The daemon's id is found before any chain process exists, since a chain process carries the
    // same name.
    const qint64 daemonPid = childNamed("pipewire"); // before any chain process, which is a pipewire too
    // A zero id means no such child was found, and the comparison reports that as its only row.
    if (daemonPid == 0)
        return {{title, QStringLiteral("the daemon's process was not found"), {}}};
    const auto length = windowLength(std::chrono::seconds(3));
    // The recorder's streams would count on every side alike; without them only the processing differs.
    bench.recorder.reset();
    Comparison comparison(bench);
    std::vector<Row> rows;
    for (int count : appCounts()) {
        std::vector<Round> rounds;
        for (int round = 0; round < roundCount(); ++round) {
            Round windows;
            for (Side side : kSides) {
                QString error;
                const std::optional<Window> window = comparison.run(side, count, daemonPid, length, &error);
                // Any failed window ends the whole comparison with one error row, discarding rows
                // already built; this also guarantees every Round holds all five sides, which r.at
                // in rowsFor needs.
                if (!window)
                    return {{title, error, {}}};
                windows[side] = *window;
            }
            rounds.push_back(std::move(windows));
        }
        const std::vector<Row> found = rowsFor(count, rounds);
        rows.insert(rows.end(), found.begin(), found.end());
    }
    return rows;
}

} // namespace pwbench
