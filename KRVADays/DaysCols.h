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

class KIRVA_DAYS_API TKIRVADaysCol : public TCollectionItem {
public:
  explicit TKIRVADaysCol(TCollection* Collection);
  ~TKIRVADaysCol() override;  // disconnects

  TDateTime SchedDate() const { return FSchedDate; }
  // Exact comparisons: another value disconnects, stores, connects, updates the titles and
  // ends an active template. A new column's date is 0, so 0 leaves it without a date.
  void SetSchedDate(TDateTime Value);
  const std::string& SchedName() const { return FSchedName; }
  void SetSchedName(const std::string& Value);
  // Both at once; reconnects even when nothing changed.
  void SetSchedule(const std::string& SchedName, TDateTime SchedDate);

  const std::string& GroupTitle() const { return FGroupTitle; }
  void SetGroupTitle(const std::string& Value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);
  int Width() const { return FWidth; }
  // At least 5 (and at least 1); on a control at most its data width.
  void SetWidth(int Value);

  TKIRVADaysCols* ColCollection() const;
  // The (folded name, day) of the schedule the column shows or would show, when it has a
  // name and a date.
  bool HasKey() const { return FKeyed; }
  const TSchedKey& Key() const { return FKey; }
  TKIRVASched* Schedule() const { return FSchedule; }
  bool Connected() const { return FSchedule != nullptr; }
  bool NoDate() const { return FNoDate; }
  void Connect();
  void Disconnect();

  void CheckTemplate();
  // Refused under a linear template, whose columns keep their date order.
  void SetIndex(int Value) override;
  void Assign(const TPersistent* Source) override;
  std::string DisplayName() const override;
  std::string GetDisplayName() const { return DisplayName(); }
  void UpdateTitles();

  TApptMap* Map() const { return FMap.get(); }
  void RefreshMap() { FMap->Refresh(); }
  int MapColCount(int Row) const { return FMap->ColCount(Row); }
  TKIRVAAppt* MapLocation(int MapCol, int Row) const { return FMap->GetLocation(Row, MapCol); }
  int LocateMapCol(const TKIRVAAppt* Appt, int Row) const { return FMap->LocateMapCol(Appt, Row); }
  // The rows Appt covers in this column by the owner's row rules; untouched without one.
  void CalcStartEndRows(const TKIRVAAppt* Appt, int& StartRow, int& EndRow) const;

  // In the order of the map's appointment list over all rows: by first row, then lane;
  // those of the owner's all-day band before them, by start.
  TKIRVAAppt* GetFirstAppt() const;
  TKIRVAAppt* GetLastAppt() const;
  TKIRVAAppt* GetNextAppt(const TKIRVAAppt* Appt) const;
  TKIRVAAppt* GetPrevAppt(const TKIRVAAppt* Appt) const;

private:
  std::vector<TKIRVAAppt*> AllAppts() const;
  TKIRVADaysColsOwner* Owner() const;
  TKIRVADays* Days() const;
  void Repaint() const;
  void Reconnect();
  // After the name, the date or NoDate changed: the collection finds the column by its
  // new key.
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

class KIRVA_DAYS_API TKIRVADaysCols : public TCollection {
public:
  // The control's columns.
  explicit TKIRVADaysCols(TKIRVADays* Days);
  // A day printer's columns (the printer passes itself).
  explicit TKIRVADaysCols(TKIRVADaysColsOwner* Printer);
  // Frees the columns while the collection is still whole: a column lets go of its
  // schedule through its owner as it goes.
  ~TKIRVADaysCols() override;

  TKIRVADays* Days() const { return FDays; }
  TKIRVADaysColsOwner* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override;

  TKIRVADaysCol* Items(int Index) const {
    return static_cast<TKIRVADaysCol*>(TCollection::Items(Index));
  }
  TKIRVADaysCol* operator[](int Index) const { return Items(Index); }
  void SetItems(int Index, const TKIRVADaysCol* Value) { Items(Index)->Assign(Value); }
  TKIRVADaysCol* Add() { return static_cast<TKIRVADaysCol*>(TCollection::Add()); }

  // EKIRVADaysError "Column index out of bounds" unless 0 <= Index < Count.
  void EnsureCol(int Index) const;
  // Auto-sizing: the data width divided among the columns (the first ones a pixel wider),
  // unless that would make them narrower than MinColWidth.
  virtual void SizeCols();
  void ResizeCols() { SizeCols(); }
  void EnsureMinColWidth();
  void EnsureMaxColWidth();
  // Moves a column; the focus and, under a comparative template, the template's name list
  // follow it.
  void MoveCol(int FromIndex, int ToIndex);
  void Assign(const TPersistent* Source) override;
  // The columns whose schedule key is Key, in index order: what a schedule the server
  // hands out or takes back concerns. Found without a walk over every column, since a
  // view of a thousand resources connects a thousand schedules.
  std::vector<TKIRVADaysCol*> ColsOf(const TSchedKey& Key) const;
  // Whether Col is still one of them (a handler may have freed or renamed it).
  bool HasColOf(const TSchedKey& Key, const TKIRVADaysCol* Col) const;
  void UpdateTitles();
  // Every column's map is rebuilt when it is next asked (ApptMap.h): the refresh of a
  // view follows every change of any schedule it shows, so rebuilding at once, or even
  // visiting every column, would make connecting N columns cost N columns each.
  void RefreshMaps() { ++FMapGeneration; }
  // Counts RefreshMaps: a map built in an older generation is stale.
  std::uint64_t MapGeneration() const { return FMapGeneration; }

  int PrevCount() const { return FPrevCount; }
  void SetPrevCount(int Value) { FPrevCount = Value; }
  bool Adding() const { return FAdding; }
  bool Sizing() const { return FSizing; }
  bool Updating() const { return FUpdating; }

protected:
  void Update(TCollectionItem* Item) override;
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
  // Set while the template's name list moved a line and the column follows it.
  bool FNamesMoving = false;
};

}  // namespace kirva
