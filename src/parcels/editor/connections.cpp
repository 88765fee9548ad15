// Connection editing inside the edit set: adding, deleting, modifying and
// splitting boundary connections by pointing, by point numbers (the
// by-numbers window), undoing the last deletion, and laying a division line
// across a parcel.
//
// Everything here changes only the group's loaded lists and the states kept
// on their items, never the base, with one exception: the new end point of
// a division line, which the point-adding window writes under its own
// checks. The states, the table slots and the point states are changed
// under the group's model lock held exclusively (the redraw thread reads
// them); the lock is never held while the loading service runs (it takes
// the lock itself) nor while drawing (drawing waits for the redraw thread).
// GUI thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/planegeom.h"
#include "foundation/geometry/realgeom.h"
#include "parcels/editor/division.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/editor/newpoint.h"
#include "parcels/windows/bynumberswnd.h"
#include "parcels/windows/selectpointwnd.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"
#include "shell/document/cadastral.h"
#include "view/core/tvview.h"
#include "view/tools/krzyz.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace connections {

using namespace editstate;

constexpr char kAddPrompt[] = "Wskaż początkowy punkt nowego pałączenia|Wskaż końcowy punkt nowego połączenia";
constexpr char kDeletePrompt[] = "Wskaż połączenie, które chcesz usunąć";
constexpr char kModifyPrompt[] = "Wskaż pałączenie, które chcesz modyfikować|Wskaż końcowy punkt nowego połączenia";
constexpr char kSplitPrompt[] = "Wskaż punkt i połączenie, które chcesz podzielić";
constexpr char kStartHint[] = "  (Punkt początkowy: ";
constexpr char kTooManyConnections[] = "Zbyt dużo połączeń";
constexpr char kNoMemory[] = "Brak pamięci";
constexpr char kErrorCaption[] = "Błąd";
constexpr char kTwoPoints[] = "Wskazano dwa punkty";
constexpr char kBorderNotSplit[] = "Połączenie graniczne spośród edytowanych nie może być podzielone";
constexpr char kNotOnConnection[] = "Wskazany punkt nie znajduje się na wskazanym połączeniu";
constexpr unsigned kStopBox = platform::MB_OK | platform::MB_ICONERROR;
// More edit-set points than this in one pick box refuse the pick.
constexpr std::size_t kMaxPickCandidates = 5;
// The most decimals the document's setting gives.
constexpr std::uint8_t kMaxSplitDecimals = 6;
// A split takes two new connections.
constexpr std::int32_t kSplitRoom = 2;

// States that can be picked, deleted and split.
bool Pickable(std::uint8_t State) {
  return State == kEdited || State == kEditedSame || State == kBorder || State == kBorderSame || State == kNew;
}

// The state a deletion in the editor gives a connection of State with
// Users parcels along it; State itself when it cannot be deleted (a border
// shared with a parcel outside the edit set, a connection not edited or
// already dead).
std::uint8_t DeletedState(std::uint8_t State, std::uint8_t Users) {
  switch (State) {
    case kEdited: return kDeleted;
    case kEditedSame: return kDeletedSame;
    case kBorder: return Users == 1 ? kDeleted : State;
    case kBorderSame: return Users == 1 ? kDeletedSame : State;
    case kNew: return kNewDeleted;
    default: return State;
  }
}

// The colour a live connection of State is drawn in by the editor.
std::uint32_t StateColour(const TConfig& S, std::uint8_t State) {
  if (State == kBorder || State == kBorderSame) return S.BoundaryConnectionColour;
  if (State == kNew) return S.NewConnectionColour;
  return S.EditedConnectionColour;
}

// The pick box: P plus and minus the step.
TRealRect PickBox(const TRealPoint& P, const TRealPoint& Step) {
  return RealRect(P.X - Step.X, P.Y - Step.Y, P.X + Step.X, P.Y + Step.Y);
}

// Whether (X, Y) lies inside the pick box, borders excluded.
bool InPick(double X, double Y, const TRealPoint& P, const TRealPoint& Step) {
  return std::fabs(X - P.X) < Step.X && std::fabs(Y - P.Y) < Step.Y;
}

// The group's connection table, or null.
THashTable* Table(TLotsDB& Group) { return Group.HasLists() ? Group.Service().ConnectionTable.get() : nullptr; }

