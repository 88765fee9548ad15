/*
 * Selects which loaded points, parcels and connections take part in an edit, and records the
 * choice in two bit sets indexed like the point and parcel lists. The bit sets are first grown to
 * the list sizes, then one of three routes runs: listed points only, an extent or listed parcels,
 * or everything. In the extent or parcel route, connections first bring in parcels, and a second
 * pass over the connections then brings in the points around them. Existing bits are kept, so
 * repeated calls accumulate. With Apply the states of points, connections and parcels change too;
 * without it only the bits do.
 */
#include "parcels/editor/editset.h"

#include "cadbase/services/lotmodel.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/extent.h"

namespace editset {
namespace {

using namespace editstate;

// Holds references only, so its const methods still change the bit sets and the listed objects,
// and it must not outlive the arguments of Mark.
class TMarker {
public:
  TMarker(const TObjList& Points, const TObjList& Lots, const std::vector<std::uint32_t>& Degrees,
          TBit& EditPoints, TBit& EditLots, bool Apply)
      : Points(Points), Lots(Lots), Degrees(Degrees), EditPoints(EditPoints), EditLots(EditLots),
        Apply(Apply) {}

  const TObjList& Points;
  const TObjList& Lots;
  const std::vector<std::uint32_t>& Degrees;
  TBit& EditPoints;
  TBit& EditLots;
  const bool Apply;

  // Checks against the list and not the bit set, so the bit sets must already cover the list when
  // a marker is used.
  bool ValidPoint(std::int32_t I) const { return I >= 0 && I < Points.Count(); }
  bool ValidLot(std::int32_t I) const { return I >= 0 && I < Lots.Count(); }
  TMPointG* Point(std::int32_t I) const { return Points.ItemAs<TMPointG>(I); }
  TMLot* Lot(std::int32_t I) const { return Lots.ItemAs<TMLot>(I); }
  bool LotIn(std::int32_t I) const { return ValidLot(I) && EditLots.Get(I) != 0; }
  bool PointIn(std::int32_t I) const { return ValidPoint(I) && EditPoints.Get(I) != 0; }

  // With Apply, the point's state follows the number of live connections
  // meeting it.
  void SetPointState(std::int32_t I) const {
    if (!Apply || !ValidPoint(I)) return;
    const std::size_t At = static_cast<std::size_t>(I);
    // A point beyond the end of Degrees counts as having no connections.
    Point(I)->State = PointStateFor(At < Degrees.size() ? Degrees[At] : 0);
  }
  void AddPoint(std::int32_t I) const {
    if (ValidPoint(I)) EditPoints.Put(I, 1);
  }
  void AddLot(std::int32_t I) const {
    if (ValidLot(I)) EditLots.Put(I, 1);
  }

  // The connection, its points and its parcels join the sets; with Apply
  // the connection becomes edited (two parcels) or border (one parcel).
  void TakeIn(TMConnection& C) const {
    AddPoint(C.PointLo);
    AddPoint(C.PointHi);
    AddLot(C.LotA);
    // LotB is used only when the connection has more than one user.
    if (C.Users() > 1) AddLot(C.LotB);
    if (Apply) MakeTakenIn(C);
  }

