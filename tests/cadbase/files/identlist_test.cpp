/*
 * Checks how TIdentList finds a name by a point and an extent by a name. In both searches the
 * first match in the order of adding wins, so the order in Fill is part of what is tested.
 */
#include "cadbase/files/identlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Two sheets side by side sharing the border X = 100, and a meadow over
// both.
void Fill(TIdentList& list) {
  // An extent gives its X range first, then its Y range.
  list.Add(std::make_unique<TIdent>("Arkusz 1", TExtent{0, 100, 0, 50}));
  list.Add(std::make_unique<TIdent>("Arkusz 2", TExtent{100, 200, 0, 50}));
  // Covers both sheets but is added after them, so it answers only for points outside both.
  list.Add(std::make_unique<TIdent>("Łąka", TExtent{-10, 210, -10, 60}));
  // Equal to the item before it once case is ignored, and lying inside the first sheet, so neither
  // search should return it.
  list.Add(std::make_unique<TIdent>("ŁĄKA", TExtent{1, 2, 3, 4}));
}

}  // namespace

TEST(IdentList, NameAtPointTakesTheFirstExtentHoldingThePointBordersIncluded) {
  TIdentList list(200);
  Fill(list);
  const struct {
    double X;
    double Y;
    const char* Name;
  } cases[] = {
      {50, 25, "Arkusz 1"},
      {100, 25, "Arkusz 1"},  // the shared border: the first item
      {200, 50, "Arkusz 2"},  // a corner
      {150, 0, "Arkusz 2"},
      {-10, 60, "Łąka"},
      {205, 55, "Łąka"},
      {210.5, 0, ""},
      {0, -10.5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(list.NameAtPoint(c.X, c.Y), c.Name) << c.X << ", " << c.Y;
  EXPECT_EQ(TIdentList().NameAtPoint(0, 0), "");
}

TEST(IdentList, FindExtentComparesUpperCaseWithPolishLetters) {
  TIdentList list(200);
  Fill(list);
  const struct {
    const char* Name;
    bool Found;
    TExtent Extent;
  } cases[] = {
      {"ŁĄKA", true, {-10, 210, -10, 60}},  // the first of the two equal names
      {"łąka", true, {-10, 210, -10, 60}},
      {"ARKUSZ 2", true, {100, 200, 0, 50}},
      {"arkusz 1", true, {0, 100, 0, 50}},
      {"LAKA", false, {7, 7, 7, 7}},
      {"Arkusz", false, {7, 7, 7, 7}},
      {"", false, {7, 7, 7, 7}},
  };
  for (const auto& c : cases) {
    // Filled with sevens to show that a failed search leaves the caller's extent untouched.
    TExtent extent{7, 7, 7, 7};
    EXPECT_EQ(list.FindExtent(c.Name, extent), c.Found) << c.Name;
    EXPECT_EQ(extent, c.Extent) << c.Name;
  }
}
