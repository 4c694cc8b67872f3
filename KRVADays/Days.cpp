// The day view's frame: construction, the published properties and their setters, focus and
// the selected appointment, the server's notifications, loading and resizing.

#include "KRVADays/Days.h"

#include <algorithm>

#include "Framework/BackendWindows.h"
#include "KRVADays/DaysAccess.h"
#include "KRVADays/DaysEdit.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

namespace {
constexpr std::uint32_t kBorderStyleBit = 0x00800000;  // WS_BORDER
constexpr std::uint32_t kClipChildrenBit = 0x02000000;
// Unlike the two bits above, this one belongs to the extended styles: CreateParams puts it into
// ExStyle, not Style.
constexpr std::uint32_t kClientEdgeBit = 0x00000200;
constexpr TColor kRed = 0x0000FF;

// Bold is added to the style the font already has, so other style flags survive. The constructor
// uses this to set the selected headers apart from the plain ones.
void MakeSelectedFont(TFont* Font) {
  Font->SetColor(kRed);
  Font->SetStyle(Font->Style() + TFontStyles{fsBold});
}
}  // namespace

TKIRVADaysOptions DefaultDaysOptions() { return TKIRVADaysOptions::FromBits(24175); }

TKIRVADays::TKIRVADays(TComponent* AOwner) : TKIRVAControl(AOwner) {
  SetControlStyle(ControlStyle() +
                  TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(false);
  FOptions = DefaultDaysOptions();

  // Both bars start hidden, and are hidden before they get a parent, because CheckSBVis decides
  // later which are needed. OnScroll hands Pos on by reference, so whatever ScrollBarScroll writes
  // into it reaches the bar.
  const auto MakeBar = [this](TScrollBarKind Kind) {
    auto* Bar = new TKIRVADaysScrollBar(this);
    Bar->SetVisible(false);
    Bar->SetKind(Kind);
    Bar->SetTabStop(false);
    Bar->SetParent(this);
    Bar->OnScroll = [this](TObject* Sender, TScrollCode Code, int& Pos) {
      ScrollBarScroll(Sender, Code, Pos);
    };
    return Bar;
  };
  FVertScrollBar = MakeBar(sbVertical);
  FHorzScrollBar = MakeBar(sbHorizontal);

  FHdrAttr = std::make_unique<TKIRVADaysHdrAttr>(this);
  FSelHdrAttr = std::make_unique<TKIRVADaysHdrAttr>(this);
  MakeSelectedFont(FSelHdrAttr->Font());
  FGroupHdrAttr = std::make_unique<TKIRVADaysHdrAttr>(this);
  FSelGroupHdrAttr = std::make_unique<TKIRVADaysHdrAttr>(this);
  MakeSelectedFont(FSelGroupHdrAttr->Font());
  FFancyRowHdrAttr = std::make_unique<TKIRVADaysFancyRowHdrAttr>(this);
  FSelFancyRowHdrAttr = std::make_unique<TKIRVADaysFancyRowHdrAttr>(this);
  FSelFancyRowHdrAttr->SetTickColor(kRed);
  MakeSelectedFont(FSelFancyRowHdrAttr->MinorFont());
  MakeSelectedFont(FSelFancyRowHdrAttr->MajorFont());
  FSelCellAttr = std::make_unique<TSelCellAttr>(this);
  FApptBar = std::make_unique<TKIRVADaysApptBar>(this);
  FCols = std::make_unique<TKIRVADaysCols>(this);
  FEditor = new TInPlaceApptEditor(this);
  FThresholds = std::make_unique<TKIRVADaysThresholds>(this);
  FPrimeTime = std::make_unique<TKIRVADaysPrimeTime>(this);
  FApptAttr = std::make_unique<TKIRVADaysApptAttr>(this);
  FSelApptAttr = std::make_unique<TKIRVADaysApptAttr>(this);
  FTemplate = std::make_unique<TKIRVADaysTemplate>(this);
  FGrabHandles = std::make_unique<TKIRVADaysGrabHandles>(this);
  FHintProps = std::make_unique<TKIRVAHintProps>(this);
  FHint = new TKIRVAHint(this);
  FHint->SetHintProps(FHintProps.get());
  // Resize returns early while this pointer is null, so it has to be created after every part that
  // a resize touches. A part added to the constructor that Resize uses belongs above this line.
  FPaintBuffer = std::make_unique<TBitmap>();
  // Sized last: the resize that follows places the scroll bars and decides which are
  // needed, so everything it touches has to exist.
  SetBounds(Left(), Top(), 400, 300);
}

TKIRVADays::~TKIRVADays() {
  Destroying();
  FAccessible.reset();
  // Let go of the server while every part still exists: releasing the schedules
  // disconnects the columns, which touches the maps, the template and the focus.
  SetServer(nullptr);
  // The view does not own the appointment. The pointer is cleared directly, since SetSelAppt would
  // fire selection events on a control that is going away.
  FSelAppt = nullptr;
  // The columns are cleared while FCols still points at the collection. The reset of a unique_ptr
  // nulls the pointer before it deletes, so code reached from a column's teardown through FCols
  // would then find null.
  FCols->Clear();
  FCols.reset();
  FTemplate.reset();
}

void TKIRVADays::Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) {
  Major = 1;
  Minor = 2;
  Release = 0;
}

