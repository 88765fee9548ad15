// The in-memory model of a parcels group: the parcels, points and boundary
// connections loaded from a base, the table that finds a connection by its
// two end points, the group's colour table, the carriers of a record read
// from a base with its record number, and the small records that the lock
// check, the reports and the text export build from a group's data.
//
// Plain data on the GUI thread, one thread at a time; the redraw thread only
// reads the loaded records while the group draws. Every class derives from
// TObject so that owning lists can hold it: the group's lists own its TMLot,
// TMPointG and TMConnection items, the list a reading service fills owns its
// TLotClass, TPointGClass and TPointGCoord items. THashTable owns its slots;
// TColorMng owns its entries. A TNameN does not own the object it names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "cadbase/files/basefiles.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/object.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/extent.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/datetime.h"
#include "platform/paint/gdi.h"

class ObjectSaveRecord;

// --- Records read from a base -----------------------------------------------

// A parcel record of Dzialki.dat with its record number.
class TLotClass : public TObject {
public:
  TLotClass() = default;
  TLotClass(const TLotRecord& Rec, std::int32_t RecNo) : Rec(Rec), RecNo(RecNo) {}

  TLotRecord Rec;
  std::int32_t RecNo = 0;
};

// A point record of Punkty.dat with its record number.
class TPointGClass : public TObject {
public:
  TPointGClass() = default;
  TPointGClass(const TPointRecord& Rec, std::int32_t RecNo) : Rec(Rec), RecNo(RecNo) {}

  TPointRecord Rec;
  std::int32_t RecNo = 0;
};

// The coordinates of one ring point of a parcel (record bytes 20 and 28).
class TPointGCoord : public TObject {
public:
  explicit TPointGCoord(const TPointRecord& Rec) : X(Rec.X), Y(Rec.Y) {}

  double X = 0;
  double Y = 0;
};

// --- Loaded parcels and points -----------------------------------------------

// A record number of a parcel made in memory and not stored yet.
inline constexpr std::int32_t kNotStored = -1;

// The text justification of a signed justification byte: its absolute
// value (a negative byte means the number has a reference line to its
// point).
std::uint8_t JustificationOf(std::int8_t Justification);

// The states the parcel editor keeps on the loaded points, parcels and
// connections (the State fields below). Loading gives points and parcels 0
// and connections 0 or 1; the editor's tools, closing and writing and the
// drawing of the group all test and set these numbers.
namespace editstate {

// Points.
constexpr std::uint8_t kPointOutside = 0;  // not in the edit set
constexpr std::uint8_t kPointJoined = 1;   // in it, met by more than one live connection
constexpr std::uint8_t kPointLoose = 2;    // in it, met by one or none

// Parcels.
constexpr std::uint8_t kLotUntouched = 0;
constexpr std::uint8_t kLotLocked = 1;     // locked for editing
constexpr std::uint8_t kLotNew = 2;
constexpr std::uint8_t kLotDeleted = 3;    // deleted in the editor, still locked
constexpr std::uint8_t kLotDiscarded = 4;  // a new one deleted again; never locked again

// Connections.
constexpr std::uint8_t kSame = 0;          // ordinary, the same parcel on both sides
constexpr std::uint8_t kOrdinary = 1;      // ordinary
constexpr std::uint8_t kEdited = 2;        // both parcels in the edit set
constexpr std::uint8_t kEditedSame = 3;    // as 2, was 0
constexpr std::uint8_t kBorder = 4;        // one parcel in the edit set
constexpr std::uint8_t kBorderSame = 5;    // as 4, was 0
constexpr std::uint8_t kDeleted = 6;       // 2 or 4 deleted in the editor
constexpr std::uint8_t kDeletedSame = 7;   // 3 or 5 deleted in the editor
constexpr std::uint8_t kNew = 8;           // added in the editor
constexpr std::uint8_t kNewDeleted = 9;    // added and deleted again
constexpr std::uint8_t kRemoved = 10;      // gone for good

// Whether a connection in State stands on the map (6, 7, 9 and 10 do not).
constexpr bool LiveConnection(std::uint8_t State) {
  return State != kDeleted && State != kDeletedSame && State != kNewDeleted && State != kRemoved;
}

}  // namespace editstate

// A loaded parcel. Number to Extent are the parcel record's fields up to
// byte 101, in record order; Words and Spare stand for the record's reserved
// bytes 58-65 and 67, which the base keeps zero (the record decoder does not
// carry them), so a parcel read from a base has them zero.
class TMLot : public TObject {
public:
  // Loading gives kLotUntouched; the loading service counts 0, 1 and 3 as
  // parcels of the base (see editstate).
  static constexpr std::uint8_t kStateLoaded = editstate::kLotUntouched;
  static constexpr std::uint8_t kStateNew = editstate::kLotNew;

