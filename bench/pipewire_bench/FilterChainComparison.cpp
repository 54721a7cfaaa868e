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

constexpr int kStreams = 6;
constexpr int kRounds = 3;
// A gain on every band, so that neither side can pass a flat one by.
constexpr std::array<float, EQBands::count> kCurve{3.0f, -2.0f, 1.5f, -1.0f, 2.0f,
                                                   -3.0f, 2.5f, -1.5f, 1.0f, 2.0f};
// The engine's bands are peaking sections of this Q.
constexpr char kBandQ[] = "1.41";

enum class Side { none, engine, sharedChain, chainPerStream };

QByteArray chainSink(int chain)
{
    return "quillmere.bench.chain." + QByteArray::number(chain);
}

// A PipeWire process of `chains` filter-chain modules, each a virtual sink of ten bq_peaking
// sections per channel that plays on the speakers.
QByteArray chainConfig(int chains)
{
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
        for (int band = 0; band < EQBands::count; ++band) {
            text += "          { type = builtin name = b" + QByteArray::number(band) +
                    " label = bq_peaking control = { \"Freq\" = " +
                    QByteArray::number(double(EQBands::frequencies[std::size_t(band)])) + " \"Q\" = " + kBandQ +
                    " \"Gain\" = " + QByteArray::number(double(kCurve[std::size_t(band)])) + " } }\n";
        }
        text += "        ]\n"
                "        links = [\n";
        for (int band = 0; band + 1 < EQBands::count; ++band)
            text += "          { output = \"b" + QByteArray::number(band) + ":Out\" input = \"b" +
                    QByteArray::number(band + 1) + ":In\" }\n";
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
    return text + "]\n";
}

struct Window {
    double daemon = 0;
    double processing = 0; // the engine's process or the chains'; 0 without processing
};

class Comparison {
public:
    explicit Comparison(Bench& bench) : m_bench(bench) {}

    // Plays the six applications through `side` and measures one window; none when it could not
    // be set up, with *error saying why.
    std::optional<Window> run(Side side, qint64 daemonPid, std::chrono::milliseconds length, QString* error)
    {
        std::shared_ptr<QProcess> chains;
        const int chainCount = side == Side::sharedChain ? 1 : side == Side::chainPerStream ? kStreams : 0;
        if (chainCount > 0) {
            chains = startChains(chainCount);
            if (!chains) {
                *error = QStringLiteral("the filter-chain process did not show its sinks");
                return std::nullopt;
            }
        }
        QStringList ids;
        for (int k = 0; k < kStreams; ++k) {
            ids << QStringLiteral("org.example.Curve%1").arg(k);
            QStringList props;
            if (chainCount > 0)
                props << QStringLiteral("target.object=") +
                             QString::fromLatin1(chainSink(side == Side::sharedChain ? 0 : k));
            m_bench.playApp(ids.back(), 300 + 100 * k, props);
        }
        bool ready = true;
        if (side == Side::engine) {
            m_bench.newEngine();
            m_bench.engine->start();
            EQSettings curve = EQSettings::flat();
            curve.gains.assign(kCurve.begin(), kCurve.end());
            for (const QString& id : ids)
                m_bench.engine->setEQ(curve, id, std::nullopt);
            ready = eventually(
                [&] {
                    return std::all_of(ids.begin(), ids.end(),
                                       [&](const QString& id) { return m_bench.tapped(id); });
                },
                std::chrono::seconds(20));
        } else if (chainCount > 0) {
            // Every application's two channels linked into a chain.
            ready = eventually(
                [&] {
                    const QByteArray links =
                        m_bench.daemon.run(QStringLiteral("pw-link"), {QStringLiteral("-l")});
                    return links.count("|-> quillmere.bench.chain.") >= 2 * kStreams;
                },
                std::chrono::seconds(20));
        }
        if (!ready) {
            *error = QStringLiteral("the applications never reached their processing");
            tearDown();
            return std::nullopt;
        }
        spin(std::chrono::seconds(1));
        const qint64 processing = side == Side::engine ? 0 : chains ? chains->processId() : -1;
        const std::vector<double> load =
            processing < 0 ? loadOf({daemonPid}, length) : loadOf({daemonPid, processing}, length);
        tearDown();
        chains.reset();
        spin(std::chrono::milliseconds(500));
        return Window{load[0], processing < 0 ? 0 : load[1]};
    }

private:
    std::shared_ptr<QProcess> startChains(int count)
    {
        const QString path = m_bench.dir.filePath(QStringLiteral("chains-%1.conf").arg(count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(chainConfig(count)) < 0)
            return nullptr;
        file.close();
        auto process = m_bench.daemon.startClient(QStringLiteral("pipewire"), {QStringLiteral("-c"), path});
        const bool shown = eventually(
            [&] {
                const QByteArray ports = m_bench.daemon.run(QStringLiteral("pw-link"), {QStringLiteral("-i")});
                for (int chain = 0; chain < count; ++chain) {
                    if (!ports.contains(chainSink(chain) + ":playback_FL"))
                        return false;
                }
                return true;
            },
            std::chrono::seconds(20));
        return shown ? process : nullptr;
    }

    void tearDown()
    {
        m_bench.engine.reset();
        m_bench.clients.clear();
    }

    Bench& m_bench;
};

std::vector<double> column(const std::vector<std::map<Side, Window>>& rounds, Side side,
                           double (*value)(const Window&))
{
    std::vector<double> values;
    for (const auto& round : rounds)
        values.push_back(value(round.at(side)));
    return values;
}

double total(const Window& window)
{
    return window.daemon + window.processing;
}

double processingAlone(const Window& window)
{
    return window.processing;
}

} // namespace

