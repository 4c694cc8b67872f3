// Painting the day view through the Qt backend into a 1280 x 800 image.
//
// FirstFrame/<set>: from the parsed events of a shared set (bench/data) to the first
// complete frame: a server serving them from OnNeedAppts, a view of one column per day of
// the set (30-minute rows, the top row at 06:00), every schedule loaded and laid out, the
// frame painted. Counters: ms; peer_ratio_a / peer_ratio_b are the web calendar's figures
// of bench/data/README.md (runs A and B) divided by ms (the goal for week-10000: 50).
//
// FirstFrameRes/<set>: the same for the resource sets (res-20, res-200, res-1000): one
// column per resource on the set's Monday, at least 120 pixels wide. Counters: ms,
// peer_ratio = the fastest peer's figure of bench/data/README.md over ms (the goal for
// res-1000: at least 60). FirstFrameClinic: clinic-week, one resource's week. ResScaling:
// both larger sets in the same run; ratio = res-1000's first frame over res-200's (the
// goal: at most 6).
//
// Repaint/{scroll,selection}: on the loaded week-10000 view, one row scrolled or the
// selected cell moved, then the frame repainted. Counter ms (the goal: within 16.7).
//
// FloorWeek10000: week-10000 from its file to the first frame, every appointment of the
// columns in view drawn, against a floor program (parse, lanes, QPainter) in the same run;
// ratio = view_ms / floor_ms (the goal: at most 2).
//
// Full200: a week with exactly 200 appointments in view, repainted whole, against QPainter
// drawing the same rectangles, lines, pixels, pictures and texts straight into an image in
// the same run. Counters: view_ms, qpainter_ms, ratio = view_ms / qpainter_ms (the goal:
// at most 2).
//
// Crowded/<set>: the first frame with the day view's options for crowded days as the
// scheduler sets them (exact times, lanes of at least 24 pixels with "+N" markers for the
// rest, fitted titles, the now line), beside the same frame with the documented layout in
// the same run. Counters: ms, plain_ms, ratio = ms / plain_ms, boxes (drawn in the frame),
// hidden (counted in the frame's markers), plain_boxes (the documented layout draws only
// lanes wider than ApptBuffer), appointments (of the set), peer_ratio_a / _b as above.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchData.h"
#include "Framework/Metafile.h"
#include "KRVADays/KRVADays.h"
#include "Qt/KIRVAQt.h"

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

// A view that can be painted into any device, as the platform paints a window.
class TBenchDays : public TKIRVADays {
public:
  using TKIRVADays::TKIRVADays;
  using TKIRVADays::PaintWindow;
};

// One column per day from Monday, on a server that serves Events.
struct TWeek {
  TWeek(const std::vector<TBenchEvent>& Events, int Days,
        const std::function<void(TKIRVADays&)>& Configure = {}) {
    Server = std::make_unique<TKIRVAServer>();
    ServeBenchEvents(*Server, Events);
    View = std::make_unique<TBenchDays>();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, kWidth, kHeight);
    if (Configure) Configure(*View);
    View->SetServer(Server.get());
    View->Cols()->BeginUpdate();
    for (int D = 0; D < Days; ++D) View->Cols()->Add()->SetSchedule("Room", kMonday + D);
    View->Cols()->EndUpdate();
    View->SetTopRow(12);
  }
  ~TWeek() {
    View.reset();
    Server.reset();
  }
  void Paint(TBitmap& Frame) {
    View->PaintWindow(Frame.Surface().Device(), TRect{0, 0, kWidth, kHeight});
    // The drawing is done when the image's painter lets go of it.
    if (auto* D = dynamic_cast<TQtPainterDevice*>(&Frame.Surface().Device())) D->Flush();
  }
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TBenchDays> View;
};

const std::vector<TBenchEvent>& Events(const std::string& Name) {
  static std::map<std::string, std::vector<TBenchEvent>> Cache;
  auto It = Cache.find(Name);
  if (It == Cache.end()) It = Cache.emplace(Name, LoadBenchEvents(Name)).first;
  return It->second;
}

