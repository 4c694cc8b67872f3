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

TEST(StoreChangeTest, PasswordsAreMaskedInAddresses) {
  const std::pair<const char*, const char*> Cases[] = {
      {"postgresql://u:s3cret@host:5432/db", "postgresql://u:***@host:5432/db"},
      {"postgres://u@host/db?password=s3cret&sslmode=require",
       "postgres://u@host/db?password=***&sslmode=require"},
      {"postgresql://host/db", "postgresql://host/db"},
      {"host=h password=s3cret dbname=d", "host=h password=*** dbname=d"},
  };
  for (const auto& [Uri, Masked] : Cases) EXPECT_EQ(TPgStore::MaskPassword(Uri), Masked) << Uri;
}

}  // namespace
}  // namespace kirva
#endif