// Assembled from Ver, so the numbers are kept in one place and the text follows them: 1, 2, 0
// gives "1.2.0".
std::string TKIRVADays::VerStr() {
  std::uint16_t Major = 0, Minor = 0, Release = 0;
  Ver(Major, Minor, Release);
  return IntToStr(Major) + "." + IntToStr(Minor) + "." + IntToStr(Release);
}

// The order matters: CheckSBParams sets ranges only on the bars that show, so visibility has to be
// settled first. Callers that need to know whether the columns were divided again call CheckSBVis
// themselves, because its result is dropped here.
void TKIRVADays::CheckScrollBars() {
  CheckSBVis();
  CheckSBParams();
}

// ---- published properties --------------------------------------------------------------

void TKIRVADays::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // CreateParams reads the border style only while a window is being created, so an existing
  // window has to be made again to show the change.
  RecreateWnd();
}

void TKIRVADays::SetAutoSizeCols(bool Value) {
  if (Value == FAutoSizeCols) return;
  FAutoSizeCols = Value;
  // CheckSBVis returns true when it has already divided the columns again, and then a second
  // ResizeCols is not needed. Turning the option off leaves the widths as they stand.
  if (Value && !CheckSBVis()) FCols->ResizeCols();
}

void TKIRVADays::SetGranularity(int Value) {
  // The handler may change Value, so clamping comes afterwards and a handler cannot bring in a
  // granularity that is not allowed.
  if (OnGranularityChanging) OnGranularityChanging(this, Value);
  Value = ClampGranularity(Value);
  // Keeps a whole day of rows below 32768 pixels. At 30 minutes there are 48 rows and the cap is
  // 682; at 1 minute there are 1440 rows and the cap is 22, so the default height of 25 drops to
  // 22.
  const int MaxRowHeight = 32767 / ((60 / Value) * 24);
  // Stored directly: at a granularity the rows do not exist for yet, the setter's own
  // clamps (which read the present row count) do not apply.
  if (FRowHeight > MaxRowHeight) FRowHeight = MaxRowHeight;
  if (Value == FGranularity) return;
  // Read before FGranularity changes, because RowToTime and TimeToRow both use the current
  // granularity. The same row number means another time afterwards.
  const TDateTime TopTime = RowToTime(FTopRow);
  const int OldGranularity = FGranularity;
  FGranularity = Value;
  // The selection is stored as row numbers of the old granularity, which would mark other times
  // under the new one, so it is dropped and not converted.
  ClearSelection();
  if (Loading()) return;
  FCols->RefreshMaps();
  // Puts the same time back at the top. With row 16 on top at 30 minutes, the time is 8:00; at 15
  // minutes that is row 32. The limit keeps the result on an existing row.
  const int NewTop = std::min(TimeToRow(TopTime), RowCount() - 1);
  if (NewTop != FTopRow) SetTopRow(NewTop);
  RemapFocusedRow(OldGranularity);
  CheckScrollBars();
  Invalidate();
  if (OnGranularityChanged) OnGranularityChanged(this);
}

