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

/// Names the pictures of the server's CustomImages list that one appointment shows.
class KIRVA_SERVER_API TCustomImageMap : public TObject {
public:
  /// The empty map of Appt, which makes and frees it itself; EKIRVAServerError "Could not
  /// create CustomImageMap.  Appointment not assigned" without one.
  explicit TCustomImageMap(TKIRVAAppt* Appt);
  /// Frees the entries.
  ~TCustomImageMap() override;

  /// The number of pictures named.
  int Count() const { return static_cast<int>(FEntries.size()); }
  /// A name already present (in any letter case) keeps its index.
  /// Adds Name for the picture at Index of the server's CustomImages and repaints the
  /// appointment; a name already present (in any letter case) keeps its index.
  void Add(const std::string& Name, int Index);
  /// Removes the entry at MapIndex and repaints; EKIRVAServerError outside 0..Count()-1, as
  /// for every MapIndex below.
  void Delete(int MapIndex);
  /// Moving and re-indexing change what is drawn but ask for no repaint by themselves.
  void Move(int CurIndex, int NewIndex);
  /// Removes every entry and repaints.
  void Clear();
  ///@{
  /// The picture index of an entry, read and changed (a change asks for no repaint by
  /// itself).
  int GetImage(int MapIndex) const;
  void SetImage(int MapIndex, int Index);
  ///@}
  /// The name of an entry.
  std::string GetImageName(int MapIndex) const;
  ///@{
  /// The entry named Name (any letter case), as its position in the map or as its picture
  /// index; -1 when absent.
  int FindMapIndex(const std::string& Name) const;
  int FindImageIndex(const std::string& Name) const;
  ///@}
  /// Adds Source's entries to this map (names already here keep their index).
  virtual void Assign(const TCustomImageMap* Source);
  /// Repaints every control that shows the appointment.
  void Change();

  /// The appointment the map belongs to.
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

/// One appointment held by a schedule server.
/// Its times, texts and colours, the names of the resources (schedules) it belongs to, its
/// connections to the schedule objects of those names on each of its days, and the custom
/// pictures it shows. Applications make appointments with TKIRVAServer::dbNewAppt while
/// loading a schedule, or TKIRVAServer::RequestAppt; they move them with SetStartEnd and
/// place them with AddSchedule. Name look-ups ignore letter case.
class KIRVA_SERVER_API TKIRVAAppt : public TObject, public TKIRVATracked {
public:
  /// An empty ID makes the appointment generate one that no registered appointment has.
  /// Registers a new appointment with Server; EKIRVAServerError "Could not create
  /// Appointment object.  Server not assigned" without one. Applications use
  /// TKIRVAServer::dbNewAppt instead.
  TKIRVAAppt(TKIRVAServer* Server, const std::string& ID);
  /// Fires the server's OnDestroyAppt, disconnects from its schedules and leaves the
  /// registry.
  ~TKIRVAAppt() override;

  ///@{
  /// Where the appointment starts and ends: the day (whole part), the time of day
  /// (fraction) and both together.
  TDate StartDate() const;
  TDate EndDate() const;
  TTime StartTime() const;
  TTime EndTime() const;
  TDateTime StartDateTime() const;
  TDateTime EndDateTime() const;
  ///@}

