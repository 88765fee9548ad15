// The tree view that sorts every level.
#include "controls/treeview.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/collate.h"
#include "platform/gui/forms/forms.h"

namespace {

using namespace platform;

// Lists one level only, in its current order; a null parent stands for the top level.
std::vector<std::string> Texts(const TTreeView& view, TTreeNode* parent) {
  std::vector<std::string> out;
  if (parent == nullptr) {
    for (int i = 0; i < view.TopCount(); ++i) out.push_back(view.TopItems(i)->Text());
  } else {
    for (int i = 0; i < parent->Count(); ++i) out.push_back(parent->Item(i)->Text());
  }
  return out;
}

class TreeView : public ::testing::Test {
 protected:
  // The view is filled but gets no parent here. Sorting works only once a test has called
  // SetParent, which lets one test look at the state before that.
  void SetUp() override {
    form = MakeForm<TForm>();
    form->SetBounds(0, 0, 300, 300);
    view = std::make_unique<THETreeView>();
    Fill(*view);
  }
  // The view goes before the form, which may be its parent by then.
  void TearDown() override { view.reset(); }
  // Three levels, added out of order at each of them: żuraw gets three children, and ąkt gets c,
  // which has three of its own. Tests find nodes by index, so changing this order changes what
  // TopItems(0) or Item(2) means.
  static void Fill(THETreeView& v) {
    TTreeNode* z = v.AddChild(nullptr, "żuraw");
    v.AddChild(nullptr, "Zebra");
    TTreeNode* a = v.AddChild(nullptr, "ąkt");
    v.AddChild(nullptr, "bark");
    v.AddChild(nullptr, "alfa");
    v.AddChild(z, "źdźbło");
    v.AddChild(z, "łąka");
    v.AddChild(z, "lis");
    TTreeNode* deep = v.AddChild(a, "c");
    v.AddChild(deep, "ć");
    v.AddChild(deep, "d");
    v.AddChild(deep, "cz");
  }
  std::unique_ptr<TForm> form;
  std::unique_ptr<THETreeView> view;
};

TEST(Collate, PolishLettersInTheirPlaceAndCaseCounts) {
  const std::vector<std::string> order = {"a", "ą", "b", "c", "ć", "e", "ę", "l", "ł",
                                          "n", "ń", "o", "ó", "s", "ś", "z", "ź", "ż"};
  // Neighbours are compared in both directions, so a comparison that returned the same sign
  // whichever way round it was called would fail.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    EXPECT_LT(CompareLocaleText(order[i], order[i + 1]), 0) << order[i] << " " << order[i + 1];
    EXPECT_GT(CompareLocaleText(order[i + 1], order[i]), 0);
  }
  EXPECT_NE(CompareLocaleText("Łąka", "łąka"), 0);
  EXPECT_EQ(CompareLocaleText("łąka", "łąka"), 0);
  EXPECT_LT(CompareLocaleText("łąka", "Łąka"), 0);  // lower case first
  EXPECT_LT(CompareLocaleText("Łąka", "mak"), 0);    // the letter before the case
}

TEST_F(TreeView, SortTypeSetBeforeTheWindowExistsSortsNothing) {
  view->SetSortType(TSortType::stText);
  EXPECT_EQ(view->SortType(), TSortType::stText);
  EXPECT_EQ(Texts(*view, nullptr), (std::vector<std::string>{"żuraw", "Zebra", "ąkt", "bark", "alfa"}));
  // Without a window both sorts report false and leave the nodes in the order they were added.
  EXPECT_FALSE(view->AlphaSort());
  EXPECT_FALSE(view->CustomSort(nullptr, 0));
  view->SetParent(form.get());
  EXPECT_TRUE(view->AlphaSort());
  EXPECT_EQ(Texts(*view, nullptr), (std::vector<std::string>{"alfa", "ąkt", "bark", "Zebra", "żuraw"}));
}