std::vector<Row> compareWithFilterChains(Bench& bench)
{
    const QString title = QStringLiteral("filter-chain comparison");
    const qint64 daemonPid = childNamed("pipewire"); // before any chain process, which is a pipewire too
    if (daemonPid == 0)
        return {{title, QStringLiteral("the daemon's process was not found"), {}}};
    const auto length = windowLength(std::chrono::seconds(3));
    // The recorder's streams would count on every side alike; without them only the processing differs.
    bench.recorder.reset();
    Comparison comparison(bench);
    std::vector<std::map<Side, Window>> rounds;
    for (int round = 0; round < kRounds; ++round) {
        std::map<Side, Window> windows;
        for (Side side : {Side::none, Side::engine, Side::sharedChain, Side::chainPerStream}) {
            QString error;
            const std::optional<Window> window = comparison.run(side, daemonPid, length, &error);
            if (!window)
                return {{title, error, {}}};
            windows[side] = *window;
        }
        rounds.push_back(std::move(windows));
    }

    auto sides = [&](double (*value)(const Window&), std::initializer_list<Side> which) {
        QStringList medians;
        for (Side side : which)
            medians << QString::number(median(column(rounds, side, value)), 'f', 2);
        return medians.join(QStringLiteral(" / ")) + QStringLiteral(" %");
    };
    auto ratios = [&](Side over) {
        std::vector<double> values;
        for (const auto& round : rounds) {
            if (round.at(over).processing > 0)
                values.push_back(round.at(Side::engine).processing / round.at(over).processing);
        }
        return values;
    };
    const double engineTotal = median(column(rounds, Side::engine, total));
    const double sharedTotal = median(column(rounds, Side::sharedChain, total));
    return {
        {QStringLiteral("6 streams, 10 bands each: daemon + processing"),
         sides(total, {Side::engine, Side::sharedChain, Side::chainPerStream}) +
             QStringLiteral(" (ours / shared chain / chain per stream)"),
         QStringLiteral("ours <= shared chain")},
        {QStringLiteral("  daemon alone, no processing"), sides(total, {Side::none}), {}},
        {QStringLiteral("  daemon + ours minus daemon + shared chain"),
         QString::number(engineTotal - sharedTotal, 'f', 2) + QStringLiteral(" % of a core"),
         QStringLiteral("<= 0")},
        {QStringLiteral("  processing process alone"),
         sides(processingAlone, {Side::engine, Side::sharedChain, Side::chainPerStream}) +
             QStringLiteral(" (ours / one chain / six chains)"),
         {}},
        {QStringLiteral("  ours / one chain, paired by round"), spread(ratios(Side::sharedChain), 2),
         QStringLiteral("<= 1.2")},
        {QStringLiteral("  ours / six chains, paired by round"), spread(ratios(Side::chainPerStream), 2), {}},
    };
}

} // namespace pwbench