// The first slot of Table holding Value; -1 when none does.
std::int32_t SlotHolding(const THashTable& Table, std::int32_t Value) {
  for (std::int32_t s = 0; s < Table.Slots.Count(); ++s)
    if (Table.Slots.Get(s) == Value) return s;
  return -1;
}

// Slot when it holds Value, else the first slot that does (-1: none).
std::int32_t CheckedSlot(const THashTable& Table, std::int32_t Slot, std::int32_t Value) {
  if (Slot >= 0 && Slot < Table.Slots.Count() && Table.Slots.Get(Slot) == Value) return Slot;
  return SlotHolding(Table, Value);
}

// Whether both ends of C are points of the list.
bool EndsValid(const TMConnection& C, std::int32_t PointCount) {
  return C.PointLo >= 0 && C.PointHi >= 0 && C.PointLo < PointCount && C.PointHi < PointCount;
}

// Whether the segment of C meets Box.
bool MeetsBox(const TObjList& Points, const TMConnection& C, const TRealRect& Box) {
  const TMPointG& a = *Points.ItemAs<TMPointG>(C.PointLo);
  const TMPointG& b = *Points.ItemAs<TMPointG>(C.PointHi);
  TRealPoint p1{a.X, a.Y};
  TRealPoint p2{b.X, b.Y};
  return ClipRealSegment(p1, p2, Box);
}

// The degrees of the editor sized to the point list (counted again when
// they are absent or of another size).
void EnsureDegrees(TETObject& Editor) {
  const TObjList* points = Editor.Group().LoadedPoints();
  const std::size_t count = points != nullptr ? static_cast<std::size_t>(points->Count()) : 0;
  if (!Editor.PointDegrees || Editor.PointDegrees->size() != count) Editor.RebuildPointDegrees();
}

// The degrees of both ends of C up (Delta 1) or down (Delta -1), never
// below zero.
void BumpDegrees(TETObject& Editor, const TMConnection& C, int Delta) {
  if (!Editor.PointDegrees) return;
  std::vector<std::uint32_t>& degrees = *Editor.PointDegrees;
  for (const std::int32_t p : {C.PointLo, C.PointHi}) {
    if (p < 0 || static_cast<std::size_t>(p) >= degrees.size()) continue;
    std::uint32_t& d = degrees[static_cast<std::size_t>(p)];
    if (Delta > 0)
      ++d;
    else if (d > 0)
      --d;
  }
}

// Brings back connection C, hidden in the table while deleted, in State:
// its slot (Slot, or the first one holding its hidden value) turned back,
// the degrees up, drawn. False, nothing changed, when it is no longer
// hidden in the table or a live connection joins its points meanwhile (it
// would stand twice).
bool Revive(TETObject& Editor, TMConnection& C, std::int32_t Slot, std::int32_t State) {
  TLotsDB& group = Editor.Group();
  THashTable* table = Table(group);
  if (table == nullptr) return false;
  const std::int32_t index = group.LoadedConnections()->IndexOf(&C);
  if (index < 0) return false;
  const std::int32_t slot = CheckedSlot(*table, Slot, THashTable::HiddenSlot(index));
  if (slot < 0) return false;
  std::int32_t twinSlot = -1;
  if (group.Service().FindConnection(C.PointLo, C.PointHi, twinSlot) != nullptr) return false;
  const auto state = static_cast<std::uint8_t>(State);
  {
    std::unique_lock lock(group.Lock());
    table->Slots.Put(slot, index);
    C.SetState(state);
  }
  BumpDegrees(Editor, C, 1);
  Editor.DrawPoint(C.PointLo);
  Editor.DrawPoint(C.PointHi);
  Editor.DrawConnection(C.PointLo, C.PointHi, StateColour(group.Settings(), state));
  return true;
}

// Takes back the connections appended from Count on (a half-made one): their
// table slots emptied, the entries removed. Each was the newest in the
// table, so no probe sequence runs through its slot.
void RollBack(TLotsDB& Group, std::int32_t Count) {
  TObjList& list = *Group.LoadedConnections();
  THashTable* table = Table(Group);
  std::unique_lock lock(Group.Lock());
  for (std::int32_t i = list.Count() - 1; i >= Count; --i) {
    if (table != nullptr) {
      const std::int32_t slot = SlotHolding(*table, i);
      if (slot >= 0) {
        table->Slots.Put(slot, THashTable::kEmptySlot);
        if (table->Count > 0) --table->Count;
      }
    }
    list.Delete(i);
  }
}

