// What the all-day band costs a view of a thousand resources (res-1000 on its Monday, the
// headless backend): the resource set's timed appointments, and a whole-day appointment for
// every third resource, four for every twentieth (more than the band's three lanes hold).
// Each benchmark measures the view with the band and the same view without it in one run.
//
// Repaint: the frame invalidated and painted whole, 1280 x 800. Counters: with_ms,
// without_ms, ratio = with / without; bars_drawn and hidden_counted, what the band showed of
// the columns in view (every whole-day appointment of those columns is one or the other).
//
// FirstFrame: from nothing to the first frame, the thousand columns connected one by one.
// Counters: with_ms, without_ms, ratio.
//
// HitTest: 10,000 points over the band and the rows in view, through PtToCell. Counters:
// with_us, without_us, ratio.
//
// Layout: the band's bars and lanes made over all 1,000 columns (TDaysBand::Build) against
// the least any band must do, reading every appointment of every column's schedule once.
// Counters: band_us, read_us, ratio, bars.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "Framework/Headless/HeadlessClock.h"
#include "KRVADays/KRVADays.h"

using namespace kirva;
using namespace kirva::bench;

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
const TDateTime kMonday = EncodeDate(2025, 6, 2);

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

class TBenchDays : public TKIRVADays {
public:
  using TKIRVADays::TKIRVADays;
  using TKIRVADays::PaintWindow;
};

const std::vector<TBenchEvent>& Set() {
  static const std::vector<TBenchEvent> Events = [] {
    std::vector<TBenchEvent> E = LoadBenchEvents("res-1000.json");
    const std::vector<std::string> Resources = LoadBenchResources("res-1000.json");
    for (std::size_t R = 0; R < Resources.size(); ++R) {
      const int Count = R % 20 == 0 ? 4 : R % 3 == 0 ? 1 : 0;
      for (int I = 0; I < Count; ++I)
        E.push_back({"allday-" + std::to_string(R) + "-" + std::to_string(I), kMonday,
                     kMonday + EncodeTime(23, 59, 59, 0), "Closed " + std::to_string(I),
                     Resources[R]});
    }
    return E;
  }();
  return Events;
}

// The resource day, its whole-day appointments flagged as a calendar store flags them.
struct TView {
  explicit TView(bool Band) {
    Server = std::make_unique<TKIRVAServer>();
    Serving = std::make_unique<TBenchResourceServer>(*Server, Set());
    Server->OnCreateAppt = [](TObject*, TKIRVAAppt* A) {
      if (A->ID().rfind("allday-", 0) == 0) A->SetAllDay(true);
    };
    View = std::make_unique<TBenchDays>();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, kWidth, kHeight);
    View->SetMinColWidth(120);
    View->SetAllDayBand(Band);
    View->SetServer(Server.get());
    View->Cols()->BeginUpdate();
    for (const std::string& R : LoadBenchResources("res-1000.json"))
      View->Cols()->Add()->SetSchedule(R, kMonday);
    View->Cols()->EndUpdate();
    View->SetTopRow(16);
  }
  ~TView() {
    View.reset();
    Server.reset();
  }
  void Paint(TBitmap& Frame) {
    View->Invalidate();
    View->PaintWindow(Frame.Surface().Device(), TRect{0, 0, kWidth, kHeight});
  }
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TBenchResourceServer> Serving;
  std::unique_ptr<TBenchDays> View;
};

