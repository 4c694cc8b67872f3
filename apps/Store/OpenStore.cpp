/*
 * Turns a store's name into an open store: a PostgreSQL URI selects the libpq store where that is
 * built in, and any other text is taken as an SQLite path.
 */
#include "apps/Store/OpenStore.h"

#include <cstdlib>
#include <filesystem>

#include "apps/Store/SqliteStore.h"
#ifdef KIRVA_STORE_WITH_POSTGRESQL
#include "apps/Store/PgStore.h"
#endif

namespace kirva {

std::unique_ptr<TSchedulerStore> OpenSchedulerStore(const std::string& Name,
                                                    const TStoreOpenOptions& Options) {
  if (IsPostgresAddress(Name)) {
#ifdef KIRVA_STORE_WITH_POSTGRESQL
    TPgStoreOptions Pg;
    Pg.ReadOnly = Options.ReadOnly;
    return std::make_unique<TPgStore>(Name, Pg);
#else
    throw EStoreError("Scheduler database \"" + Name.substr(0, Name.find(':')) +
                      "://…\": this scheduler was built without PostgreSQL (libpq)");
#endif
  }
  std::string Path = Name;
  if (Path.rfind("sqlite:", 0) == 0) Path.erase(0, 7);
  TSqliteStoreOptions Sqlite;
  Sqlite.ReadOnly = Options.ReadOnly;
  return std::make_unique<TSqliteStore>(Path, Sqlite);
}

bool IsPostgresAddress(const std::string& Name) {
  return Name.rfind("postgresql://", 0) == 0 || Name.rfind("postgres://", 0) == 0;
}

std::string DefaultStorePath() {
  namespace fs = std::filesystem;
  fs::path Base;
  // An empty value is not absolute, so it falls through to HOME like an unset one.
  if (const char* Xdg = std::getenv("XDG_DATA_HOME"); Xdg && fs::path(Xdg).is_absolute())
    Base = Xdg;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Base = fs::path(Home) / ".local" / "share";
  else
    throw EStoreError("Scheduler database: neither XDG_DATA_HOME nor HOME says where the "
                      "user's data belongs; name a file with --db");
  return (Base / "kirva-scheduler" / "scheduler.db").string();
}

}  // namespace kirva
