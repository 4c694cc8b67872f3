#pragma once

// The layout of one column's appointments: each appointment gets one lane (numbered from
// 1) that it holds on every time row it covers, and the rows fall into map groups, runs of
// rows tied together by overlapping appointments, whose rows all share one lane count. The
// map is rebuilt from scratch whenever the column's appointments or the row rules change.
//
// Rows are the time rows of the column's owner at its present granularity. Per row R the
// map knows what the matrix cells [R, -1] (appointments placed on R), [R, 0] (the group's
// lane count) and [R, L] (the appointment on lane L) would hold; Dump writes exactly those
// cells. They are kept in plain per-row arrays, since a refresh of a busy column places
// thousands of appointments and every hit test and paint asks for lanes.
//
// A refresh of all the columns' maps (TKIRVADaysCols::RefreshMaps) only makes them stale:
// each is rebuilt, from its schedule as it is by then, by the first question asked of it.
// A view of many columns refreshes every map on each change of any of its schedules, and
// most of those maps are not looked at before the next change.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

class TKIRVAAppt;
class TKIRVADaysCol;
class TSparseMatrix;

/// Where one appointment was placed: its rows, its lane, its map group and the group's lane
/// count, and its span in seconds of the column's day (end exclusive, 86400 for one that
/// runs past midnight).
struct KIRVA_DAYS_API TApptPlacement {
  TKIRVAAppt* Appt = nullptr;  ///< the appointment placed
  int StartRow = 0;            ///< its first row in the column
  int EndRow = 0;              ///< its last row in the column
  int Lane = 1;                ///< its lane, from 1
  int LaneCount = 1;           ///< the lane count of its map group
  int Group = 0;               ///< its map group, numbered from the top of the column
  int StartSec = 0;            ///< where it begins, in seconds of the column's day
  int EndSec = 0;              ///< where it ends (exclusive), in seconds of the column's day
  /// The placement that held the same lane before this one (-1 for none): by exact times,
  /// several appointments may hold one lane within one row.
  int PrevInLane = -1;
};

/// The layout of one column's appointments: each placed on a lane over the rows it spans,
/// overlapping ones side by side, and rows joined into groups that share a lane count.
class KIRVA_DAYS_API TApptMap : public TObject {
public:
  /// An empty map of Col (not owned; the column owns its map).
  explicit TApptMap(TKIRVADaysCol* Col);
  ~TApptMap() override;
  TApptMap(const TApptMap&) = delete;
  TApptMap& operator=(const TApptMap&) = delete;

  /// The column the map lays out.
  TKIRVADaysCol* Col() const { return FCol; }

  /// Empties the map and places every appointment of the column's schedule, earliest start
  /// row first (the schedule's order among equal starts), then forms the groups. Placing in
  /// start order is what makes a lane free on every row of its span: no appointment ever
  /// takes a cell from one placed before it.
  void Refresh();
  /// Built before the last RefreshMaps of its column's collection: the next question
  /// rebuilds it first.
  bool Stale() const;
  /// Empties the map: no row, no appointment.
  void Clear();

  /// The lane count of the row's group; 0 for rows after the last group and outside the day.
  int ColCount(int Row) const;
  /// The appointment on lane MapCol of Row; null for a free lane, Row < 0 or MapCol <= 0.
  TKIRVAAppt* GetLocation(int Row, int MapCol) const;
  /// The lane Appt holds on Row (among lanes 1..ColCount(Row)); -2 when it is not there.
  int LocateMapCol(const TKIRVAAppt* Appt, int Row) const;
  /// The number of appointments placed on Row.
  int ApptCountOnRow(int Row) const;
  /// The distinct appointments on the rows FromRow..ToRow, by the first row they are met on
  /// and then by lane; each entry's text is the appointment's ID, its object the appointment.
  void GetAppts(int FromRow, int ToRow, TStrings& List) const;
  /// The same, as a plain list.
  std::vector<TKIRVAAppt*> ApptsOnRows(int FromRow, int ToRow) const;

  /// Every placement, earliest start first; what each appointment's box is laid out from.
  const std::vector<TApptPlacement>& Placements() const { return Current().FPlacements; }
  /// Appt's placement; null when it has none.
  const TApptPlacement* PlacementOf(const TKIRVAAppt* Appt) const;
  /// Built by exact times (the owner's ColsExactTimes at the last Refresh).
  bool ExactTimes() const { return Current().FExact; }

  /// The rows the map was built for (the owner's row count at the last Refresh).
  int RowCount() const { return static_cast<int>(Current().FRows.size()); }
  ///@{
  /// The map's cells as a sparse matrix, and their dump (one line per stored cell) in a text
  /// file; a diagnostic aid.
  void CopyToMatrix(TSparseMatrix& Matrix) const;
  void Dump(const std::string& FileName) const;
  ///@}

private:
  using TPlacement = TApptPlacement;
  struct TRow {
    int Count = 0;      ///< appointments placed on the row
    int LaneCount = 0;  ///< the lane count of the row's group
    int FirstFree = 1;  ///< no lane below this one is free
    int Group = -1;     ///< the row's map group, in order from the top
    std::vector<int> Lanes;  ///< lane L at [L - 1]: placement index + 1, 0 when free
  };

  /// The map brought up to date when it is stale. Questions are const, and answering one
  /// may have to rebuild: the rebuild changes only what the map caches.
  const TApptMap& Current() const {
    if (!FBuilding && Stale()) const_cast<TApptMap*>(this)->Refresh();
    return *this;
  }
  void Add(TKIRVAAppt* Appt, int StartRow, int EndRow);
  // Places the spans by their real times, earliest start first: the lowest lane whose last
  // appointment has ended, groups of appointments tied by real overlap.
  struct TSpan {
    TKIRVAAppt* Appt;
    int StartRow;
    int EndRow;
    int StartSec;
    int EndSec;
  };
  void PlaceExact(const std::vector<TSpan>& Spans);
  void UpdateMapGroups();
  void ProcessMapGroup(int FromRow, int ToRow);
  const TPlacement* PlacementAt(int Row, int Lane) const;

  TKIRVADaysCol* FCol;
  std::vector<TRow> FRows;
  std::vector<TPlacement> FPlacements;
  std::unordered_map<const TKIRVAAppt*, int> FIndex;  ///< appointment -> placement
  std::uint64_t FGeneration = 0;  ///< the collection's map generation it was built in
  /// Set while Refresh runs: a row rule it calls (an overridden end time) may ask the map
  /// itself, and gets the part built so far.
  bool FBuilding = false;
  bool FExact = false;
};

}  // namespace kirva
