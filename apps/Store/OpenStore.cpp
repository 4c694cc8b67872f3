#include "apps/Store/OpenStore.h"

#include <cstdlib>
#include <filesystem>

#include "apps/Store/SqliteStore.h"

namespace kirva {

std::unique_ptr<TSchedulerStore> OpenSchedulerStore(const std::string& Name,
                                                    const TStoreOpenOptions& Options) {
  std::string Path = Name;
  if (Path.rfind("sqlite:", 0) == 0) Path.erase(0, 7);
  TSqliteStoreOptions Sqlite;
  Sqlite.ReadOnly = Options.ReadOnly;
  return std::make_unique<TSqliteStore>(Path, Sqlite);
}

std::string DefaultStorePath() {
  namespace fs = std::filesystem;
  fs::path Base;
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