// Converts the stored focus by way of its time: row 17 at 30 minutes is 8:30, which is row 34 at
// 15 minutes. The old granularity is passed in because FGranularity already holds the new one. The
// field is written directly, so no input focus is taken, nothing scrolls and OnFocusedRowChanged
// does not fire; -1 stays -1.
void TKIRVADays::RemapFocusedRow(int OldGranularity) {
  if (FFocusedRow < 0) return;
  const TDateTime Time = TDaysRowRules(OldGranularity).RowToTime(FFocusedRow);
  FFocusedRow = std::min(TimeToRow(Time), RowCount() - 1);
}

void TKIRVADays::SetColHdrHeight(int Value) {
  TRect R = GetAdjClientRect();
  // The upper limit is applied first and the lower one last, so a client area without any height
  // still gives a header of 1 pixel.
  if (Value > R.Height()) Value = R.Height();
  if (Value <= 0) Value = 1;
  if (Value == FColHdrHeight) return;
  FColHdrHeight = Value;
  AlignScrollBars();
  if (Loading()) return;
  CheckScrollBars();
  Invalidate();
}

void TKIRVADays::SetCols(const TKIRVADaysCols* Value) { FCols->Assign(Value); }

void TKIRVADays::SetMinColWidth(int Value) {
  // Clamped before the comparison, so asking for 3 while the minimum is already 5 counts as no
  // change.
  if (Value < 5) Value = 5;
  if (Value == FMinColWidth) return;
  FMinColWidth = Value;
  if (!Loading()) FCols->EnsureMinColWidth();
}

void TKIRVADays::SetMinRowHeight(int Value) {
  if (Value < 5) Value = 5;
  if (Value == FMinRowHeight) return;
  FMinRowHeight = Value;
  // FMinRowHeight is stored before this call because SetRowHeight reads it as its lower limit.
  // Rows that are already tall enough are left alone.
  if (FRowHeight < Value) SetRowHeight(Value);
}

void TKIRVADays::SetOptions(TKIRVADaysOptions Value) {
  FOptions = Value;
  Invalidate();
}

void TKIRVADays::SetRowHdrWidth(int Value) {
  const int MaxWidth = ClientWidth() - (FVisibleScrollBars.Contains(vsbVert)
                                            ? FVertScrollBar->Width()
                                            : 0);
  if (Value > MaxWidth) Value = MaxWidth;
  if (Value <= 0) Value = 1;
  if (Value == FRowHdrWidth) return;
  FRowHdrWidth = Value;
  AlignScrollBars();
  if (!FAutoSizeCols) {
    // A wider or narrower row header changes the width left for the columns. Fixed widths only
    // need the scroll bars decided again; shared widths are divided again, unless CheckSBVis did
    // so or a horizontal bar is showing.
    CheckSBVis();
  } else if (!CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz)) {
    FCols->ResizeCols();
  }
  CheckSBParams();
  Invalidate();
}

// The limits are applied in order and a later one wins: the minimum beats the data height, and the
// cap for a whole day beats both. At 1 minute per row the cap is 32767 / 1440 = 22, so rows stay
// at 22 even with a MinRowHeight of 30.
void TKIRVADays::SetRowHeight(int Value) {
  const int DataHeight = GetDataHeight();
  if (Value > DataHeight) Value = DataHeight;
  if (Value < FMinRowHeight) Value = FMinRowHeight;
  if (Value <= 0) Value = 1;
  if (Value > 32767 / RowCount()) Value = 32767 / RowCount();
  if (Value == FRowHeight) return;
  FRowHeight = Value;
  if (Loading()) return;
  CheckScrollBars();
  Invalidate();
}

void TKIRVADays::SetTemplate(const TKIRVADaysTemplate* Value) { FTemplate->Assign(Value); }

// Attribute objects are never replaced: the given values are copied in, and the copy's own
// change notice repaints.
#define KIRVA_DAYS_ATTR_SETTER(Name, Type)                  \
  void TKIRVADays::Set##Name(const Type* Value) {           \
    F##Name->Assign(Value);                                 \
    Invalidate();                                           \
  }
