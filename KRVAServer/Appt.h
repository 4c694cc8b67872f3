// One appointment held by a schedule server: its times, texts, colours, the names of the
// resources it belongs to, its connections to the schedule objects of those resources on
// its days, and the custom pictures it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

// Names the pictures of the server's CustomImages list that one appointment shows.
class KIRVA_SERVER_API TCustomImageMap : public TObject {
public:
  explicit TCustomImageMap(TKIRVAAppt* Appt);
  ~TCustomImageMap() override;

  int Count() const { return static_cast<int>(FEntries.size()); }
  // A name already present (in any letter case) keeps its index.
  void Add(const std::string& Name, int Index);
  void Delete(int MapIndex);
  // Moving and re-indexing change what is drawn but ask for no repaint by themselves.
  void Move(int CurIndex, int NewIndex);
  void Clear();
  int GetImage(int MapIndex) const;
  void SetImage(int MapIndex, int Index);
  std::string GetImageName(int MapIndex) const;
  int FindMapIndex(const std::string& Name) const;
  int FindImageIndex(const std::string& Name) const;
  virtual void Assign(const TCustomImageMap* Source);
  void Change();

  TKIRVAAppt* Appt() const { return FAppt; }

private:
  friend class TKIRVAAppt;
  struct TEntry {
    std::string Name;
    int Index;
  };
  // Source's entries are copied first: the repaints Add asks for may free Source.
  void AssignFrom(std::vector<TEntry> Entries);
  void CheckIndex(int MapIndex) const;

  std::vector<TEntry> FEntries;
  TKIRVAAppt* FAppt;
};

class KIRVA_SERVER_API TKIRVAAppt : public TObject, public TKIRVATracked {
public:
  // An empty ID makes the appointment generate one that no registered appointment has.
  TKIRVAAppt(TKIRVAServer* Server, const std::string& ID);
  ~TKIRVAAppt() override;

  TDate StartDate() const;
  TDate EndDate() const;
  TTime StartTime() const;
  TTime EndTime() const;
  TDateTime StartDateTime() const;
  TDateTime EndDateTime() const;

  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& Value);
  bool AlarmEnabled() const { return FAlarmEnabled; }
  void SetAlarmEnabled(bool Value);
  int AlarmAdvance() const { return FAlarmAdvance; }
  void SetAlarmAdvance(int Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor BarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);
  TCustomImageMap* CustomImageMap() const { return FCustomImageMap.get(); }
  std::int32_t Data() const { return FData; }
  void SetData(std::int32_t Value) { FData = Value; }
  bool Persistent() const { return FPersistent; }
  void SetPersistent(bool Value) { FPersistent = Value; }
  const std::string& ID() const { return FID; }
  TKIRVAServer* Server() const { return FServer; }
  // True from the first step of destruction on; a flush must not offer it again.
  bool IsDestroying() const { return FDestroying; }

  virtual bool Modified() const { return FModified; }
  void SetModified() { FModified = true; }

  // The only way to move or resize the appointment.
  void SetStartEnd(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate, TDateTime EndTime);

  void AddSchedule(const std::string& Name);
  void RemoveSchedule(const std::string& Name);
  void AssignSchedules(const TStrings& Names);
  void ClearSchedules();
  void InternalClearSchedules();
  int ScheduleCount() const { return static_cast<int>(FSchedules.size()); }
  std::string GetSchedule(int Index) const;
  int IndexOfSchedule(const std::string& Name) const;
  bool Shared() const { return ScheduleCount() > 1; }

  void Connect(TKIRVASched* Schedule);
  void Disconnect(TKIRVASched* Schedule);
  void CheckConnections();
  int ConnectionCount() const { return static_cast<int>(FConnections.size()); }
  TKIRVASched* GetConnection(int Index) const;
  bool IsConnectedTo(const TKIRVASched* Schedule) const;

  void Change();
  void RefreshControls();

  void Post();
  void Delete();
  void Refresh();

  virtual void Assign(const TKIRVAAppt* Source);

  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifySchedule(TKIRVASched* Schedule, TObject* Sender, TKIRVAServNotifyCode Code);
  void DeleteApptNotification();

private:
  friend class TKIRVAServer;

  struct TConnection {
    TSchedKey Key;
    TKIRVASched* Schedule;
  };

  bool Quiet() const;
  void MarkChanged();
  void NamesChanged();
  // Connects the existing schedules of Name on the appointment's days, in day order.
  // False when a handler freed the appointment meanwhile.
  bool ConnectName(const std::string& Name);

  TDateTime FStartDate = 0;
  TDateTime FEndDate = 0;
  TDateTime FStartTime = 0;
  TDateTime FEndTime = 0;
  std::string FDescription;
  bool FAlarmEnabled = false;
  int FAlarmAdvance = 0;
  std::unique_ptr<TCustomImageMap> FCustomImageMap;
  std::int32_t FData = 0;
  bool FPersistent = false;
  TColor FColor;
  TColor FBarColor;
  std::string FID;
  bool FModified = false;
  TKIRVAServer* FServer;
  std::vector<TConnection> FConnections;
  std::vector<std::string> FSchedules;
  bool FDeleting = false;
  bool FDestroying = false;
  // Handed to the application as deleted and not taken back into use since: a flush must
  // not post it again.
  bool FDeleted = false;

  // What the server's (name, day) index holds for this appointment.
  std::vector<std::string> FIndexedNames;
  std::int64_t FIndexedStart = 0;
  std::int64_t FIndexedEnd = -1;
  std::uint64_t FRegOrder = 0;
};

// The last day of Date's month, as a whole date.
KIRVA_SERVER_API TDateTime EndOfMonth(TDateTime Date);

}  // namespace kirva
