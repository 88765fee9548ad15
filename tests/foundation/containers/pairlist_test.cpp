/*
 * Checks growable lists whose entries are pairs or triples of pointers, from plain insertion and
 * search up to sorted and owning variants. Sorting rests on a virtual Compare over the First
 * pointers, which the small subclasses here supply; AddSorted and Find both depend on it. Most
 * tests use numbers disguised as pointers, while the ownership test uses real objects that count
 * their deaths.
 */
#include "foundation/containers/pairlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/errors.h"

namespace {

// Turns a number into a recognisable pointer value that must not be dereferenced, so it must not
// be a First in a list that frees its objects.
void* PairPtr(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// A pair list ordered by First taken as an integer.
class IntKeyList : public TTwoPointerList {
 public:
  int Compare(void* k1, void* k2) const override {
    // Compares instead of subtracting, since the difference of two intptr_t values may not fit the
    // int result.
    const auto a = reinterpret_cast<std::intptr_t>(k1), b = reinterpret_cast<std::intptr_t>(k2);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

// An object with a key that counts its destructions.
struct PairTracked : TObject {
  // The counter belongs to the test and must outlive the object.
  PairTracked(int key, int* deaths) : key(key), deaths(deaths) {}
  ~PairTracked() override { ++*deaths; }
  int key;
  int* deaths;
};

// An owning sorted list of PairTracked objects ordered by their key.
class TrackedList : public TTwoPointerSortedList {
 public:
  // A void pointer has to be cast back to the type it was made from, here TObject, before the
  // downcast to PairTracked.
  static int Key(void* first) { return static_cast<PairTracked*>(static_cast<TObject*>(first))->key; }
  int Compare(void* k1, void* k2) const override {
    const int a = Key(k1), b = Key(k2);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

TEST(TwoPointerListTest, GrowthWithAndWithoutStep) {
  TTwoPointerList stepped;
  stepped.GrowStep = 100;
  std::vector<int> caps{stepped.Capacity()};
  for (int i = 0; i < 300; ++i) {
    stepped.Add(TPointerPair{PairPtr(i), nullptr});
    if (stepped.Capacity() != caps.back()) caps.push_back(stepped.Capacity());
  }
  // Capacity n grows by n + 1, but by no more than GrowStep: 63 + 64 = 127, then 127 + 100 = 227.
  EXPECT_EQ(caps, (std::vector<int>{0, 1, 3, 7, 15, 31, 63, 127, 227, 327}));

  TTwoPointerList plain;
  caps = {plain.Capacity()};
  for (int i = 0; i < 100; ++i) {
    plain.Add(TPointerPair{PairPtr(i), nullptr});
    if (plain.Capacity() != caps.back()) caps.push_back(plain.Capacity());
  }
  // Without a step, growth is 4 up to capacity 8, then 16, and a quarter once past 64: 60 + 16 =
  // 76, 76 + 19 = 95, 95 + 23 = 118.
  EXPECT_EQ(caps, (std::vector<int>{0, 4, 8, 12, 28, 44, 60, 76, 95, 118}));
  EXPECT_EQ(plain.Count(), 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(plain.GetFirst(i), PairPtr(i));
}

TEST(TwoPointerListTest, InsertDeleteAndSearch) {
  TTwoPointerList l;
  for (int i : {1, 2, 4}) l.Add(TPointerPair{PairPtr(i), PairPtr(10 * i)});
  l.Insert(2, TPointerPair{PairPtr(3), PairPtr(30)});
  // Index 4 equals Count at this point, so this insert appends.
  l.Insert(4, TPointerPair{PairPtr(5), PairPtr(50)});
  l.Insert(0, TPointerPair{PairPtr(0), nullptr});
  ASSERT_EQ(l.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l.GetFirst(i), PairPtr(i));
  EXPECT_EQ(l.GetItem(3).Second, PairPtr(30));
  EXPECT_EQ(l.IndexOfFirst(PairPtr(4)), 4);
  EXPECT_EQ(l.IndexOfFirst(PairPtr(9)), -1);

  l.Delete(0);
  // The first deletion moved the others down, so index 4 is now the last pair, 5.
  l.Delete(4);
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.GetFirst(0), PairPtr(1));
  EXPECT_EQ(l.GetFirst(3), PairPtr(4));

  l.PutItem(1, TPointerPair{PairPtr(7), PairPtr(8)});
  EXPECT_EQ(l.GetItem(1).Second, PairPtr(8));

  // Unlike TList, this list accepts a capacity below Count and cuts off the pairs that no longer
  // fit.
  l.SetCapacity(2);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetFirst(1), PairPtr(7));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
}

TEST(TwoPointerListTest, BadIndexRaisesInsteadOfCorrupting) {
  TTwoPointerList l;
  l.Add(TPointerPair{PairPtr(1), nullptr});
  EXPECT_THROW(l.GetItem(1), EListError);
  EXPECT_THROW(l.GetItem(-1), EListError);
  EXPECT_THROW(l.PutItem(1, TPointerPair{}), EListError);
  EXPECT_THROW(l.Delete(1), EListError);
  EXPECT_THROW(l.Insert(2, TPointerPair{}), EListError);
  EXPECT_EQ(l.Count(), 1);
}

TEST(TwoPointerListTest, InsertRangePutsTheItemsInOrderBeforeTheIndex) {
  struct Case {
    const char* name;
    std::vector<int> before;
    int index;
    std::vector<int> items;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"into an empty list", {}, 0, {1, 2, 3}, {1, 2, 3}},
      {"at the front", {4, 5}, 0, {1, 2, 3}, {1, 2, 3, 4, 5}},
      {"in the middle", {1, 5, 6}, 1, {2, 3, 4}, {1, 2, 3, 4, 5, 6}},
      {"appended", {1, 2}, 2, {3, 4}, {1, 2, 3, 4}},
      {"nothing", {1, 2}, 1, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTwoPointerList l;
    // Second is ten times First, so a pair whose halves were moved apart would show.
    for (int v : c.before) l.Add(TPointerPair{PairPtr(v), PairPtr(10 * v)});
    std::vector<TPointerPair> items;
    for (int v : c.items) items.push_back(TPointerPair{PairPtr(v), PairPtr(10 * v)});
    // In the empty case data() may be null, passed with a count of 0.
    l.InsertRange(c.index, items.data(), static_cast<std::int32_t>(items.size()));
    ASSERT_EQ(l.Count(), static_cast<std::int32_t>(c.after.size()));
    for (std::int32_t i = 0; i < l.Count(); ++i) {
      EXPECT_EQ(l.GetFirst(i), PairPtr(c.after[static_cast<std::size_t>(i)])) << i;
      EXPECT_EQ(l.GetItem(i).Second, PairPtr(10 * c.after[static_cast<std::size_t>(i)])) << i;
    }
  }
}

TEST(TwoPointerListTest, InsertRangeGrowsOnceAndRefusesBadArgumentsUnchanged) {
  // One growth by the rule when that is room enough, else exactly the room.
  TTwoPointerList stepped;
  stepped.GrowStep = 100;
  for (int i = 0; i < 127; ++i) stepped.Add(TPointerPair{PairPtr(i), nullptr});
  ASSERT_EQ(stepped.Capacity(), 127);
  std::vector<TPointerPair> few(50, TPointerPair{PairPtr(-1), nullptr});
  // Needs 127 + 50 = 177 places; one step to 227 covers that.
  stepped.InsertRange(10, few.data(), 50);
  EXPECT_EQ(stepped.Capacity(), 227);
  std::vector<TPointerPair> many(500, TPointerPair{PairPtr(-2), nullptr});
  // Needs 177 + 500 = 677 places; one more step would give only 327, so the capacity becomes
  // exactly 677.
  stepped.InsertRange(177, many.data(), 500);
  EXPECT_EQ(stepped.Capacity(), 677);
  EXPECT_EQ(stepped.Count(), 677);
  EXPECT_EQ(stepped.GetFirst(9), PairPtr(9));
  // The 50 pairs put in at 10 moved the old pair 10 to index 60 and the last one, 126, to 176.
  EXPECT_EQ(stepped.GetFirst(60), PairPtr(10));
  EXPECT_EQ(stepped.GetFirst(176), PairPtr(126));
  EXPECT_EQ(stepped.GetFirst(676), PairPtr(-2));

  TTwoPointerList l;
  for (int v : {1, 2}) l.Add(TPointerPair{PairPtr(v), nullptr});
  const TPointerPair one{PairPtr(9), nullptr};
  EXPECT_THROW(l.InsertRange(3, &one, 1), EListError);
  EXPECT_THROW(l.InsertRange(-1, &one, 1), EListError);
  EXPECT_THROW(l.InsertRange(0, &one, -1), EListError);
  // The refused calls must leave count and contents as they were.
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetFirst(0), PairPtr(1));
  EXPECT_EQ(l.GetFirst(1), PairPtr(2));
}

TEST(TwoPointerListTest, SortedAddWithoutCompareRaises) {
  TTwoPointerList l;
  EXPECT_NO_THROW(l.AddSorted(TPointerPair{PairPtr(1), nullptr}, false));  // nothing to compare yet
  // The second pair is the first that has to be compared, and the base Compare raises.
  EXPECT_THROW(l.AddSorted(TPointerPair{PairPtr(2), nullptr}, false), ENotImplemented);
}

TEST(TwoPointerListTest, AddSortedKeepsAdditionOrderOfEqualKeys) {
  IntKeyList l;
  EXPECT_EQ(l.AddSorted(TPointerPair{PairPtr(5), PairPtr(1)}, true), 0);
  EXPECT_EQ(l.AddSorted(TPointerPair{PairPtr(3), PairPtr(2)}, true), 0);
  // An equal key goes after those already there: the list holds 3, 5, and the new 5 lands at index
  // 2.
  EXPECT_EQ(l.AddSorted(TPointerPair{PairPtr(5), PairPtr(3)}, true), 2);
  // With false as the second argument a key already present is refused with -1 and nothing is
  // added.
  EXPECT_EQ(l.AddSorted(TPointerPair{PairPtr(5), PairPtr(4)}, false), -1);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GetItem(1).Second, PairPtr(1));
  EXPECT_EQ(l.GetItem(2).Second, PairPtr(3));
  int index = -1;
  EXPECT_TRUE(l.Find(PairPtr(5), index));
  // Among equal keys Find gives the first one's index.
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.Find(PairPtr(4), index));
  // When the key is missing, index is where it would be inserted: 4 belongs between 3 and 5, and 9
  // below goes at the end, at 3.
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.Find(PairPtr(9), index));
  EXPECT_EQ(index, 3);
}

TEST(ParamsLTest, DuplicatesAndFind) {
  for (bool duplicates : {true, false}) {
    TParamsL l;
    l.Duplicates = duplicates;
    EXPECT_GE(l.AddParam(5, PairPtr(1)), 0);
    EXPECT_GE(l.AddParam(3, PairPtr(2)), 0);
    const int second = l.AddParam(5, PairPtr(3));
    if (duplicates) {
      // The order is now 3, 5, 5, with the later 5 last.
      EXPECT_EQ(second, 2);
      ASSERT_EQ(l.Count(), 3);
      EXPECT_EQ(l.GetItem(2).Second, PairPtr(3));
    } else {
      EXPECT_EQ(second, -1);
      ASSERT_EQ(l.Count(), 2);
    }
    EXPECT_FLOAT_EQ(l.GetParam(0), 3);
    EXPECT_EQ(l.GetItem(1).Second, PairPtr(1));
    int index = -1;
    // Find works on pointer keys, so the real number is first converted by ParamKey.
    EXPECT_TRUE(l.Find(TParamsL::ParamKey(5), index));
    EXPECT_EQ(index, 1);
  }
}

TEST(ParamsLTest, OrdersByRealValueWithNegatives) {
  TParamsL l;
  // Negative and fractional values catch a comparison of the keys' raw bits or of truncated
  // integers: as signed integers, the bits of -0.0625 come before those of -1.5.
  for (float t : {0.75f, -1.5f, 0.25f, -0.0625f, 1e-7f}) l.AddParam(t, nullptr);
  std::vector<float> got;
  for (int i = 0; i < l.Count(); ++i) got.push_back(l.GetParam(i));
  // Exact equality is meant, since a parameter must come back from its key unchanged.
  EXPECT_EQ(got, (std::vector<float>{-1.5f, -0.0625f, 1e-7f, 0.25f, 0.75f}));
}

TEST(ObjectPointerListTest, OwnsFirstAndFreesEachOnce) {
  int deaths = 0;
  {
    TrackedList l;
    auto* b = new PairTracked(2, &deaths);
    auto* c = new PairTracked(3, &deaths);
    EXPECT_EQ(l.AddObject(c), 0);
    EXPECT_EQ(l.AddObject(new PairTracked(1, &deaths)), 0);
    // The list holds keys 1 and 3, so key 2 goes between them at index 1.
    EXPECT_EQ(l.AddObject(b), 1);
    // A refused duplicate key: the list frees the refused object at once.
    EXPECT_EQ(l.AddObject(new PairTracked(2, &deaths)), -1);
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(l.Count(), 3);

    // SetFirst does not free the object it replaces.
    auto* b2 = new PairTracked(2, &deaths);
    // The replacement has the same key, 2, so the list stays sorted.
    l.SetFirst(1, b2);
    EXPECT_EQ(deaths, 1);
    // The list no longer holds b, so freeing it falls to the caller.
    delete b;
    EXPECT_EQ(deaths, 2);

    l.Delete(l.IndexOfFirst(b2));  // Delete does not free
    EXPECT_EQ(deaths, 2);
    delete b2;
    EXPECT_EQ(deaths, 3);

    l.DeleteAndFree(l.IndexOfFirst(c));
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(l.Count(), 1);

    l.Duplicates = true;
    // With Duplicates on, the second key 1 is accepted after the first, at index 1, instead of
    // being freed.
    EXPECT_EQ(l.AddObject(new PairTracked(1, &deaths)), 1);
    EXPECT_EQ(deaths, 4);
  }
  EXPECT_EQ(deaths, 6);  // the destructor freed the two left
}

TEST(ThreePointerListTest, TriplesAndIndexOfPair) {
  TThreePointerList l;
  l.GrowStep = 2;
  // First repeats 0, 1, 2 while Second is unique: the pair (1, 4) sits at index 4, but (1, 5) does
  // not exist because 5 % 3 is 2.
  for (int i = 0; i < 10; ++i) l.Add(TPointerTriple{PairPtr(i % 3), PairPtr(i), PairPtr(100 + i)});
  ASSERT_EQ(l.Count(), 10);
  EXPECT_EQ(l.IndexOfPair(PairPtr(1), PairPtr(4)), 4);
  EXPECT_EQ(l.IndexOfPair(PairPtr(1), PairPtr(5)), -1);
  // Indices 2, 5 and 8 share this First; the lowest is returned.
  EXPECT_EQ(l.IndexOfFirst(PairPtr(2)), 2);
  EXPECT_EQ(l.GetItem(7).Third, PairPtr(107));
  l.Insert(0, TPointerTriple{PairPtr(9), PairPtr(9), PairPtr(9)});
  EXPECT_EQ(l.IndexOfPair(PairPtr(1), PairPtr(4)), 5);
}

}  // namespace
