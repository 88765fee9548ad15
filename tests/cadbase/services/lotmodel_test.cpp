/*
 * Tests of the in-memory model that parcels and points are loaded into. The hash table maps a pair
 * of point indexes to the index of their connection, by linear probing that starts in Hash and
 * goes on in NextProbe through the shared Current slot. A connection packs its state and user
 * count into one byte, and the colour manager hands out entries from two separate ranges. The
 * remaining tests build parcels, points, placements and small report records from file records or
 * plain values, and check which fields arrive and how they are converted.
 */
#include "cadbase/services/lotmodel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"

namespace {

// The slot at which a key is stored or found: probing from its hash until
// the slot holds Value or is empty, as the loading service walks the table.
std::int32_t ProbeFor(THashTable& T, std::int32_t A, std::int32_t B, std::int32_t Value) {
  // Hash leaves its slot in T.Current and NextProbe steps on from there, so no other Hash call on
  // the same table may come between the two.
  std::int32_t slot = T.Hash(A, B);
  // Size steps visit each slot once, because NextProbe moves by one and wraps. The bound ends the
  // loop even for a table with no empty slot.
  for (std::int32_t step = 0; step < T.Size; ++step) {
    const std::int32_t entry = T.Slots.Get(slot);
    if (entry == THashTable::kEmptySlot || entry == Value) return slot;
    slot = T.NextProbe();
  }
  ADD_FAILURE() << "no empty slot in the whole table";
  return -1;
}

// Neighbouring fields hold different values, so a constructor that swapped two of them would fail.
// The coordinates are exact binary fractions and can be compared with EXPECT_EQ.
TLotRecord SampleLotRecord() {
  TLotRecord R;
  R.Number = "12.3-45/6";
  R.X = 5001.25;
  R.Y = 6002.5;
  R.NumberX = 5003.75;
  R.NumberY = 6004.125;
  R.Justification = -5;
  R.Archive = RecordArchived;
  R.Extent = TExtent{5000, 5010, 6000, 6020};
  R.RingOffset = 400;
  R.RingCount = 7;
  R.Document = 12;
  R.Created = 0x11111111;
  R.CreatedBy = 3;
  R.Modified = 0x5A21B4C6;
  R.ModifiedBy = 4;
  R.Archived = 0x33333333;
  R.ArchivedBy = 5;
  R.Changed = 0x44444444;
  return R;
}

TPointRecord SamplePointRecord() {
  TPointRecord R;
  R.Number = "Łąka.1-77/z";
  R.X = 7001.5;
  R.Y = 8002.25;
  R.NumberX = 7003.0;
  R.NumberY = 8004.0;
  R.Justification = 3;
  R.Archive = RecordActive;
  R.Stabilised = 1;
  R.Feature = 9;
  // The count matches the two used entries of Links. Up to four links are kept inline as parcel
  // record numbers; from the fifth on, Links[0] is instead an offset into the link file.
  R.LinkCount = 2;
  R.Links = {10, 11, 0, 0};
  R.Document = 21;
  R.Created = 0x11111111;
  R.Modified = 0x5A21B4C6;
  R.Changed = 0x44444444;
  return R;
}

}  // namespace

// --- Connection table -----------------------------------------------------------

TEST(HashTable, SizeIsCapacityAndAFifthWithOneSlotToSpare) {
  // Size is Capacity plus Capacity / 5 in whole numbers, but at least Capacity + 1. For 4 the
  // fifth is 0, so the spare slot makes it 5; for 9 the fifth is 1 and gives 10; for 10 it is 2
  // and gives 12.
  const struct {
    std::int32_t Capacity;
    std::int32_t Size;
  } cases[] = {{100, 120}, {4, 5}, {1, 2}, {0, 1}, {5, 6}, {9, 10}, {10, 12}};
  for (const auto& c : cases) {
    THashTable table(c.Capacity);
    EXPECT_EQ(table.Size, c.Size) << c.Capacity;
    EXPECT_EQ(table.Capacity, c.Capacity);
    EXPECT_EQ(table.Count, 0);
    // Asserted rather than expected, since the loop below reads Size slots and must not run past a
    // shorter list.
    ASSERT_EQ(table.Slots.Count(), c.Size);
    for (std::int32_t i = 0; i < c.Size; ++i) EXPECT_EQ(table.Slots.Get(i), THashTable::kEmptySlot);
  }
}

