// The shared benchmark sets shown as the scheduler shows them (its day-view options, on the
// Qt backend): every appointment is drawn or counted in a "+N" marker, once per column; in
// the clinic's week every box wide enough carries its title; and a picture of each set is
// left in the test's output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Framework/Metafile.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"
#include "apps/Scheduler/SchedulerApp.h"
#include "bench/BenchData.h"

namespace kirva {
namespace {

// The events of a set, served to a server by resource and day as a store would serve them.
class TServedSet {
public:
  TServedSet(TKIRVAServer& Server, const std::string& File) : FServer(Server) {
    for (const bench::TBenchEvent& E : bench::LoadBenchEvents(File)) {
      const std::string Name = E.Resource.empty() ? "R" : E.Resource;
      FByKey[{Name, static_cast<int>(Trunc(E.Start))}].push_back(E);
      FResources.insert(Name);
      ++FCount;
    }
    Server.OnNeedAppts = [this](TObject*, TKIRVASched* Sched) {
      const auto It = FByKey.find({Sched->SchedName(), static_cast<int>(Trunc(Sched->SchedDate()))});
      if (It == FByKey.end()) return;
      for (const bench::TBenchEvent& E : It->second) {
        TKIRVAAppt* A = FServer.dbNewAppt(Sched->SchedName() + "/" + E.ID);
        A->SetStartEnd(Trunc(E.Start), Frac(E.Start), Trunc(E.End), Frac(E.End));
        A->SetDescription(E.Title);
        A->AddSchedule(Sched->SchedName());
      }
    };
  }
  int Count() const { return FCount; }
  const std::set<std::string>& Resources() const { return FResources; }

private:
  TKIRVAServer& FServer;
  std::map<std::pair<std::string, int>, std::vector<bench::TBenchEvent>> FByKey;
  std::set<std::string> FResources;
  int FCount = 0;
};

std::string OutputDir() {
  const std::string Dir = std::string(KIRVA_TEST_OUTPUT_DIR) + "/crowded-days";
  std::filesystem::create_directories(Dir);
  return Dir;
}

class CrowdedDaysTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    Layout = new QHBoxLayout(&Window);
    Layout->setContentsMargins(0, 0, 0, 0);
  }

  // The set in a view of the peers' size, with the scheduler's options: one column per
  // day of Resource from Monday 2 June 2025, or one per resource on that day.
  void Show(const std::string& File, int Days, bool ByResource = false) {
    Set = std::make_unique<TServedSet>(Server, File);
    View = std::make_unique<TKIRVADays>();
    View->SetGranularity(30);
    UseCrowdedDayOptions(*View);
    TKIRVADaysTemplate* T = View->Template();
    const TDate Monday = EncodeDate(2025, 6, 2);
    if (ByResource) {
      T->SetCompDate(Monday);
      T->BeginCompNamesUpdate();
      for (const std::string& R : Set->Resources()) T->CompNames()->Add(R);
      T->EndCompNamesUpdate();
      T->SetActiveTemplate(agtComparative);
    } else {
      T->SetLinearName(*Set->Resources().begin());
      T->SetLinearStartDate(Monday);
      T->SetLinearDayCount(Days);
      T->SetActiveTemplate(agtLinear);
    }
    View->SetServer(&Server);
    PlaceControl(View.get(), Layout);
    Window.resize(1280, 800);
    Window.show();
    ASSERT_TRUE(test::WaitUntil([&] { return View->ClientWidth() > 1000; }));
    View->SetTopRow(16);  // 08:00
    Application().ProcessMessages();
  }

