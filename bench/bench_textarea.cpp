// Showing a card's text in the text area: prose, and one long run without
// a space or line break (pasted data, an encoded blob), which word wrapping
// would lay out in quadratic time.
#include "platform/fields.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QString prose(qsizetype size)
{
    const QString sentence = QStringLiteral("A card of ordinary words that wraps at its spaces. ");
    QString text;
    while (text.size() < size)
        text += sentence;
    text.truncate(size);
    return text;
}

// Shows the text, then a short card after it, as going from card to card
// does; painting lays out what is shown.
void show(benchmark::State &state, const QString &text, bool forceWordWrap = false)
{
    TextArea area;
    area.resize(540, 400);
    area.show();
    const QString next = QStringLiteral("The next card.");
    for (auto _ : state) {
        area.setFieldText(text);
        if (forceWordWrap)
            area.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        area.viewport()->repaint();
        QApplication::processEvents();
        area.setFieldText(next);
        area.viewport()->repaint();
        QApplication::processEvents();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void ShowProse(benchmark::State &state)
{
    show(state, prose(state.range(0)));
}

void ShowUnbrokenRun(benchmark::State &state)
{
    show(state, QString(state.range(0), u'Q'));
}

// What the run costs when it is word-wrapped all the same.
void ShowUnbrokenRunWordWrapped(benchmark::State &state)
{
    show(state, QString(state.range(0), u'Q'), true);
}

} // namespace

BENCHMARK(ShowProse)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowUnbrokenRun)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowUnbrokenRunWordWrapped)->Arg(32 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