  // The state change of a connection taken in as a whole.
  static void MakeTakenIn(TMConnection& C) {
    const std::uint8_t S = C.State();
    // The plain and the Same states move in parallel, so kSame becomes kEditedSame and never
    // kEdited. A state not named here stays as it is, for example kBorder on a connection with one
    // parcel.
    if (C.Users() > 1) {
      if (S == kOrdinary || S == kBorder) C.SetState(kEdited);
      else if (S == kSame || S == kBorderSame) C.SetState(kEditedSame);
    } else {
      if (S == kOrdinary) C.SetState(kBorder);
      else if (S == kSame) C.SetState(kBorderSame);
    }
  }
};

bool Contains(const TIntList& Records, std::int32_t RecNo) { return Records.Find(RecNo) >= 0; }

// Connections already in kEdited or kEditedSame are left out, so a later call does not take them
// in again.
bool TakenByTheFirstPass(std::uint8_t S) {
  return S == kSame || S == kOrdinary || S == kBorder || S == kBorderSame;
}

TMConnection& ConnectionAt(const TObjList& Connections, std::int32_t I) {
  return *Connections.ItemAs<TMConnection>(I);
}

// A: the listed points join, nothing else.
void MarkPoints(const TMarker& M, const TIntList& Records) {
  for (std::int32_t I = 0; I < M.Points.Count(); ++I) {
    // A point already in the set keeps its present state.
    if (M.PointIn(I) || !Contains(Records, M.Point(I)->RecNo)) continue;
    M.AddPoint(I);
    M.SetPointState(I);
  }
}

// B: the connections of an extent or of listed parcels, then the ring
// around what joined, then (extent) the free points of the extent.
void MarkByExtentOrLots(const TMarker& M, const TObjList& Connections, const TExtent* Extent,
                        const TIntList* LotRecords) {
  const std::int32_t N = Connections.Count();
  for (std::int32_t I = 0; I < N; ++I) {
    TMConnection& C = ConnectionAt(Connections, I);
    if (!TakenByTheFirstPass(C.State())) continue;
    if (Extent) {
      std::int32_t Inside = -1;
      // One end inside is enough, and PointLo is tried first. A connection that crosses the extent
      // with both ends outside is not taken here.
      if (M.ValidPoint(C.PointLo) && ExtentContainsPoint(*Extent, M.Point(C.PointLo)->X, M.Point(C.PointLo)->Y))
        Inside = C.PointLo;
      else if (M.ValidPoint(C.PointHi) &&
               ExtentContainsPoint(*Extent, M.Point(C.PointHi)->X, M.Point(C.PointHi)->Y))
        Inside = C.PointHi;
      if (Inside < 0) continue;
      M.SetPointState(Inside);
      M.TakeIn(C);
    } else {
      // LotRecords is not null here, because Mark comes this way only with an extent or a parcel
      // list. When both are given, the extent wins.
      const bool ByA = M.ValidLot(C.LotA) && Contains(*LotRecords, M.Lot(C.LotA)->RecNo);
      const bool ByB = !ByA && C.Users() > 1 && M.ValidLot(C.LotB) &&
                       Contains(*LotRecords, M.Lot(C.LotB)->RecNo);
      if (ByA || ByB) M.TakeIn(C);
    }
  }

  // This pass adds points but no parcels, so the selection cannot spread to neighbours and the
  // order of the connections does not matter.
  for (std::int32_t I = 0; I < N; ++I) {
    TMConnection& C = ConnectionAt(Connections, I);
    // Read after the first pass, so with Apply it already shows the changes made there.
    const std::uint8_t S = C.State();
    if (!LiveConnection(S)) continue;
    bool Edited = false;
    bool Border = false;
    if (C.Users() <= 1) {
      Border = M.LotIn(C.LotA);
    } else {
      const bool InA = M.LotIn(C.LotA);
      const bool InB = M.LotIn(C.LotB);
      Edited = InA && InB;
      // With LotA in the set and LotB outside, the connection is border; once a later call adds
      // LotB, it turns from kBorder to kEdited.
      Border = InA != InB;
    }
    if (!Edited && !Border) continue;
    if (M.Apply) {
      if (Edited) {
        if (S == kSame || S == kBorderSame) C.SetState(kEditedSame);
        else if (S == kOrdinary || S == kBorder) C.SetState(kEdited);
      } else {
        if (S == kOrdinary) C.SetState(kBorder);
        else if (S == kSame) C.SetState(kBorderSame);
      }
    }
    M.SetPointState(C.PointLo);
    M.SetPointState(C.PointHi);
    M.AddPoint(C.PointLo);
    M.AddPoint(C.PointHi);
  }

  if (!Extent) return;
  for (std::int32_t I = 0; I < M.Points.Count(); ++I) {
    if (M.PointIn(I)) continue;
    const TMPointG& P = *M.Point(I);
    if (!ExtentContainsPoint(*Extent, P.X, P.Y)) continue;
    M.AddPoint(I);
    M.SetPointState(I);
  }
}

// C: everything loaded joins.
void MarkEverything(const TMarker& M, const TObjList& Connections) {
  if (M.Apply) {
    for (std::int32_t I = 0; I < Connections.Count(); ++I) {
      TMConnection& C = ConnectionAt(Connections, I);
      if (TakenByTheFirstPass(C.State())) TMarker::MakeTakenIn(C);
    }
    for (std::int32_t I = 0; I < M.Points.Count(); ++I) M.SetPointState(I);
  }
  // Only the bits of the listed items: a spare bit beyond the list would
  // put an item appended later into the set unasked.
  for (std::int32_t I = 0; I < M.Points.Count(); ++I) M.AddPoint(I);
  for (std::int32_t I = 0; I < M.Lots.Count(); ++I) M.AddLot(I);
}

void GrowTo(TBit& Bits, std::int32_t Count) {
  // The set never shrinks. With 40 bits and 45 items, bits 40 to 44 are cleared and 0 to 39 keep
  // their values.
  if (Bits.BitCount() >= Count) return;
  const std::int32_t Old = Bits.BitCount();
  Bits.SetCount(Count);
  // The spare bits of the old last word were never part of the set.
  for (std::int32_t I = Old; I < Count; ++I) Bits.Put(I, 0);
}

void Mark(const TObjList& Points, const TObjList& Lots, const TObjList& Connections,
          const std::vector<std::uint32_t>& Degrees, TBit& EditPoints, TBit& EditLots, bool Apply,
          const TEditRequest& Request) {
  GrowTo(EditPoints, Points.Count());
  GrowTo(EditLots, Lots.Count());
  const TMarker M(Points, Lots, Degrees, EditPoints, EditLots, Apply);

  // A point list takes precedence over the other requests, and returning here leaves parcels and
  // connections untouched.
  if (Request.PointRecords) {
    MarkPoints(M, *Request.PointRecords);
    return;
  }
  if (Request.Extent || Request.LotRecords)
    MarkByExtentOrLots(M, Connections, Request.Extent, Request.LotRecords);
  else
    MarkEverything(M, Connections);

  if (!Apply) return;
  for (std::int32_t I = 0; I < Lots.Count(); ++I) {
    // Covers parcels from earlier calls as well; one in a state other than kLotUntouched keeps it.
    if (M.LotIn(I) && M.Lot(I)->State == kLotUntouched) M.Lot(I)->State = kLotLocked;
  }
}

}  // namespace
}  // namespace editset

void MarkEditSet(const TObjList& Points, const TObjList& Lots, const TObjList& Connections,
                 const std::vector<std::uint32_t>& Degrees, TBit& EditPoints, TBit& EditLots,
                 bool Apply, const TEditRequest& Request) {
  editset::Mark(Points, Lots, Connections, Degrees, EditPoints, EditLots, Apply, Request);
}
