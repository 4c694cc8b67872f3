// Shared pieces of the server tests: a fixture on the manual clock and clients that record
// what the server tells them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva::test {

// Monday 3 January 2000 (day 36528) and the days after it.
inline const TDateTime kMonday = EncodeDate(2000, 1, 3);
inline TDateTime Day(int Offset) { return kMonday + Offset; }
inline TDateTime T(int H, int M, int S = 0) { return EncodeTime(H, M, S, 0); }

// Runs Action and checks that it raises the server's error with exactly Message.
template <typename TAction>
void ExpectServerError(TAction&& Action, const char* Message) {
  try {
    Action();
    ADD_FAILURE() << "no EKIRVAServerError; expected \"" << Message << "\"";
  } catch (const EKIRVAServerError& E) {
    EXPECT_STREQ(E.what(), Message);
  }
}

// What a recording client (control or component) notes of the server's messages.
template <typename TClient>
class TRecClient : public TClient {
public:
  using TClient::TClient;
  void DestroyApptNotification(TKIRVAAppt* Appt) override {
    if (Log) Log->push_back("destroy appt at " + this->Name() + " " + Appt->ID());
  }
  void DestroySchedNotification(TKIRVASched* Schedule) override {
    if (Log) Log->push_back("destroy sched at " + this->Name() + " " + Schedule->SchedName());
  }
  int Refreshes = 0;
  std::vector<std::string>* Log = nullptr;
  std::function<void()> OnRefresh;

protected:
  void Refreshed() {
    ++Refreshes;
    if (Log) Log->push_back("refresh " + this->Name());
    if (OnRefresh) OnRefresh();
  }
};

class TRecComponent : public TRecClient<TKIRVAComponent> {
public:
  using TRecClient::TRecClient;
  void RefreshComponent() override { Refreshed(); }
};

class TRecControl : public TRecClient<TKIRVAControl> {
public:
  using TRecClient::TRecClient;
  void RefreshControl() override {
    Refreshed();
    TKIRVAControl::RefreshControl();
  }
  void Invalidate() override {
    ++Invalidates;
    TKIRVAControl::Invalidate();
  }
  void CNRequestRefresh(TCNRequestRefresh& Message) override {
    Requests.push_back(Message.Schedule);
    TKIRVAControl::CNRequestRefresh(Message);
  }
  // Reach the protected mouse and drag hooks as the framework would.
  void Press(TShiftState Shift) { MouseDown(mbLeft, Shift, 1, 1); }
  void StartDrag() {
    TDragObject* Obj = nullptr;
    DoStartDrag(Obj);
  }
  void EndDrag(TObject* Target) { DoEndDrag(Target, 0, 0); }
  void ReleaseKey(TKey Key) { KeyUp(Key, {}); }

  int Invalidates = 0;
  std::vector<TKIRVASched*> Requests;
};

class ServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(EncodeDateTime(2000, 1, 1, 10, 15, 30, 0));
    HeadlessClock().SetTickCount(5000);
    Server = std::make_unique<TKIRVAServer>();
  }
  void TearDown() override {
    Server.reset();
    HeadlessClock().Reset();
  }

  // An appointment of Name on Day(Offset) from H1:M1 to H2:M2, made quietly (not
  // modified, nothing posted) as an application's loader would.
  TKIRVAAppt* Appt(const std::string& Name, int Offset, int H1, int M1, int H2, int M2,
                   const std::string& ID = "") {
    TKIRVAAppt* A = Server->dbNewAppt(ID);
    A->SetStartEnd(Day(Offset), T(H1, M1), Day(Offset), T(H2, M2));
    A->AddSchedule(Name);
    Server->dbPostAppt(A);
    return A;
  }

  std::unique_ptr<TKIRVAServer> Server;
};

}  // namespace kirva::test