// Whether the table has room for Count more connections; when not, said.
bool RoomFor(TLotsDB& Group, std::int32_t Count) {
  const THashTable* table = Table(Group);
  if (table == nullptr || table->Capacity - table->Count >= Count) return true;
  platform::MessageBox(kTooManyConnections, kErrorCaption, kStopBox);
  return false;
}

// Deletes connection Index and joins its two ends to Point instead; a
// refused deletion is said. True when it was split.
bool SplitAt(TETObject& Editor, std::int32_t Index, std::int32_t Point) {
  TLotsDB& group = Editor.Group();
  THashTable* table = Table(group);
  if (table == nullptr) return false;
  TMConnection& c = *group.LoadedConnections()->ItemAs<TMConnection>(Index);
  const bool deletable = DeletedState(c.State(), c.Users()) != c.State();
  // A split that could not add both halves would leave the connection
  // deleted: it is not begun.
  if (deletable && !RoomFor(group, kSplitRoom)) return false;
  if (!deletable || !Editor.DeleteConnection(c, SlotHolding(*table, Index))) {
    platform::MessageBox(kBorderNotSplit, "", kStopBox);
    return false;
  }
  Editor.AddConnection(c.PointLo, Point);
  Editor.AddConnection(c.PointHi, Point);
  return true;
}

// The cursor settings of the group's map view (the program's own without
// one).
const TKrzyzConf& CursorSettings(TLotsDB& Group) {
  if (auto* view = dynamic_cast<TTvView*>(&Group.View()); view != nullptr && view->KrzyzConf() != nullptr)
    return *view->KrzyzConf();
  return KrzyzConf();
}

}  // namespace connections

// --- Adding, deleting, undoing ---------------------------------------------------------------------

void TETObject::AddConnection(std::int32_t PointA, std::int32_t PointB) {
  Modified = true;
  if (PointA == PointB || !group_.HasLists()) return;
  const TObjList& points = *group_.LoadedPoints();
  if (PointA < 0 || PointB < 0 || PointA >= points.Count() || PointB >= points.Count()) return;
  TObjList& list = *group_.LoadedConnections();
  TDataBaseService& service = group_.Service();
  connections::EnsureDegrees(*this);
  const std::int32_t before = list.Count();
  // The service does nothing while an earlier error stands; that error is
  // the loading's, and stays for it.
  const std::int32_t earlier = service.ErrorCode;
  service.ErrorCode = 0;
  service.AddConnection(PointA, PointB, TMConnection::kNoLot);
  const std::int32_t error = service.ErrorCode;
  service.ErrorCode = earlier;
  if (error != 0) {
    // Only complete connections stay in the list.
    if (list.Count() > before) connections::RollBack(group_, before);
    platform::MessageBox(error == kLoadErrMemory ? connections::kNoMemory : connections::kTooManyConnections,
                         connections::kErrorCaption, connections::kStopBox);
    return;
  }
  // A live connection joins the two points already.
  if (list.Count() <= before) return;
  TMConnection& c = *list.ItemAs<TMConnection>(list.Count() - 1);
  {
    std::unique_lock lock(group_.Lock());
    c.SetState(connections::kNew);
  }
  connections::BumpDegrees(*this, c, 1);
  DrawPoint(c.PointLo);
  DrawPoint(c.PointHi);
  DrawConnection(c.PointLo, c.PointHi, group_.Settings().NewConnectionColour);
  // A deleted connection between the same points can no longer be brought
  // back: it would stand twice.
  if (LastDeleted != nullptr && LastDeleted->PointLo == c.PointLo && LastDeleted->PointHi == c.PointHi) {
    LastDeleted = nullptr;
    UpdateEditButtons();
  }
}

