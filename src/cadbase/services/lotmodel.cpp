/*
 * Copies base records into loaded items, packs a connection's state and user count into one byte,
 * hashes point pairs to slots, hands out colour indexes and works out where a text lies. The hash
 * table has no search of its own: a caller takes a slot from Hash, looks at Slots, moves on with
 * NextProbe and passes the slot it settles on to Store. Hash and NextProbe share Current, so two
 * lookups on one table must not be interleaved.
 */
#include "cadbase/services/lotmodel.h"

#include <algorithm>
#include <limits>

#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"

namespace {

// Kinds of a text object's save record, the low three bits of its kind byte.
// Kinds 0 and 1 are the older forms of kinds 2 and 3.
constexpr std::uint8_t kTextKindMask = 0x07;
constexpr std::uint8_t kKindOldRefText = 1;

}  // namespace

std::uint8_t JustificationOf(std::int8_t Justification) {
  // Negated as int, so even -128 gives 128, which fits the unsigned byte; -3 gives 3.
  return static_cast<std::uint8_t>(Justification < 0 ? -static_cast<int>(Justification)
                                                     : Justification);
}

// --- TMLot, TMPointG, TMLotP --------------------------------------------------

TMLot::TMLot(std::string_view Number, std::uint8_t State, double X, double Y, double NumberX,
             double NumberY, std::int8_t Justification, std::uint8_t Colour)
    : State(State),
      Colour(Colour),
      Number(platform::TruncateCp1250(Number, LotNumberLength)),
      X(X),
      Y(Y),
      NumberX(NumberX),
      NumberY(NumberY),
      Justification(Justification) {}

// Takes the number as the record holds it, without the cut made for a parcel created in memory.
TMLot::TMLot(const TLotRecord& Rec, std::int32_t RecNo, std::uint8_t Colour)
    : RecNo(RecNo),
      State(kStateLoaded),
      Colour(Colour),
      Number(Rec.Number),
      X(Rec.X),
      Y(Rec.Y),
      NumberX(Rec.NumberX),
      NumberY(Rec.NumberY),
      Justification(Rec.Justification),
      Archive(Rec.Archive),
      Extent(Rec.Extent),
      Modified(Rec.Modified) {}

TMPointG::TMPointG(const TPointRecord& Rec, std::int32_t RecNo, std::uint8_t PointColour,
                   std::uint8_t NumberColour)
    : RecNo(RecNo),
      PointColour(PointColour),
      NumberColour(NumberColour),
      Number(Rec.Number),
      X(Rec.X),
      Y(Rec.Y),
      NumberX(Rec.NumberX),
      NumberY(Rec.NumberY),
      Justification(Rec.Justification),
      Archive(Rec.Archive),
      Stabilised(Rec.Stabilised),
      Feature(Rec.Feature),
      Modified(Rec.Modified) {}

TMLotP::TMLotP(const TMLot& Lot, double X, double Y)
    : Colour(Lot.Colour),
      Number(Lot.Number),
      Position{X, Y, X, Y},
      Justification(JustificationOf(Lot.Justification)) {}

// --- TMConnection -------------------------------------------------------------

TMConnection::TMConnection(std::int32_t PointLo, std::int32_t PointHi, std::int32_t LotA,
                           std::uint8_t Colour)
    : LotA(LotA),
      PointLo(std::min(PointLo, PointHi)),
      PointHi(std::max(PointLo, PointHi)),
      Colour(Colour) {
  // Each setter replaces its own half of Flags; together they leave 0x11, state 1 and one user.
  SetState(kStateNew);
  SetUsers(1);
}

// LotA stays as constructed. A further call replaces LotB yet still raises the count, so a count
// of 3 means that one of the parcels is no longer named here.
void TMConnection::AddLot(std::int32_t Lot) {
  if (Lot == kNoLot) return;
  LotB = Lot;
  // Without the limit a count of 16 would lose its top bit and read as 0.
  if (Users() < kMaxUsers) SetUsers(static_cast<std::uint8_t>(Users() + 1));
  if (LotA == LotB) SetState(kStateSameLot);
}

std::uint8_t TMConnection::State() const { return LowNibble(Flags); }
void TMConnection::SetState(std::uint8_t S) { SetLowNibble(Flags, S); }
std::uint8_t TMConnection::Users() const { return HighNibble(Flags); }
void TMConnection::SetUsers(std::uint8_t N) {
  SetHighNibble(Flags, N);
}