void FirstFrame(benchmark::State& State, const char* Set, int Days, double PeerA,
                double PeerB) {
  const std::vector<TBenchEvent>& E = Events(Set);
  TBitmap Frame(kWidth, kHeight);
  double Total = 0;
  int Runs = 0;
  for (auto _ : State) {
    const auto Start = TClock::now();
    TWeek W(E, Days);
    W.Paint(Frame);
    const double Ms = MsSince(Start);
    State.SetIterationTime(Ms / 1000.0);
    Total += Ms;
    ++Runs;
  }
  const double Ms = Total / Runs;
  State.counters["ms"] = Ms;
  State.counters["peer_ratio_a"] = PeerA / Ms;
  State.counters["peer_ratio_b"] = PeerB / Ms;
}

// The peer's figures (events to first painted frame), runs A and B.
BENCHMARK_CAPTURE(FirstFrame, day_100, "events-100.json", 1, 154, 100)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrame, day_1000, "events-1000.json", 1, 1114, 603)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrame, day_5000, "events-5000.json", 1, 5627, 2180)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrame, week_1000, "events-week-1000.json", 7, 806, 504)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrame, week_10000, "events-week-10000.json", 7, 8502, 3754)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// One column per resource of a resource set on its Monday, each at least 120 pixels wide
// (as the peers' resource views are), served by resource.
struct TResourceDay {
  TResourceDay(const std::vector<TBenchEvent>& Events, const std::vector<std::string>& Resources) {
    Server = std::make_unique<TKIRVAServer>();
    Serving = std::make_unique<TBenchResourceServer>(*Server, Events);
    View = std::make_unique<TBenchDays>();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, kWidth, kHeight);
    View->SetMinColWidth(120);
    View->SetServer(Server.get());
    View->Cols()->BeginUpdate();
    for (const std::string& R : Resources) View->Cols()->Add()->SetSchedule(R, kMonday);
    View->Cols()->EndUpdate();
    View->SetTopRow(16);
  }
  ~TResourceDay() {
    View.reset();
    Server.reset();
  }
  void Paint(TBitmap& Frame) {
    View->PaintWindow(Frame.Surface().Device(), TRect{0, 0, kWidth, kHeight});
    if (auto* D = dynamic_cast<TQtPainterDevice*>(&Frame.Surface().Device())) D->Flush();
  }
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TBenchResourceServer> Serving;
  std::unique_ptr<TBenchDays> View;
};

struct TResourceSet {
  std::vector<TBenchEvent> Events;
  std::vector<std::string> Resources;
};

const TResourceSet& ResourceSet(const std::string& Name) {
  static std::map<std::string, TResourceSet> Cache;
  auto It = Cache.find(Name);
  if (It == Cache.end())
    It = Cache.emplace(Name, TResourceSet{LoadBenchEvents(Name), LoadBenchResources(Name)}).first;
  return It->second;
}

// Events handed over to the first painted frame, as the peers measured it.
double ResourceFirstFrameMs(const TResourceSet& Set, TBitmap& Frame) {
  const auto Start = TClock::now();
  TResourceDay R(Set.Events, Set.Resources);
  R.Paint(Frame);
  return MsSince(Start);
}

