// Preparing the day printer's document for a week of 10,000 appointments at 600 dpi: seven
// columns (one a day), cut into pages of 12 rows of 30 minutes, every page recorded. The
// baseline is the same document with the same pages and grid but no appointments, so the
// ratio is what the appointments cost on top of the grid; the counters give the page
// count and the time per page.
#include <benchmark/benchmark.h>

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
  Printer.PageLayout()->SetRowsPerPage(12);
  Printer.PageLayout()->SetAlwaysShowColHdr(true);
  const TDateTime Monday = EncodeDate(2025, 6, 2);
  for (int D = 0; D < 7; ++D) Printer.Cols()->Add()->SetSchedule("Room", Monday + D);
  int Pages = 0;
  for (auto _ : State) {
    Printer.Prepare();
    Pages = Printer.GetPageCount();
    Printer.FreeDoc();
  }
  State.counters["pages"] = Pages;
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
