// Large scheduler stores for the benchmarks: a file in the store's own layout (made by the
// store, so that it has its indexes and triggers), filled with SQLite directly in one
// transaction, since a million posts through the store would take longer than the figure
// they are made for.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreSearch.h"

namespace kirva::bench {

class TBulkStore {
public:
  // Makes Path anew with Resources, all shown. With Words, each appointment's search words
  // are written beside it, as the store's own writes keep them.
  TBulkStore(const std::string& Path, const std::vector<std::string>& Resources, bool Words = false) {
    std::remove(Path.c_str());
    {
      TSqliteStore Made(Path);
      std::vector<TStoredResource> Shown;
      for (const std::string& R : Resources) Shown.push_back({R, true});
      Made.Seed(Shown, {});
    }
    Check(sqlite3_open(Path.c_str(), &FDb));
    Check(sqlite3_exec(FDb, "BEGIN", nullptr, nullptr, nullptr));
    FAppt = Prepare("INSERT INTO appointments (id_key, id, start_day, start_time, end_day, end_time,"
                    " description, color, bar_color, span_end_day) VALUES (?1, ?1, ?2, ?3, ?2, ?4, ?5,"
                    " 536870912, 536870912, ?2)");
    FName = Prepare("INSERT INTO appointment_schedules (appt_key, position, name, name_key)"
                    " VALUES (?1, 0, ?2, upper(?2))");
    if (Words)
      FWords = Prepare("INSERT INTO appointment_search (appt_key, words, start_day, start_time)"
                       " VALUES (?1, ?2, ?3, ?4)");
  }
  ~TBulkStore() {
    for (sqlite3_stmt* S : {FAppt, FName, FWords}) sqlite3_finalize(S);
    sqlite3_close(FDb);
  }
  TBulkStore(const TBulkStore&) = delete;
  TBulkStore& operator=(const TBulkStore&) = delete;

  // One appointment of one day in its first resource (IDs the store's upper-case keys
  // already, as the benchmarks make them).
  void Add(const TStoredAppt& A) {
    sqlite3_bind_text(FAppt, 1, A.ID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(FAppt, 2, A.StartDay);
    sqlite3_bind_double(FAppt, 3, A.StartTime);
    sqlite3_bind_double(FAppt, 4, A.EndTime);
    sqlite3_bind_text(FAppt, 5, A.Description.c_str(), -1, SQLITE_TRANSIENT);
    Step(FAppt);
    sqlite3_bind_text(FName, 1, A.ID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(FName, 2, A.Schedules.at(0).c_str(), -1, SQLITE_TRANSIENT);
    Step(FName);
    if (FWords) {
      const std::string W = ApptSearchWords(A);
      sqlite3_bind_text(FWords, 1, TextKey(A.ID).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(FWords, 2, W.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(FWords, 3, A.StartDay);
      sqlite3_bind_double(FWords, 4, A.StartTime);
      Step(FWords);
    }
  }

  void Commit() { Check(sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr)); }

private:
  void Check(int Rc) const {
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW)
      throw std::runtime_error(FDb ? sqlite3_errmsg(FDb) : "cannot open the benchmark's store");
  }
  sqlite3_stmt* Prepare(const char* Sql) {
    sqlite3_stmt* S = nullptr;
    Check(sqlite3_prepare_v2(FDb, Sql, -1, &S, nullptr));
    return S;
  }
  void Step(sqlite3_stmt* S) {
    Check(sqlite3_step(S));
    sqlite3_reset(S);
  }

  sqlite3* FDb = nullptr;
  sqlite3_stmt* FAppt = nullptr;
  sqlite3_stmt* FName = nullptr;
  sqlite3_stmt* FWords = nullptr;
};

}  // namespace kirva::bench