KIRVA_DAYS_ATTR_SETTER(ApptAttr, TKIRVADaysApptAttr)
KIRVA_DAYS_ATTR_SETTER(SelApptAttr, TKIRVADaysApptAttr)
KIRVA_DAYS_ATTR_SETTER(HdrAttr, TKIRVADaysHdrAttr)
KIRVA_DAYS_ATTR_SETTER(SelHdrAttr, TKIRVADaysHdrAttr)
KIRVA_DAYS_ATTR_SETTER(FancyRowHdrAttr, TKIRVADaysFancyRowHdrAttr)
KIRVA_DAYS_ATTR_SETTER(SelFancyRowHdrAttr, TKIRVADaysFancyRowHdrAttr)
KIRVA_DAYS_ATTR_SETTER(SelCellAttr, TSelCellAttr)
KIRVA_DAYS_ATTR_SETTER(ApptBar, TKIRVADaysApptBar)
KIRVA_DAYS_ATTR_SETTER(GrabHandles, TKIRVADaysGrabHandles)
#undef KIRVA_DAYS_ATTR_SETTER

void TKIRVADays::SetPrimeTime(const TKIRVADaysPrimeTime* Value) { FPrimeTime->Assign(Value); }
void TKIRVADays::SetThresholds(const TKIRVADaysThresholds* Value) {
  FThresholds->Assign(Value);
}
void TKIRVADays::SetKIRVAHintProps(const TKIRVAHintProps* Value) { FHintProps->Assign(Value); }

void TKIRVADays::SetApptBuffer(int Value) {
  FApptBuffer = std::max(Value, 0);
  Invalidate();
}

void TKIRVADays::SetColTitleStyle(TColTitleStyle Value) {
  FColTitleStyle = Value;
  Invalidate();
}

void TKIRVADays::SetGridLineColor(TColor Value) {
  FGridLineColor = Value;
  Invalidate();
}

void TKIRVADays::SetRowHdrType(TRowHdrType Value) {
  FRowHdrType = Value;
  Invalidate();
}

void TKIRVADays::SetAllDayBand(bool Value) {
  if (Value == FAllDayBand) return;
  FAllDayBand = Value;
  // Which appointments the rows hold changes with it.
  FCols->RefreshMaps();
  // The band is cached, so it is marked stale before BandResized asks for its height; in the other
  // order the rows would be placed by the old band.
  BandChanged();
  BandResized();
  Invalidate();
}

void TKIRVADays::SetBandMaxLanes(int Value) {
  Value = std::max(Value, 1);
  if (Value == FBandMaxLanes) return;
  FBandMaxLanes = Value;
  BandChanged();
  BandResized();
  Invalidate();
}

void TKIRVADays::SetBandBarHeight(int Value) {
  Value = std::max(Value, 1);
  if (Value == FBandBarHeight) return;
  FBandBarHeight = Value;
  // There is no BandChanged call here, unlike in the other band setters: the bars themselves are
  // the same, and the cached band is built again anyway when the lane limit differs.
  BandResized();
  Invalidate();
}

void TKIRVADays::SetBandExpanded(bool Value) {
  if (Value == FBandExpanded) return;
  FBandExpanded = Value;
  BandChanged();
  BandResized();
  Invalidate();
}

void TKIRVADays::SetSystemColors(bool Value) {
  if (Value == FSystemColors) return;
  FSystemColors = Value;
  Invalidate();
}

void TKIRVADays::SetTopRow(int Value) {
  if (Value > RowCount() - 1) Value = RowCount() - 1;
  if (Value == FTopRow) return;
  // Values past the end were cut to the last row above, so only negative ones get here. Nothing
  // has been changed yet when this raises.
  if (Value < 0) throw EKIRVADaysError("Row index out of bounds");
  CloseOverflowList();  // it lies beside a marker that moves
  FTopRow = Value;
  FVertScrollBar->SetPosition(Value);
  CheckSBVis();
  Invalidate();
}

void TKIRVADays::SetLeftCol(int Value) {
  if (Value == FLeftCol) return;
  CloseOverflowList();
  if (FCols->Count() == 0) {
    // Without columns, -1 is the only valid index. With 4 columns the check below accepts 0 to 3,
    // and -1 is refused.
    if (Value != -1) throw EKIRVADaysError("Column index out of bounds");
    FLeftCol = Value;
    Invalidate();
    return;
  }
  if (Value < 0 || Value > FCols->Count() - 1)
    throw EKIRVADaysError("Column index out of bounds");
  FLeftCol = Value;
  FHorzScrollBar->SetPosition(Value);
  // During a batch update of the columns the index and the bar's position are stored, but the
  // scroll bar check and the repaint are left out.
  if (FCols->Updating()) return;
  CheckScrollBars();
  Invalidate();
}