// FirstFrameRes/<set>: ms, and the fastest peer's figure of bench/data/README.md over ms
// (peer_ratio; the goal for res-1000: at least 60).
void FirstFrameRes(benchmark::State& State, const char* Name, double FastestPeer) {
  const TResourceSet& Set = ResourceSet(Name);
  TBitmap Frame(kWidth, kHeight);
  double Total = 0;
  int Runs = 0;
  for (auto _ : State) {
    const double Ms = ResourceFirstFrameMs(Set, Frame);
    State.SetIterationTime(Ms / 1000.0);
    Total += Ms;
    ++Runs;
  }
  State.counters["ms"] = Total / Runs;
  State.counters["peer_ms"] = FastestPeer;
  State.counters["peer_ratio"] = FastestPeer / (Total / Runs);
  State.counters["appointments"] = static_cast<double>(Set.Events.size());
}
// The fastest peer of each set: EventCalendar 3.12's resource time grid.
BENCHMARK_CAPTURE(FirstFrameRes, res_20, "res-20.json", 73.5)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrameRes, res_200, "res-200.json", 347)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstFrameRes, res_1000, "res-1000.json", 3318)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// FirstFrameClinic: clinic-week, one resource over the seven days of its week (a column
// a day), against the peers' week grid (EventCalendar 3.12: 69 ms).
void FirstFrameClinic(benchmark::State& State) {
  const TResourceSet& Set = ResourceSet("clinic-week.json");
  TBitmap Frame(kWidth, kHeight);
  double Total = 0;
  int Runs = 0;
  for (auto _ : State) {
    const auto Start = TClock::now();
    {
      TKIRVAServer Server;
      TBenchResourceServer Serving(Server, Set.Events);
      TBenchDays View;
      View.SetBorderStyle(bsNone);
      View.SetBounds(0, 0, kWidth, kHeight);
      View.SetServer(&Server);
      View.Cols()->BeginUpdate();
      for (int D = 0; D < 7; ++D) View.Cols()->Add()->SetSchedule(Set.Resources.front(), kMonday + D);
      View.Cols()->EndUpdate();
      View.SetTopRow(16);
      View.PaintWindow(Frame.Surface().Device(), TRect{0, 0, kWidth, kHeight});
      if (auto* D = dynamic_cast<TQtPainterDevice*>(&Frame.Surface().Device())) D->Flush();
      const double Ms = MsSince(Start);
      State.SetIterationTime(Ms / 1000.0);
      Total += Ms;
      ++Runs;
      View.SetServer(nullptr);
    }
  }
  State.counters["ms"] = Total / Runs;
  State.counters["peer_ms"] = 69;
  State.counters["peer_ratio"] = 69 / (Total / Runs);
}
BENCHMARK(FirstFrameClinic)->UseManualTime()->Unit(benchmark::kMillisecond);

// ResScaling: res-200 and res-1000 in turn in the same run; ratio = res-1000's first
// frame over res-200's (the goal: at most 6, for five times the columns).
void ResScaling(benchmark::State& State) {
  const TResourceSet& Small = ResourceSet("res-200.json");
  const TResourceSet& Large = ResourceSet("res-1000.json");
  TBitmap Frame(kWidth, kHeight);
  double SmallMs = 0, LargeMs = 0;
  int Runs = 0;
  for (auto _ : State) {
    const double S = ResourceFirstFrameMs(Small, Frame);
    const double L = ResourceFirstFrameMs(Large, Frame);
    State.SetIterationTime((S + L) / 1000.0);
    SmallMs += S;
    LargeMs += L;
    ++Runs;
  }
  State.counters["res_200_ms"] = SmallMs / Runs;
  State.counters["res_1000_ms"] = LargeMs / Runs;
  State.counters["ratio"] = LargeMs / SmallMs;
}
BENCHMARK(ResScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- crowded days --------------------------------------------------------------------------

// The scheduler's options for crowded days (apps/Scheduler: UseCrowdedDayOptions).
void UseCrowdedOptions(TKIRVADays& D) {
  D.SetExactTimes(true);
  D.SetMinLaneWidth(24);
  D.SetFitText(true);
  D.SetNowLine(true);
  D.SetApptBuffer(2);
  D.Thresholds()->SetTextWidth(2);
  D.Thresholds()->SetDetailWidth(4);
  D.Thresholds()->SetDetailHeight(4);
}

// One column per day of the set's resource (or of "Room" for the sets without one).
struct TCrowdedFrame {
  TCrowdedFrame(const TResourceSet& Set, int Days, bool Crowded) {
    Server = std::make_unique<TKIRVAServer>();
    if (Set.Resources.empty()) {
      ServeBenchEvents(*Server, Set.Events);
    } else {
      Serving = std::make_unique<TBenchResourceServer>(*Server, Set.Events);
    }
    View = std::make_unique<TBenchDays>();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, kWidth, kHeight);
    if (Crowded) UseCrowdedOptions(*View);
    View->SetServer(Server.get());
    const std::string Name = Set.Resources.empty() ? "Room" : Set.Resources.front();
    View->Cols()->BeginUpdate();
    for (int D = 0; D < Days; ++D) View->Cols()->Add()->SetSchedule(Name, kMonday + D);
    View->Cols()->EndUpdate();
    View->SetTopRow(16);
  }
  ~TCrowdedFrame() {
    View.reset();
    Server.reset();
  }
  double Paint(TBitmap& Frame, TClock::time_point Start) {
    View->PaintWindow(Frame.Surface().Device(), TRect{0, 0, kWidth, kHeight});
    if (auto* D = dynamic_cast<TQtPainterDevice*>(&Frame.Surface().Device())) D->Flush();
    return MsSince(Start);
  }
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TBenchResourceServer> Serving;
  std::unique_ptr<TBenchDays> View;
};

