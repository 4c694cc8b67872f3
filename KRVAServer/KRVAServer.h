// The server package: appointments, schedules, the schedule server with its cache, the base
// classes of every control and component that connects to a server, the hint window, and
// the printing framework.
#pragma once

#include "KRVAServer/ServerTypes.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Cache.h"
#include "KRVAServer/Server.h"
#include "KRVAServer/Clients.h"
#include "KRVAServer/Hint.h"
#include "KRVAServer/PageLayout.h"
#include "KRVAServer/KRVAPrinter.h"