TEST(HashTable, CapacityOutsideTheTableRangeIsRefused) {
  EXPECT_THROW(THashTable(-1), EInternalError);
  // 2^31 - 1 plus a fifth does not fit the 32-bit slot count.
  EXPECT_THROW(static_cast<void>(THashTable(std::numeric_limits<std::int32_t>::max())), EOutOfMemory);
}

TEST(HashTable, HashAndProbeWrapAtSize) {
  THashTable table(100);  // 120 slots
  // The hash is (larger * 1000 + smaller) mod Size: 7003 mod 120 = 43.
  EXPECT_EQ(table.Hash(3, 7), 43);
  EXPECT_EQ(table.Current, 43);
  EXPECT_EQ(table.Hash(7, 3), 43) << "the pair is keyed with its smaller index first";
  EXPECT_EQ(table.NextProbe(), 44);
  // 119 is the last of the 120 slots, so the next step has to wrap to 0.
  table.Current = 119;
  EXPECT_EQ(table.NextProbe(), 0);
  EXPECT_EQ(table.Current, 0);
}

// B * 1000 + A passed the 32-bit range from B = 2,147,484 on, and the slot
// came out negative; the table now hashes in 64 bits.
TEST(HashTable, HashOfPointIndexesBeyondThe32BitProductIsASlot) {
  THashTable table(100);  // 120 slots
  EXPECT_EQ(table.Hash(5, 2'147'484), 5);  // 2,147,484,005 mod 120
  // The largest possible pair: 2,147,483,647 * 1000 + 2,147,483,646 = 2,149,631,130,646, which
  // leaves 46 when divided by 120.
  EXPECT_EQ(table.Hash(2'147'483'646, 2'147'483'647), 46);
  THashTable small(6);  // 7 slots
  EXPECT_EQ(small.Hash(1, 3'000'000), 5);  // 3,000,000,001 mod 7
  EXPECT_EQ(small.Hash(2'147'483'646, 2'147'483'647), 6);
  // Below the old limit the results are those of the 32-bit product.
  EXPECT_EQ(table.Hash(999, 2'147'482), (2'147'482 * 1000 + 999) % 120);
}

TEST(HashTable, StoreRefusesAtCapacityWhileASlotIsStillEmpty) {
  THashTable table(1);  // 2 slots
  EXPECT_TRUE(table.Store(0, 17));
  // Slot 1 is empty, yet the store is refused: the limit is Count reaching Capacity, not the lack
  // of a free slot.
  EXPECT_FALSE(table.Store(1, 18));
  EXPECT_EQ(table.Count, 1);
  EXPECT_EQ(table.Slots.Get(0), 17);
  EXPECT_EQ(table.Slots.Get(1), THashTable::kEmptySlot);

  // Even a table of capacity 0 has one slot, so a lookup in it ends at once on an empty slot.
  THashTable none(0);
  EXPECT_FALSE(none.Store(0, 1));
  EXPECT_EQ(none.Slots.Get(0), THashTable::kEmptySlot);

  table.Clear();
  EXPECT_EQ(table.Count, 0);
  EXPECT_EQ(table.Slots.Get(0), THashTable::kEmptySlot);
  // Clear also resets Count, so the table of capacity 1 takes an entry again. HiddenIndex undoes
  // HiddenSlot, which lets a hidden connection keep its index in the table.
  EXPECT_TRUE(table.Store(1, THashTable::HiddenSlot(4)));
  EXPECT_EQ(THashTable::HiddenIndex(table.Slots.Get(1)), 4);
}

TEST(HashTable, CollidingKeysFillTheTableByWrappingAndStayFindable) {
  // For example 20 * 1000 + 4 = 20004 and 20 * 1000 + 19 = 20019 both leave 4 when divided by 5.
  THashTable table(4);  // 5 slots; all keys below hash to slot 4
  const std::vector<std::pair<std::int32_t, std::int32_t>> keys = {
      {4, 20}, {9, 20}, {14, 20}, {19, 20}};
  for (std::int32_t v = 0; v < 4; ++v) {
    const std::int32_t slot = ProbeFor(table, keys[v].first, keys[v].second, v);
    // The four values land in slots 4, 0, 1 and 2, which leaves slot 3 empty.
    EXPECT_EQ(slot, (4 + v) % 5);
    ASSERT_TRUE(table.Store(slot, v));
  }
  // Full: one slot stays empty, so a missing key ends its probe there.
  EXPECT_EQ(ProbeFor(table, 24, 25, 99), 3);
  // Filling slot 3 would take away the empty slot that ends the probe for a missing key.
  EXPECT_FALSE(table.Store(3, 99));
  for (std::int32_t v = 0; v < 4; ++v)
    EXPECT_EQ(table.Slots.Get(ProbeFor(table, keys[v].first, keys[v].second, v)), v);
}