void TKIRVADays::SetDateFormat(const std::string& Value) {
  if (Value == DateFormat()) return;
  TKIRVAControl::SetDateFormat(Value);
  FCols->UpdateTitles();
  Invalidate();
}

// ---- focus and the selected appointment ------------------------------------------------

int TKIRVADays::FocusedRow() const { return Focused() ? FFocusedRow : -1; }
int TKIRVADays::FocusedCol() const { return Focused() ? FFocusedCol : -1; }

void TKIRVADays::SetFocusedRow(int Value) {
  if (Value == FFocusedRow) return;
  if (Value < -1 || Value >= RowCount()) throw EKIRVADaysError("Row index out of bounds");
  FFocusedRow = Value;
  if (CanFocus()) SetFocus();
  // While an appointment is selected, moving the focus does not scroll to the row, so the view
  // stays where it is.
  if (!FSelAppt && Value >= 0) RowInView(Value);
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  Invalidate();
}

void TKIRVADays::SetFocusedCol(int Value) {
  if (Value == FFocusedCol) return;
  if (Value < -1 || Value >= FCols->Count())
    throw EKIRVADaysError("Column index out of bounds");
  FFocusedCol = Value;
  if (CanFocus()) SetFocus();
  // During a batch update the new column is stored without scrolling, event or repaint, so
  // OnFocusedColChanged handlers do not hear of such a change.
  if (FCols->Updating()) return;
  if (Value >= 0) ColInView(Value);
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  Invalidate();
}

TKIRVASched* TKIRVADays::GetFocusedSchedule() const {
  const int Col = FocusedCol();
  // FocusedCol gives -1 without the input focus. The upper test guards against a stored index that
  // is past the present number of columns.
  if (Col < 0 || Col >= FCols->Count()) return nullptr;
  return FCols->Items(Col)->Schedule();
}

void TKIRVADays::SetSelAppt(TKIRVAAppt* Appt) {
  // Fires before the comparison, because the handler may replace Appt or set it to null. It
  // therefore also fires when the appointment asked for is the one selected already.
  if (OnSelectingAppt) OnSelectingAppt(this, Appt);
  if (Appt == FSelAppt) return;
  // The edit is finished while FSelAppt still holds the old appointment. OnSelectAppt below also
  // runs before the change, so its handlers see the old selection in SelAppt and the new one as an
  // argument.
  if (Editing()) FinishEditAppt();
  if (OnSelectAppt) OnSelectAppt(this, FSelAppt, Appt);
  FSelAppt = Appt;
  // Nothing selected stays out of sight: a bar the full band hides opens it.
  if (Appt && ApptInBand(Appt) && !FBandExpanded) {
    const TDaysBand& B = Band();
    for (const TDaysBandBar& Bar : B.Bars())
      if (Bar.Appt == Appt && !B.Drawn(Bar)) {
        // Opening the band makes the cached one stale, and B and Bar refer into it, so the loop
        // has to end here without touching either again. One hidden bar is reason enough to open
        // it.
        SetBandExpanded(true);
        break;
      }
  }
  if (OnSelectedAppt) OnSelectedAppt(this);
  Invalidate();
}

// ---- server notifications --------------------------------------------------------------

void TKIRVADays::SetServer(TKIRVAServer* Value) {
  if (Value == Server()) return;
  // While loading, the columns are not connected below, because Loaded does that once the template
  // has made them.
  TKIRVAControl::SetServer(Value);
  // A control built in code often gets its server last: its columns connect now.
  if (Value && !Loading() && !ComponentState().Contains(csDestroying))
    for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->Connect();
}

void TKIRVADays::ReqSchedNotification(TKIRVASched* Schedule) {
  TKIRVAControl::ReqSchedNotification(Schedule);
  if (!Schedule) return;
  // In column order; a column that a handler reached from an earlier one freed or
  // renamed is passed over.
  const TSchedKey Key = Schedule->Key();
  // Connect can run handlers that free columns, so HasColOf must be asked before Col is
  // dereferenced. Key is a copy, so the loop does not need Schedule again.
  for (TKIRVADaysCol* Col : FCols->ColsOf(Key))
    if (FCols->HasColOf(Key, Col) && !Col->Connected()) Col->Connect();
}

