// The element records of a saved object: packing into records of eight
// entries and writing them with their chain links and keys.
#include <algorithm>

#include "store_fixture.h"

namespace {

// Ids run from First + 1 without repeats, so a part that is lost, doubled or moved shows up when
// lists are compared. Entries(2) gives {2, 101, 1} and {3, 102, 2}.
std::vector<TElementEntry> Entries(std::uint32_t Count, std::uint32_t First = 100) {
  std::vector<TElementEntry> e;
  for (std::uint32_t i = 1; i <= Count; ++i)
    e.push_back({static_cast<std::uint16_t>(i % 3 + 1), First + i, static_cast<std::uint8_t>(i % 4)});
  return e;
}

}  // namespace

// Records are filled from the front of the list, so with nine parts the first record takes parts 1
// to 8 and the head holds only the ninth. A count that divides by eight must not add an empty
// head: 16 parts give two full records. For a complex object the kind doesn't tell the head from
// the rest.
TEST(ElementPacking, RecordsOfEightWithTheHeadLast) {
  struct Case {
    const char* Name;
    std::uint8_t ObjectType;
    std::uint32_t Count;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> KindsAndCounts;
  };
  const Case cases[] = {
      {"nine parts of an area", ObjectArea, 9, {{ElementOutlineNext, 8}, {ElementOutlineFirst, 1}}},
      {"nine parts of a polyline", ObjectPolyline, 9, {{ElementChainNext, 8}, {ElementChainFirst, 1}}},
      {"nine parts of a complex object", ObjectComplex, 9, {{ElementList, 8}, {ElementList, 1}}},
      {"eight parts of an area: the head alone", ObjectArea, 8, {{ElementOutlineFirst, 8}}},
      {"sixteen parts of a polyline", ObjectPolyline, 16, {{ElementChainNext, 8}, {ElementChainFirst, 8}}},
      {"no parts", ObjectArea, 0, {}},
  };
  for (const Case& c : cases) {
    const auto entries = Entries(c.Count);
    const auto records = PackElementRecords(7, c.ObjectType, entries);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> got;
    std::vector<TElementEntry> packed;
    for (const auto& r : records) {
      got.emplace_back(r.Kind, r.Count);
      EXPECT_EQ(r.Owner, 7) << c.Name;
      // Packing leaves the link at 0; the record numbers to chain by exist only once the records
      // are written.
      EXPECT_EQ(r.Next, 0) << c.Name;
      // Only the first Count slots belong to the record, so the copy stops there.
      packed.insert(packed.end(), r.Entries.begin(), r.Entries.begin() + r.Count);
    }
    EXPECT_EQ(got, c.KindsAndCounts) << c.Name;
    EXPECT_EQ(packed, entries) << c.Name << ": every part in list order";
  }
}

// Written and read back record by record: the head is the last record, and
// its chain leads back through every record to the first written.
TEST_F(ObjectStoreTest, WrittenElementRecordsReadBackAlongTheChainFromTheHead) {
  auto store = Created();
  // The three rounds share one store, so the ids must differ between types: area, type 3, uses
  // 3001 to 3017. With equal ids the ELEMENTY.2 search below could hit a record of an earlier
  // round's owner.
  for (const std::uint8_t type : {ObjectArea, ObjectPolyline, ObjectComplex}) {
    SCOPED_TRACE(int(type));
    std::int32_t owner = 0;
    ASSERT_TRUE(store->AddObject(Object("BUD", "~", "1"), owner));
    // 17 parts need three records, of 8, 8 and 1 entries.
    const auto entries = Entries(17, type * 1000u);
    std::int32_t head = 0;
    ASSERT_TRUE(store->WriteElementRecords(owner, type, entries, &head));
    TObjectElementRecord r;
    ASSERT_TRUE(store->ReadElements(head, r));
    std::vector<TElementEntry> read;
    std::vector<std::int32_t> numbers;
    if (type == ObjectComplex) {
      // Independent records, found through the owner's keys.
      for (const auto& [key, n] : Keys(store->ElementIndex1))
        if (key == ObjectNumberKey(static_cast<std::uint32_t>(owner))) numbers.push_back(n);
      // One owner's keys are expected in the order its records were written; reversing them puts
      // the head first, as the chain walk does, so the checks below serve both cases.
      std::reverse(numbers.begin(), numbers.end());
    } else {
      // The limit of ten ends the walk if the links form a loop; the count check after it then
      // fails.
      for (std::int32_t n = head; n != 0 && numbers.size() < 10; n = r.Next) {
        ASSERT_TRUE(store->ReadElements(n, r));
        numbers.push_back(n);
      }
    }
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers.front(), head);
    for (const std::int32_t n : numbers) {
      ASSERT_TRUE(store->ReadElements(n, r));
      EXPECT_FALSE(IsBadElementRecord(r));
      EXPECT_EQ(r.Owner, owner);
      // The head of a chain has the object type itself as its kind and the others type * 10 + 1:
      // for an area 3 and 31.
      const std::uint8_t expected = n == head ? (type == ObjectComplex ? ElementList : type)
                                              : (type == ObjectComplex ? ElementList : type * 10 + 1);
      EXPECT_EQ(r.Kind, expected) << "record " << n;
      // The walk goes from the last parts to the first, so each record goes in front of those
      // already read: 17, then 9 to 16, then 1 to 8.
      read.insert(read.begin(), r.Entries.begin(), r.Entries.begin() + r.Count);
    }
    EXPECT_EQ(read, entries);
    // One ELEMENTY.2 key per entry, naming the record that holds it.
    const auto keys = Keys(store->ElementIndex2);
    for (const auto& e : entries) {
      const auto hit = std::find_if(keys.begin(), keys.end(), [&](auto& k) { return k.first == ElementEntryKey(e); });
      ASSERT_NE(hit, keys.end());
      ASSERT_TRUE(store->ReadElements(hit->second, r));
      EXPECT_EQ(r.Owner, owner);
      EXPECT_NE(std::find(r.Entries.begin(), r.Entries.begin() + r.Count, e), r.Entries.begin() + r.Count);
    }
  }
  const TElementEntry one[] = {{1, 1, 0}};
  // Object numbers start at 1, so owner 0 is refused.
  EXPECT_FALSE(store->WriteElementRecords(0, ObjectArea, one));
  // An empty list is refused even for an existing owner: it packs into no records, so there would
  // be no head to return.
  EXPECT_FALSE(store->WriteElementRecords(1, ObjectArea, {}));
}