bool TETObject::DeleteConnection(TMConnection& Connection, std::int32_t Slot) {
  Modified = true;
  const std::uint8_t state = Connection.State();
  const std::uint8_t next = connections::DeletedState(state, Connection.Users());
  // A refusal changes nothing, the waiting undo included.
  if (next == state) return false;
  THashTable* table = connections::Table(group_);
  if (table == nullptr) return false;
  const std::int32_t index = group_.LoadedConnections()->IndexOf(&Connection);
  if (index < 0) return false;
  const std::int32_t slot = connections::CheckedSlot(*table, Slot, index);
  if (slot < 0) return false;
  const bool waited = LastDeleted != nullptr;
  {
    std::unique_lock lock(group_.Lock());
    Connection.SetState(next);
    table->Slots.Put(slot, THashTable::HiddenSlot(index));
  }
  LastDeleted = &Connection;
  LastDeletedSlot = slot;
  LastDeletedState = state;
  connections::BumpDegrees(*this, Connection, -1);
  DrawPoint(Connection.PointLo);
  DrawPoint(Connection.PointHi);
  DrawConnection(Connection.PointLo, Connection.PointHi, view_->BackgroundColour());
  if (!waited) UpdateEditButtons();
  return true;
}

void TETObject::DeleteConnectionAt(const TRealPoint& P, const TRealRect& Box, std::int32_t& Connection,
                                   std::int32_t& Slot, std::int32_t& PreviousState) {
  Connection = -1;
  Slot = -1;
  PreviousState = -1;
  if (!group_.HasLists()) return;
  const TObjList& points = *group_.LoadedPoints();
  const TObjList& list = *group_.LoadedConnections();
  double best = 1.7e308;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TMConnection& c = *list.ItemAs<TMConnection>(i);
    if (!connections::Pickable(c.State()) || !connections::EndsValid(c, points.Count())) continue;
    if (!connections::MeetsBox(points, c, Box)) continue;
    const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
    const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
    double distance = 0;
    if (b.Y == a.Y) {
      distance = std::fabs(a.Y - P.Y);
    } else {
      const double k = (a.X - b.X) / (b.Y - a.Y);
      const double c0 = -k * a.Y - a.X;
      distance = std::fabs(k * P.Y + P.X + c0) / std::sqrt(k * k + 1);
    }
    // Strictly nearer: on a tie the earlier connection stays.
    if (distance < best) {
      best = distance;
      found = i;
    }
  }
  if (found < 0) return;
  THashTable* table = connections::Table(group_);
  const std::int32_t slot = table != nullptr ? connections::SlotHolding(*table, found) : -1;
  TMConnection& c = *list.ItemAs<TMConnection>(found);
  Connection = found;
  PreviousState = c.State();
  if (DeleteConnection(c, slot)) Slot = LastDeletedSlot;
}

void TETObject::UndoDeleteConnection() {
  if (LastDeleted != nullptr) {
    TMConnection& c = *LastDeleted;
    LastDeleted = nullptr;
    connections::Revive(*this, c, LastDeletedSlot, LastDeletedState);
  }
  UpdateEditButtons();
}

// --- The tools' callbacks ------------------------------------------------------------------------

void TETObject::PickEditPoint(const TRealPoint& P, const TRealPoint& Step, std::int32_t /*Shot*/,
                              TGetPunktRes& Result) {
  Result.Code = -1;
  if (!group_.HasLists()) return;
  const TObjList& points = *group_.LoadedPoints();
  const std::int32_t count = std::min(points.Count(), EditPoints.BitCount());
  std::vector<std::int32_t> candidates;
  for (std::int32_t i = 0; i < count; ++i) {
    if (EditPoints.Get(i) == 0) continue;
    const TMPointG& point = *points.ItemAs<TMPointG>(i);
    if (!connections::InPick(point.X, point.Y, P, Step)) continue;
    // Too many points under the box: the pick is refused without a question.
    if (candidates.size() == connections::kMaxPickCandidates) return;
    candidates.push_back(i);
  }
  if (candidates.empty()) return;
  std::int32_t chosen = candidates.front();
  if (candidates.size() > 1) {
    auto window = platform::MakeForm<TSelectPointWnd>();
    for (const std::int32_t i : candidates) window->AddPoint(points.ItemAs<TMPointG>(i)->Number, i);
    if (window->ShowModal() != platform::mrOk) return;
    chosen = window->SelectedPoint();
    if (std::find(candidates.begin(), candidates.end(), chosen) == candidates.end()) return;
  }
  const TMPointG& point = *points.ItemAs<TMPointG>(chosen);
  Result.X = point.X;
  Result.Y = point.Y;
  Result.Code = chosen;
  Result.Text = std::string(connections::kStartHint) + point.Number + ")";
}