  // Every appointment of every column is either a box or in one marker, never both, never
  // twice; and a whole paint counts them so.
  void ExpectEveryAppointmentOnceAColumn() {
    int Total = 0;
    for (int Col = 0; Col < View->Cols()->Count(); ++Col) {
      SCOPED_TRACE(Col);
      TKIRVASched* Sched = View->Cols()->Items(Col)->Schedule();
      ASSERT_NE(Sched, nullptr);
      std::multiset<const TKIRVAAppt*> Seen;
      for (int I = 0; I < Sched->ApptCount(); ++I)
        if (!IsRectEmpty(View->GetApptRect(Col, Sched->GetAppt(I)))) Seen.insert(Sched->GetAppt(I));
      for (const TDaysOverflowMarker& M : View->OverflowMarkers(Col))
        for (const TKIRVAAppt* A : M.Appts) Seen.insert(A);
      std::set<const TKIRVAAppt*> All;
      for (int I = 0; I < Sched->ApptCount(); ++I) All.insert(Sched->GetAppt(I));
      EXPECT_EQ(Seen.size(), All.size());
      EXPECT_EQ(std::set<const TKIRVAAppt*>(Seen.begin(), Seen.end()), All);
      Total += Sched->ApptCount();
    }
    EXPECT_EQ(Total, Set->Count());
    TBitmap Picture(View->ClientWidth(), View->ClientHeight());
    View->DrawAppts(Picture.Canvas(), true);
    EXPECT_EQ(View->PaintedBoxes() + View->PaintedHidden(), Set->Count());
    EXPECT_GT(View->PaintedBoxes(), 0);
  }

  void Screenshot(const std::string& Name) {
    View->Repaint();
    Application().ProcessMessages();
    const std::string Png = OutputDir() + "/" + Name + ".png";
    ASSERT_TRUE(RenderControlToPng(View.get(), Png));
    EXPECT_GT(std::filesystem::file_size(Png), 0u);
  }

  TKIRVAServer Server;
  std::unique_ptr<TServedSet> Set;
  QWidget Window;
  QHBoxLayout* Layout = nullptr;
  std::unique_ptr<TKIRVADays> View;
};

TEST_F(CrowdedDaysTest, FiveThousandOnOneDayAreEachDrawnOrCounted) {
  Show("events-5000.json", 1);
  ExpectEveryAppointmentOnceAColumn();
  EXPECT_FALSE(View->OverflowMarkers(0).empty());
  Screenshot("events-5000");
}

TEST_F(CrowdedDaysTest, TenThousandOverAWeekAreEachDrawnOrCountedInTheirDay) {
  Show("events-week-10000.json", 7);
  ExpectEveryAppointmentOnceAColumn();
  Screenshot("events-week-10000");
}

TEST_F(CrowdedDaysTest, TheClinicsWeekShowsATitleInEveryBoxWideEnough) {
  Show("clinic-week.json", 7);
  ExpectEveryAppointmentOnceAColumn();
  int Checked = 0;
  for (int Col = 0; Col < View->Cols()->Count(); ++Col) {
    TKIRVASched* Sched = View->Cols()->Items(Col)->Schedule();
    for (int I = 0; I < Sched->ApptCount(); ++I) {
      TKIRVAAppt* A = Sched->GetAppt(I);
      const TRect R = View->GetApptRect(Col, A);
      if (R.Width() < 24) continue;
      SCOPED_TRACE(A->Description());
      TMetafile Box;
      TMetafileCanvas Canvas(&Box, nullptr);
      int S = 0, E = 0;
      View->CalcStartEndRows(A, S, E, View->Cols()->Items(Col)->SchedDate());
      View->DrawAppt(&Canvas, Col, A, S, E);
      // The title, whole or its beginning cut with an ellipsis.
      bool Titled = false;
      for (const TMetaRecord& M : Box.Records()) {
        if (M.Kind != mrText || M.Text.empty()) continue;
        std::string T = M.Text;
        if (T.size() > 3 && T.compare(T.size() - 3, 3, "...") == 0) T.resize(T.size() - 3);
        Titled |= !T.empty() && A->Description().rfind(T, 0) == 0;
      }
      EXPECT_TRUE(Titled);
      ++Checked;
    }
  }
  EXPECT_EQ(Checked, 280);
  Screenshot("clinic-week");
}

TEST_F(CrowdedDaysTest, TwoHundredResourcesSideBySide) {
  Show("res-200.json", 1, true);
  ExpectEveryAppointmentOnceAColumn();
  Screenshot("res-200");
}

}  // namespace
}  // namespace kirva
