// The list whose rows the owner draws: rows of fixed and measured heights,
// the row under a point, the selection by mouse and keys, scrolling to the
// selected row, drawing by the owner, and the automatic drag of a row.
#include "controls/ownerdrawlist.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"

namespace {

using platform::TGdiRect;
using platform::TMouseButton;

class OwnerDrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = platform::MakeForm<platform::TForm>();
    form->SetBounds(100, 100, 400, 300);
    list = form->Create<TOwnerDrawList>(form.get(), "List");
    list->SetBounds(10, 10, 100, 60);
  }
  // Rows "a", "b", ... with heights from heights (Variable style).
  void FillVariable(const std::vector<int>& heights) {
    list->SetStyle(TListDrawStyle::Variable);
    list->OnMeasureItem = [heights](TOwnerDrawList&, int index, int& height) {
      height = heights[static_cast<std::size_t>(index)];
    };
    for (std::size_t i = 0; i < heights.size(); ++i)
      list->Add(std::string(1, static_cast<char>('a' + i)), nullptr);
  }

  std::unique_ptr<platform::TForm> form;
  TOwnerDrawList* list = nullptr;
};

TEST_F(OwnerDrawListTest, RowsKeepTextDataAndSelectionThroughChanges) {
  int objects[3] = {};
  list->Add("a", &objects[0]);
  list->Add("c", &objects[2]);
  list->Insert(1, "b", &objects[1]);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Text(1), "b");
  EXPECT_EQ(list->Data(2), &objects[2]);
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetItemIndex(2);
  list->Move(2, 0);  // the selection follows its row
  EXPECT_EQ(list->Text(0), "c");
  EXPECT_EQ(list->ItemIndex(), 0);
  list->Insert(0, "z", nullptr);
  EXPECT_EQ(list->ItemIndex(), 1);
  list->Delete(0);
  EXPECT_EQ(list->ItemIndex(), 0);
  list->Delete(0);  // the selected row goes: nothing selected
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_THROW(list->Text(5), std::out_of_range);
  EXPECT_THROW(list->Move(0, 2), std::out_of_range);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(OwnerDrawListTest, FixedAndMeasuredRowHeightsPlaceTheRows) {
  list->SetItemHeight(12);
  for (const char* t : {"a", "b", "c"}) list->Add(t, nullptr);
  EXPECT_EQ(list->ItemRect(2), (TGdiRect{0, 24, 100, 36}));
  list->Clear();
  FillVariable({5, 20, 9});
  EXPECT_EQ(list->RowHeight(1), 20);
  EXPECT_EQ(list->ItemRect(2), (TGdiRect{0, 25, 100, 34}));
  // The row under a point: existing rows only.
  struct Case {
    int x, y, row;
  } cases[] = {{0, 0, 0}, {50, 4, 0}, {50, 5, 1}, {99, 24, 1}, {50, 25, 2}, {50, 33, 2},
               {50, 34, -1}, {50, 59, -1}, {100, 10, -1}, {-1, 10, -1}, {50, -1, -1}};
  for (const Case& c : cases) EXPECT_EQ(list->ItemAtPos(c.x, c.y), c.row) << c.x << "," << c.y;
  // Each row measured once, and again after a change of style.
  int measured = 0;
  list->OnMeasureItem = [&](TOwnerDrawList&, int, int& height) {
    ++measured;
    height = 0;  // gives 1
  };
  EXPECT_EQ(list->RowHeight(0), 5);
  EXPECT_EQ(measured, 0);
  list->SetStyle(TListDrawStyle::Fixed);
  list->SetStyle(TListDrawStyle::Variable);
  EXPECT_EQ(list->RowHeight(0), 1);
  EXPECT_EQ(list->RowHeight(0), 1);
  EXPECT_EQ(measured, 3);  // every row once
}

