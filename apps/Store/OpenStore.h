// Where the scheduler's store is and how it is opened. A store is named by one text: a file
// name for the embedded SQLite store ("sqlite:" in front is allowed); other kinds of store
// are told apart by their own prefix here, so the application opens whichever is named
// without knowing any of them.
#pragma once

#include <memory>
#include <string>

#include "apps/Store/SchedulerStore.h"

namespace kirva {

struct TStoreOpenOptions {
  bool ReadOnly = false;  // serve reads only, whatever the store would allow
};

// "postgresql://…" and "postgres://…" name a PostgreSQL database that several desks share
// (a libpq connection URI); anything else is an SQLite file.
bool IsPostgresAddress(const std::string& Name);

// EStoreError when the store cannot be used (with a message for the user).
std::unique_ptr<TSchedulerStore> OpenSchedulerStore(const std::string& Name,
                                                    const TStoreOpenOptions& Options = {});

// The user's own store: "$XDG_DATA_HOME/kirva-scheduler/scheduler.db", or under
// "~/.local/share" when XDG_DATA_HOME is not set (or not an absolute path, as the XDG rules
// ask). EStoreError when neither tells where the user's data belongs.
std::string DefaultStorePath();

}  // namespace kirva
