// Preparing the day printer's document for a week of 10,000 appointments at 600 dpi: seven
// columns (one a day), cut into pages of 12 rows of 30 minutes, every page recorded. The
// baseline is the same document with the same pages and grid but no appointments, so the
// ratio is what the appointments cost on top of the grid; the counters give the page
// count, the time per page and the pages saved as EMF: emf_mb_max and emf_mb_mean per page
// (the goal: at most 2 MB a page), with the appointments' parts drawn on them
// (drawn_per_page).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "BenchData.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Printers.h"
#include "KRVADays/KRVADays.h"

namespace kirva::bench {
namespace {

const std::vector<TBenchEvent>& WeekEvents() {
  static const std::vector<TBenchEvent> Events = LoadBenchEvents("events-week-10000.json");
  return Events;
}

const std::vector<TBenchEvent>& NoEvents() {
  static const std::vector<TBenchEvent> Events;
  return Events;
}

void PrepareWeek(benchmark::State& State, const std::vector<TBenchEvent>& Events) {
  HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps());  // A4 at 600 dpi
  TKIRVAServer Server;
  ServeBenchEvents(Server, Events);
  TKIRVADays Days;  // the screen's defaults, copied and scaled
  TKIRVADaysPrinter Printer;
  Printer.SetServer(&Server);
  Printer.SetProperties(&Days);
  Printer.SetMinRowHeight(1);
  // No gap right of each box: in a week this full the screen's gap, scaled to 600 dpi,
  // would be wider than a lane, and no box would be printed at all.
  Printer.SetApptBuffer(0);
  Printer.PageLayout()->SetRowsPerPage(12);
  Printer.PageLayout()->SetAlwaysShowColHdr(true);
  const TDateTime Monday = EncodeDate(2025, 6, 2);
  for (int D = 0; D < 7; ++D) Printer.Cols()->Add()->SetSchedule("Room", Monday + D);
  int Pages = 0, Drawn = 0;
  Printer.OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt*, bool) { ++Drawn; };
  double MaxBytes = 0, TotalBytes = 0;
  for (auto _ : State) {
    Drawn = 0;
    Printer.Prepare();
    Pages = Printer.GetPageCount();
    State.PauseTiming();
    MaxBytes = TotalBytes = 0;
    for (int I = 0; I < Pages; ++I) {
      const double Bytes = static_cast<double>(Printer.GetPage(I)->SaveToBytes().size());
      MaxBytes = std::max(MaxBytes, Bytes);
      TotalBytes += Bytes;
    }
    State.ResumeTiming();
    Printer.FreeDoc();
  }
  State.counters["emf_mb_max"] = MaxBytes / (1 << 20);
  State.counters["emf_mb_mean"] = TotalBytes / std::max(Pages, 1) / (1 << 20);
  State.counters["pages"] = Pages;
  State.counters["drawn_per_page"] = static_cast<double>(Drawn) / std::max(Pages, 1);
  State.counters["appointments"] = Printer.GetApptCount();
  State.counters["s_per_page"] = benchmark::Counter(
      static_cast<double>(Pages) * static_cast<double>(State.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PrepareWeek10000(benchmark::State& State) { PrepareWeek(State, WeekEvents()); }
void BM_PrepareWeekGridOnly(benchmark::State& State) { PrepareWeek(State, NoEvents()); }

BENCHMARK(BM_PrepareWeekGridOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareWeek10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kirva::bench

BENCHMARK_MAIN();
