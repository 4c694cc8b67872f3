// The scheduler's agenda: one column per resource for one day, with hour lines and the
// appointments as boxes with their times and descriptions. It stands in for the day-view
// grid until that control exists; the program builds its view through CreateScheduleView
// (SchedulerApp.h), so the day view takes its place there without the rest changing.
//
// The drawing itself is TAgendaPainter's and works on any canvas (the control's, a bitmap's,
// a printed page's): it measures with the canvas's font and scales its lengths to the
// canvas's resolution, so the printed agenda is the same picture at the printer's size.
#pragma once

#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/Graphics.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva {

struct TAgendaColumn {
  std::string Title;
  TKIRVASched* Schedule = nullptr;  // nullptr: the column shows no appointments
};

// How the agenda looks. Lengths are in pixels at 96 dpi; the painter scales them.
struct TAgendaStyle {
  // The hours shown at least; appointments outside widen the span, so none is hidden.
  int FirstHour = 8;
  int LastHour = 18;
  std::string DateFormat = "ddddd";
  std::string TimeFormat = "t";
  bool ShowDateBand = true;
  TColor Background = clWindow;
  TColor HeaderColor = clBtnFace;
  TColor GridColor = clSilver;
  TColor TextColor = clWindowText;
  TColor ApptColor = RGB(255, 250, 215);  // for appointments whose Color is clDefault
  TColor ApptBarColor = RGB(70, 110, 170);
  TColor ApptFrameColor = clGray;
  int Padding = 4;
  int BarWidth = 5;
};

// An appointment as placed in a column: its box and its lane among overlapping ones.
struct TAgendaBox {
  TKIRVAAppt* Appt = nullptr;
  TRect Rect;
  int Lane = 0;
  int Lanes = 1;
};

class TAgendaPainter {
public:
  TAgendaPainter(TCanvas& Canvas, const TAgendaStyle& Style);

  // Draws Columns for Date into Area.
  void Paint(const TRect& Area, TDate Date, const std::vector<TAgendaColumn>& Columns);

  // The geometry Paint uses (valid after Paint or Measure).
  void Measure(const TRect& Area, TDate Date, const std::vector<TAgendaColumn>& Columns);
  int FirstHour() const { return FFirstHour; }
  int LastHour() const { return FLastHour; }
  const TRect& Grid() const { return FGrid; }  // the hour rows, right of the time gutter
  int ColumnLeft(int Index) const;
  int ColumnRight(int Index) const;
  int TimeToY(double DayFraction) const;
  // The boxes of one column's appointments on Date, overlapping ones side by side.
  std::vector<TAgendaBox> Boxes(const TAgendaColumn& Column, int ColumnIndex) const;

  // Lengths of the style at the canvas's resolution.
  int Px(int Pixels96) const;

private:
  void PaintHeader(const std::vector<TAgendaColumn>& Columns);
  void PaintGrid(int ColumnCount);
  void PaintBox(const TAgendaBox& Box);
  // The part of Appt's span that falls on the day, as fractions of the day.
  bool DaySpan(const TKIRVAAppt& Appt, double& Start, double& End) const;

  TCanvas& FCanvas;
  const TAgendaStyle& FStyle;
  TDate FDate = 0;
  TRect FArea;
  TRect FDateBand;
  TRect FHeader;
  TRect FGrid;
  int FGutter = 0;
  int FLineHeight = 0;
  int FColumnCount = 0;
  int FFirstHour = 8;
  int FLastHour = 18;
};

// The agenda as a control connected to a schedule server. It holds the schedules of its
// resources on its date and repaints whenever the server refreshes them.
class TAgendaView : public TKIRVAControl {
public:
  explicit TAgendaView(TComponent* AOwner = nullptr);
  ~TAgendaView() override;

  TDate Date() const { return FDate; }
  void SetDate(TDate Value);
  const std::vector<std::string>& Resources() const { return FResources; }
  void SetResources(const std::vector<std::string>& Value);
  // The control's DateFormat and TimeFormat take the place of the style's.
  const TAgendaStyle& Style() const { return FStyle; }
  void SetStyle(const TAgendaStyle& Value);
  // The shown hours at least (widened to fit the day's appointments).
  void SetHours(int FirstHour, int LastHour);

  // Holds exactly the schedules of the resources on the date, asking the server for those
  // it does not hold yet; called by the setters, and after connecting to a server.
  void UpdateSchedules();
  std::vector<TAgendaColumn> Columns() const;

  // Paints the agenda onto any canvas; Paint uses it with the control's canvas.
  void PaintTo(TCanvas& Canvas, const TRect& Area);

  void RefreshControl() override;
  // How often the server asked the view to refresh.
  int RefreshCount() const { return FRefreshCount; }

protected:
  void Paint() override;

private:
  TDate FDate = 0;
  std::vector<std::string> FResources;
  TAgendaStyle FStyle;
  int FRefreshCount = 0;
};

}  // namespace kirva
