// The manager's history of activations: at most 1000 entries, a full
// history dropping its oldest or its newest entry by the position, and new
// activations inserted after the position.
#include <algorithm>

#include <gtest/gtest.h>

#include "topo/manager/objects.h"

namespace {

// The manager with activations of objects First to Last in order.
void Activate(TObjects& Objects, std::int32_t First, std::int32_t Last) {
  for (std::int32_t n = First; n <= Last; ++n) {
    Objects.ActiveObject = n;
    Objects.AddHistory(nullptr);
  }
}

std::vector<std::int32_t> Numbers(const TObjects& Objects) {
  std::vector<std::int32_t> list;
  for (const auto& h : Objects.History) list.push_back(h->ObjectNumber);
  return list;
}

}  // namespace

TEST(ObjectsHistory, StartsEmptyAndNothingActive) {
  TObjects objects(7);
  EXPECT_EQ(objects.UserNumber, 7);
  EXPECT_EQ(objects.ActiveObject, -1);
  EXPECT_EQ(objects.HistoryPosition, -1);
  EXPECT_EQ(objects.PickIndex, -1);
  EXPECT_EQ(objects.SubObjectLevel, 0);
  EXPECT_FALSE(objects.Opened);
  EXPECT_FALSE(objects.StatisticsOn);
  TObjectRecord rec;
  EXPECT_FALSE(objects.GetActiveObjectRecord(rec));
}

TEST(ObjectsHistory, FullHistoryDropsByPosition) {
  const struct {
    std::int32_t position;  // before the 1001st activation
    std::int32_t first, last, newPosition;
  } cases[] = {
      // At the end: the oldest goes.
      {999, 1, 999, 999},
      // Above the middle: the oldest goes too, the position moves with it.
      {500, 1, 999, 500},
      // Gone back below the middle: the newest goes.
      {499, 0, 998, 500},
      {0, 0, 998, 1},
  };
  for (const auto& c : cases) {
    TObjects objects(1);
    Activate(objects, 0, 999);
    ASSERT_EQ(objects.History.size(), kHistoryLimit);
    ASSERT_EQ(objects.HistoryPosition, 999);
    objects.HistoryPosition = c.position;
    objects.ActiveObject = 5000;
    objects.AddHistory(nullptr);
    const std::vector<std::int32_t> list = Numbers(objects);
    ASSERT_EQ(list.size(), kHistoryLimit) << c.position;
    EXPECT_EQ(objects.HistoryPosition, c.newPosition) << c.position;
    EXPECT_EQ(list[static_cast<std::size_t>(c.newPosition)], 5000) << c.position;
    // What stays around the new entry, in order.
    std::vector<std::int32_t> rest = list;
    rest.erase(rest.begin() + c.newPosition);
    EXPECT_EQ(rest.front(), c.first) << c.position;
    EXPECT_EQ(rest.back(), c.last) << c.position;
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << c.position;
  }
}

TEST(ObjectsHistory, ActivationAfterGoingBackIsInsertedAfterThePosition) {
  TObjects objects(1);
  Activate(objects, 1, 4);
  objects.HistoryPosition -= 2;  // "previous" twice: at 2
  objects.ActiveObject = 9;
  objects.AddHistory(nullptr);
  EXPECT_EQ(Numbers(objects), (std::vector<std::int32_t>{1, 2, 9, 3, 4}));
  EXPECT_EQ(objects.HistoryPosition, 2);
  // "next" reaches the new object's followers in their old order.
  EXPECT_EQ(objects.History[3]->ObjectNumber, 3);
}