void TETObject::AddPickedConnection(std::int32_t PointA, std::int32_t PointB) {
  // The modify tool's taken connection stays deleted (it waits for undo).
  ModifiedConnectionSlot = -1;
  AddConnection(PointA, PointB);
}

void TETObject::DeleteConnectionDone(const TRealPoint& P, const TRealPoint& Step) {
  std::int32_t connection = -1;
  std::int32_t slot = -1;
  std::int32_t state = -1;
  DeleteConnectionAt(P, connections::PickBox(P, Step), connection, slot, state);
}

void TETObject::ModifyConnectionDone(const TRealPoint& P, const TRealPoint& Step, std::int32_t Shot,
                                     TGetPunktRes& Result) {
  Result.Code = -1;
  if (Shot != 1) {
    PickEditPoint(P, Step, Shot, Result);
    return;
  }
  DeleteConnectionAt(P, connections::PickBox(P, Step), ModifiedConnection, ModifiedConnectionSlot,
                     ModifiedConnectionState);
  // Nothing taken away: the tool waits for a first pick again.
  if (ModifiedConnectionSlot < 0) return;
  const TObjList& points = *group_.LoadedPoints();
  const TMConnection& c = *group_.LoadedConnections()->ItemAs<TMConnection>(ModifiedConnection);
  const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
  const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
  // The end farther from the pick stays; the nearer one is moved.
  const bool fromA = std::hypot(a.X - P.X, a.Y - P.Y) > std::hypot(b.X - P.X, b.Y - P.Y);
  const TMPointG& start = fromA ? a : b;
  Result.X = start.X;
  Result.Y = start.Y;
  Result.Code = fromA ? c.PointLo : c.PointHi;
  Result.Text = std::string(connections::kStartHint) + start.Number + ")";
}

void TETObject::EndModifyConnection(TToolbarButton* Button) {
  ReleaseConnectionButtons(Button);
  if (ModifiedConnectionSlot >= 0) RestoreModifiedConnection();
}

void TETObject::RestoreModifiedConnection() {
  if (ModifiedConnectionSlot < 0) return;
  const std::int32_t slot = ModifiedConnectionSlot;
  ModifiedConnectionSlot = -1;
  THashTable* table = connections::Table(group_);
  if (table == nullptr || slot >= table->Slots.Count() || table->Slots.Get(slot) > -2) return;
  const std::int32_t index = THashTable::HiddenIndex(table->Slots.Get(slot));
  TObjList& list = *group_.LoadedConnections();
  if (index < 0 || index >= list.Count()) return;
  TMConnection& c = *list.ItemAs<TMConnection>(index);
  connections::Revive(*this, c, slot, ModifiedConnectionState);
  // The taken connection waited for undo: it is back (or can no longer be).
  if (LastDeleted == &c) {
    LastDeleted = nullptr;
    UpdateEditButtons();
  }
}

void TETObject::SplitConnectionDone(const TRealPoint& P, const TRealPoint& Step) {
  if (!group_.HasLists()) return;
  const TObjList& points = *group_.LoadedPoints();
  const std::int32_t count = std::min(points.Count(), EditPoints.BitCount());
  std::int32_t picked = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (EditPoints.Get(i) == 0) continue;
    const TMPointG& point = *points.ItemAs<TMPointG>(i);
    if (!connections::InPick(point.X, point.Y, P, Step)) continue;
    if (picked >= 0) {
      platform::MessageBox(connections::kTwoPoints, connections::kErrorCaption, connections::kStopBox);
      return;
    }
    picked = i;
  }
  if (picked < 0) return;
  const TMPointG& point = *points.ItemAs<TMPointG>(picked);
  const double tolerance = SplitTolerance();
  const TRealRect box = connections::PickBox(P, Step);
  const TObjList& list = *group_.LoadedConnections();
  bool candidates = false;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TMConnection& c = *list.ItemAs<TMConnection>(i);
    if (!connections::Pickable(c.State()) || !connections::EndsValid(c, points.Count())) continue;
    if (!connections::MeetsBox(points, c, box)) continue;
    const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
    const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
    // A point at one end of the connection cannot split it.
    if ((a.X == point.X && a.Y == point.Y) || (b.X == point.X && b.Y == point.Y)) continue;
    candidates = true;
    if (DistanceFromLine2P(a.X, a.Y, b.X, b.Y, point.X, point.Y) > tolerance) continue;
    if (connections::SplitAt(*this, i, picked)) PlaySignal(connections::CursorSettings(group_), kSignalOk);
    return;
  }
  if (candidates) platform::MessageBox(connections::kNotOnConnection, "", connections::kStopBox);
}

