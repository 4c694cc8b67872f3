// The shared appointment sets of the day view's benchmarks (bench/data/*.json), parsed once
// before timing, as the peer's were, and loaded into a server through OnNeedAppts.
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva::bench {

struct TBenchEvent {
  std::string ID;
  TDateTime Start = 0;
  TDateTime End = 0;
  std::string Title;
  std::string Resource;  // the resource sets' resource id; empty in the others
};

inline std::string BenchDataPath(const std::string& Name) {
  return std::string(KIRVA_SOURCE_DIR) + "/bench/data/" + Name;
}

// The file's fixed shape: one {"id":N,"start":"…","end":"…","title":"…"} object per line.
inline std::vector<TBenchEvent> LoadBenchEvents(const std::string& Name) {
  std::ifstream In(BenchDataPath(Name));
  if (!In) throw std::runtime_error("cannot open " + BenchDataPath(Name));
  const auto Field = [](const std::string& Line, const char* Key) {
    const std::string K = std::string("\"") + Key + "\":";
    const auto P = Line.find(K);
    if (P == std::string::npos) return std::string();
    auto B = P + K.size();
    if (Line[B] == '"') {
      const auto E = Line.find('"', B + 1);
      return Line.substr(B + 1, E - B - 1);
    }
    auto E = Line.find_first_of(",}", B);
    return Line.substr(B, E - B);
  };
  const auto Stamp = [](const std::string& S) {
    int Y, Mo, D, H, Mi, Se;
    if (std::sscanf(S.c_str(), "%d-%d-%dT%d:%d:%d", &Y, &Mo, &D, &H, &Mi, &Se) != 6)
      throw std::runtime_error("bad time " + S);
    return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, Se, 0);
  };
  std::vector<TBenchEvent> Events;
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.find("\"start\"") == std::string::npos) continue;
    Events.push_back({Field(Line, "id"), Stamp(Field(Line, "start")), Stamp(Field(Line, "end")),
                      Field(Line, "title"), Field(Line, "resource")});
  }
  return Events;
}

// The resource ids of a resource set (res-*.json, clinic-week.json), in file order: the
// lines of its "resources" block, {"id":"…","title":"…"} each.
inline std::vector<std::string> LoadBenchResources(const std::string& Name) {
  std::ifstream In(BenchDataPath(Name));
  if (!In) throw std::runtime_error("cannot open " + BenchDataPath(Name));
  std::vector<std::string> Ids;
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.find("\"events\"") != std::string::npos) break;
    const auto P = Line.find("{\"id\":\"");
    if (P == std::string::npos) continue;
    const auto B = P + 7;
    Ids.push_back(Line.substr(B, Line.find('"', B) - B));
  }
  return Ids;
}

// Serves the events of one resource from OnNeedAppts: every event that touches the
// requested day becomes an appointment of that schedule.
inline void ServeBenchEvents(TKIRVAServer& Server, const std::vector<TBenchEvent>& Events) {
  Server.OnNeedAppts = [&Server, &Events](TObject*, TKIRVASched* Schedule) {
    const auto Day = Trunc(Schedule->SchedDate());
    for (const TBenchEvent& E : Events) {
      if (Trunc(E.Start) > Day || Trunc(E.End) < Day) continue;
      TKIRVAAppt* A = Server.dbNewAppt(E.ID + "-" + Schedule->SchedName());
      A->SetStartEnd(Trunc(E.Start), Frac(E.Start), Trunc(E.End), Frac(E.End));
      A->SetDescription(E.Title);
      A->AddSchedule(Schedule->SchedName());
    }
  };
}

// Serves a resource set from OnNeedAppts: the events of the requested resource that touch
// the requested day, found through an index by resource made once.
class TBenchResourceServer {
public:
  TBenchResourceServer(TKIRVAServer& Server, const std::vector<TBenchEvent>& Events) {
    for (const TBenchEvent& E : Events) FByResource[E.Resource].push_back(&E);
    Server.OnNeedAppts = [this, &Server](TObject*, TKIRVASched* Schedule) {
      auto It = FByResource.find(Schedule->SchedName());
      if (It == FByResource.end()) return;
      const auto Day = Trunc(Schedule->SchedDate());
      for (const TBenchEvent* E : It->second) {
        if (Trunc(E->Start) > Day || Trunc(E->End) < Day) continue;
        TKIRVAAppt* A = Server.dbNewAppt(E->ID);
        A->SetStartEnd(Trunc(E->Start), Frac(E->Start), Trunc(E->End), Frac(E->End));
        A->SetDescription(E->Title);
        A->AddSchedule(Schedule->SchedName());
      }
    };
  }

private:
  std::map<std::string, std::vector<const TBenchEvent*>> FByResource;
};

}  // namespace kirva::bench