  // A parcel made in memory: RecNo kNotStored, the given fields, the
  // archive flag, Words and Spare 0, the extent all zero, Modified unset.
  // Number is cut to LotNumberLength code-page characters as the record's
  // field would hold it.
  TMLot(std::string_view Number, std::uint8_t State, double X, double Y, double NumberX,
        double NumberY, std::int8_t Justification, std::uint8_t Colour);
  // A parcel of the base: State 0, the record's fields up to byte 101 and
  // its modification date.
  TMLot(const TLotRecord& Rec, std::int32_t RecNo, std::uint8_t Colour);

  std::int32_t RecNo = kNotStored;
  std::uint8_t State = kStateLoaded;
  std::uint8_t Colour = 0;  // of the number, an index into the group's TColorMng
  std::string Number;       // UTF-8, at most LotNumberLength code-page characters
  double X = 0;             // the parcel point
  double Y = 0;
  double NumberX = 0;  // the number text
  double NumberY = 0;
  std::array<std::uint32_t, 2> Words{};
  std::int8_t Justification = 0;  // negative: the number has a reference line
  std::uint8_t Spare = 0;
  std::uint8_t Archive = RecordActive;
  TExtent Extent{};  // of the ring points
  TPackedDateTime Modified = 0;
};

// A loaded point. Number to Feature are the point record's fields up to byte
// 65, in record order; Words and Spare stand for the reserved bytes 52-59 and
// 61 as for parcels.
class TMPointG : public TObject {
public:
  // State 0, the record's fields up to byte 65 and its modification date.
  TMPointG(const TPointRecord& Rec, std::int32_t RecNo, std::uint8_t PointColour,
           std::uint8_t NumberColour);

  std::int32_t RecNo = 0;
  std::uint8_t State = editstate::kPointOutside;  // set by the editing operations
  std::uint8_t PointColour = 0;   // indexes into the group's TColorMng
  std::uint8_t NumberColour = 0;
  std::string Number;  // UTF-8, at most PointNumberLength code-page characters
  double X = 0;
  double Y = 0;
  double NumberX = 0;
  double NumberY = 0;
  std::array<std::uint32_t, 2> Words{};
  std::int8_t Justification = 0;
  std::uint8_t Spare = 0;
  std::uint8_t Archive = RecordActive;
  std::uint8_t Stabilised = 0;
  std::uint8_t Feature = 0;
  TPackedDateTime Modified = 0;
};

// The placement of one parcel number while it is moved or placed.
class TMLotP : public TObject {
public:
  // The parcel's colour, number and text justification; Position is the
  // rectangle with both corners at (X, Y).
  TMLotP(const TMLot& Lot, double X, double Y);

  std::uint8_t Colour = 0;
  std::string Number;
  TRealRect Position;
  std::uint8_t Justification = 0;  // 1 to 9 for a valid parcel
};

// --- Connections ---------------------------------------------------------------

// One boundary segment between two loaded points, used by at most two
// loaded parcels. Flags: low four bits the state, high four bits the count
// of parcels that use the segment.
class TMConnection : public TObject {
public:
  static constexpr std::int32_t kNoLot = -1;
  // The state of a new connection, and of one whose two sides belong to the
  // same parcel; the loading service and the editing operations set others.
  static constexpr std::uint8_t kStateNew = editstate::kOrdinary;
  static constexpr std::uint8_t kStateSameLot = editstate::kSame;
  static constexpr std::uint8_t kMaxUsers = 15;

  // LotB kNoLot, state 1, one user. The two point indexes are kept with the
  // smaller as PointLo, whichever order they come in, so that the table
  // always finds the segment under the same key.
  TMConnection(std::int32_t PointLo, std::int32_t PointHi, std::int32_t LotA, std::uint8_t Colour);

  // Nothing for kNoLot. Else Lot becomes the second parcel, the user count
  // grows by one (it stays at 15, the most the four bits hold) and the state
  // becomes 0 when both parcels are the same.
  void AddLot(std::int32_t Lot);

  std::uint8_t State() const;
  void SetState(std::uint8_t S);  // bits above the fourth are lost
  std::uint8_t Users() const;
  void SetUsers(std::uint8_t N);  // as SetState

  std::int32_t LotA = kNoLot;  // indexes in the loaded parcels list
  std::int32_t LotB = kNoLot;
  std::int32_t PointLo = 0;  // indexes in the loaded points list, PointLo <= PointHi
  std::int32_t PointHi = 0;
  std::uint8_t Flags = 0;
  std::uint8_t Colour = 0;  // an index into the group's TColorMng
};

