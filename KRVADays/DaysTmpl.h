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

// The comparative template's names; a moved line is announced, so the column can follow.
class KIRVA_DAYS_API TCompNamesList : public TStringList {
public:
  void Move(int CurIndex, int NewIndex) override;
  TListMoveEvent OnMove;
};

class KIRVA_DAYS_API TKIRVADaysTemplate : public TPersistent {
public:
  explicit TKIRVADaysTemplate(TKIRVADays* Days);
  ~TKIRVADaysTemplate() override;
  TKIRVADaysTemplate(const TKIRVADaysTemplate&) = delete;
  TKIRVADaysTemplate& operator=(const TKIRVADaysTemplate&) = delete;

  TKIRVADays* Days() const { return FDays; }
  TPersistent* GetOwner() const override;

  TKIRVADaysTemplates ActiveTemplate() const { return FActiveTemplate; }
  void SetActiveTemplate(TKIRVADaysTemplates Value);
  TDate CompDate() const { return FCompDate; }
  void SetCompDate(TDate Value);
  TCompNamesList* CompNames() const { return FCompNames.get(); }
  void SetCompNames(const TStrings* Value);
  int LinearDayCount() const { return FLinearDayCount; }
  void SetLinearDayCount(int Value);
  TDate LinearEndDate() const { return FLinearEndDate; }
  void SetLinearEndDate(TDate Value);
  const std::string& LinearName() const { return FLinearName; }
  void SetLinearName(const std::string& Value);
  TDate LinearStartDate() const { return FLinearStartDate; }
  void SetLinearStartDate(TDate Value);
  bool ShortTitles() const { return FShortTitles; }
  void SetShortTitles(bool Value);

  // Rebuilds the columns from the active generator (none: leaves them), then the titles.
  void UpdateGrid();
  void BeginCompNamesUpdate();
  void EndCompNamesUpdate();
  void DoDateChangingEvent(TDate& NewDate);
  void DoDateChangedEvent();
  // True while the template itself changes the columns.
  bool Generating() const { return FGenerating; }

  // After loading: the end date and day count follow from the stored start and count (the
  // setters only stored while the control loaded).
  void LoadedLinear();

  void Assign(const TPersistent* Source) override;

  virtual void CompNamesChanged(TObject* Sender);
  virtual void CompNamesMoved(TObject* Sender, int CurIndex, int NewIndex);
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