double TETObject::SplitTolerance() const {
  const int decimals = std::min(group_.Settings().Decimals, connections::kMaxSplitDecimals);
  return 2.0 / std::pow(10.0, decimals);
}

void TETObject::ReleaseConnectionButtons(TToolbarButton* Button) {
  if (Button != nullptr && Button->Down()) Button->ForceDown(false);
}

// --- The division line -----------------------------------------------------------------------------

std::int32_t TETObject::FindLockedPointAt(double X, double Y) const {
  if (!group_.HasLists()) return -1;
  const TObjList& points = *group_.LoadedPoints();
  const std::int32_t count = std::min(points.Count(), EditPoints.BitCount());
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (EditPoints.Get(i) == 0) continue;
    const TMPointG& point = *points.ItemAs<TMPointG>(i);
    if (point.X == X && point.Y == Y) found = i;
  }
  return found;
}

bool TETObject::EnsureDivisionPoint(const TDivisionEnd& End, double& X, double& Y) {
  X = End.X;
  Y = End.Y;
  if (FindLockedPointAt(End.X, End.Y) >= 0) return true;
  if (!group_.HasLists()) return false;
  // The new point: offered at the end, its number placed there too; its
  // coordinates cannot be changed in the window.
  std::int32_t recNo = -1;
  if (AddPointAtPlace(group_, End.X, End.Y, recNo) != TNewPointResult::Loaded) return false;
  const TObjList& points = *group_.LoadedPoints();
  const TMPointG* point = nullptr;
  for (std::int32_t i = points.Count() - 1; i >= 0 && point == nullptr; --i)
    if (points.ItemAs<TMPointG>(i)->RecNo == recNo) point = points.ItemAs<TMPointG>(i);
  if (point == nullptr) return false;
  // Written to the base already: a cancel takes it back.
  AddedPoints.push_back(TAddedPoint{point->Number, recNo});
  TIntList records;
  records.Add(recNo);
  TEditRequest request;
  request.PointRecords = &records;
  if (!LockForEditing(*this, request)) return false;
  X = point->X;
  Y = point->Y;
  return true;
}

void TETObject::SplitConnection(const TDivisionEnd& End, std::int32_t Point) {
  if (!group_.HasLists()) return;
  const TObjList& points = *group_.LoadedPoints();
  const TObjList& list = *group_.LoadedConnections();
  if (Point < 0 || Point >= points.Count()) return;
  const TMPointG& at = *points.ItemAs<TMPointG>(Point);
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TMConnection& c = *list.ItemAs<TMConnection>(i);
    if (!connections::Pickable(c.State()) || !connections::EndsValid(c, points.Count())) continue;
    const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
    const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
    const bool forward = a.X == End.X1 && a.Y == End.Y1 && b.X == End.X2 && b.Y == End.Y2;
    const bool backward = a.X == End.X2 && a.Y == End.Y2 && b.X == End.X1 && b.Y == End.Y1;
    if (!forward && !backward) continue;
    // A point at one end of the connection leaves it whole.
    if ((a.X == at.X && a.Y == at.Y) || (b.X == at.X && b.Y == at.Y)) return;
    connections::SplitAt(*this, i, Point);
    return;
  }
}

void TETObject::ApplyDivisionLine(const TDivisionEnd& Start, const TDivisionEnd& End) {
  double startX = Start.X;
  double startY = Start.Y;
  if (!Start.AtVertex && !EnsureDivisionPoint(Start, startX, startY)) return;
  const std::int32_t start = FindLockedPointAt(startX, startY);
  if (start < 0) return;
  double endX = End.X;
  double endY = End.Y;
  if (!End.AtVertex && !EnsureDivisionPoint(End, endX, endY)) return;
  const std::int32_t end = FindLockedPointAt(endX, endY);
  if (end < 0) return;
  if (!Start.AtVertex) SplitConnection(Start, start);
  if (!End.AtVertex) SplitConnection(End, end);
  AddConnection(start, end);
}

