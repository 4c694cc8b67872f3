// The scheduler program: its options, and the application object that ties the store, the
// schedule server, the view and the printed document together.
//
// The program needs only a few things of what it shows, collected in TScheduleView and
// TSchedulePrint; CreateScheduleView and CreateSchedulePrint decide which control and which
// printer that is (today the agenda; the day-view grid and its printer take their place
// there, and nothing else of the program changes).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Framework/Controls.h"
#include "Framework/DateUtils.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/SchedulerStore.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {

// A command line the program cannot run with.
class EUsageError : public Exception {
public:
  using Exception::Exception;
};

struct TSchedulerOptions {
  bool Help = false;
  bool Headless = false;  // render to files even with a display
  bool HasDate = false;
  TDate Date = 0;
  std::string OutDir = "out";
  std::string DbPath;  // empty: the user's own (DefaultStorePath)

  // Raises EUsageError for an unknown option, a missing value or a bad date.
  static TSchedulerOptions Parse(const std::vector<std::string>& Args);
  std::string DatabasePath() const;
};

std::string SchedulerUsage();
// YYYY-MM-DD, a real calendar date; EUsageError otherwise.
TDate ParseIsoDate(const std::string& Text);

// What the program needs of the control it shows.
class TScheduleView {
public:
  virtual ~TScheduleView() = default;
  virtual TWinControl* Control() = 0;
  virtual TDate Date() const = 0;
  virtual void SetDate(TDate Value) = 0;
  virtual void SetResources(const std::vector<std::string>& Value) = 0;
  // Paints what the control shows onto any canvas (the recorded picture of the view).
  virtual void PaintTo(TCanvas& Canvas, const TRect& Area) = 0;
};

// What the program needs of the printed document.
class TSchedulePrint {
public:
  virtual ~TSchedulePrint() = default;
  virtual void Prepare(const std::vector<std::string>& Resources, TDate Date) = 0;
  virtual int PageCount() const = 0;
  virtual std::vector<std::string> SaveToFiles(const std::string& Stem) = 0;
  virtual void Print(const std::string& Title) = 0;
};

std::unique_ptr<TScheduleView> CreateScheduleView(TKIRVAServer* Server);
// The document is recorded on the printer current when it is created.
std::unique_ptr<TSchedulePrint> CreateSchedulePrint(TKIRVAServer* Server, TScheduleView& View);

class TSchedulerApp {
public:
  // Opens (and when it was made just now, seeds) the store, makes the server and the view for the date
  // of the options or today.
  explicit TSchedulerApp(const TSchedulerOptions& Options);
  ~TSchedulerApp();

  const TSchedulerOptions& Options() const { return FOptions; }
  TSchedulerStore& Store() { return *FStore; }
  TStoreAdapter& Adapter() { return *FAdapter; }
  TKIRVAServer& Server() { return *FServer; }
  TScheduleView& View() { return *FView; }
  const std::vector<std::string>& Resources() const { return FResources; }
  bool SeededNow() const { return FSeededNow; }

  // The output folder, made when missing; and a file in it.
  std::string OutFile(const std::string& Name) const;

  // The view's picture as an enhanced metafile of Width x Height.
  void SaveViewEmf(const std::string& FileName, int Width, int Height);
  // Makes the document of the view's date and resources on the current printer (the
  // printer current when this is first called); returns its page count.
  int PreparePages();
  // The prepared document saved as Stem_1.emf, …; returns the names written.
  std::vector<std::string> SavePages(const std::string& Stem);
  // Prints the prepared document on the current printer.
  void PrintPages(const std::string& Title);

  // Frees the view while the windows backend it was made on is still in place.
  void ReleaseView();

private:
  TSchedulerOptions FOptions;
  std::unique_ptr<TSchedulerStore> FStore;
  std::unique_ptr<TStoreAdapter> FAdapter;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TScheduleView> FView;
  std::unique_ptr<TSchedulePrint> FPrint;
  std::vector<std::string> FResources;
  bool FSeededNow = false;
};

}  // namespace kirva
