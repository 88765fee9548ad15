// The "Wybór punktu" window: the candidates as the caller adds them, the
// first selected, the index of the chosen one on OK, Enter or a double
// click, nothing on "Anuluj" or Escape; its texts and Tab order.
#include "parcels/windows/selectpointwnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/form_focus.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

namespace selectpointwnd_test {

using namespace platform;

class SelectPointWndTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }

  // Three candidates whose indexes differ from their places in the list.
  static std::unique_ptr<TSelectPointWnd> Make() {
    auto w = MakeForm<TSelectPointWnd>();
    w->AddPoint("1-12", 40);
    w->AddPoint("1-7", 3);
    w->AddPoint("2-30", 0);
    return w;
  }
};

TEST_F(SelectPointWndTest, ShowsTheCandidatesWithTheFirstSelected) {
  auto w = Make();
  EXPECT_EQ(w->Caption(), "Wybór punktu");
  EXPECT_EQ(w->Label1->Caption(), "Wybierz punkt:");
  EXPECT_EQ(w->BitBtn1->Caption(), "OK");
  EXPECT_EQ(w->BitBtn2->Caption(), "Anuluj");
  EXPECT_EQ(w->List->Items().ToVector(), (std::vector<std::string>{"1-12", "1-7", "2-30"}));
  EXPECT_EQ(w->List->ItemIndex(), 0);
  EXPECT_EQ(w->SelectedPoint(), 40);
  auto empty = MakeForm<TSelectPointWnd>();
  EXPECT_EQ(empty->SelectedPoint(), -1) << "no entry: no answer";
}

TEST_F(SelectPointWndTest, AnswersWhatTheUserChose) {
  struct Case {
    const char* name;
    std::function<void(TSelectPointWnd&)> act;
    TModalResult result;
    std::int32_t chosen;  // the index the caller takes on OK
  };
  const Case cases[] = {
      {"OK on the first", [](TSelectPointWnd& w) { w.BitBtn1->Click(); }, mrOk, 40},
      {"OK on the second",
       [](TSelectPointWnd& w) {
         w.List->UserSelect(1);
         w.BitBtn1->Click();
       },
       mrOk, 3},
      // Index 0 is a point like any other.
      {"Enter on the third",
       [](TSelectPointWnd& w) {
         w.List->UserSelect(2);
         w.List->SendKey(VK_RETURN);
       },
       mrOk, 0},
      {"double click on the first after choosing the third",
       [](TSelectPointWnd& w) {
         w.List->UserSelect(2);
         w.List->DblClickAt(20, 6);
       },
       mrOk, 40},
      {"Anuluj", [](TSelectPointWnd& w) { w.BitBtn2->Click(); }, mrCancel, -1},
      {"Escape", [](TSelectPointWnd& w) { w.List->SendKey(VK_ESCAPE); }, mrCancel, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Make();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& f) { c.act(dynamic_cast<TSelectPointWnd&>(f)); }, "Wybór punktu");
    const TModalResult result = w->ShowModal();
    EXPECT_EQ(result, c.result);
    if (result == mrOk) {
      EXPECT_EQ(w->SelectedPoint(), c.chosen);
    }
  }
}

// Below the last entry of a list without one selected, a double click
// does not close the window.
TEST_F(SelectPointWndTest, ADoubleClickOffTheEntriesDoesNotClose) {
  auto w = MakeForm<TSelectPointWnd>();
  w->AddPoint("1-12", 40);
  w->List->SetItemIndex(-1);
  TScriptedResponder responder(Fail);
  TModalResult after = mrOk;
  responder.AnswerForm([&](TForm& f) {
    auto& s = dynamic_cast<TSelectPointWnd&>(f);
    s.List->DblClickAt(20, s.List->Height() - 6);
    after = s.ModalResult();
    s.BitBtn2->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(after, mrNone);
}

TEST_F(SelectPointWndTest, TabGoesFromTheListToTheButtons) {
  auto w = Make();
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> order;
  responder.AnswerForm([&](TForm& f) {
    first = Focused(f);
    order = TabThrough(f, 3);
    dynamic_cast<TSelectPointWnd&>(f).BitBtn2->Click();
  });
  w->ShowModal();
  EXPECT_EQ(first, "List");
  EXPECT_EQ(order, (std::vector<std::string>{"BitBtn1", "BitBtn2", "List"}));
}

}  // namespace selectpointwnd_test
