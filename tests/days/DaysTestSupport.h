// Shared pieces of the day-view tests: a day view of a known client size on a headless
// form, a server that serves a table of appointments through OnNeedAppts, the manual clock
// on a fixed Monday, and a check of the day view's error messages.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva::test {

// The largest single allocation made while a probe lives (every operator new of the
// process counts: the test program replaces it, DaysTestSupport.cpp). What a drawing
// holds at once, for the tests of work bounded by what shows.
class TAllocationProbe {
public:
  TAllocationProbe();
  ~TAllocationProbe();
  TAllocationProbe(const TAllocationProbe&) = delete;
  TAllocationProbe& operator=(const TAllocationProbe&) = delete;
  std::size_t Largest() const;
};

// Monday 3 January 2000 and the days around it.
inline const TDateTime kMonday = EncodeDate(2000, 1, 3);
inline TDateTime Day(int Offset) { return kMonday + Offset; }
inline TDateTime T(int H, int M, int S = 0, int MS = 0) { return EncodeTime(H, M, S, MS); }

// The headless system metrics the geometry depends on.
inline constexpr int kScrollBarSize = 16;  // width of the vertical, height of the horizontal
inline constexpr int kRowHdrWidth = 75;    // a new day view's row header
inline constexpr int kColHdrHeight = 30;   // and its column header band
inline constexpr int kRowHeight = 25;

// The message of the EKIRVADaysError that Action raises, or "no error" / what else it
// raised; for tables of cases.
template <typename TAction>
std::string DaysErrorOf(TAction&& Action) {
  try {
    Action();
  } catch (const EKIRVADaysError& E) {
    return E.Message();
  } catch (const std::exception& E) {
    return std::string("other error: ") + E.what();
  }
  return "no error";
}

// Runs Action and checks that it raises EKIRVADaysError with exactly Message.
template <typename TAction>
void ExpectDaysError(TAction&& Action, const char* Message) {
  EXPECT_EQ(DaysErrorOf(std::forward<TAction>(Action)), Message);
}

// A day view that counts its repaint requests and lets a test reach its protected hooks
// as the framework would call them.
class TTestDays : public TKIRVADays {
public:
  using TKIRVADays::TKIRVADays;
  void Invalidate() override {
    ++Invalidates;
    TKIRVADays::Invalidate();
  }
  void InvalidateRect(const TRect& R) override {
    InvalidRects.push_back(R);
    TKIRVADays::InvalidateRect(R);
  }
  using TKIRVADays::CreateParams;
  using TKIRVADays::Loaded;
  using TKIRVADays::Resize;
  using TKIRVADays::DblClick;
  // Asked once for each appointment of a column that a map lays out on its end day: the
  // measure of how much layout work a change costs.
  TDateTime AdjustEndTime(TDateTime Time) override {
    ++EndTimesAsked;
    return TKIRVADays::AdjustEndTime(Time);
  }
  int Invalidates = 0;
  std::vector<TRect> InvalidRects;  // the parts asked for, in order
  int EndTimesAsked = 0;
};

// One appointment the server hands out when its schedule is first requested.
struct TServedAppt {
  std::string Name;  // the schedule (resource); matched without regard to case
  int StartDay;      // offsets from kMonday
  TDateTime StartTime;
  int EndDay;
  TDateTime EndTime;
  std::string ID;
};

// A day view on a visible form, 491 x 330 client pixels: with the row header, the column
// header band and the vertical bar that a day of 25-pixel rows needs, the data area is
// exactly 400 x 300. No server is set; Connect sets it.
class DaysTest : public ::testing::Test {
protected:
  static constexpr int kClientWidth = kRowHdrWidth + 400 + kScrollBarSize;
  static constexpr int kClientHeight = kColHdrHeight + 300;

  void SetUp() override {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(kMonday + T(8, 0));
    Server = std::make_unique<TKIRVAServer>();
    Server->OnNeedAppts = [this](TObject*, TKIRVASched* Schedule) {
      ++NeedAppts;
      const auto D = Trunc(Schedule->SchedDate());
      for (const TServedAppt& S : Served) {
        if (!SameText(S.Name, Schedule->SchedName())) continue;
        if (Trunc(Day(S.StartDay)) > D || Trunc(Day(S.EndDay)) < D) continue;
        TKIRVAAppt* A = Server->FindAppt(S.ID);
        if (!A) {
          A = Server->dbNewAppt(S.ID);
          A->SetStartEnd(Day(S.StartDay), S.StartTime, Day(S.EndDay), S.EndTime);
          A->SetDescription(S.ID);
        }
        if (A->IndexOfSchedule(S.Name) < 0) A->AddSchedule(S.Name);
      }
    };
    Form = std::make_unique<TCustomControl>();
    Form->SetBounds(0, 0, 800, 600);
    Days = std::make_unique<TTestDays>();
    Days->SetParent(Form.get());
    SetClientSize(kClientWidth, kClientHeight);
  }

  void TearDown() override {
    Days.reset();
    Form.reset();
    Server.reset();
    HeadlessClock().Reset();
  }

