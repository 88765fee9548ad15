/*
 * Checks a colour grid of sixteen cells in two parts. The first part tests the free functions that
 * map colours to cells and back, without any control. The second drives a grid on a form through
 * its setter, keys and clicks, with a fixture that counts OnChange, so a test can tell silent
 * changes made by code from those of the user.
 */
#include "platform/gui/controls/colorgrid.h"

#include <gtest/gtest.h>

#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/forms.h"

namespace {

using namespace platform;

struct ColorGridTest : ::testing::Test {
  std::unique_ptr<TForm> form = MakeForm<TForm>();
  TColorGrid* grid = form->Create<TColorGrid>(form.get(), "Kolor");
  int changes = 0;
  void SetUp() override {
    // Four cells a side on 100 pixels make each cell 25 pixels wide and high; the click positions
    // below rely on it.
    grid->SetBounds(0, 0, 100, 100);
    grid->OnChange = [this](TComponent&) { ++changes; };
  }
};

TEST(ColorGridPalette, CellsShowTheEntriesAroundTheReservedOnes) {
  struct Case {
    TColor color;
    int cell;
  };
  const Case cases[] = {
      {RGB(0, 0, 0), 0},        {RGB(192, 192, 192), 7}, {RGB(128, 128, 128), 8},
      {RGB(255, 255, 0), 11},   {RGB(255, 255, 255), 15},
      {RGB(166, 202, 240), kNoColorGridIndex},  // reserved entry 9
      {RGB(1, 2, 3), kNoColorGridIndex},        // not in the palette
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(ColorGridIndexOf(c.color), c.cell);
    if (c.cell != kNoColorGridIndex) {
      EXPECT_EQ(ColorGridColor(c.cell), c.color);
    }
  }
  // A colour that is not found gives the palette's size, one past its last index.
  EXPECT_EQ(SystemPaletteIndexOf(RGB(1, 2, 3)), kSystemPaletteSize);
  EXPECT_EQ(ColorGridColor(16), clBlack);
}

TEST_F(ColorGridTest, CodeSetsTheCellWithoutAnEvent) {
  grid->SetForegroundIndex(13);
  EXPECT_EQ(grid->ForegroundIndex(), 13);
  EXPECT_EQ(grid->ForegroundColor(), RGB(255, 0, 255));
  // Cell 16 is one past the last, so the choice is cleared rather than left at 13.
  grid->SetForegroundIndex(16);
  EXPECT_EQ(grid->ForegroundIndex(), kNoColorGridIndex);
  EXPECT_EQ(changes, 0);
}

TEST_F(ColorGridTest, ArrowsMoveWithinTheRowsAndColumns) {
  grid->SendKey(VK_RIGHT);
  EXPECT_EQ(grid->ForegroundIndex(), 0) << "from no cell the first";
  grid->SendKey(VK_LEFT);
  EXPECT_EQ(grid->ForegroundIndex(), 0) << "the row's first cell stays";
  grid->SendKey(VK_DOWN);
  grid->SendKey(VK_DOWN);
  grid->SendKey(VK_RIGHT);
  EXPECT_EQ(grid->ForegroundIndex(), 9);
  grid->SendKey(VK_DOWN);
  grid->SendKey(VK_DOWN);
  EXPECT_EQ(grid->ForegroundIndex(), 13) << "the last row stays";
  grid->SendKey(VK_UP);
  EXPECT_EQ(grid->ForegroundIndex(), 9);
  // Eight keys, six moves: 0, 4, 8, 9, 13, 9. Left in the first column and Down in the last row
  // change nothing and stay silent.
  EXPECT_EQ(changes, 6);
}

TEST_F(ColorGridTest, AClickChoosesTheCellUnderTheMouse) {
  // 80 / 25 gives column 3 and 30 / 25 row 1, so the cell is 1 * 4 + 3 = 7.
  grid->ClickAt(80, 30);
  EXPECT_EQ(grid->ForegroundIndex(), 7);
  grid->ClickAt(10, 90);
  EXPECT_EQ(grid->ForegroundIndex(), 12);
  EXPECT_EQ(grid->CellAt(120, 10), kNoColorGridIndex);
  EXPECT_EQ(changes, 2);
}

}  // namespace
