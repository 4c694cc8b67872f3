#pragma once

// The columns of a day view or a day printer. A column shows one schedule (a resource on a
// date), keeps its titles and width, connects to the schedule through its owner and keeps
// the appointment map of what it shows. The collection belongs to exactly one owner; the
// control's collection also keeps widths, focus and scroll bars in step as columns come and
// go, the printer's only stores.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/KIRVAExport.h"
#include "KRVADays/ApptMap.h"
#include "KRVADays/DaysTypes.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

class TKIRVADays;
class TKIRVADaysCols;
class TKIRVASched;
class TKIRVAAppt;

/// One column: the schedule of one resource on one date, its titles, width and appointment
/// map (see the file's comment).
class KIRVA_DAYS_API TKIRVADaysCol : public TCollectionItem {
public:
  /// A column without name or date, 100 pixels wide, joining Collection.
  explicit TKIRVADaysCol(TCollection* Collection);
  ~TKIRVADaysCol() override;  ///< disconnects

  ///@{
  TDateTime SchedDate() const { return FSchedDate; }
  /// Exact comparisons: another value disconnects, stores, connects, updates the titles and
  /// ends an active template. A new column's date is 0, so 0 leaves it without a date.
  void SetSchedDate(TDateTime Value);
  ///@}
  ///@{
  /// The resource shown; a new name disconnects, stores, connects, updates the titles and
  /// ends an active template.
  const std::string& SchedName() const { return FSchedName; }
  void SetSchedName(const std::string& Value);
  ///@}
  /// Both at once; reconnects even when nothing changed.
  void SetSchedule(const std::string& SchedName, TDateTime SchedDate);

  ///@{
  /// The texts of the group header and of the column header, made by UpdateTitles; a
  /// change repaints.
  const std::string& GroupTitle() const { return FGroupTitle; }
  void SetGroupTitle(const std::string& Value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);
  ///@}
  ///@{
  /// The width in pixels (100 by default).
  int Width() const { return FWidth; }
  /// At least 5 (and at least 1); on a control at most its data width.
  void SetWidth(int Value);
  ///@}

  /// The collection the column belongs to.
  TKIRVADaysCols* ColCollection() const;
  ///@{
  /// The (folded name, day) of the schedule the column shows or would show, when it has a
  /// name and a date.
  bool HasKey() const { return FKeyed; }
  const TSchedKey& Key() const { return FKey; }
  ///@}
  /// The schedule shown, held through the owner; nullptr while not connected.
  TKIRVASched* Schedule() const { return FSchedule; }
  /// Whether the column holds its schedule.
  bool Connected() const { return FSchedule != nullptr; }
  /// Whether the column has no date yet.
  bool NoDate() const { return FNoDate; }
  /// Takes the schedule of the name and date from the owner and lays out its appointments;
  /// nothing without a name or date, when connected already or while the owner cannot
  /// connect (ColsCanConnect).
  void Connect();
  /// Gives the schedule back through the owner and empties the map; nothing when not
  /// connected or the owner has no server.
  void Disconnect();

  /// A change of the column from outside the template ends the active template.
  void CheckTemplate();
  /// Refused under a linear template, whose columns keep their date order.
  void SetIndex(int Value) override;
  void Assign(const TPersistent* Source) override;
  /// "<name> [<date>]", the date in the short date format (empty without a date).
  std::string DisplayName() const override;
  /// DisplayName.
  std::string GetDisplayName() const { return DisplayName(); }
  /// Makes the titles from the name, the date (in the owner's date format) and the owner's
  /// grouping, lets the owner's OnUpdateColTitles change them, and sets them.
  void UpdateTitles();

  /// The column's appointment map, owned by the column.
  TApptMap* Map() const { return FMap.get(); }
  /// Rebuilds the map now.
  void RefreshMap() { FMap->Refresh(); }
  /// The map's lane count on Row (TApptMap::ColCount).
  int MapColCount(int Row) const { return FMap->ColCount(Row); }
  /// The appointment on lane MapCol of Row (TApptMap::GetLocation).
  TKIRVAAppt* MapLocation(int MapCol, int Row) const { return FMap->GetLocation(Row, MapCol); }
  /// The lane Appt holds on Row (TApptMap::LocateMapCol).
  int LocateMapCol(const TKIRVAAppt* Appt, int Row) const { return FMap->LocateMapCol(Appt, Row); }
  /// The rows Appt covers in this column by the owner's row rules; untouched without one.
  void CalcStartEndRows(const TKIRVAAppt* Appt, int& StartRow, int& EndRow) const;

  ///@{
  /// In the order of the map's appointment list over all rows: by first row, then lane;
  /// those of the owner's all-day band before them, by start.
  /// The first, the last, and the one after or before Appt (nullptr: past the end; a
  /// null Appt starts from the first or the last, one not in the list gives the first or
  /// the last).
  TKIRVAAppt* GetFirstAppt() const;
  TKIRVAAppt* GetLastAppt() const;
  TKIRVAAppt* GetNextAppt(const TKIRVAAppt* Appt) const;
  TKIRVAAppt* GetPrevAppt(const TKIRVAAppt* Appt) const;
  ///@}

private:
  std::vector<TKIRVAAppt*> AllAppts() const;
  TKIRVADaysColsOwner* Owner() const;
  TKIRVADays* Days() const;
  void Repaint() const;
  void Reconnect();
  /// After the name, the date or NoDate changed: the collection finds the column by its
  /// new key.
  void KeyChanged();

