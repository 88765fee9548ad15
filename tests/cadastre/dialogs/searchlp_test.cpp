#include "cadastre/dialogs/searchlp.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/dialogs/dialog_bases.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"

// The search dialogs: the two exclusive states of the base choice, the
// number text remembered from one search to the next (a point search to a
// parcel search too), the control-point classes, and the keyboard.

namespace {

using namespace platform;

class SearchLPTest : public ::testing::Test {
protected:
  void SetUp() override { LastSearchText().clear(); }
  void TearDown() override { LastSearchText().clear(); }

  DialogBases bases;
};

// Every listed base (the box ticked and disabled, no base selected) or one
// base (the box unticked and enabled): choosing a base leaves the first
// state, ticking the box goes back to it, for the control-point search too.
TEST_F(SearchLPTest, TheBaseChoiceIsEitherAllBasesOrExactlyOne) {
  auto parcels = MakeForm<TSearchLP>(bases.AllBases());
  auto control = MakeForm<TSearchOsnowa>(bases.AllBases());
  for (TSearchLP* w : {parcels.get(), static_cast<TSearchLP*>(control.get())}) {
    SCOPED_TRACE(w->Caption());
    auto expectAll = [&] {
      EXPECT_TRUE(w->SearchAll->Checked());
      EXPECT_FALSE(w->SearchAll->Enabled());
      EXPECT_EQ(w->List->ItemIndex(), -1);
      EXPECT_EQ(w->SelectedIndex(), -1);
      EXPECT_EQ(w->SelectedBase(), nullptr);
    };
    expectAll();
    EXPECT_EQ(w->SearchAll->Caption(), "&Szukaj wśród wszystkich baz");

    w->List->UserSelect(2);
    EXPECT_FALSE(w->SearchAll->Checked());
    EXPECT_TRUE(w->SearchAll->Enabled());
    EXPECT_EQ(w->SelectedIndex(), 2);
    EXPECT_EQ(w->SelectedBase(), bases.Contours.get());
    // Another base: still one.
    w->List->UserSelect(0);
    EXPECT_FALSE(w->SearchAll->Checked());
    EXPECT_EQ(w->SelectedBase(), bases.Main.get());

    w->SearchAll->Click();
    expectAll();
  }
}

// The number confirmed in a point search is offered by the next search,
// also when that one is for a parcel; a search closed with Escape keeps
// what was there. Typed, Tab-walked and confirmed by the keyboard: Tab
// passes over the disabled box until a base is chosen.
TEST_F(SearchLPTest, TheLastNumberGoesFromAPointSearchToAParcelSearch) {
  TScriptedResponder responder(Fail);
  std::vector<std::string> order;
  auto point = MakeForm<TSearchLP>(bases.AllBases());
  point->SetCaption(TSearchLP::kPointCaption);
  point->LabelTitle->SetCaption(TSearchLP::kPointLabel);
  EXPECT_EQ(point->Name->Text(), "");
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TSearchLP&>(form);
        EXPECT_EQ(Focused(d), "Name");
        d.Name->SendText("12-345");
        order = TabThrough(d, 4);
        d.Name->SetFocus();
        d.Name->SendKey(VK_RETURN);
      },
      "Szukaj punktu");
  EXPECT_EQ(point->ShowModal(), mrOk);
  EXPECT_EQ(order, (std::vector<std::string>{"List", "OkButton", "CancelButton", "Name"}));
  EXPECT_EQ(point->Name->Text(), "12-345");
  EXPECT_EQ(LastSearchText(), "12-345");
  point.reset();

  auto parcel = MakeForm<TSearchLP>(bases.AllBases());
  EXPECT_EQ(parcel->Caption(), "Szukaj działki");
  EXPECT_EQ(parcel->LabelTitle->Caption(), "Podaj &numer działki:");
  EXPECT_EQ(parcel->Name->Text(), "12-345");
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TSearchLP&>(form);
        d.List->UserSelect(1);
        d.Name->SetFocus();
        order = TabThrough(d, 4);
        d.Name->SetFocus();
        d.Name->SendText("/7");
        d.Name->SendKey(VK_ESCAPE);
      },
      "Szukaj działki");
  EXPECT_EQ(parcel->ShowModal(), mrCancel);
  EXPECT_EQ(order, (std::vector<std::string>{"SearchAll", "List", "OkButton", "CancelButton"}));
  EXPECT_EQ(LastSearchText(), "12-345");
  parcel.reset();

  auto again = MakeForm<TSearchLP>(bases.AllBases());
  EXPECT_EQ(again->Name->Text(), "12-345");
  EXPECT_EQ(responder.Pending(), 0);
}

// The control-point search: no number, the four classes (none ticked at
// first) ticked from the keyboard; Tab goes through the classes in their
// order, then the list and the buttons; Enter confirms and leaves the
// remembered number as it was.
TEST_F(SearchLPTest, TheControlPointSearchAsksForClassesInsteadOfANumber) {
  LastSearchText() = "7-1";
  auto w = MakeForm<TSearchOsnowa>(bases.AllBases());
  EXPECT_EQ(w->Caption(), "Szukaj osnowy");
  EXPECT_FALSE(w->LabelTitle->Visible());
  EXPECT_FALSE(w->Name->Visible());
  EXPECT_EQ(w->Classes->Caption(), "Szukaj punktów osnowy");
  const std::vector<std::string> captions{w->Cat1->Caption(), w->Cat2->Caption(), w->Cat3->Caption(),
                                          w->Cat4->Caption()};
  EXPECT_EQ(captions, (std::vector<std::string>{"&klasy I", "k&lasy II", "kl&asy III", "&pomiarowej"}));
  TScriptedResponder responder(Fail);
  std::string start;
  std::vector<std::string> order;
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TSearchOsnowa&>(form);
        start = Focused(d);
        order = TabThrough(d, 7);
        d.Cat2->SetFocus();
        d.Cat2->SendKey(VK_SPACE);
        d.Cat4->SetFocus();
        d.Cat4->SendKey(VK_SPACE);
        d.Cat4->SendKey(VK_RETURN);
      },
      "Szukaj osnowy");
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(start, "Cat1");
  EXPECT_EQ(order, (std::vector<std::string>{"Cat2", "Cat3", "Cat4", "List", "OkButton", "CancelButton", "Cat1"}));
  EXPECT_FALSE(w->Cat1->Checked());
  EXPECT_TRUE(w->Cat2->Checked());
  EXPECT_FALSE(w->Cat3->Checked());
  EXPECT_TRUE(w->Cat4->Checked());
  EXPECT_EQ(w->SelectedBase(), nullptr);
  EXPECT_EQ(LastSearchText(), "7-1");
}

// Every "&" letter of a search dialog is its own, the hidden number's
// included (the point search's label too).
TEST_F(SearchLPTest, EachSearchDialogHasDistinctLetters) {
  auto parcels = MakeForm<TSearchLP>(bases.AllBases());
  EXPECT_EQ(ControlAcceleratorClashes(*parcels), std::vector<std::string>{});
  parcels->LabelTitle->SetCaption(TSearchLP::kPointLabel);
  EXPECT_EQ(ControlAcceleratorClashes(*parcels), std::vector<std::string>{});
  auto control = MakeForm<TSearchOsnowa>(bases.AllBases());
  EXPECT_EQ(ControlAcceleratorClashes(*control), std::vector<std::string>{});
}

}  // namespace
