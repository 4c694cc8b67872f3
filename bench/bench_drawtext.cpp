// DrawText on hostile descriptions, on a recording canvas of the headless backend.
//
// LongWord/<n>: one word of n characters in a box of four lines, as the day view draws a
// description (word break, edit-control breaking, end ellipsis), against measuring the same
// text once (the advances every layout needs, the best plain version of the work). Counters:
// ratio = DrawText / measuring (the goal: flat as n grows, the layout costing what shows),
// lines_broken and records (what it laid out and drew).
//
// ManyWords/<n>: n short words in a 50 x 20 box, where one line and a half show. Counters:
// records (the lines drawn: 2 whatever n), lines_broken (every line still counts for the
// height).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "Framework/TextLayout.h"

using namespace kirva;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Start) {
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

void LongWord(benchmark::State& State) {
  const std::string Word(static_cast<std::size_t>(State.range(0)), 'w');
  double Layout = 0, Measure = 0;
  int Records = 0;
  long long Lines = 0;
  for (auto _ : State) {
    TMetafile M;
    TMetafileCanvas C(&M, nullptr);
    C.Brush()->SetStyle(bsClear);
    TRect R{0, 0, 90, 4 * 13};
    TextLayoutCounters().Reset();
    auto T0 = TClock::now();
    C.DrawText(Word, R, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOPREFIX);
    Layout += Seconds(T0);
    Lines = TextLayoutCounters().LinesBroken;
    Records = M.RecordCount();
    T0 = TClock::now();
    benchmark::DoNotOptimize(C.GlyphAdvances(Word));
    Measure += Seconds(T0);
  }
  State.counters["ratio"] = Measure > 0 ? Layout / Measure : 0;
  State.counters["lines_broken"] = static_cast<double>(Lines);
  State.counters["records"] = Records;
}
BENCHMARK(LongWord)->Arg(16 << 10)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void ManyWords(benchmark::State& State) {
  std::string Text;
  for (long long I = 0; I < State.range(0); ++I) Text += "ab ";
  int Records = 0;
  long long Lines = 0;
  for (auto _ : State) {
    TMetafile M;
    TMetafileCanvas C(&M, nullptr);
    C.Brush()->SetStyle(bsClear);
    TRect R{0, 0, 50, 20};
    TextLayoutCounters().Reset();
    C.DrawText(Text, R, DT_WORDBREAK | DT_NOPREFIX);
    Lines = TextLayoutCounters().LinesBroken;
    Records = M.RecordCount();
  }
  State.counters["records"] = Records;
  State.counters["lines_broken"] = static_cast<double>(Lines);
}
BENCHMARK(ManyWords)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