TEST_F(TreeView, AlphaSortReachesEveryLevel) {
  view->SetParent(form.get());
  view->SetSortType(TSortType::stText);
  EXPECT_EQ(Texts(*view, nullptr), (std::vector<std::string>{"alfa", "ąkt", "bark", "Zebra", "żuraw"}));
  // Indexes refer to the sorted order: żuraw, added first, is now at 4, and ąkt at 1.
  EXPECT_EQ(Texts(*view, view->TopItems(4)), (std::vector<std::string>{"lis", "łąka", "źdźbło"}));
  TTreeNode* c = view->TopItems(1)->Item(0);
  // cz comes before ć because the first letters already differ, c before ć, and the z is not
  // reached.
  EXPECT_EQ(Texts(*view, c), (std::vector<std::string>{"cz", "ć", "d"}));
  // Every level is in order by the comparison itself.
  for (TTreeNode* n = view->GetFirstNode(); n != nullptr; n = n->GetNext()) {
    for (int i = 0; i + 1 < n->Count(); ++i)
      EXPECT_LE(CompareLocaleText(n->Item(i)->Text(), n->Item(i + 1)->Text()), 0);
  }
}

TEST_F(TreeView, DataSortWithoutAHandlerDoesNotSort) {
  view->SetParent(form.get());
  // Sorting by data needs OnCompare; with no handler set, the order of adding stays.
  view->SetSortType(TSortType::stData);
  EXPECT_EQ(Texts(*view, nullptr), (std::vector<std::string>{"żuraw", "Zebra", "ąkt", "bark", "alfa"}));
  view->SetSortType(TSortType::stNone);
  EXPECT_EQ(Texts(*view, nullptr)[0], "żuraw");
}

TEST_F(TreeView, AlphaSortOrdersTheTopLevelByTextEvenWithAHandler) {
  view->SetParent(form.get());
  // The handler orders by length, longest first.
  view->OnCompare = [](TComponent&, TTreeNode* a, TTreeNode* b, std::intptr_t, int& r) {
    r = static_cast<int>(b->Text().size()) - static_cast<int>(a->Text().size());
  };
  EXPECT_TRUE(view->AlphaSort());
  // By length żuraw, with 6 bytes, would lead, so this order shows that the handler was not used
  // for the top level.
  EXPECT_EQ(Texts(*view, nullptr), (std::vector<std::string>{"alfa", "ąkt", "bark", "Zebra", "żuraw"}));
  // The child levels follow the handler.
  EXPECT_EQ(Texts(*view, view->TopItems(4)), (std::vector<std::string>{"źdźbło", "łąka", "lis"}));
}

TEST_F(TreeView, CustomSortUsesTheProcedureWithItsDataAtEveryLevel) {
  view->SetParent(form.get());
  std::vector<std::intptr_t> seen;
  // Negating the default comparison reverses each level, and logging data shows that the 42
  // reaches every call.
  const auto reverse = [&](TTreeNode& a, TTreeNode& b, std::intptr_t data) {
    seen.push_back(data);
    return -THETreeView::DefaultCompare(a, b);
  };
  EXPECT_TRUE(view->CustomSort(reverse, 42));
  EXPECT_EQ(Texts(*view, nullptr), (std::vector<std::string>{"żuraw", "Zebra", "bark", "ąkt", "alfa"}));
  EXPECT_EQ(Texts(*view, view->TopItems(0)), (std::vector<std::string>{"źdźbło", "łąka", "lis"}));
  for (std::intptr_t d : seen) EXPECT_EQ(d, 42);
}

TEST_F(TreeView, ANodeAddedAfterSortingStaysWhereItWasAdded) {
  view->SetParent(form.get());
  view->SetSortType(TSortType::stBoth);
  // By text aaa would come first, yet it must stay last: the sort type does not place nodes that
  // are added later.
  view->AddChild(nullptr, "aaa");
  // żuraw is still at index 4, since aaa was appended after it.
  view->AddChildFirst(view->TopItems(4), "zzz");
  EXPECT_EQ(Texts(*view, nullptr).back(), "aaa");
  EXPECT_EQ(Texts(*view, view->TopItems(4)).front(), "zzz");
}

TEST_F(TreeView, SortingKeepsSelectionAndExpansion) {
  view->SetParent(form.get());
  TTreeNode* z = view->TopItems(0);
  z->Expand();
  // Index 2 is lis only before sorting; afterwards it is the first child. The pointers are taken
  // now to show that sorting moves the nodes themselves and does not recreate them.
  TTreeNode* lis = z->Item(2);
  view->SetSelected(lis);
  view->AlphaSort();
  EXPECT_EQ(view->Selected(), lis);
  EXPECT_TRUE(z->Expanded());
  EXPECT_EQ(view->TopItems(4), z);
}

}  // namespace