TEST_F(OwnerDrawListTest, KeysMoveTheSelectionAndScrollItIntoView) {
  FillVariable({20, 20, 30, 20, 20});  // 110 pixels in a 60-pixel list
  std::vector<int> clicks;
  list->OnClick = [&](platform::TComponent&) { clicks.push_back(list->ItemIndex()); };
  std::vector<std::uint16_t> seen;
  list->OnKeyDown = [&](platform::TComponent&, std::uint16_t& key, platform::TShiftState) {
    seen.push_back(key);
    if (key == 'X') key = 0;
  };
  list->SendKey(platform::VK_DOWN);  // nothing selected: the first row
  list->SendKey(platform::VK_DOWN);
  list->SendKey(platform::VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->TopOffset(), 10);  // row 2 (40..70) ends at the bottom
  EXPECT_EQ(list->ItemRect(2).Bottom, 60);
  list->SendKey(platform::VK_END);
  EXPECT_EQ(list->TopOffset(), 50);
  EXPECT_EQ(list->ItemAtPos(5, 59), 4);
  list->SendKey(platform::VK_DOWN);  // at the end: no change, no click
  list->SendKey(platform::VK_HOME);
  EXPECT_EQ(list->TopOffset(), 0);
  list->SendKey(platform::VK_UP);
  list->SendKey('X');
  EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2, 4, 0}));
  EXPECT_EQ(seen.size(), 8u);  // every key reaches OnKeyDown first
  // Selecting from code scrolls too, but fires nothing.
  list->SetItemIndex(3);
  EXPECT_EQ(list->TopOffset(), 30);
  EXPECT_EQ(clicks.size(), 5u);
}

// Rows wider than the list: Right and Left move them sideways by the
// horizontal offset, within the extent, and the far end of a row comes into
// view; a wider list or a smaller extent takes the offset back.
TEST_F(OwnerDrawListTest, RowsWiderThanTheListScrollSideways) {
  list->Add("a", nullptr);
  const int client = list->ClientWidth();
  // The far end of the row: red from 200 to 210 of the row's own width.
  list->OnDrawItem = [](TOwnerDrawList&, platform::TCanvas& canvas, int, const TGdiRect& rect, bool) {
    canvas.FillRect(rect, platform::TBrush{platform::clWhite});
    canvas.FillRect({rect.Left + 200, rect.Top, rect.Left + 210, rect.Bottom}, platform::TBrush{platform::clRed});
  };
  auto redAt = [&]() {
    list->PaintNow();
    for (int x = 0; x < client; ++x)
      if (list->PixelAt(x, 5) == platform::clRed) return x;
    return -1;
  };
  // Without an extent Right moves nothing.
  list->SendKey(platform::VK_RIGHT);
  EXPECT_EQ(list->LeftOffset(), 0);
  EXPECT_EQ(redAt(), -1);
  list->SetHorizontalExtent(250);
  EXPECT_EQ(list->ItemRect(0).Right, 250);
  for (int i = 0; i < 100; ++i) list->SendKey(platform::VK_RIGHT);
  EXPECT_EQ(list->LeftOffset(), 250 - client);
  EXPECT_EQ(list->ItemRect(0).Left, client - 250);
  EXPECT_EQ(redAt(), 200 - (250 - client));
  list->SendKey(platform::VK_LEFT);
  EXPECT_EQ(list->LeftOffset(), 250 - client - 8);
  list->SetLeftOffset(-5);
  EXPECT_EQ(list->LeftOffset(), 0);
  list->SetLeftOffset(1000);
  EXPECT_EQ(list->LeftOffset(), 250 - client);
  list->SetBounds(10, 10, 200, 60);
  EXPECT_EQ(list->LeftOffset(), 250 - list->ClientWidth());
  list->SetHorizontalExtent(0);
  EXPECT_EQ(list->LeftOffset(), 0);
  EXPECT_EQ(list->ItemRect(0).Right, list->ClientWidth());
}

TEST_F(OwnerDrawListTest, OwnerDrawsEachShownRowInItsRectangle) {
  FillVariable({10, 30, 30, 10});  // the last row lies below the list
  list->SetItemIndex(1);
  std::vector<std::string> drawn;
  list->OnDrawItem = [&](TOwnerDrawList& l, platform::TCanvas& canvas, int index, const TGdiRect& rect,
                         bool selected) {
    drawn.push_back(l.Text(index) + (selected ? "*" : "") + "@" + std::to_string(rect.Top) + "-" +
                    std::to_string(rect.Bottom));
    canvas.FillRect({0, 0, 100, 100}, platform::TBrush{index == 1 ? platform::clRed : platform::clBlue});
  };
  list->PaintNow();
  EXPECT_EQ(drawn, (std::vector<std::string>{"a@0-10", "b*@10-40", "c@40-70"}));
  // Each row's drawing stays inside its rectangle.
  EXPECT_EQ(list->PixelAt(5, 5), platform::clBlue);
  EXPECT_EQ(list->PixelAt(5, 10), platform::clRed);
  EXPECT_EQ(list->PixelAt(5, 39), platform::clRed);
  EXPECT_EQ(list->PixelAt(5, 40), platform::clBlue);
  // The mouse selects the row under a press; below the rows nothing.
  int clicks = 0;
  list->OnClick = [&](platform::TComponent&) { ++clicks; };
  list->MouseDownAt(TMouseButton::Left, 5, 45);
  list->MouseUpAt(TMouseButton::Left, 5, 45);
  EXPECT_EQ(list->ItemIndex(), 2);
  list->MouseDownAt(TMouseButton::Left, 5, 15);
  list->MouseUpAt(TMouseButton::Left, 5, 15);
  list->Delete(3);
  list->Delete(2);  // the rows end at 40
  list->MouseDownAt(TMouseButton::Left, 5, 50);
  list->MouseUpAt(TMouseButton::Left, 5, 50);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(clicks, 2);
}

