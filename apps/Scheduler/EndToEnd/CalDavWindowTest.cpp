// The window's sync with a calendar server (Radicale, as an unprivileged user on the
// loopback): at start it takes in the server's events, and the Sync button sends a change
// made in the window, with the last sync shown in the status bar.
#include <QAction>
#include <QDate>
#include <QLabel>

#include "apps/CalDav/CalDavSync.h"
#include "apps/CalDav/Tests/TestServers.h"
#include "apps/Scheduler/EndToEnd/WindowFixture.h"
#include "apps/Store/SqliteStore.h"

namespace kirva {
namespace {

class CalDavWindow : public SchedulerWindowTest {
protected:
  QString SyncStatus() {
    for (QLabel* L : FWindow->findChildren<QLabel*>())
      if (L->accessibleName() == "Calendar sync") return L->text();
    return {};
  }
  QAction* SyncButton() {
    for (QAction* A : FWindow->findChildren<QAction*>())
      if (A->text() == "Sync") return A;
    return nullptr;
  }
};

TEST_F(CalDavWindow, SyncsAtStartAndOnTheSyncButton) {
  if (!davtest::HasModule("radicale")) {
    if (RequireExternal()) FAIL() << "Radicale is missing (Debian: radicale)";
    GTEST_SKIP() << "Radicale is missing (Debian: radicale)";
  }
  davtest::TRadicale Server;
  const std::string Calendar = Server.Base() + "desk/front/";
  THttpSession Http({davtest::TRadicale::User, davtest::TRadicale::Password, {}});
  THttpRequest Q;
  Q.Method = "MKCALENDAR";
  Q.Url = Calendar;
  ASSERT_EQ(Http.Send(Q).Status, 201);
  const std::string Today = QDate::currentDate().toString("yyyyMMdd").toStdString();
  Q.Method = "PUT";
  Q.Url = Calendar + "outside.ics";
  Q.ContentType = "text/calendar";
  Q.Body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//outside//EN\r\nBEGIN:VEVENT\r\nUID:outside\r\n"
           "DTSTAMP:20260101T000000Z\r\nDTSTART:" + Today + "T100000\r\nDTEND:" + Today +
           "T110000\r\nSUMMARY:From the server\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ASSERT_EQ(Http.Send(Q).Status / 100, 2);
  {
    TSqliteStore Store(DbFile());
    TCalDavLink L;
    L.Resource = "Room A";
    L.Url = Calendar;
    L.User = davtest::TRadicale::User;
    Store.SetCalDavLink(L);
  }
  // The password as a user gives it to the program; gone again with the test.
  setenv("KIRVA_CALDAV_PASSWORD", davtest::TRadicale::Password, 1);
  struct TUnset {
    ~TUnset() { unsetenv("KIRVA_CALDAV_PASSWORD"); }
  } Unset;
  OpenWindow();
  ASSERT_TRUE(WaitUntil([&] { return FindByText("From the server") != nullptr; }, 30000))
      << "not taken in at start: " << SyncStatus().toStdString();
  EXPECT_TRUE(SyncStatus().startsWith("Synced ")) << SyncStatus().toStdString();

  TKIRVAAppt* Appt = FindByText("From the server");
  Appt->SetDescription("Changed in the window");
  ASSERT_NE(SyncButton(), nullptr);
  SyncButton()->trigger();
  ASSERT_TRUE(WaitUntil(
      [&] {
        THttpRequest Get;
        Get.Url = Calendar + "outside.ics";
        return Http.Send(Get).Body.find("SUMMARY:Changed in the window") != std::string::npos;
      },
      30000))
      << SyncStatus().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return SyncButton()->isEnabled(); }, 30000));
  EXPECT_TRUE(SyncStatus().startsWith("Synced ")) << SyncStatus().toStdString();
}

}  // namespace
}  // namespace kirva