  TDateTime FSchedDate = 0;
  std::string FSchedName;
  std::string FGroupTitle;
  std::string FTitle;
  int FWidth = 100;
  std::unique_ptr<TApptMap> FMap;
  TKIRVASched* FSchedule = nullptr;
  bool FNoDate = true;
  bool FDisconnecting = false;
  bool FKeyed = false;
  TSchedKey FKey;
};

/// The columns of a day view or a day printer (see the file's comment).
class KIRVA_DAYS_API TKIRVADaysCols : public TCollection {
public:
  /// The control's columns.
  explicit TKIRVADaysCols(TKIRVADays* Days);
  /// A day printer's columns (the printer passes itself).
  explicit TKIRVADaysCols(TKIRVADaysColsOwner* Printer);
  /// Frees the columns while the collection is still whole: a column lets go of its
  /// schedule through its owner as it goes.
  ~TKIRVADaysCols() override;

  /// The control the columns belong to (nullptr for a printer's).
  TKIRVADays* Days() const { return FDays; }
  /// The owner (the control or the printer).
  TKIRVADaysColsOwner* Owner() const { return FOwner; }
  /// The owner as a persistent object.
  TPersistent* GetOwner() const override;

  ///@{
  /// The column at Index (EListError outside 0..Count-1).
  TKIRVADaysCol* Items(int Index) const {
    return static_cast<TKIRVADaysCol*>(TCollection::Items(Index));
  }
  TKIRVADaysCol* operator[](int Index) const { return Items(Index); }
  ///@}
  /// Copies Value into the column at Index.
  void SetItems(int Index, const TKIRVADaysCol* Value) { Items(Index)->Assign(Value); }
  /// A new column at the end.
  TKIRVADaysCol* Add() { return static_cast<TKIRVADaysCol*>(TCollection::Add()); }

  /// EKIRVADaysError "Column index out of bounds" unless 0 <= Index < Count.
  void EnsureCol(int Index) const;
  /// Auto-sizing: the data width divided among the columns (the first ones a pixel wider),
  /// unless that would make them narrower than MinColWidth.
  virtual void SizeCols();
  /// SizeCols.
  void ResizeCols() { SizeCols(); }
  /// Widens every column narrower than the owner's MinColWidth to it.
  void EnsureMinColWidth();
  /// With agoEnforceMaxColWidth, narrows every column wider than the control's data width
  /// to it.
  void EnsureMaxColWidth();
  /// Moves a column; the focus and, under a comparative template, the template's name list
  /// follow it.
  void MoveCol(int FromIndex, int ToIndex);
  void Assign(const TPersistent* Source) override;
  /// The columns whose schedule key is Key, in index order: what a schedule the server
  /// hands out or takes back concerns. Found without a walk over every column, since a
  /// view of a thousand resources connects a thousand schedules.
  std::vector<TKIRVADaysCol*> ColsOf(const TSchedKey& Key) const;
  /// Whether Col is still one of them (a handler may have freed or renamed it).
  bool HasColOf(const TSchedKey& Key, const TKIRVADaysCol* Col) const;
  /// Every column's UpdateTitles.
  void UpdateTitles();
  /// Every column's map is rebuilt when it is next asked (ApptMap.h): the refresh of a
  /// view follows every change of any schedule it shows, so rebuilding at once, or even
  /// visiting every column, would make connecting N columns cost N columns each.
  void RefreshMaps() { ++FMapGeneration; }
  /// Counts RefreshMaps: a map built in an older generation is stale.
  std::uint64_t MapGeneration() const { return FMapGeneration; }

  ///@{
  /// The column count at the control's last update of the collection, against which the
  /// next one tells added from removed columns.
  int PrevCount() const { return FPrevCount; }
  void SetPrevCount(int Value) { FPrevCount = Value; }
  ///@}
  ///@{
  /// Set while the control adds columns, while the columns are being sized, and while the
  /// control brings itself in line with a change of the collection.
  bool Adding() const { return FAdding; }
  bool Sizing() const { return FSizing; }
  bool Updating() const { return FUpdating; }
  ///@}

protected:
  /// Brings the control in line with the columns: the selection cleared, a new column
  /// given its width, the left column and the focus kept on columns that exist, the sizes
  /// and scroll bars checked. Nothing while the control loads or is destroyed, or for a
  /// printer's columns.
  void Update(TCollectionItem* Item) override;
  /// Keeps the index by schedule key in step as columns come and go.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  friend class TKIRVADaysTemplate;
  friend class TKIRVADaysCol;
  void IndexCol(TKIRVADaysCol* Col, bool Listed);
  std::unordered_map<TSchedKey, std::vector<TKIRVADaysCol*>, TSchedKeyHash> FByKey;
  TKIRVADays* FDays = nullptr;
  TKIRVADaysColsOwner* FOwner = nullptr;
  std::uint64_t FMapGeneration = 0;
  int FPrevCount = 0;
  bool FAdding = false;
  bool FSizing = false;
  bool FUpdating = false;
  /// Set while the template's name list moved a line and the column follows it.
  bool FNamesMoving = false;
};

}  // namespace kirva
