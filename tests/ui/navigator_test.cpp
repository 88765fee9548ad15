// The navigator bar under a record browser: its place and button widths,
// and each of its twelve actions as a table (the button's tag and hint, and
// the manager operation it runs on a browser over an in-memory list),
// insert repeated while the manager asks for another.
#include "ui/navigator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace navigator_test {

using namespace platform;

constexpr int kDataRows = 4;

// Records 1..Count, key "%04d"; the window's first key finds the first
// record not below it. The commands are counted.
class ListManager : public TViewerManager {
 public:
  ListManager(TViewer* Grid, int Count) : TViewerManager(Grid, false, 1, sizeof(int)) {
    for (int i = 1; i <= Count; ++i) Records.push_back(i);
    Start();
  }
  std::vector<int> Records;
  int Reads = 0, Shows = 0, Deletes = 0, Edits = 0, Adds = 0;
  int AddsWanted = 0;  // AddRecord asks for another until this many were added

  static TViewerKey KeyOf(int N) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", N);
    return text;
  }
  std::size_t IndexOf(const TViewerKey& Key) const {
    std::size_t i = 0;
    while (i < Records.size() && KeyOf(Records[i]) < Key) ++i;
    return i;
  }
  int* Number(std::size_t I) { return I < Records.size() ? &Records[I] : nullptr; }

 protected:
  void FillHeader() override { Grid()->SetCells(0, 0, "Nr"); }
  void BeginRead() override { ++Reads; }
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override {
    Texts.push_back("R" + std::to_string(*static_cast<const int*>(Record)));
  }
  void* GetFirst() override { return Number(0); }
  void* GetLast() override { return Number(Records.size() > kDataRows ? Records.size() - kDataRows : 0); }
  void* GetRelative(std::int32_t Offset) override {
    const auto i = static_cast<long>(IndexOf(FirstKey())) + Offset;
    return i < 0 ? nullptr : Number(static_cast<std::size_t>(i));
  }
  void* FindByKey(const TViewerKey& Key) override {
    const std::size_t i = IndexOf(Key);
    return i < Records.size() && KeyOf(Records[i]) == Key ? Number(i) : nullptr;
  }
  bool HasNext(const TViewerKey& Key) override { return !Records.empty() && KeyOf(Records.back()) > Key; }
  bool HasPrev(const TViewerKey& Key) override { return !Records.empty() && KeyOf(Records.front()) < Key; }
  bool Search(void*& Record) override {
    Record = Number(IndexOf(KeyOf(12)));
    return true;
  }
  void ShowRecord(void*) override { ++Shows; }
  void* AddRecord() override {
    ++Adds;
    AddAgain = Adds < AddsWanted;
    return nullptr;
  }
  void DeleteRecord(void*) override { ++Deletes; }
  bool EditRecord(void*) override {
    ++Edits;
    return false;
  }
  void GetKey(const void* Record, TViewerKey& Key) override {
    Key = Record == nullptr ? TViewerKey() : KeyOf(*static_cast<const int*>(Record));
  }
};

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    form = MakeForm<TForm>();
    grid = form->Create<TViewer>(form.get(), "Browser");
    grid->SetBounds(20, 30, 300, 130);
    grid->SetColCount(1);
    grid->SetRowCount(1 + kDataRows);
    grid->SetFixedRows(1);
  }
  std::unique_ptr<TForm> form;
  TViewer* grid = nullptr;
};

