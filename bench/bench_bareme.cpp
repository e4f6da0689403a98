/*
 * Times the barême code with Google Benchmark: parsing a mark list from five sample texts taken in
 * turn, and totalling a barême of 200 questions that is loaded once before the timed loop.
 */
#include "bareme/bareme.h"
#include "bareme/mark_list.h"

#include <benchmark/benchmark.h>

namespace {

// Sample values in several notations, shared by both benchmarks, which walk them in turn with
// index % 5.
const QString kTexts[] = {"0.5;1;1.5;2", "2/4", "1", "0,25 ; 0,5 ; 0,75 ; 1", "4/8"};

void BM_parse_mark_list(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        // Each iteration parses into a fresh list, so no parse starts from the previous result.
        MarkList marks = empty_mark_list(-1);
        benchmark::DoNotOptimize(parse_mark_list(kTexts[i++ % 5], 0, 5, &marks));
        benchmark::DoNotOptimize(marks);
    }
}
BENCHMARK(BM_parse_mark_list);

void BM_bareme_total_200(benchmark::State& state)
{
    Bareme bareme;
    QVector<BaremeQuestion> questions;
    for (int i = 0; i < 200; ++i) {
        BaremeQuestion q;
        q.Etiquette = QString("Q%1").arg(i, 3, 10, QChar('0'));
        q.Valeur = kTexts[i % 5];
        // Every tenth question (9, 19, …, 199) ends a section, which gives 20 sections.
        q.FinSection = i % 10 == 9;
        questions << q;
    }
    bareme.load(questions);
    QVector<float> subtotals(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareme.total(0, 5, &subtotals));
}
BENCHMARK(BM_bareme_total_200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