const TResourceSet& AnySet(const std::string& Name) {
  static std::map<std::string, TResourceSet> Cache;
  auto It = Cache.find(Name);
  if (It == Cache.end()) {
    TResourceSet S{LoadBenchEvents(Name), {}};
    if (!S.Events.empty() && !S.Events.front().Resource.empty()) S.Resources = LoadBenchResources(Name);
    It = Cache.emplace(Name, std::move(S)).first;
  }
  return It->second;
}

void Crowded(benchmark::State& State, const char* Name, int Days, double PeerA, double PeerB) {
  const TResourceSet& Set = AnySet(Name);
  TBitmap Frame(kWidth, kHeight);
  double Total = 0, PlainTotal = 0;
  int Runs = 0, Boxes = 0, Hidden = 0, PlainBoxes = 0;
  for (auto _ : State) {
    {
      const auto Start = TClock::now();
      TCrowdedFrame F(Set, Days, false);
      PlainTotal += F.Paint(Frame, Start);
      PlainBoxes = F.View->PaintedBoxes();
    }
    const auto Start = TClock::now();
    TCrowdedFrame F(Set, Days, true);
    const double Ms = F.Paint(Frame, Start);
    State.SetIterationTime(Ms / 1000.0);
    Total += Ms;
    ++Runs;
    Boxes = F.View->PaintedBoxes();
    Hidden = F.View->PaintedHidden();
  }
  const double Ms = Total / Runs;
  State.counters["ms"] = Ms;
  State.counters["plain_ms"] = PlainTotal / Runs;
  State.counters["ratio"] = Total / PlainTotal;
  State.counters["boxes"] = Boxes;
  State.counters["hidden"] = Hidden;
  State.counters["plain_boxes"] = PlainBoxes;
  State.counters["appointments"] = static_cast<double>(Set.Events.size());
  if (PeerA > 0) State.counters["peer_ratio_a"] = PeerA / Ms;
  if (PeerB > 0) State.counters["peer_ratio_b"] = PeerB / Ms;
}
BENCHMARK_CAPTURE(Crowded, day_5000, "events-5000.json", 1, 5627, 2180)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crowded, week_10000, "events-week-10000.json", 7, 8502, 3754)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// Against the peers' week grid (EventCalendar 3.12: 69 ms).
BENCHMARK_CAPTURE(Crowded, clinic_week, "clinic-week.json", 7, 69, 0)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the floor of week-10000 ---------------------------------------------------------------
//
// The same frame as a plain program draws it: parse the file, place each day's events in
// lanes by the same rules (30-minute rows, the end a second earlier, earliest start first
// into the lowest lane free on all its rows, rows tied by overlaps sharing their largest
// count, a column's pixels shared out among its lanes), then QPainter draws the grid and
// every box in view (fill, frame, the bar and, where the box is large enough, the
// description) straight into the image. The geometry is the view's (row header, bands,
// column widths), read from it once before timing.
struct TFloorGeometry {
  int RowHdrWidth = 0, Top = 0, RowHeight = 0, TopRow = 0, Width = 0, Height = 0;
  int ApptBuffer = 0, BarWidth = 0, DetailWidth = 0, DetailHeight = 0;
  std::vector<int> ColLeft, ColWidth;  // the columns in view
  TColor Fill = 0, Bar = 0, Frame = 0, Grid = 0, Header = 0;
};

TFloorGeometry GeometryOf(TKIRVADays& V) {
  TFloorGeometry G;
  G.RowHdrWidth = V.RowHdrWidth();
  G.Top = V.CalcGroupColHdrsHeight();
  G.RowHeight = V.RowHeight();
  G.TopRow = V.TopRow();
  G.Width = V.ClientWidth();
  G.Height = V.ClientHeight();
  G.ApptBuffer = V.ApptBuffer();
  G.BarWidth = V.ApptBar()->Visible() ? V.ApptBar()->Width() : 0;
  G.DetailWidth = V.Thresholds()->DetailWidth();
  G.DetailHeight = V.Thresholds()->DetailHeight();
  for (int C = V.LeftCol(); C <= V.RightCol(); ++C) {
    const TRect R = V.VirtualCellRect(C, V.TopRow());
    G.ColLeft.push_back(R.Left);
    G.ColWidth.push_back(R.Width());
  }
  G.Fill = ColorToRGB(V.ApptAttr()->Color());
  G.Bar = ColorToRGB(V.ApptBar()->Color());
  G.Frame = ColorToRGB(V.ApptAttr()->FrameColor());
  G.Grid = ColorToRGB(V.GridLineColor());
  G.Header = ColorToRGB(V.HdrAttr()->Color());
  return G;
}