// Drags within a list and onto another one: the target's OnDragOver decides,
// OnDragDrop gets the point in its own coordinates; a short move is a click,
// and a release elsewhere, a refusal or no handler drops nothing.
TEST_F(OwnerDrawListTest, AutomaticDragGoesToTheListUnderTheRelease) {
  auto* other = form->Create<TOwnerDrawList>(form.get(), "Other");
  other->SetBounds(200, 10, 100, 60);
  for (const char* t : {"a", "b", "c"}) list->Add(t, nullptr);
  other->Add("x", nullptr);
  form->Show();
  std::vector<std::string> log;
  auto over = [&](TOwnerDrawList& target, TOwnerDrawList& source, int x, int y, bool& accept) {
    log.push_back("over " + target.Name() + " from " + source.Name() + " " + std::to_string(x) + "," +
                  std::to_string(y));
    accept = &target == &source || source.ItemIndex() != 2;
  };
  auto drop = [&](TOwnerDrawList& target, TOwnerDrawList& source, int x, int y) {
    log.push_back("drop " + target.Name() + " row " + std::to_string(target.ItemAtPos(x, y)) + " of " +
                  source.Text(source.ItemIndex()));
    if (&target == &source) source.Move(source.ItemIndex(), target.ItemAtPos(x, y));
  };
  list->OnDragOver = over;
  list->OnDragDrop = drop;
  other->OnDragOver = over;
  other->OnDragDrop = drop;

  // Without the drag mode a move only selects.
  list->MouseDownAt(TMouseButton::Left, 5, 5);
  list->MouseMoveTo(5, 40, platform::ssLeft);
  list->MouseUpAt(TMouseButton::Left, 5, 40);
  EXPECT_TRUE(log.empty());

  list->SetDragAuto(true);
  list->MouseDownAt(TMouseButton::Left, 5, 5);  // row "a"
  list->MouseMoveTo(5, 8, platform::ssLeft);    // 3 pixels: no drag yet
  EXPECT_FALSE(list->Dragging());
  list->MouseMoveTo(5, 36, platform::ssLeft);
  EXPECT_TRUE(list->Dragging());
  EXPECT_EQ(list->Cursor(), platform::crDrag);
  list->MouseUpAt(TMouseButton::Left, 5, 36);  // onto row "c"
  EXPECT_EQ(list->Cursor(), platform::crDefault);
  EXPECT_EQ(list->Text(2), "a");
  EXPECT_EQ(list->ItemIndex(), 2);

  // Onto the other list, 190 pixels to the right: refused for the row now
  // third, then taken for the first.
  list->MouseDownAt(TMouseButton::Left, 5, 35);
  list->MouseMoveTo(195, 10, platform::ssLeft);
  list->MouseUpAt(TMouseButton::Left, 195, 10);
  list->MouseDownAt(TMouseButton::Left, 5, 5);
  list->MouseMoveTo(195, 10, platform::ssLeft);
  list->MouseUpAt(TMouseButton::Left, 195, 10);
  // Released on the form beside the lists, and a short move: nothing.
  list->MouseDownAt(TMouseButton::Left, 5, 5);
  list->MouseMoveTo(140, 10, platform::ssLeft);
  list->MouseUpAt(TMouseButton::Left, 140, 10);
  list->MouseDownAt(TMouseButton::Left, 5, 5);
  list->MouseMoveTo(7, 7, platform::ssLeft);
  list->MouseUpAt(TMouseButton::Left, 7, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"over List from List 5,36", "drop List row 2 of a",
                                           "over Other from List 5,10", "over Other from List 5,10",
                                           "drop Other row 0 of b"}));
  // A list without OnDragOver takes nothing.
  other->OnDragOver = nullptr;
  log.clear();
  list->MouseDownAt(TMouseButton::Left, 5, 5);
  list->MouseMoveTo(195, 10, platform::ssLeft);
  list->MouseUpAt(TMouseButton::Left, 195, 10);
  EXPECT_TRUE(log.empty());
}

}  // namespace