// Under the grid, 10 pixels below it, 25 high; the grid's width shared by
// the chosen buttons, left to right in action order, each with its picture,
// the bar as wide as they are; without buttons the grid's width.
TEST_F(NavigatorTest, PlaceAndButtonWidths) {
  ListManager manager(grid, 3);
  const struct {
    std::uint32_t actions;
    int buttons, width;
  } cases[] = {{0x0FFF, 12, 300}, {kNavigatorBrowse, 9, 297}, {0x0007, 3, 300}, {0, 0, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    TNavigator* bar = TNavigator::Make(*form, c.actions, manager, *grid);
    EXPECT_EQ(bar->Left(), 20);
    EXPECT_EQ(bar->Top(), 30 + 130 + 10);
    EXPECT_EQ(bar->Height(), 25);
    EXPECT_EQ(bar->Width(), c.width);
    int shown = 0, left = -1;
    for (int a = 0; a < kNavigatorActions; ++a) {
      TSpeedButton* b = bar->Button(a);
      EXPECT_EQ(b != nullptr, (c.actions >> a & 1u) != 0) << a;
      if (b == nullptr) continue;
      ++shown;
      EXPECT_GT(b->Left(), left);
      left = b->Left();
      EXPECT_EQ(b->Width(), 300 / c.buttons);
      EXPECT_NE(b->Glyph(), nullptr) << "the picture of action " << a;
    }
    EXPECT_EQ(shown, c.buttons);
    form->RemoveComponent(bar);  // freed here
  }
}

// Each button: its tag and hint, and what its click does to a browser of 20
// records, four rows a page, the window at R5 with the first row selected.
TEST_F(NavigatorTest, EachActionRunsItsOperation) {
  struct Case {
    int action;
    const char* hint;
    std::function<void(ListManager&)> check;
  };
  auto firstRow = [this] { return grid->Cells(0, 1); };
  const Case cases[] = {
      {nbFirst, "Przesuń się na początek listy", [&](ListManager&) { EXPECT_EQ(firstRow(), "R1"); }},
      {nbPageUp, "Przesuń się o jedną stronę w górę", [&](ListManager&) { EXPECT_EQ(firstRow(), "R1"); }},
      {nbLineUp, "Przesuń się o jedną pozycję w górę", [&](ListManager&) { EXPECT_EQ(firstRow(), "R4"); }},
      {nbLineDown, "Przesuń się o jedną pozycję w dół",
       [&](ListManager&) {
         EXPECT_EQ(firstRow(), "R5");
         EXPECT_EQ(grid->Row(), 2);
       }},
      {nbPageDown, "Przesuń się o jedną stronę w dół", [&](ListManager&) { EXPECT_EQ(firstRow(), "R9"); }},
      {nbLast, "Przesuń się na koniec listy",
       [&](ListManager&) {
         EXPECT_EQ(firstRow(), "R17");
         EXPECT_EQ(grid->Cells(0, grid->Row()), "R20");
       }},
      {nbSearch, "Poszukaj elementu", [&](ListManager&) { EXPECT_EQ(firstRow(), "R12"); }},
      {nbInsert, "Wstaw nowy element", [&](ListManager& m) { EXPECT_EQ(m.Adds, 3); }},
      {nbDelete, "Usuń element", [&](ListManager& m) { EXPECT_EQ(m.Deletes, 1); }},
      {nbEdit, "Przejdź do edycji elementu", [&](ListManager& m) { EXPECT_EQ(m.Edits, 1); }},
      {nbInfo, "Informacja o elemencie", [&](ListManager& m) { EXPECT_EQ(m.Shows, 1); }},
      {nbRefresh, "Odśwież zawartość listy", [&](ListManager& m) { EXPECT_EQ(m.Reads, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    ListManager manager(grid, 20);
    manager.AddsWanted = 3;
    grid->PressKey(VK_NEXT);  // the window at R5, its first row selected
    grid->UserSelectCell(0, 1);
    ASSERT_EQ(firstRow(), "R5");
    manager.Reads = 0;
    TNavigator* bar = TNavigator::Make(*form, 0x0FFF, manager, *grid);
    TSpeedButton* b = bar->Button(c.action);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Tag(), c.action);
    EXPECT_EQ(b->Hint(), c.hint);
    EXPECT_EQ(b->Hint(), kNavigatorHints[static_cast<std::size_t>(c.action)]);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    b->Click();
    c.check(manager);
    form->RemoveComponent(bar);  // freed here
  }
}

}  // namespace navigator_test