// --- Connections ----------------------------------------------------------------

TEST(Connection, NewConnectionHasOneUserAndStateOne) {
  // The points are given larger first; the constructor orders them, so one pair of points has one
  // form whichever way it is drawn.
  TMConnection c(7, 3, 2, 9);
  EXPECT_EQ(c.PointLo, 3);
  EXPECT_EQ(c.PointHi, 7);
  EXPECT_EQ(c.LotA, 2);
  EXPECT_EQ(c.LotB, TMConnection::kNoLot);
  EXPECT_EQ(c.Colour, 9);
  // The high four bits count the users and the low four hold the state: one user and state 1 give
  // 0x11.
  EXPECT_EQ(c.Flags, 0x11);
  EXPECT_EQ(c.State(), 1);
  EXPECT_EQ(c.Users(), 1);
}

// A lot of -1 changes nothing. Any other lot becomes LotB and adds a user, 0x10 in Flags. If it
// equals LotA while the state is 1, the state also drops to 0, so 0x11 becomes 0x20; with a
// different parcel it becomes 0x21.
TEST(Connection, AddLot) {
  const struct {
    const char* Name;
    std::uint8_t State;  // before
    std::int32_t Lot;
    std::int32_t LotB;
    std::uint8_t Flags;  // after
  } cases[] = {
      {"no parcel leaves it unchanged", 1, -1, -1, 0x11},
      {"the same parcel on both sides", 1, 2, 2, 0x20},
      {"a second parcel", 1, 5, 5, 0x21},
      {"another state stays", 6, 5, 5, 0x26},
  };
  for (const auto& c : cases) {
    TMConnection conn(3, 7, 2, 0);
    conn.SetState(c.State);
    conn.AddLot(c.Lot);
    EXPECT_EQ(conn.LotA, 2) << c.Name;
    EXPECT_EQ(conn.LotB, c.LotB) << c.Name;
    EXPECT_EQ(conn.Flags, c.Flags) << c.Name;
  }
}

TEST(Connection, UserCountStopsAtTheTopOfItsFourBits) {
  TMConnection c(1, 2, 0, 0);
  // 15 is the most four bits can hold. One more would carry out of the count and bring it back to
  // 0, so AddLot leaves it at 15.
  c.SetUsers(15);
  c.AddLot(4);
  EXPECT_EQ(c.Users(), 15);
  EXPECT_EQ(c.State(), 1);
}

// --- Colours ------------------------------------------------------------------------

TEST(ColorMng, RangesAreHandedOutInOrderAndAnswerZeroWhenUsedUp) {
  TColorMng colours;
  // Each colour is derived from its index, so the reads below show that entry i holds the colour
  // added i-th. Fixed colours fill entries 1 to 14 and free ones 15 to 255, which makes 241 free
  // entries.
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(colours.AddFixedColour(0x000100u * i), i);
  EXPECT_EQ(colours.AddFixedColour(0xABCDEF), TColorMng::kNoEntry) << "15th fixed colour";
  for (int i = 15; i <= 255; ++i) EXPECT_EQ(colours.AddColour(0x010000u * i), i);
  EXPECT_EQ(colours.AddColour(0xABCDEF), TColorMng::kNoEntry) << "242nd free colour";

  // Entry 0 belongs to neither range and still reads 0 after both are full.
  EXPECT_EQ(colours.GetColor(0), 0u);
  EXPECT_EQ(colours.GetColor(14), 0x000E00u);
  EXPECT_EQ(colours.GetColor(15), 0x0F0000u);
  EXPECT_EQ(colours.GetColor(255), 0xFF0000u);
  colours.SetColor(200, 0x0000FF);
  EXPECT_EQ(colours.GetColor(200), 0x0000FFu);
}

TEST(ColorMng, TheRangesDoNotOverlap) {
  TColorMng colours;
  // The free colour is added first and still gets 15: the ranges advance independently of each
  // other.
  EXPECT_EQ(colours.AddColour(0x111111), 15);
  EXPECT_EQ(colours.AddFixedColour(0x222222), 1);
  EXPECT_EQ(colours.GetColor(15), 0x111111u);
  EXPECT_EQ(colours.GetColor(1), 0x222222u);
  // A next entry set outside its range hands out nothing.
  colours.NextFixed = 0;
  // 3 is a valid index but lies in the fixed range, so AddColour must check its lower bound as
  // well as its upper one.
  colours.NextFree = 3;
  EXPECT_EQ(colours.AddFixedColour(1), TColorMng::kNoEntry);
  EXPECT_EQ(colours.AddColour(1), TColorMng::kNoEntry);
  // The refused calls must not have written to the entries that the counters pointed at.
  EXPECT_EQ(colours.GetColor(0), 0u);
  EXPECT_EQ(colours.GetColor(3), 0u);
}

