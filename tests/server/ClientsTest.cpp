/*
 * Runs the two kinds of schedule client, a control and a component, against the server the fixture
 * supplies, and checks that both ends of a connection agree. A client is attached with SetServer,
 * obtains schedules by name and day through RetrieveSchedule, and takes changes in through Notify.
 * The recording clients count repaints and log refresh requests, which makes effects without a
 * return value visible. Posted requests wait in the application's queue until ProcessMessages runs
 * them. Letting go of schedules is tried from several ends: a change of server, destruction of a
 * client and deletion of a schedule.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

class ClientsTest : public ServerTest {};

TEST_F(ClientsTest, NewClientsAreUnconnectedWithDefaultFormats) {
  TRecControl Control;
  TRecComponent Component;
  EXPECT_EQ(Control.Server(), nullptr);
  EXPECT_EQ(Control.ScheduleCount(), 0);
  EXPECT_EQ(Control.DateFormat(), "ddddd");
  EXPECT_EQ(Control.TimeFormat(), "t");
  EXPECT_EQ(Component.DateFormat(), "ddddd");
  EXPECT_EQ(Component.TimeFormat(), "t");
  EXPECT_EQ(Control.DragInfo(), nullptr);
}

TEST_F(ClientsTest, ControlRepaintsOnlyWhenAFormatChanges) {
  TRecControl Control;
  Control.SetDateFormat("ddddd");
  Control.SetTimeFormat("t");
  // Both formats were set to the values they already had, which is no change and so asks for no
  // repaint.
  EXPECT_EQ(Control.Invalidates, 0);
  Control.SetDateFormat("yyyy-mm-dd");
  Control.SetTimeFormat("hh:nn");
  EXPECT_EQ(Control.Invalidates, 2);
  EXPECT_EQ(Control.DateFormat(), "yyyy-mm-dd");
  TRecComponent Component;
  Component.SetTimeFormat("h:nna/p");
  EXPECT_EQ(Component.TimeFormat(), "h:nna/p");
}

TEST_F(ClientsTest, RetrieveTwiceAsksTheServerOnceAndFindIgnoresCase) {
  TRecControl Control;
  Control.SetServer(Server.get());
  int Creates = 0;
  Server->OnCreateSchedule = [&](TObject*, TKIRVASched*) { ++Creates; };
  TKIRVASched* S = Control.RetrieveSchedule("Room A", Day(0));
  // Half a day later is still Day(0): the time part is ignored when a held schedule is looked up.
  EXPECT_EQ(Control.RetrieveSchedule("Room A", Day(0) + 0.5), S);
  EXPECT_EQ(Creates, 1);
  EXPECT_EQ(Control.ScheduleCount(), 1);
  EXPECT_EQ(Control.GetSchedule(0), S);
  EXPECT_EQ(Control.FindSchedule("ROOM a", Day(0)), S);
  EXPECT_EQ(Control.FindSchedule("Room A", Day(1)), nullptr);
  EXPECT_EQ(S->ConControlCount(), 1);
  EXPECT_EQ(S->GetConControl(0), &Control);
}

TEST_F(ClientsTest, ErrorsWithoutServer) {
  TRecComponent Component;
  ExpectServerError([&] { Component.RetrieveSchedule("A", Day(0)); },
                    "Could not retrieve schedule.  Server not assigned");
  Component.ReleaseSchedule("A", Day(0));  // not held: nothing, even without a server
  TKIRVASched Loose(nullptr, "A", Day(0));
  // Puts Loose on the component's list without any server. Otherwise the release below would
  // return quietly, as it did for a schedule that is not held, and never reach the server check.
  Component.Notify(&Loose, sncRequestSchedule);
  ExpectServerError([&] { Component.ReleaseSchedule("a", Day(0)); },
                    "Could not release schedule.  Server not assigned");
  Component.Notify(&Loose, sncReleaseSchedule);
  EXPECT_EQ(Component.ScheduleCount(), 0);
  ExpectServerError([&] { Component.NotifyServer(nullptr, &Component, sncRefresh); },
                    "Server notification failed.  Server not assigned");
}

TEST_F(ClientsTest, ChangingServerReleasesEverythingOnTheOldOne) {
  TRecControl Control;
  TRecComponent Component;
  Control.SetServer(Server.get());
  Component.SetServer(Server.get());
  EXPECT_EQ(Server->ConControlCount(), 1);
  EXPECT_EQ(Server->GetConComponent(0), &Component);
  TKIRVASched* A = Control.RetrieveSchedule("A", Day(0));
  TKIRVASched* B = Control.RetrieveSchedule("B", Day(0));
  Component.RetrieveSchedule("B", Day(0));
  Control.SetServer(Server.get());  // the same: nothing
  EXPECT_EQ(Control.ScheduleCount(), 2);

  TKIRVAServer Other;
  Control.SetServer(&Other);
  EXPECT_EQ(Control.Server(), &Other);
  EXPECT_EQ(Control.ScheduleCount(), 0);
  EXPECT_EQ(Server->ConControlCount(), 0);
  EXPECT_EQ(Other.ConControlCount(), 1);
  EXPECT_TRUE(A->Idle());
  EXPECT_FALSE(B->Idle());  // the component still holds it
  EXPECT_EQ(Other.ScheduleCount(), 0);  // nothing is requested again
  // Other is declared after Control and is therefore destroyed first; detaching here ends the
  // connection while both still exist.
  Control.SetServer(nullptr);
}

TEST_F(ClientsTest, DestroyingAClientReleasesItsSchedules) {
  auto Control = std::make_unique<TRecControl>();
  auto Component = std::make_unique<TRecComponent>();
  Control->SetServer(Server.get());
  Component->SetServer(Server.get());
  TKIRVASched* S = Control->RetrieveSchedule("A", Day(0));
  Component->RetrieveSchedule("A", Day(0));
  Control.reset();
  EXPECT_EQ(Server->ConControlCount(), 0);
  EXPECT_EQ(S->ConControlCount(), 0);
  // The component's hold is enough to keep the schedule from being idle.
  EXPECT_FALSE(S->Idle());
  Component.reset();
  EXPECT_EQ(Server->ConComponentCount(), 0);
  // S can still be read here because a schedule that loses its last client goes idle and is not
  // deleted with it.
  EXPECT_TRUE(S->Idle());
}

TEST_F(ClientsTest, FreeingAHeldScheduleReleasesItOnBothSides) {
  TRecControl Control;
  Control.SetServer(Server.get());
  TKIRVASched* S = Control.RetrieveSchedule("A", Day(0));
  delete S;
  EXPECT_EQ(Control.ScheduleCount(), 0);
  EXPECT_EQ(Server->ScheduleCount(), 0);
}

TEST_F(ClientsTest, DragInfoLivesFromTheStartOfADragToItsEnd) {
  TRecControl Control;
  TShiftState Shift{ssCtrl, ssLeft};
  Control.Press(Shift);
  EXPECT_EQ(Control.LastShift(), Shift);
  Control.StartDrag();
  ASSERT_NE(Control.DragInfo(), nullptr);
  EXPECT_EQ(Control.DragInfo()->Source, &Control);
  EXPECT_EQ(Control.DragInfo()->Shift, Shift);
  EXPECT_EQ(Control.DragInfo()->Schedule, nullptr);
  EXPECT_EQ(Control.DragInfo()->Appt, nullptr);
  Control.EndDrag(nullptr);
  EXPECT_EQ(Control.DragInfo(), nullptr);
}

TEST_F(ClientsTest, KeyReleaseRepaintsTheControl) {
  TRecControl Control;
  Control.ReleaseKey(TKey{65});
  EXPECT_EQ(Control.Invalidates, 1);
  EXPECT_TRUE(Control.Requests.empty());
}

TEST_F(ClientsTest, RefreshFromTheServerInvalidatesTheControl) {
  TRecControl Control;
  Control.SetServer(Server.get());
  Control.RetrieveSchedule("A", Day(0));
  // Attaching and retrieving may already have caused repaints, so the test compares with a
  // baseline instead of a fixed count.
  int Before = Control.Invalidates;
  Appt("A", 0, 9, 0, 10, 0)->SetDescription("x");
  EXPECT_GT(Control.Invalidates, Before);
  EXPECT_EQ(Control.Refreshes, Control.Invalidates);
}

TEST_F(ClientsTest, PostedRefreshRequestCarriesTheScheduleAndInvalidates) {
  TRecControl Control;
  Control.SetServer(Server.get());
  TKIRVASched* S = Control.RetrieveSchedule("A", Day(0));
  // Drops repaints caused by the setup, so that the 2 below counts the posted requests alone.
  Control.Invalidates = 0;
  Control.PostRefreshRequest(S);
  Control.PostRefreshRequest();
  EXPECT_TRUE(Control.Requests.empty());  // nothing until the queue runs
  Application().ProcessMessages();
  EXPECT_EQ(Control.Requests, (std::vector<TKIRVASched*>{S, nullptr}));
  EXPECT_EQ(Control.Invalidates, 2);
}

TEST_F(ClientsTest, PostedRefreshRequestSurvivesFreedControlOrSchedule) {
  auto Gone = std::make_unique<TRecControl>();
  Gone->PostRefreshRequest();
  Gone.reset();
  TRecControl Control;
  Control.SetServer(Server.get());
  TKIRVASched* S = Control.RetrieveSchedule("A", Day(0));
  Control.PostRefreshRequest(S);
  // The request is already queued with S. It must still arrive, but carrying null instead of a
  // dangling pointer.
  delete S;
  Application().ProcessMessages();  // the freed control is skipped
  EXPECT_EQ(Control.Requests, std::vector<TKIRVASched*>{nullptr});
}

TEST_F(ClientsTest, UpdateDesignerOnlyWhileDesigning) {
  int Calls = 0;
  // The hook is static and captures the local Calls by reference, so the test clears it at the
  // end; left in place it would outlive the counter.
  TComponent::SetDesignerHook([&](TComponent*) { ++Calls; });
  TComponent Form;
  auto* Component = new TRecComponent(&Form);
  Component->UpdateDesigner();
  EXPECT_EQ(Calls, 0);
  Form.SetDesigning(true);
  Component->UpdateDesigner();
  EXPECT_EQ(Calls, 1);
  // An exception from the hook must stop inside UpdateDesigner and not reach its caller.
  TComponent::SetDesignerHook([](TComponent*) { throw Exception("designer gone"); });
  EXPECT_NO_THROW(Component->UpdateDesigner());
  // Designing is not enough by itself: without an owner the hook is not called, and Calls stays at
  // 1.
  TRecComponent Unowned;
  Unowned.SetDesigning(true);
  TComponent::SetDesignerHook([&](TComponent*) { ++Calls; });
  Unowned.UpdateDesigner();
  EXPECT_EQ(Calls, 1);
  TComponent::SetDesignerHook({});
}

}  // namespace
}  // namespace kirva::test