  void SetClientSize(int Width, int Height) {
    Days->SetClientWidth(Width);
    Days->SetClientHeight(Height);
  }

  // Appointments of the table, served when their schedule is first requested.
  void Serve(const std::string& Name, int StartDay, TDateTime StartTime, int EndDay,
             TDateTime EndTime, const std::string& ID) {
    Served.push_back({Name, StartDay, StartTime, EndDay, EndTime, ID});
  }
  // One on a single day, H1:M1 to H2:M2.
  void Serve(const std::string& Name, int OnDay, int H1, int M1, int H2, int M2,
             const std::string& ID) {
    Serve(Name, OnDay, T(H1, M1), OnDay, T(H2, M2), ID);
  }

  void Connect() { Days->SetServer(Server.get()); }

  TKIRVADaysCol* AddCol(const std::string& Name, TDateTime Date) {
    TKIRVADaysCol* Col = Days->Cols()->Add();
    Col->SetSchedule(Name, Date);
    return Col;
  }

  // The comparative template over Names on the given date.
  void Comparative(const std::vector<std::string>& Names, TDateTime Date) {
    TKIRVADaysTemplate* Tmpl = Days->Template();
    Tmpl->SetCompDate(Date);
    Tmpl->BeginCompNamesUpdate();
    Tmpl->CompNames()->Clear();
    for (const std::string& N : Names) Tmpl->CompNames()->Add(N);
    Tmpl->EndCompNamesUpdate();
    Tmpl->SetActiveTemplate(agtComparative);
  }

  // The linear template: Name over Count days from Start.
  void Linear(const std::string& Name, TDateTime Start, int Count) {
    TKIRVADaysTemplate* Tmpl = Days->Template();
    Tmpl->SetLinearName(Name);
    Tmpl->SetLinearStartDate(Start);
    Tmpl->SetLinearDayCount(Count);
    Tmpl->SetActiveTemplate(agtLinear);
  }

  TKIRVAAppt* Appt(const std::string& ID) const { return Server->FindAppt(ID); }
  TKIRVADaysCol* Col(int Index) const { return Days->Cols()->Items(Index); }

  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TCustomControl> Form;
  std::unique_ptr<TTestDays> Days;
  std::vector<TServedAppt> Served;
  int NeedAppts = 0;
};

// The EKIRVAPrinterError message Action raises, or "no error" / what else it raised.
template <typename TAction>
std::string PrinterErrorOf(TAction&& Action) {
  try {
    Action();
  } catch (const EKIRVAPrinterError& E) {
    return E.Message();
  } catch (const std::exception& E) {
    return std::string("other error: ") + E.what();
  }
  return "no error";
}

// A day printer beside the day view, on the headless virtual printer in force for the test.
// The sheet is 600 dpi without an unprintable border, so the margins start at 0 and a page
// body is the whole sheet; the printer measures in printer pixels unless a test says else.
class DaysPrinterTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    HeadlessPrinter().ClearJobs();
    UseSheet(3000, 4800);
    PreviousPrinter = SetPrinter(&PrinterObject);
    Printer = std::make_unique<TKIRVADaysPrinter>();
    Printer->SetMeasure(pmPixels);
  }
  void TearDown() override {
    Printer.reset();
    SetPrinter(PreviousPrinter);
    HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps());
    HeadlessPrinter().ClearJobs();
    DaysTest::TearDown();
  }

  static void UseSheet(int Width, int Height, int Dpi = 600) {
    TDeviceCaps C;
    C.LogPixelsX = C.LogPixelsY = Dpi;
    C.PhysicalWidth = C.HorzRes = Width;
    C.PhysicalHeight = C.VertRes = Height;
    HeadlessPrinter().SetCaps(C);
  }

  TKIRVADaysCol* AddPrinterCol(const std::string& Name, TDateTime Date) {
    TKIRVADaysCol* Col = Printer->Cols()->Add();
    Col->SetSchedule(Name, Date);
    return Col;
  }

  TPrinter PrinterObject{&HeadlessPrinter()};
  TPrinter* PreviousPrinter = nullptr;
  std::unique_ptr<TKIRVADaysPrinter> Printer;
};

// ---- reading what was painted --------------------------------------------------------------
// The picture of the day view's last complete paint: what it drew into its paint buffer.
inline const TMetafile& BufferPicture(TKIRVADays& Days) {
  return static_cast<const THeadlessSurface&>(Days.PaintBuffer()->Surface()).Picture();
}

// Each record as one line ("polyline (74,0)-(74,30) pen 808080/1"), for exact comparisons.
inline std::vector<std::string> Lines(const TMetafile& Picture) {
  std::vector<std::string> L;
  for (const TMetaRecord& R : Picture.Records()) L.push_back(R.Describe());
  return L;
}

// A canvas recording into a picture, measured like the screen: one element drawn on it
// reads back as exactly its records.
struct TRecording {
  TMetafile Picture;
  TMetafileCanvas Canvas{&Picture, nullptr};
  std::vector<std::string> Lines() const { return test::Lines(Picture); }
  void Clear() { Picture.Clear(); }
};

}  // namespace kirva::test