void TKIRVADays::RelSchedNotification(TKIRVASched* Schedule) {
  ReleasedByServer(Schedule);
  TKIRVAControl::RelSchedNotification(Schedule);
}

void TKIRVADays::DestroyApptNotification(TKIRVAAppt* Appt) {
  if (Appt && Appt == FKeyAppt.Get()) CancelKeyGesture();
  // An editor on the appointment that goes has nothing left to write to, whether or not
  // it is the selected one: a program may edit any appointment a column shows.
  if (Appt && FEditor && FEditor->Appt() == Appt) FEditor->Abandon();
  if (Appt && OverflowListShown()) {
    std::erase(FOverflowList.Appts, Appt);
    if (FOverflowList.Appts.empty()) CloseOverflowList();
  }
  if (Appt && Appt == FSelAppt) {
    // The appointment is going: no handler may keep it selected, and an editor open on it
    // has nothing left to write to.
    if (Editing()) FEditor->Abandon();
    TKIRVAAppt* Old = FSelAppt;
    if (OnSelectAppt) OnSelectAppt(this, Old, nullptr);
    // Written directly and not through SetSelAppt, which would fire OnSelectingAppt, whose handler
    // could choose something else, and would finish an open edit by writing to the appointment
    // that is going.
    FSelAppt = nullptr;
    if (OnSelectedAppt) OnSelectedAppt(this);
    Invalidate();
  }
  TKIRVAControl::DestroyApptNotification(Appt);
}

void TKIRVADays::RefreshControl() {
  // What a marker hid may have moved, or be shown now.
  CloseOverflowList();
  FCols->RefreshMaps();
  // A band that grew or shrank moves the rows and the vertical bar's top.
  if (FAllDayBand) PostBandCheck();
  TKIRVAControl::RefreshControl();
}

void TKIRVADays::CNRequestRefresh(TCNRequestRefresh& Message) {
  for (int I = 0; I < FCols->Count(); ++I) {
    TKIRVADaysCol* Col = FCols->Items(I);
    if (!Message.Schedule || Col->Schedule() == Message.Schedule) Col->RefreshMap();
  }
  // A bar can run across several columns, so the band is stale as a whole even when only one
  // column's map was refreshed.
  BandChanged();
  TKIRVAControl::CNRequestRefresh(Message);
}

void TKIRVADays::UpdateDesigner() {
  if (Designing() && HandleAllocated() && !ComponentState().Contains(csUpdating))
    DesignerModified();
}

// ---- loading, window, size -------------------------------------------------------------

void TKIRVADays::Loaded() {
  // LeftCol is -1 while there is no column, which is no position for the bar.
  if (FLeftCol >= 0) FHorzScrollBar->SetPosition(FLeftCol);
  FVertScrollBar->SetPosition(FTopRow);
  TKIRVAControl::Loaded();
  CheckScrollBars();
  FTemplate->LoadedLinear();
  FTemplate->UpdateGrid();
  FCols->SetPrevCount(FCols->Count());
  // The stored index may not match the columns there are now. A stored 6 with 4 columns becomes 3,
  // and with none becomes -1; the next line turns -1 into 0 once there is a column to show.
  if (FLeftCol >= FCols->Count()) FLeftCol = FCols->Count() - 1;
  if (FLeftCol < 0 && FCols->Count() > 0) FLeftCol = 0;
  for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->Connect();
  AlignScrollBars();
  // Checked a second time because the first check ran before the template had made its columns,
  // and their number decides which bars are needed and their ranges.
  CheckScrollBars();
}

void TKIRVADays::Resize() {
  // The constructor sets the size before the parts a resize touches exist.
  if (!FPaintBuffer) return;
  if (Editing()) FinishEditAppt();
  AlignScrollBars();
  if (!Loading()) {
    const int DataHeight = GetDataHeight();
    // Rows are only ever lowered here: growing the view does not raise them again. A view squeezed
    // to no data height is skipped, since its rows would otherwise drop to the minimum and stay
    // there.
    if (DataHeight > 0 && DataHeight < FRowHeight) SetRowHeight(DataHeight);
    FCols->EnsureMaxColWidth();
    if (FAutoSizeCols) {
      if (!CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz)) FCols->ResizeCols();
    } else {
      CheckSBVis();
    }
  }
  CheckSBParams();
  TKIRVAControl::Resize();
  if (OnResize) OnResize(this);
}