// --- Loaded parcels and points ----------------------------------------------------

TEST(LoadedLot, MadeInMemoryIsNotStoredAndHasAZeroExtent) {
  TMLot lot("12-3/4", TMLot::kStateNew, 1.5, 2.5, 3.5, 4.5, -7, 11);
  EXPECT_EQ(lot.RecNo, kNotStored);
  EXPECT_EQ(lot.State, TMLot::kStateNew);
  EXPECT_EQ(lot.Colour, 11);
  EXPECT_EQ(lot.Number, "12-3/4");
  EXPECT_EQ(lot.X, 1.5);
  EXPECT_EQ(lot.Y, 2.5);
  EXPECT_EQ(lot.NumberX, 3.5);
  EXPECT_EQ(lot.NumberY, 4.5);
  EXPECT_EQ(lot.Justification, -7);
  EXPECT_EQ(lot.Archive, RecordActive);
  EXPECT_EQ(lot.Words, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(lot.Spare, 0);
  EXPECT_EQ(lot.Extent, (TExtent{0, 0, 0, 0}));
  EXPECT_EQ(lot.Modified, 0u);
}

TEST(LoadedLot, NumberIsCutToTheFieldInCodePageCharacters) {
  std::string polish;
  // Each letter is one character in the code page but two bytes in UTF-8. Cutting by bytes would
  // keep only half as many letters as the field holds.
  for (int i = 0; i < 30; ++i) polish += "Ą";
  TMLot lot(polish, 2, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(platform::Cp1250Length(lot.Number), LotNumberLength);
  EXPECT_EQ(lot.Number.size(), 2 * LotNumberLength);  // two UTF-8 bytes a letter
}

TEST(LoadedLot, FromRecordCopiesTheLeadingFieldsAndTheModificationDate) {
  const TLotRecord rec = SampleLotRecord();
  TMLot lot(rec, 42, 6);
  EXPECT_EQ(lot.RecNo, 42);
  EXPECT_EQ(lot.State, TMLot::kStateLoaded);
  EXPECT_EQ(lot.Colour, 6);
  EXPECT_EQ(lot.Number, rec.Number);
  EXPECT_EQ(lot.X, rec.X);
  EXPECT_EQ(lot.Y, rec.Y);
  EXPECT_EQ(lot.NumberX, rec.NumberX);
  EXPECT_EQ(lot.NumberY, rec.NumberY);
  EXPECT_EQ(lot.Justification, -5);
  EXPECT_EQ(lot.Archive, RecordArchived);
  EXPECT_EQ(lot.Extent, rec.Extent);
  // Created, Modified and Changed differ in the sample, so copying the wrong stamp would show
  // here.
  EXPECT_EQ(lot.Modified, rec.Modified);
}

TEST(LoadedPoint, FromRecordCopiesTheLeadingFieldsAndTheModificationDate) {
  const TPointRecord rec = SamplePointRecord();
  TMPointG point(rec, 77, 4, 5);
  EXPECT_EQ(point.RecNo, 77);
  EXPECT_EQ(point.State, 0);
  EXPECT_EQ(point.PointColour, 4);
  EXPECT_EQ(point.NumberColour, 5);
  EXPECT_EQ(point.Number, rec.Number);
  EXPECT_EQ(point.X, rec.X);
  EXPECT_EQ(point.Y, rec.Y);
  EXPECT_EQ(point.NumberX, rec.NumberX);
  EXPECT_EQ(point.NumberY, rec.NumberY);
  EXPECT_EQ(point.Justification, 3);
  EXPECT_EQ(point.Archive, RecordActive);
  EXPECT_EQ(point.Stabilised, 1);
  EXPECT_EQ(point.Feature, 9);
  EXPECT_EQ(point.Modified, rec.Modified);
}

TEST(LoadedPoint, RingCoordinateAndRecordCarriersKeepTheRecord) {
  const TPointRecord rec = SamplePointRecord();
  const TPointGCoord coord(rec);
  EXPECT_EQ(coord.X, 7001.5);
  EXPECT_EQ(coord.Y, 8002.25);
  const TPointGClass point(rec, 9);
  EXPECT_EQ(point.Rec, rec);
  EXPECT_EQ(point.RecNo, 9);
  const TLotClass lot(SampleLotRecord(), 10);
  EXPECT_EQ(lot.Rec, SampleLotRecord());
  EXPECT_EQ(lot.RecNo, 10);
}

// The sign of the justification is dropped and the result is unsigned: -7 becomes 7, and -128
// becomes 128, which a signed byte could not hold.
TEST(LotPlacement, TakesTheParcelsNumberColourAndPlainJustification) {
  const struct {
    std::int8_t Justification;
    std::uint8_t Expected;
  } cases[] = {{-7, 7}, {9, 9}, {0, 0}, {-128, 128}};
  for (const auto& c : cases) {
    const TMLot lot("1-2", 0, 10, 20, 30, 40, c.Justification, 13);
    const TMLotP placed(lot, 101.5, 202.5);
    EXPECT_EQ(placed.Justification, c.Expected) << int{c.Justification};
    EXPECT_EQ(placed.Colour, 13);
    EXPECT_EQ(placed.Number, "1-2");
    // The position starts as a rectangle of no size, with both corners at the given point.
    EXPECT_EQ(placed.Position, (TRealRect{101.5, 202.5, 101.5, 202.5}));
  }
}

// --- Records of reports, exports and the lock check -----------------------------

TEST(TextElem, ReferencePointByTextKind) {
  // Reference kinds add the offset to the anchor: 1000.25 + 1.5 = 1001.75 and 2000.5 - 2.25 =
  // 1998.25. Plain texts and fractions use the anchor alone, while symbols and the unlisted kind 7
  // give 0, 0.
  const struct {
    std::uint8_t KindByte;
    double X;
    double Y;
  } cases[] = {
      {kTextKindText, 1000.25, 2000.5},
      {0, 1000.25, 2000.5},
      {kTextKindRefText, 1001.75, 1998.25},
      {1, 1001.75, 1998.25},
      {kTextKindFraction, 1000.25, 2000.5},
      {kTextKindRefFraction, 1001.75, 1998.25},
      {kTextKindSymbol, 0, 0},
      {7, 0, 0},
  };
  for (const auto& c : cases) {
    ObjectSaveRecord rec;
    rec.SetKindByte(c.KindByte);
    rec.SetAnchor(TRealPoint{1000.25, 2000.5});
    // The offset is stored in single precision; 1.5 and -2.25 are exact there, so the sums compare
    // exactly.
    rec.SetRefOffset(TSingleVector{1.5f, -2.25f});
    const TTextElem elem("Łąka", rec);
    EXPECT_EQ(elem.X, c.X) << int{c.KindByte};
    EXPECT_EQ(elem.Y, c.Y) << int{c.KindByte};
    EXPECT_EQ(elem.Text, "Łąka");
    EXPECT_EQ(elem.LotNumber, "");
    EXPECT_EQ(elem.Tag, 0);
  }
}

TEST(TextElem, EmptyElementHoldsNothing) {
  const TTextElem elem;
  EXPECT_EQ(elem.Text, "");
  EXPECT_EQ(elem.X, 0);
  EXPECT_EQ(elem.Y, 0);
  EXPECT_EQ(elem.LotNumber, "");
  EXPECT_EQ(elem.Tag, 0);
}

TEST(NameRecords, SortedByNameTheyKeepTheirDataAndLeaveTheObjectAlive) {
  TMLot lot("5-6", 0, 0, 0, 0, 0, 1, 0);
  {
    // The inner scope destroys the list before the parcel is looked at again. The list owns its
    // name records, but a TNameN only points to its object.
    TStrSOList names;
    names.Add(std::make_unique<TNameN>("B", &lot));
    names.Add(std::make_unique<TLotAreas>("A", 12.5, 13.75));
    names.Sort();
    // "B" was added first, so index 0 holds the TLotAreas only after Sort; both casts depend on
    // that order.
    const auto* areas = static_cast<const TLotAreas*>(names.Items(0));
    EXPECT_EQ(areas->Key, "A");
    EXPECT_EQ(areas->Area1, 12.5);
    EXPECT_EQ(areas->Area2, 13.75);
    EXPECT_EQ(static_cast<const TNameN*>(names.Items(1))->Object, &lot);
  }
  EXPECT_EQ(lot.Number, "5-6");  // the list freed its names, not the parcel
  // 65535 is the largest unsigned 16-bit value and must come back as itself, not as -1.
  const TErrorElem conflict(3, 65535);
  EXPECT_EQ(conflict.Index, 3);
  EXPECT_EQ(conflict.ClientId, 65535);
}