// --- THashTable -----------------------------------------------------------------

namespace {

std::int32_t TableSize(std::int32_t Capacity) {
  if (Capacity < 0)
    throw EInternalError("THashTable: ujemna pojemność (" + std::to_string(Capacity) + ")");
  const std::int64_t capacity = Capacity;
  // Capacity 100 gives 120. Capacity 4 gives 4, as 20 percent rounds down to 0, and the next line
  // makes it 5; capacity 0 becomes 1, so the remainder by Size never divides by zero.
  std::int64_t size = capacity + capacity * 20 / 100;
  if (size == capacity) ++size;
  // Tested while still in 64 bits, before the cast could cut the value.
  if (size > std::numeric_limits<std::int32_t>::max())
    throw EOutOfMemory("Za duża tablica połączeń");
  return static_cast<std::int32_t>(size);
}

}  // namespace

// Members are initialised in the order the class declares them, Size before Slots, so Slots(Size)
// reads a value already set. Moving Slots above Size in the class would break this.
THashTable::THashTable(std::int32_t Capacity)
    : Size(TableSize(Capacity)), Capacity(Capacity), Slots(Size) {
  Clear();
}

void THashTable::Clear() {
  Count = 0;
  // Four bytes of 0xFF read as a signed 32-bit number give -1, which is kEmptySlot.
  Slots.Fill(0xFF);
}

std::int32_t THashTable::Hash(std::int32_t A, std::int32_t B) {
  // With Size 120 the pairs (3, 7) and (7, 3) both give 7003 and so slot 43.
  const std::int64_t lo = std::min(A, B);
  const std::int64_t hi = std::max(A, B);
  // Point indexes are never negative; the remainder is made non-negative
  // anyway so that no key can name a slot outside the table.
  std::int64_t slot = (hi * 1000 + lo) % Size;
  if (slot < 0) slot += Size;
  Current = static_cast<std::int32_t>(slot);
  return Current;
}

std::int32_t THashTable::NextProbe() {
  // Added in 64 bits so that the step cannot overflow before the remainder is taken.
  Current = static_cast<std::int32_t>((static_cast<std::int64_t>(Current) + 1) % Size);
  return Current;
}

// Does not look at what the slot holds: storing over a filled slot raises Count as well, so the
// caller probes for an empty one first.
bool THashTable::Store(std::int32_t Index, std::int32_t Value) {
  if (Count >= Capacity) return false;
  // Put comes before the count, so an index that raises leaves Count unchanged.
  Slots.Put(Index, Value);
  ++Count;
  return true;
}

// --- TColorMng --------------------------------------------------------------------

std::uint8_t TColorMng::AddColour(platform::TColor C) {
  // Once 255 is handed out NextFree stays at 256, which the wider counter can hold; a byte would
  // wrap to 0.
  if (NextFree < kFirstFree || NextFree > kLastEntry) return kNoEntry;
  const auto index = static_cast<std::uint8_t>(NextFree++);
  Colours[index] = C;
  return index;
}

std::uint8_t TColorMng::AddFixedColour(platform::TColor C) {
  // Stops at 14, so that a fixed colour never overwrites the first free entry.
  if (NextFixed < kFirstFixed || NextFixed >= kFirstFree) return kNoEntry;
  const auto index = static_cast<std::uint8_t>(NextFixed++);
  Colours[index] = C;
  return index;
}

// --- TTextElem --------------------------------------------------------------------

TTextElem::TTextElem(std::string Text, const ObjectSaveRecord& Rec) : Text(std::move(Text)) {
  const std::uint8_t kind = Rec.GetKindByte() & kTextKindMask;
  // Kinds 4 to 7 keep their text, but the record's anchor is not read.
  if (kind > kTextKindRefText) return;
  const TRealPoint anchor = Rec.GetAnchor();
  X = anchor.X;
  Y = anchor.Y;
  // An anchor of (100, 50) with an offset of (2, -1) puts the point at (102, 49).
  if (kind == kKindOldRefText || kind == kTextKindRefText) {
    const TSingleVector offset = Rec.GetRefOffset();
    X += offset.X;
    Y += offset.Y;
  }
}