QColor Q(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

// Parses Set and draws the frame into Target; the boxes drawn.
int FloorFrame(const char* Set, const TFloorGeometry& G, QImage& Target) {
  const std::vector<TBenchEvent> Events = LoadBenchEvents(Set);
  struct TBox {
    int Index, Start, End, Lane = 0;
  };
  const int Cols = static_cast<int>(G.ColLeft.size());
  std::vector<std::vector<TBox>> ByCol(static_cast<std::size_t>(Cols));
  for (std::size_t I = 0; I < Events.size(); ++I) {
    const TBenchEvent& E = Events[I];
    const int Col = static_cast<int>(Trunc(E.Start) - Trunc(kMonday));
    if (Col < 0 || Col >= Cols) continue;
    const int S = static_cast<int>(std::floor(Frac(E.Start) * 48 + 1e-9));
    const int En = static_cast<int>(std::floor((Frac(E.End) * 86400 - 1) / 1800));
    ByCol[static_cast<std::size_t>(Col)].push_back({static_cast<int>(I), S, En});
  }
  QPainter P(&Target);
  P.fillRect(0, 0, G.Width, G.Height, Qt::white);
  P.setPen(Q(G.Grid));
  const int Rows = (G.Height - G.Top + G.RowHeight - 1) / G.RowHeight;
  for (int C = 0; C < Cols; ++C)
    for (int R = 0; R < Rows; ++R) {
      const int X = G.ColLeft[static_cast<std::size_t>(C)], Y = G.Top + R * G.RowHeight;
      const int W = G.ColWidth[static_cast<std::size_t>(C)];
      P.drawLine(X, Y + G.RowHeight - 1, X + W - 1, Y + G.RowHeight - 1);
      P.drawLine(X + W - 1, Y, X + W - 1, Y + G.RowHeight - 1);
    }
  P.fillRect(0, 0, G.Width, G.Top, Q(G.Header));
  P.fillRect(0, 0, G.RowHdrWidth, G.Height, Q(G.Header));
  P.setPen(Qt::black);
  for (int C = 0; C < Cols; ++C)
    P.drawText(QRect(G.ColLeft[static_cast<std::size_t>(C)], 0,
                     G.ColWidth[static_cast<std::size_t>(C)], G.Top),
               Qt::AlignCenter, QStringLiteral("Room"));
  P.setClipRect(G.RowHdrWidth, G.Top, G.Width - G.RowHdrWidth, G.Height - G.Top);
  int Drawn = 0;
  for (int C = 0; C < Cols; ++C) {
    std::vector<TBox>& Boxes = ByCol[static_cast<std::size_t>(C)];
    std::stable_sort(Boxes.begin(), Boxes.end(),
                     [](const TBox& A, const TBox& B) { return A.Start < B.Start; });
    std::vector<std::vector<char>> Taken(48);
    std::vector<int> Count(48, 0), GroupEnd(48, -1);
    for (TBox& B : Boxes) {
      int Lane = 1;
      for (int R = B.Start; R <= B.End; ++R) {
        int F = 1;
        while (F <= static_cast<int>(Taken[static_cast<std::size_t>(R)].size()) &&
               Taken[static_cast<std::size_t>(R)][static_cast<std::size_t>(F - 1)])
          ++F;
        Lane = std::max(Lane, F);
      }
      B.Lane = Lane;
      for (int R = B.Start; R <= B.End; ++R) {
        auto& Row = Taken[static_cast<std::size_t>(R)];
        if (static_cast<int>(Row.size()) < Lane) Row.resize(static_cast<std::size_t>(Lane), 0);
        Row[static_cast<std::size_t>(Lane - 1)] = 1;
        ++Count[static_cast<std::size_t>(R)];
        GroupEnd[static_cast<std::size_t>(R)] = std::max(GroupEnd[static_cast<std::size_t>(R)], B.End);
      }
    }
    // Rows tied by overlaps share the largest count among them.
    std::vector<int> Lanes(48, 0);
    for (int R = 0; R < 48;) {
      if (Count[static_cast<std::size_t>(R)] == 0) {
        ++R;
        continue;
      }
      int End = R, M = 0;
      for (int K = R; K <= End; ++K) End = std::max(End, GroupEnd[static_cast<std::size_t>(K)]);
      for (int K = R; K <= End; ++K) M = std::max(M, Count[static_cast<std::size_t>(K)]);
      for (int K = R; K <= End; ++K) Lanes[static_cast<std::size_t>(K)] = M;
      R = End + 1;
    }
    const int W = G.ColWidth[static_cast<std::size_t>(C)];
    for (const TBox& B : Boxes) {
      if (B.End < G.TopRow || G.Top + (B.Start - G.TopRow) * G.RowHeight >= G.Height) continue;
      const int N = Lanes[static_cast<std::size_t>(B.Start)];
      const int Qw = W / N, Rm = W % N;
      const int Left = G.ColLeft[static_cast<std::size_t>(C)] + std::min(B.Lane - 1, Rm) * (Qw + 1) +
                       std::max(B.Lane - 1 - Rm, 0) * Qw;
      const int BoxW = (B.Lane <= Rm ? Qw + 1 : Qw) - G.ApptBuffer;
      const int Top = G.Top + (B.Start - G.TopRow) * G.RowHeight;
      const int BoxH = (B.End - B.Start + 1) * G.RowHeight;
      if (BoxW <= 0) continue;
      P.fillRect(Left, Top, BoxW, BoxH, Q(G.Fill));
      P.setPen(Q(G.Frame));
      P.drawRect(Left, Top, BoxW - 1, BoxH - 1);
      if (BoxW > G.DetailWidth && BoxH > G.DetailHeight) {
        P.fillRect(Left + 1, Top + 1, G.BarWidth, BoxH - 2, Q(G.Bar));
        P.drawText(QRect(Left + G.BarWidth + 3, Top + 3, BoxW - G.BarWidth - 6, BoxH - 6),
                   Qt::TextWordWrap, QString::fromStdString(Events[static_cast<std::size_t>(B.Index)].Title));
      }
      ++Drawn;
    }
  }
  return Drawn;
}

// FloorWeek10000: week-10000 from the file to the first frame, every appointment of the
// columns in view drawn (columns at least 200 pixels, so that each of up to 199 lanes a
// day gets a pixel, and no gap right of the boxes), against the floor program on the same
// file in the same run. Counters: view_ms, floor_ms, ratio = view_ms / floor_ms (the goal:
// at most 2), view_boxes and floor_boxes (the boxes each drew; equal).
void FloorWeek10000(benchmark::State& State) {
  const char* Set = "events-week-10000.json";
  const auto Configure = [](TKIRVADays& V) {
    V.SetMinColWidth(200);
    V.SetApptBuffer(0);
  };
  TFloorGeometry G;
  {
    const std::vector<TBenchEvent> E = LoadBenchEvents(Set);
    TWeek W(E, 7, Configure);
    G = GeometryOf(*W.View);
  }
  TBitmap Frame(kWidth, kHeight);
  QImage Target(kWidth, kHeight, QImage::Format_RGB32);
  double ViewMs = 0, FloorMs = 0, ParseMs = 0, LoadMs = 0;
  int Runs = 0, ViewBoxes = 0, FloorBoxes = 0;
  for (auto _ : State) {
    auto Start = TClock::now();
    {
      const std::vector<TBenchEvent> E = LoadBenchEvents(Set);
      ParseMs += MsSince(Start);
      TWeek W(E, 7, Configure);
      LoadMs += MsSince(Start);
      ViewBoxes = 0;
      W.View->OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt*, bool) { ++ViewBoxes; };
      W.Paint(Frame);
      ViewMs += MsSince(Start);
    }
    Start = TClock::now();
    FloorBoxes = FloorFrame(Set, G, Target);
    FloorMs += MsSince(Start);
    ++Runs;
    State.SetIterationTime((ViewMs + FloorMs) / 1000.0 / Runs);
  }
  State.counters["view_ms"] = ViewMs / Runs;
  State.counters["floor_ms"] = FloorMs / Runs;
  State.counters["ratio"] = ViewMs / FloorMs;
  State.counters["view_boxes"] = ViewBoxes;
  State.counters["parse_ms"] = ParseMs / Runs;
  State.counters["load_ms"] = (LoadMs - ParseMs) / Runs;
  State.counters["paint_ms"] = (ViewMs - LoadMs) / Runs;
  State.counters["floor_boxes"] = FloorBoxes;
}
BENCHMARK(FloorWeek10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void Repaint(benchmark::State& State, bool Scroll) {
  TWeek W(Events("events-week-10000.json"), 7);
  TBitmap Frame(kWidth, kHeight);
  W.Paint(Frame);
  int I = 0;
  double Total = 0;
  for (auto _ : State) {
    const auto Start = TClock::now();
    ++I;
    if (Scroll) {
      W.View->SetTopRow(12 + I % 2);
    } else {
      W.View->SetSelStart(Point(I % 7, 20));
      W.View->SetSelEnd(Point(I % 7, 21));
    }
    W.Paint(Frame);
    const double Ms = MsSince(Start);
    State.SetIterationTime(Ms / 1000.0);
    Total += Ms;
  }
  State.counters["ms"] = Total / I;
  State.counters["frame_budget_ratio"] = (1000.0 / 60.0) / (Total / I);
}
BENCHMARK_CAPTURE(Repaint, scroll, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Repaint, selection, false)->UseManualTime()->Unit(benchmark::kMillisecond);

// 200 appointments of a week, all inside the view (06:00 to 21:30): per day 14 hours of
// two overlapping lanes, and four more at 20:00 on the first four days.
std::vector<TBenchEvent> TwoHundred() {
  std::vector<TBenchEvent> E;
  int Id = 0;
  const auto Add = [&](int Day, int H1, int M1, int H2, int M2) {
    E.push_back({std::to_string(++Id), kMonday + Day + EncodeTime(H1, M1, 0, 0),
                 kMonday + Day + EncodeTime(H2, M2, 0, 0), "Meeting " + std::to_string(Id), ""});
  };
  for (int D = 0; D < 7; ++D)
    for (int H = 6; H < 20; ++H) {
      Add(D, H, 0, H + 1, 0);
      Add(D, H, 30, H + 1, 0);
    }
  for (int D = 0; D < 4; ++D) Add(D, 20, 0, 21, 0);
  return E;
}

// The same picture as plain QPainter calls: what the view's drawing amounts to, recorded
// once from its own element drawing and replayed without the framework.
class TRawPicture {
public:
  explicit TRawPicture(TKIRVADays& View) {
    TMetafile Pic;
    {
      TMetafileCanvas C(&Pic, nullptr);
      C.Brush()->SetColor(View.Color());
      C.FillRect(View.ClientRect());
      View.DrawCorner(&C, agcTopLeft);
      for (int Col = View.LeftCol(); Col <= View.RightCol(); ++Col)
        View.DrawColGroupHdr(&C, Col, false);
      if (View.VisibleScrollBars().Contains(vsbVert)) View.DrawCorner(&C, agcTopRight);
      View.DrawFancyRowHdrs(&C);
      for (int Row = View.TopRow(); Row <= View.BottomRow(); ++Row)
        for (int Col = View.LeftCol(); Col <= View.RightCol(); ++Col)
          View.DrawDataCell(&C, Col, Row);
      for (int Col = View.LeftCol(); Col <= View.RightCol(); ++Col) {
        TKIRVASched* S = View.Cols()->Items(Col)->Schedule();
        for (int I = 0; S && I < S->ApptCount(); ++I) {
          TKIRVAAppt* A = S->GetAppt(I);
          int SR, ER;
          View.CalcStartEndRows(A, SR, ER, View.Cols()->Items(Col)->SchedDate());
          const TRect R = View.GetApptRect(Col, A);
          C.SetViewportOrg(R.Left, R.Top);
          View.DrawApptDetail(&C, TRect{0, 0, R.Width(), R.Height()}, A, false, Col, SR, ER);
          ++Appts;
        }
      }
    }
    Records = Pic.Records();
    for (const TMetaRecord& R : Records) {
      if (R.Kind == mrText) FontOf(R.State.Font);
      if (R.Kind == mrBitmap) Images.emplace(&R, ToQImage(R.Image));
    }
  }

  void Draw(QImage& Target) {
    QPainter P(&Target);
    for (const TMetaRecord& R : Records) {
      switch (R.Kind) {
        case mrFillRect:
          P.fillRect(Q(R.Rect), QColor(QRgb(PixelFromColor(R.State.Brush.Color))));
          break;
        case mrPolyline: {
          QPen Pen(QColor(QRgb(PixelFromColor(R.State.Pen.Color))));
          Pen.setWidth(R.State.Pen.Width > 1 ? R.State.Pen.Width : 0);
          P.setPen(Pen);
          std::vector<QPoint> Pts;
          for (const TPoint& Pt : R.Points) Pts.emplace_back(Pt.X, Pt.Y);
          P.drawPolyline(Pts.data(), static_cast<int>(Pts.size()));
          break;
        }
        case mrPixel:
          P.setPen(QColor(QRgb(PixelFromColor(R.Color))));
          P.drawPoint(R.Points[0].X, R.Points[0].Y);
          break;
        case mrText: {
          const TFontEntry& F = FontOf(R.State.Font);
          P.setFont(F.Font);
          P.setPen(QColor(QRgb(PixelFromColor(R.State.Font.Color))));
          if (R.HasTextClip) P.setClipRect(Q(R.TextClip));
          P.drawText(R.Points[0].X, R.Points[0].Y + F.Ascent, QString::fromUtf8(R.Text.c_str()));
          if (R.HasTextClip) P.setClipping(false);
          break;
        }
        case mrBitmap:
          P.drawImage(Q(R.Rect), Images.at(&R));
          break;
        case mrRectangle:
        case mrPolygon:
          break;
      }
    }
  }

  int Appts = 0;

private:
  struct TFontEntry {
    QFont Font;
    int Ascent = 0;
  };
  static QRect Q(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
  static QImage ToQImage(const TPixelImage& I) {
    QImage Q(I.Width, I.Height, QImage::Format_ARGB32);
    for (int Y = 0; Y < I.Height; ++Y)
      for (int X = 0; X < I.Width; ++X) Q.setPixel(X, Y, I.At(X, Y));
    return Q;
  }
  const TFontEntry& FontOf(const TFontData& D) {
    const auto Key = std::make_tuple(D.Name, D.Height, D.Style.Contains(fsBold));
    auto It = Fonts.find(Key);
    if (It == Fonts.end()) {
      TFontEntry E;
      E.Font = QFont(QString::fromStdString(D.Name));
      E.Font.setPixelSize(D.Height < 0 ? -D.Height : std::max(D.Height * 4 / 5, 1));
      E.Font.setBold(D.Style.Contains(fsBold));
      E.Ascent = QFontMetrics(E.Font).ascent();
      It = Fonts.emplace(Key, E).first;
    }
    return It->second;
  }
  std::vector<TMetaRecord> Records;
  std::map<const TMetaRecord*, QImage> Images;
  std::map<std::tuple<std::string, int, bool>, TFontEntry> Fonts;
};

void Full200(benchmark::State& State) {
  const std::vector<TBenchEvent> E = TwoHundred();
  TWeek W(E, 7);
  TBitmap Frame(kWidth, kHeight);
  int Drawn = 0;
  W.View->OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt*, bool) { ++Drawn; };
  W.Paint(Frame);
  const int Visible = Drawn;
  W.View->OnDrawAppt = nullptr;
  TRawPicture Raw(*W.View);
  QImage Target(kWidth, kHeight, QImage::Format_RGB32);
  double ViewMs = 0, RawMs = 0;
  int Runs = 0;
  for (auto _ : State) {
    auto Start = TClock::now();
    W.View->Invalidate();
    W.Paint(Frame);
    const double V = MsSince(Start);
    Start = TClock::now();
    Raw.Draw(Target);
    const double R = MsSince(Start);
    State.SetIterationTime((V + R) / 1000.0);
    ViewMs += V;
    RawMs += R;
    ++Runs;
  }
  State.counters["appts"] = Visible;
  State.counters["raw_appts"] = Raw.Appts;
  State.counters["view_ms"] = ViewMs / Runs;
  State.counters["qpainter_ms"] = RawMs / Runs;
  State.counters["ratio"] = ViewMs / RawMs;
}
BENCHMARK(Full200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  InstallQtBackend();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
