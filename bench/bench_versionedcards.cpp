// Finding the cards a register's previous versions hold and it does not:
// the time per card read must not grow with the number of versions, each
// of which differs from the next by a few cards.
#include "benchdata.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/registerfile.h"
#include "store/versionedcards.h"

#include <benchmark/benchmark.h>

namespace {

// Versions of the 999-card register, newest first: each holds three cards
// the one after it changed.
QList<versionedcards::Version> versionsOf(const QStringList &cards, int count)
{
    QList<versionedcards::Version> versions;
    QStringList held = cards;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int v = 0; v < count; ++v) {
        for (int k = 0; k < 3; ++k) {
            const qsizetype slot = (v * 3 + k) % held.size();
            held[slot] = card::headline(held[slot]) + card::Delta + QStringLiteral("version %1").arg(v);
        }
        QByteArray bytes;
        for (const QString &cardString : std::as_const(held))
            bytes += macroman::encode(cardString) + '\r';
        versions.append({now.addSecs(-v), registerfile::split(bytes)});
    }
    return versions;
}

void MissingCards(benchmark::State &state)
{
    const QStringList cards = benchdata::cardStrings();
    CardStore store;
    if (!store.fill(registerfile::split(benchdata::registerBytes())))
        state.SkipWithError("more cards than a register holds");
    const QList<versionedcards::Version> versions = versionsOf(cards, int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<versionedcards::Card> missing = versionedcards::missing(store, versions);
        found = missing.size();
        benchmark::DoNotOptimize(missing.constData());
    }
    state.counters["missing"] = double(found);
    state.SetItemsProcessed(state.iterations() * state.range(0) * cards.size());
}

} // namespace

BENCHMARK(MissingCards)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