  ///@{
  /// The text shown and edited in the day view.
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& Value);
  ///@}
  ///@{
  /// Whether an alarm is wanted; the suite only keeps it for the application.
  bool AlarmEnabled() const { return FAlarmEnabled; }
  void SetAlarmEnabled(bool Value);
  ///@}
  ///@{
  /// The alarm's advance, in the application's unit; negative values become 0.
  int AlarmAdvance() const { return FAlarmAdvance; }
  void SetAlarmAdvance(int Value);
  ///@}
  ///@{
  /// The appointment's colour; clDefault takes the day view's.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The colour of its bar at the left edge; clDefault takes the day view's.
  TColor BarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);
  ///@}
  /// The pictures this appointment shows beside its text.
  TCustomImageMap* CustomImageMap() const { return &FCustomImageMap; }
  ///@{
  /// A whole-day appointment: shown as a bar in a day view's all-day band (when the view
  /// has one) whatever its times, and kept as whole days by a calendar store. The flag
  /// changes nothing of the times; a change marks the appointment modified and repaints.
  bool AllDay() const { return FAllDay; }
  void SetAllDay(bool Value);
  ///@}
  ///@{
  /// A number for the application; the suite never reads it.
  std::int32_t Data() const { return FData; }
  void SetData(std::int32_t Value) { FData = Value; }
  ///@}
  ///@{
  /// A persistent appointment is never freed by the flush of unconnected appointments.
  bool Persistent() const { return FPersistent; }
  void SetPersistent(bool Value) { FPersistent = Value; }
  ///@}
  /// The appointment's identity in the server, fixed when it is made.
  const std::string& ID() const { return FID; }
  /// The ID folded as keys are compared (TextKey), the key of the server's registry; set
  /// when the appointment registers.
  const std::string& IDKey() const { return FIDKey; }
  /// The server that owns the appointment.
  TKIRVAServer* Server() const { return FServer; }
  /// True from the first step of destruction on; a flush must not offer it again.
  bool IsDestroying() const { return FDestroying; }

  ///@{
  /// Changed since it was last posted: the value setters and SetStartEnd set it, a post
  /// (TKIRVAServer::dbPostAppt) clears it. SetModified sets it and does nothing else.
  virtual bool Modified() const { return FModified; }
  void SetModified() { FModified = true; }
  ///@}

  /// The only way to move or resize the appointment.
  /// Moves or sizes the appointment, reconnects it to the schedules of its new days, marks
  /// it modified and refreshes the views. EKIRVAServerError "Invalid start and end dates"
  /// when it would end on an earlier day, "Invalid start and end times" when on one day it
  /// would not start before it ends (an end at 00:00 is 23:59:59); either way nothing
  /// changes.
  void SetStartEnd(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate, TDateTime EndTime);

  /// Makes the appointment belong to the resource Name (if it does not yet), connects it to
  /// that resource's schedules on its days and posts it (unless the server is loading or
  /// refreshing).
  void AddSchedule(const std::string& Name);
  /// The opposite of AddSchedule: disconnects from those schedules and posts.
  void RemoveSchedule(const std::string& Name);
  ///@{
  /// Replaces (or empties) the resource names, marks the appointment modified and
  /// reconnects it.
  void AssignSchedules(const TStrings& Names);
  void ClearSchedules();
  ///@}
  /// Empties the resource names and reconnects without marking the appointment modified.
  void InternalClearSchedules();
  ///@{
  /// The resource names, in the order they were added: their number, one by index, and the
  /// index of a name (-1 when absent).
  int ScheduleCount() const { return static_cast<int>(FSchedules.size()); }
  std::string GetSchedule(int Index) const;
  int IndexOfSchedule(const std::string& Name) const;
  ///@}
  /// Belongs to more than one resource; the day view shows the shared picture for it.
  bool Shared() const { return ScheduleCount() > 1; }

  ///@{
  /// Connection upkeep: Connect and Disconnect add and remove one schedule object (and the
  /// appointment in that schedule's list); CheckConnections makes the connections match the
  /// names and days, disconnecting what no longer fits and connecting the existing
  /// schedules that do.
  void Connect(TKIRVASched* Schedule);
  void Disconnect(TKIRVASched* Schedule);
  void CheckConnections();
  ///@}
  ///@{
  /// The schedule objects the appointment is connected to, in the order they connected:
  /// their number, one by index, and whether one is among them.
  int ConnectionCount() const { return static_cast<int>(FConnections.size()); }
  TKIRVASched* GetConnection(int Index) const;
  bool IsConnectedTo(const TKIRVASched* Schedule) const;
  ///@}

  ///@{
  /// Asks the server to refresh every control and component that shows the appointment
  /// (TKIRVAServer::RefreshConnections); both do the same.
  void Change();
  void RefreshControls();
  ///@}

  ///@{
  /// The server's dbPostAppt, dbDeleteAppt and dbRefreshAppt for this appointment: the
  /// application writes, deletes or reloads it in its store.
  void Post();
  void Delete();
  void Refresh();
  ///@}

  /// Copies Source's resource names (added to its own), pictures, times, the all-day flag,
  /// description, alarm and colours.
  virtual void Assign(const TKIRVAAppt* Source);

  /// The notification protocol's receiver: connection and disconnection requests of
  /// schedules, sncPostAppt (clears Modified) and sncDeleteAppt (DeleteApptNotification);
  /// other codes are ignored.
  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  /// Passes a notification to Server; EKIRVAServerError "Server notification failed.
  /// Server not assigned" when it is nullptr.
  void NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code);
  /// Passes a notification to Schedule; EKIRVAServerError "Schedule notification failed.
  /// Schedule not assigned" when it is nullptr.
  void NotifySchedule(TKIRVASched* Schedule, TObject* Sender, TKIRVAServNotifyCode Code);
  /// Drops every resource name and connection of an appointment the application deleted,
  /// posting nothing.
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
  bool FAllDay = false;
  int FAlarmAdvance = 0;
  // Part of the appointment itself: one allocation fewer for each of many thousands.
  mutable TCustomImageMap FCustomImageMap{this};
  std::int32_t FData = 0;
  bool FPersistent = false;
  TColor FColor;
  TColor FBarColor;
  std::string FID;
  std::string FIDKey;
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

/// How the server's registry of IDs reads an appointment's key.
inline const std::string& ApptIDKeyOf(const TKIRVAAppt* Appt) { return Appt->IDKey(); }

/// The last day of Date's month, as a whole date.
KIRVA_SERVER_API TDateTime EndOfMonth(TDateTime Date);

}  // namespace kirva