// --- The toolbar commands ------------------------------------------------------------------------

void TETObject::AddConnectionsByNumbers(TToolbarButton& /*Button*/) {
  auto window = platform::MakeForm<TByNumbersWnd>(*this, group_, EditPoints, true);
  window->ShowModal();
}

void TETObject::DeleteConnectionsByNumbers(TToolbarButton& /*Button*/) {
  auto window = platform::MakeForm<TByNumbersWnd>(*this, group_, EditPoints, false);
  window->ShowModal();
}

void TETObject::StartAddConnection(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  // The tool waits for the first point of the next connection.
  BindConnectionTool(*view->StartTwoShot(0, AddPickedPair(), PickEditPointSearch(), connections::kAddPrompt),
                     Button);
}

void TETObject::StartAddConnectionChain(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  // The point just taken starts the next connection of the chain.
  BindConnectionTool(*view->StartChainShot(0, AddPickedPair(), PickEditPointSearch(), connections::kAddPrompt),
                     Button);
}

TKrzyzPointEvent TETObject::AddPickedPair() {
  return [this](TKrzyz* Sender) {
    const auto& shot = static_cast<const TTwoShot&>(*Sender);
    AddPickedConnection(shot.First.Code, shot.Second.Code);
    return false;
  };
}

TShotSearchEvent TETObject::PickEditPointSearch() {
  return [this](const TRealPoint& P, const TRealPoint& Step, std::int32_t Shot, TGetPunktRes& Result) {
    PickEditPoint(P, Step, Shot, Result);
  };
}

void TETObject::BindConnectionTool(TKrzyz& Tool, TToolbarButton& Button) {
  Tool.OnFinish = [this, button = &Button](TKrzyz*, std::int32_t) { ReleaseConnectionButtons(button); };
  // Leaving the tool raises the button that started it.
  Tool.Button = &Button;
}

void TETObject::StartDeleteConnection(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  TWskKoloKrzyz* tool = view->StartWskKoloKrzyz(
      0,
      [this](TKrzyz* Sender) {
        const auto& pick = static_cast<const TWskKoloKrzyz&>(*Sender);
        DeleteConnectionDone(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize());
        // The tool stays for the next deletion.
        return false;
      },
      connections::kDeletePrompt);
  BindConnectionTool(*tool, Button);
}

void TETObject::StartModifyConnection(TToolbarButton& Button) {
  if (!Button.Down()) {
    // The default tool frees this one without ending it: what it had
    // taken away goes back here.
    view_->SetDefaultTool();
    RestoreModifiedConnection();
    return;
  }
  // A connection still taken by a tool that went without ending goes back
  // first.
  RestoreModifiedConnection();
  TNTvView* view = MapView();
  if (view == nullptr) {
    Button.ForceDown(false);
    return;
  }
  TTwoShot* tool = view->StartTwoShot(
      0,
      [this](TKrzyz* Sender) {
        const auto& shot = static_cast<const TTwoShot&>(*Sender);
        AddPickedConnection(shot.First.Code, shot.Second.Code);
        return false;
      },
      [this](const TRealPoint& P, const TRealPoint& Step, std::int32_t Shot, TGetPunktRes& Result) {
        ModifyConnectionDone(P, Step, Shot, Result);
      },
      connections::kModifyPrompt);
  // Installing the tool ended the one before (which put back what it had
  // taken): nothing is taken away yet.
  ModifiedConnectionSlot = -1;
  tool->OnFinish = [this, button = &Button](TKrzyz*, std::int32_t) { EndModifyConnection(button); };
  // A step back after the first pick puts the taken connection back.
  tool->OnBackspace = [this](TKrzyz*, std::int32_t Remaining) {
    if (Remaining != 0) RestoreModifiedConnection();
  };
  tool->Button = &Button;
}

void TETObject::RemoveConnection(TToolbarButton& /*Button*/) { UndoDeleteConnection(); }

void TETObject::StartSplitConnection(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  TWskKoloKrzyz* tool = view->StartWskKoloKrzyz(
      0,
      [this](TKrzyz* Sender) {
        const auto& pick = static_cast<const TWskKoloKrzyz&>(*Sender);
        SplitConnectionDone(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize());
        return false;
      },
      connections::kSplitPrompt);
  BindConnectionTool(*tool, Button);
}