void Repaint(benchmark::State& State) {
  TView With(true), Without(false);
  TBitmap Frame(kWidth, kHeight);
  With.Paint(Frame);
  Without.Paint(Frame);
  double WithMs = 0, WithoutMs = 0;
  int Runs = 0;
  for (auto _ : State) {
    auto Start = TClock::now();
    With.Paint(Frame);
    const double W = MsSince(Start);
    Start = TClock::now();
    Without.Paint(Frame);
    const double O = MsSince(Start);
    State.SetIterationTime((W + O) / 1000.0);
    WithMs += W;
    WithoutMs += O;
    ++Runs;
  }
  const TKIRVADays& V = *With.View;
  const TDaysBand& B = V.Band();
  int Drawn = 0, Hidden = 0;
  for (int C = V.LeftCol(); C <= V.RightCol(); ++C) {
    Hidden += B.HiddenCount(C);
    for (const TDaysBandBar& Bar : B.Bars())
      if (B.Drawn(Bar) && Bar.StartCol <= C && C <= Bar.EndCol) ++Drawn;
  }
  State.counters["with_ms"] = WithMs / Runs;
  State.counters["without_ms"] = WithoutMs / Runs;
  State.counters["ratio"] = WithMs / WithoutMs;
  State.counters["bars_drawn"] = Drawn;
  State.counters["hidden_counted"] = Hidden;
}
BENCHMARK(Repaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// From nothing to the first frame: the view made, its thousand columns connected (each
// connection refreshes the view), laid out and painted.
void FirstFrame(benchmark::State& State) {
  TBitmap Frame(kWidth, kHeight);
  double WithMs = 0, WithoutMs = 0;
  int Runs = 0;
  for (auto _ : State) {
    auto Start = TClock::now();
    {
      TView With(true);
      With.Paint(Frame);
    }
    const double W = MsSince(Start);
    Start = TClock::now();
    {
      TView Without(false);
      Without.Paint(Frame);
    }
    const double O = MsSince(Start);
    State.SetIterationTime((W + O) / 1000.0);
    WithMs += W;
    WithoutMs += O;
    ++Runs;
  }
  State.counters["with_ms"] = WithMs / Runs;
  State.counters["without_ms"] = WithoutMs / Runs;
  State.counters["ratio"] = WithMs / WithoutMs;
}
BENCHMARK(FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void HitTest(benchmark::State& State) {
  TView With(true), Without(false);
  const auto Points = [](const TKIRVADays& V) {
    std::vector<TPoint> P;
    const int Top = V.ColHdrHeight();
    for (int I = 0; I < 10000; ++I)
      P.push_back({V.RowHdrWidth() + (I * 37) % (kWidth - V.RowHdrWidth()),
                   Top + (I * 53) % (kHeight - Top)});
    return P;
  };
  const std::vector<TPoint> PW = Points(*With.View), PO = Points(*Without.View);
  double WithUs = 0, WithoutUs = 0;
  int Runs = 0, Found = 0;
  for (auto _ : State) {
    TKIRVADaysCoord C;
    auto Start = TClock::now();
    for (const TPoint& P : PW) Found += With.View->PtToCell(P.X, P.Y, C) || C.Appt;
    const double W = MsSince(Start) * 1000;
    Start = TClock::now();
    for (const TPoint& P : PO) Found += Without.View->PtToCell(P.X, P.Y, C) || C.Appt;
    const double O = MsSince(Start) * 1000;
    State.SetIterationTime((W + O) / 1e6);
    WithUs += W;
    WithoutUs += O;
    ++Runs;
  }
  benchmark::DoNotOptimize(Found);
  State.counters["with_us"] = WithUs / Runs;
  State.counters["without_us"] = WithoutUs / Runs;
  State.counters["ratio"] = WithUs / WithoutUs;
}
BENCHMARK(HitTest)->UseManualTime()->Unit(benchmark::kMillisecond);

void Layout(benchmark::State& State) {
  TView With(true);
  const TKIRVADaysCols* Cols = With.View->Cols();
  TDaysBand Band;
  double BandUs = 0, ReadUs = 0;
  int Runs = 0;
  std::size_t Read = 0;
  for (auto _ : State) {
    auto Start = TClock::now();
    Band.Build(Cols, 3);
    const double B = MsSince(Start) * 1000;
    Start = TClock::now();
    for (int C = 0; C < Cols->Count(); ++C)
      if (const TKIRVASched* S = Cols->Items(C)->Schedule())
        for (int I = 0; I < S->ApptCount(); ++I) Read += S->GetAppt(I)->AllDay();
    const double R = MsSince(Start) * 1000;
    State.SetIterationTime((B + R) / 1e6);
    BandUs += B;
    ReadUs += R;
    ++Runs;
  }
  benchmark::DoNotOptimize(Read);
  State.counters["band_us"] = BandUs / Runs;
  State.counters["read_us"] = ReadUs / Runs;
  State.counters["ratio"] = BandUs / ReadUs;
  State.counters["bars"] = static_cast<double>(Band.Bars().size());
}
BENCHMARK(Layout)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