void TKIRVADays::ChangeScale(int M, int D) {
  if (Editing()) FinishEditAppt();
  // The control's own font and its children (the scroll bars, the editor) first: the
  // attributes that follow the font copy it at its new resolution.
  TKIRVAControl::ChangeScale(M, D);
  // MulDiv rounds to the nearest whole number: from 96 to 120 a row height of 25 becomes 31 and a
  // header width of 75 becomes 94. Min keeps small sizes from shrinking below their limit.
  const auto Scaled = [M, D](int V, int Min) { return std::max(MulDiv(V, M, D), Min); };
  // Stored as they are, as while loading: the setters' limits belong to the client size of
  // the moment, which scales too.
  FRowHdrWidth = Scaled(FRowHdrWidth, 1);
  FColHdrHeight = Scaled(FColHdrHeight, 1);
  FGroupHdrHeight = Scaled(FGroupHdrHeight, 0);
  FDefColWidth = Scaled(FDefColWidth, 5);
  FMinColWidth = Scaled(FMinColWidth, 5);
  FMinRowHeight = Scaled(FMinRowHeight, 5);
  // FMinRowHeight is scaled on the line above because it is the lower limit here. The cap for a
  // whole day below 32768 pixels is applied last, so it wins over the minimum, as in SetRowHeight.
  FRowHeight = std::min(Scaled(FRowHeight, FMinRowHeight), std::max(1, 32767 / RowCount()));
  FApptBuffer = Scaled(FApptBuffer, 0);
  for (TKIRVADaysHdrAttr* A : {FHdrAttr.get(), FSelHdrAttr.get(), FGroupHdrAttr.get(), FSelGroupHdrAttr.get()})
    A->ChangeScale(M, D);
  FFancyRowHdrAttr->ChangeScale(M, D);
  FSelFancyRowHdrAttr->ChangeScale(M, D);
  FApptAttr->ChangeScale(M, D);
  FSelApptAttr->ChangeScale(M, D);
  FSelCellAttr->ChangeScale(M, D);
  FApptBar->ChangeScale(M, D);
  FGrabHandles->ChangeScale(M, D);
  FThresholds->ChangeScale(M, D);
  // Only fixed widths are scaled one by one. Shared widths follow from dividing the data width,
  // which happens further down.
  if (!FAutoSizeCols)
    for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->SetWidth(MulDiv(FCols->Items(I)->Width(), M, D));
  AlignScrollBars();
  if (Loading()) return;
  FCols->EnsureMinColWidth();
  if (FAutoSizeCols && !CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz)) FCols->ResizeCols();
  CheckScrollBars();
  Invalidate();
}

void TKIRVADays::CreateParams(TCreateParams& Params) {
  TKIRVAControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) {
      Params.ExStyle |= kClientEdgeBit;
    } else {
      Params.Style |= kBorderStyleBit;
    }
  }
  // The scroll bars are child windows inside the client area; clipping keeps the painting of the
  // whole view from drawing over them.
  Params.Style |= kClipChildrenBit;
}

void TKIRVADays::FontChanged() {
  FHdrAttr->ParentFontChanged();
  FSelHdrAttr->ParentFontChanged();
  FGroupHdrAttr->ParentFontChanged();
  FSelGroupHdrAttr->ParentFontChanged();
  FApptAttr->ParentFontChanged();
  FSelApptAttr->ParentFontChanged();
  TKIRVAControl::FontChanged();
  Invalidate();
}

void TKIRVADays::EnabledChanged() {
  TKIRVAControl::EnabledChanged();
  FVertScrollBar->SetEnabled(Enabled());
  FHorzScrollBar->SetEnabled(Enabled());
  Invalidate();
  // CheckSBParams only notes an update while the control is disabled, so it is made up for here.
  // The flag is cleared first, so that a new request noted during the call is not lost.
  if (Enabled() && FSBUpdatePending) {
    FSBUpdatePending = false;
    CheckSBParams();
  }
}

}  // namespace kirva