// The open-addressing table from a pair of point indexes to a connection.
// Size = Capacity + Capacity * 20 div 100, one more when that sum equals
// Capacity, so Size > Capacity >= Count and a probe sequence always meets an
// empty slot. A slot holds kEmptySlot, the index of a connection (0 or
// more), or HiddenSlot(v) for a hidden connection v.
//
// A key is hashed as (B * 1000 + A) mod Size, A the smaller point index,
// probing forward by one slot and wrapping at Size. The product is taken in
// 64 bits: in 32 bits it overflowed from B = 2,147,484 on and gave a
// negative slot.
class THashTable : public TObject {
public:
  static constexpr std::int32_t kEmptySlot = -1;
  static constexpr std::int32_t HiddenSlot(std::int32_t Index) { return -(Index + 2); }
  // The connection index of a hidden slot value (-2 or less).
  static constexpr std::int32_t HiddenIndex(std::int32_t Slot) { return -Slot - 2; }

  // The table for Capacity entries, cleared. Raises EInternalError for a
  // negative capacity and EOutOfMemory when Size would pass the 32-bit
  // range.
  explicit THashTable(std::int32_t Capacity);

  // Count 0, every slot empty.
  void Clear();
  // The first slot of the pair (A and B in either order); it becomes Current.
  std::int32_t Hash(std::int32_t A, std::int32_t B);
  // The slot after Current, wrapping to 0; it becomes Current.
  std::int32_t NextProbe();
  // False (nothing stored) when Count equals Capacity; else Slots[Index] :=
  // Value and Count grows. An Index outside the table raises EListError.
  bool Store(std::int32_t Index, std::int32_t Value);

  std::int32_t Current = 0;  // the slot last probed
  std::int32_t Size = 0;
  std::int32_t Capacity = 0;
  std::int32_t Count = 0;
  TInt Slots;
};

// --- Colours -------------------------------------------------------------------

// The colour table of one parcels group: 256 colours (red in the low byte).
// Entries 1 to 14 are the fixed range, handed out in order by
// AddFixedColour; 15 to 255 the free range, handed out by AddColour. Neither
// reuses an index; entry 0 is never handed out, so index 0 also answers that
// a range is used up.
class TColorMng : public TObject {
public:
  static constexpr std::int32_t kFirstFixed = 1;
  static constexpr std::int32_t kFirstFree = 15;
  static constexpr std::int32_t kLastEntry = 255;
  static constexpr std::uint8_t kNoEntry = 0;

  TColorMng() = default;

  // The index the colour was stored at, or kNoEntry when the range is used
  // up (or its next entry was set outside the range).
  std::uint8_t AddColour(platform::TColor C);
  std::uint8_t AddFixedColour(platform::TColor C);
  platform::TColor GetColor(std::uint8_t I) const { return Colours[I]; }
  void SetColor(std::uint8_t I, platform::TColor C) { Colours[I] = C; }

  std::int32_t NextFree = kFirstFree;
  std::int32_t NextFixed = kFirstFixed;
  std::array<platform::TColor, 256> Colours{};
};

// --- Records of reports, exports and the lock check ------------------------

// A name with one object attached (not owned), for lists sorted by name.
class TNameN : public TSObject {
public:
  TNameN(std::string Key, TObject* Object) : TSObject(std::move(Key)), Object(Object) {}

  TObject* Object = nullptr;
};

// A key with two areas, in the order the report gives them.
class TLotAreas : public TSObject {
public:
  TLotAreas(std::string Key, double Area1, double Area2)
      : TSObject(std::move(Key)), Area1(Area1), Area2(Area2) {}

  double Area1 = 0;
  double Area2 = 0;
};

// A text of a text sublayer with its reference point, and the number of the
// parcel it lies in once the parcels service has found it.
class TTextElem : public TObject {
public:
  // An empty element (a work item).
  TTextElem() = default;
  // The text and the reference point of a text object's save record: the
  // kind is the low three bits of the kind byte; kinds 0 and 2 lie at the
  // anchor, kinds 1 and 3 (a text with a reference point) at the anchor plus
  // the reference offsets; other kinds leave the point at zero.
  TTextElem(std::string Text, const ObjectSaveRecord& Rec);

  std::string Text;
  double X = 0;
  double Y = 0;
  std::string LotNumber;  // empty until the parcels service writes it
  std::int32_t Tag = 0;   // the parcels group that gave the number
};

// One conflict of the lock check: the position of the name in the list that
// was checked, and the client whose lock slot holds it.
class TErrorElem : public TObject {
public:
  TErrorElem(std::int32_t Index, std::uint16_t ClientId) : Index(Index), ClientId(ClientId) {}

  std::int32_t Index = 0;
  std::uint16_t ClientId = 0;
};
