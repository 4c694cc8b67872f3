#pragma once

// The generators of a day view's columns: linear (one resource over consecutive days) and
// comparative (several resources side by side on one day). While a generator is active it
// owns the columns; a change of a column's name or date from outside switches it off.

#include <memory>
#include <string>

#include "Framework/Classes.h"
#include "Framework/KIRVAExport.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

class TKIRVADays;

/// The comparative template's names; a moved line is announced, so the column can follow.
class KIRVA_DAYS_API TCompNamesList : public TStringList {
public:
  /// As TStringList's, then OnMove.
  void Move(int CurIndex, int NewIndex) override;
  /// A line moved from CurIndex to NewIndex.
  TListMoveEvent OnMove;
};

/// The day view's column generator (see the file's comment): agtLinear makes LinearDayCount
/// columns of LinearName from LinearStartDate on, agtComparative one column per name of
/// CompNames on CompDate, agtNone leaves the columns to the program.
class KIRVA_DAYS_API TKIRVADaysTemplate : public TPersistent {
public:
  /// The template of Days (which owns it): none active, one linear day from today.
  explicit TKIRVADaysTemplate(TKIRVADays* Days);
  ~TKIRVADaysTemplate() override;
  TKIRVADaysTemplate(const TKIRVADaysTemplate&) = delete;
  TKIRVADaysTemplate& operator=(const TKIRVADaysTemplate&) = delete;

  /// The control the template makes columns for.
  TKIRVADays* Days() const { return FDays; }
  /// The control.
  TPersistent* GetOwner() const override;

  ///@{
  /// The generator in force (agtNone by default); a change rebuilds the columns
  /// (UpdateGrid).
  TKIRVADaysTemplates ActiveTemplate() const { return FActiveTemplate; }
  void SetActiveTemplate(TKIRVADaysTemplates Value);
  ///@}
  ///@{
  /// The comparative columns' day; a new day fires the control's OnDateChanging (which may
  /// change it) and OnDateChanged, and moves the comparative columns to it.
  TDate CompDate() const { return FCompDate; }
  void SetCompDate(TDate Value);
  ///@}
  ///@{
  /// The comparative columns' names, one column each in this order, owned by the template;
  /// setting copies Value's lines. Adding, removing and moving names follow in the columns.
  TCompNamesList* CompNames() const { return FCompNames.get(); }
  void SetCompNames(const TStrings* Value);
  ///@}
  ///@{
  /// The number of linear days (1 by default; below 1 becomes 1); the end date follows.
  int LinearDayCount() const { return FLinearDayCount; }
  void SetLinearDayCount(int Value);
  ///@}
  ///@{
  /// The last linear day (not before the start); the day count follows.
  TDate LinearEndDate() const { return FLinearEndDate; }
  void SetLinearEndDate(TDate Value);
  ///@}
  ///@{
  /// The resource the linear columns show.
  const std::string& LinearName() const { return FLinearName; }
  void SetLinearName(const std::string& Value);
  ///@}
  ///@{
  /// The first linear day (today by default); a new day fires OnDateChanging (which may
  /// change it) and OnDateChanged, and the end date follows.
  TDate LinearStartDate() const { return FLinearStartDate; }
  void SetLinearStartDate(TDate Value);
  ///@}
  ///@{
  /// Whether generated columns take short titles; a change makes the titles again.
  bool ShortTitles() const { return FShortTitles; }
  void SetShortTitles(bool Value);
  ///@}

  /// Rebuilds the columns from the active generator (none: leaves them), then the titles.
  void UpdateGrid();
  ///@{
  /// Holds back the columns' following of CompNames changes; EndCompNamesUpdate applies
  /// what changed meanwhile, once. They do not nest.
  void BeginCompNamesUpdate();
  void EndCompNamesUpdate();
  ///@}
  ///@{
  /// Fire the control's OnDateChanging (NewDate may be changed) and OnDateChanged.
  void DoDateChangingEvent(TDate& NewDate);
  void DoDateChangedEvent();
  ///@}
  /// True while the template itself changes the columns.
  bool Generating() const { return FGenerating; }

  /// After loading: the end date and day count follow from the stored start and count (the
  /// setters only stored while the control loaded).
  void LoadedLinear();

  void Assign(const TPersistent* Source) override;

  /// CompNames changed: with the comparative template active, columns of removed names go
  /// and new names get columns.
  virtual void CompNamesChanged(TObject* Sender);
  /// A name moved: with the comparative template active, its column moves along.
  virtual void CompNamesMoved(TObject* Sender, int CurIndex, int NewIndex);
  /// The linear day count changed: with the linear template active, columns are added or
  /// removed at the end.
  virtual void LinearDaysChanged();

private:
  bool Loading() const;
  bool Active(TKIRVADaysTemplates Kind) const { return FDays && FActiveTemplate == Kind; }
  void HookCompNames();

  TKIRVADays* FDays;
  TKIRVADaysTemplates FActiveTemplate = agtNone;
  TDate FCompDate = 0;
  std::unique_ptr<TCompNamesList> FCompNames;
  int FLinearDayCount = 1;
  TDate FLinearEndDate = 0;
  std::string FLinearName;
  TDate FLinearStartDate = 0;
  bool FShortTitles = true;
  bool FGenerating = false;
  bool FCompNamesUpdating = false;
  bool FCompNamesPending = false;
};

}  // namespace kirva
