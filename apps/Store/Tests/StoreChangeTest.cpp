// The announcements the shared store sends and reads, and what it shows of an address:
// on their own, without a server.
#include <gtest/gtest.h>

#include "apps/Store/SchedulerStore.h"

#ifdef KIRVA_STORE_WITH_POSTGRESQL
#include "apps/Store/PgStore.h"

namespace kirva {
namespace {

TEST(StoreChangeTest, AnnouncementsCarryAnyNameAndReadBackAlike) {
  TStoreChange C;
  C.Kind = TStoreChange::ckSaved;
  C.ID = "id\twith\\tab";
  C.Before = {{"Room\t1", "back\\slash", ""}, 46000, 46002};
  C.After = {{"Zimmer \"Ä\"\nzwei"}, -5, -5};
  std::string Desk;
  TStoreChange Back;
  ASSERT_TRUE(TPgStore::DecodeChange(TPgStore::EncodeChange("desk\t1", C), Desk, Back));
  EXPECT_EQ(Desk, "desk\t1");
  EXPECT_EQ(Back.ID, C.ID);
  EXPECT_EQ(Back.Before.Schedules, C.Before.Schedules);
  EXPECT_EQ(Back.Before.EndDay, 46002);
  EXPECT_EQ(Back.After.Schedules, C.After.Schedules);
  EXPECT_EQ(Back.After.StartDay, -5);
  EXPECT_TRUE(Back.PlacesKnown);
  EXPECT_TRUE(Back.After.Covers("ZIMMER \"ä\"\nZWEI", -5));
  EXPECT_FALSE(Back.After.Covers("Zimmer", -5));

  // A deletion has no place after it; covers nothing there.
  C.Kind = TStoreChange::ckDeleted;
  C.After = {};
  ASSERT_TRUE(TPgStore::DecodeChange(TPgStore::EncodeChange("d", C), Desk, Back));
  EXPECT_EQ(Back.Kind, TStoreChange::ckDeleted);
  EXPECT_FALSE(Back.After.Covers("", 0));

  // Too many names for one announcement: the row has to be read.
  C.Kind = TStoreChange::ckSaved;
  C.After.Schedules.assign(2000, "Resource name");
  ASSERT_TRUE(TPgStore::DecodeChange(TPgStore::EncodeChange("d", C), Desk, Back));
  EXPECT_FALSE(Back.PlacesKnown);
  EXPECT_EQ(Back.ID, C.ID);
  EXPECT_LE(TPgStore::EncodeChange("d", C).size(), 8000u);
}

TEST(StoreChangeTest, WhatIsNotAnAnnouncementIsDropped) {
  for (const char* Payload :
       {"", "hello", "2\td\tS\tX\t0\t0\t0\t0\t0\t0", "1\td\tS\t\t0\t0\t0\t0\t0\t0",
        "1\td\tX\tid\t0\t0\t0\t0\t0\t0", "1\td\tS\tid\t0\t0\t5\ta\t0\t0\t0",
        "1\td\tS\tid\t0\t0\t-1\t0\t0\t0", "1\td\tS\tid\tx\t0\t0\t0\t0\t0",
        "1\td\tS\tid\t0\t0\t0\t0\t0\t0\textra"}) {
    std::string Desk = "before";
    TStoreChange Change;
    EXPECT_FALSE(TPgStore::DecodeChange(Payload, Desk, Change)) << Payload;
    EXPECT_TRUE(Desk.empty());
  }
}

// Addresses are shown as libpq reads them, never as given: the password stays out whatever
// form it takes, also when an unencoded "@" or "/" cut it into other parts.
TEST(StoreChangeTest, AddressesAreShownWithoutAnyPartOfThePassword) {
  const std::pair<const char*, const char*> Cases[] = {
      {"postgresql://u:s3cret@host:5432/db", "postgresql://u@host:5432/db"},
      {"postgres://u@host/db?password=s3cret&sslmode=require", "postgresql://u@host/db"},
      {"postgresql://host/db", "postgresql://host/db"},
      {"host=h password=s3cret dbname=d", "postgresql://h/d"},
      {"host=h password='s3c ret' dbname=d user=u", "postgresql://u@h/d"},
      {"postgresql://u:s3c@ret@host/db", "postgresql://u@…"},
      {"postgresql://u:s3c/ret@host/db", "postgresql://…"},
      {"postgresql://u@host/db?PASSWORD=s3cret", "postgresql://…"},
      {"postgresql://u:s3%ZZret@host/db", "postgresql://…"},
      {"host=h password='s3c ret dbname=d", "postgresql://…"},
  };
  for (const auto& [Uri, Shown] : Cases) EXPECT_EQ(TPgStore::SafeAddress(Uri), Shown) << Uri;
  // Opening says why it cannot (nothing listens on port 1), in the same words.
  for (const char* Uri :
       {"postgresql://u:s3cret@127.0.0.1:1/db", "postgresql://u:s3c@ret@127.0.0.1:1/db",
        "postgresql://u:s3c/ret@127.0.0.1:1/db", "postgresql://u@127.0.0.1:1/db?PASSWORD=s3cret",
        "host=127.0.0.1 port=1 password='s3c ret' dbname=d", "postgresql://u:s3%ZZret@127.0.0.1:1/db"}) {
    try {
      TPgStoreOptions Quick;
      Quick.ConnectTimeoutS = 1;
      TPgStore Store(Uri, Quick);
      ADD_FAILURE() << Uri << " opened";
    } catch (const EStoreError& E) {
      const std::string M = E.what();
      for (const char* Piece : {"s3c", "ret", "ZZ"})
        EXPECT_EQ(M.find(Piece), std::string::npos) << Uri << ": " << M;
      EXPECT_EQ(M.find('\n'), std::string::npos) << M;
    }
  }
}

}  // namespace
}  // namespace kirva
#endif
