#pragma once

// The month printer: one page per month from StartDate's month to EndDate's, each page the
// month's title above the grid the month view shows, drawn through the same grid painter.
// It is a client of the schedule server of its own: while a page is recorded it holds the
// schedules of that page's days, and lets go of them before the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "KRVADays/MonthGrid.h"
#include "KRVAServer/KRVAPrinter.h"

namespace kirva {

class TKIRVAMonth;

/// The month printer: one page per month, each the month's name above its grid of 42 days.
class KIRVA_DAYS_API TKIRVAMonthPrinter : public TKIRVAPrinter {
public:
  /// Like every printer it needs the current printer (EPrinter without one).
  explicit TKIRVAMonthPrinter(TComponent* AOwner = nullptr);
  ~TKIRVAMonthPrinter() override;

  ///@{
  /// The months printed: from StartDate's month to EndDate's, one page each. An end before
  /// the start prints the start's month alone.
  TDate StartDate() const { return FStartDate; }
  void SetStartDate(TDate Value);
  TDate EndDate() const { return FEndDate; }
  void SetEndDate(TDate Value);
  ///@}
  /// The number of months the document has (or will have).
  int MonthCount() const;
  /// The first day of the month page PageNum (1-based) shows.
  TDate PageMonth(int PageNum) const;

  ///@{
  /// As the month view's: 1 Monday ... 7 Sunday (EKIRVADaysError otherwise), the resources
  /// listed, their colours and the grid's style.
  int FirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(int Value);
  const std::vector<std::string>& Resources() const { return FResources; }
  void SetResources(const std::vector<std::string>& Value);
  TColor ScheduleColor(const std::string& Name) const;
  void SetScheduleColor(const std::string& Name, TColor Value);
  TMonthGridStyle& Style() { return FStyle; }
  /// The font of the page's texts; the title is drawn at twice its size.
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value);
  ///@}
  /// Copies a month view's first weekday, resources, colours, style, font and time format.
  /// The server, the months and the handlers stay as they are.
  void SetProperties(TKIRVAMonth* Month);

  /// Records one page per month and finishes the document; EKIRVAPrinterError "Could not
  /// prepare the month pages.  Server not assigned" without a server. A failure discards the
  /// document.
  void Prepare();
  /// The entries drawn by the last Prepare, over all its pages.
  int DrawnEntryCount() const { return FDrawnEntries; }

  /// The colour of a resource's entries, as the month view's event.
  TMonthScheduleColorEvent OnScheduleColor;

protected:
  void DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) override;

private:
  void HoldMonth(TDate Month);

  TDate FStartDate = 0;
  TDate FEndDate = 0;
  int FFirstDayOfWeek = 1;
  std::vector<std::string> FResources;
  std::unordered_map<std::string, TColor> FScheduleColors;
  TMonthGridStyle FStyle;
  std::unique_ptr<TFont> FFont;
  int FDrawnEntries = 0;
};

}  // namespace kirva
