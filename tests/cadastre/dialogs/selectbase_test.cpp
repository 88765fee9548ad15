#include "cadastre/dialogs/selectbase.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/dialogs/dialog_bases.h"
#include "cadastre/dialogs/searchlp.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"

// The lists of bases of the cadastral view's dialogs, and the two dialogs
// that choose one entry: their order with and without a main base, an empty
// list, the double click, and the keyboard.

namespace {

using namespace platform;

std::vector<std::string> Captions(TStrings& Items) { return Items.ToVector(); }

std::vector<TLotsDB*> Groups(TStrings& Items) {
  std::vector<TLotsDB*> groups;
  for (int i = 0; i < Items.Count(); ++i) groups.push_back(BaseOfItem(Items, i));
  return groups;
}

class SelectBaseTest : public ::testing::Test {
protected:
  DialogBases bases;
};

// "Główna baza" (whatever the main group is named) only while a main base
// is open, then the extra bases, then the contour bases, each under its
// name; each entry carries its group. The three dialogs that list bases
// show the list as it is, with nothing selected.
TEST_F(SelectBaseTest, TheListsHoldTheMainBaseOnlyWhenOneIsOpen) {
  auto second = bases.Make(bases.MainDir, kLotsExtra, "Dodatkowa Zachód");
  struct Case {
    const char* name;
    TLotsDB* main;
    std::vector<TLotsDB*> extra, contours;
    std::vector<std::string> captions;
    std::vector<TLotsDB*> groups;
  } cases[] = {
      {"all kinds",
       bases.Main.get(),
       {bases.Extra.get(), second.get()},
       {bases.Contours.get()},
       {"Główna baza", "Dodatkowa Wschód", "Dodatkowa Zachód", "Kontury"},
       {bases.Main.get(), bases.Extra.get(), second.get(), bases.Contours.get()}},
      {"no main base",
       nullptr,
       {bases.Extra.get()},
       {bases.Contours.get()},
       {"Dodatkowa Wschód", "Kontury"},
       {bases.Extra.get(), bases.Contours.get()}},
      {"only the main base", bases.Main.get(), {}, {}, {"Główna baza"}, {bases.Main.get()}},
      {"none at all", nullptr, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLotsBaseList list = LotsBaseList(c.main, c.extra, c.contours);
    auto fill = MakeForm<TSelectLotsToFillWnd>(list);
    EXPECT_EQ(fill->Caption(), "Wybierz bazę");
    EXPECT_EQ(Captions(fill->List->Items()), c.captions);
    EXPECT_EQ(Groups(fill->List->Items()), c.groups);
    EXPECT_EQ(fill->SelectedIndex(), -1);
    EXPECT_EQ(fill->SelectedBase(), nullptr);
    auto search = MakeForm<TSearchLP>(list);
    EXPECT_EQ(Captions(search->List->Items()), c.captions);
    EXPECT_EQ(Groups(search->List->Items()), c.groups);
    EXPECT_EQ(search->SelectedIndex(), -1);
    auto extra = MakeForm<TSelDBWnd>();
    FillBaseItems(extra->List->Items(), list);
    EXPECT_EQ(Groups(extra->List->Items()), c.groups);
  }
}

// With no base at all the list is empty: Enter confirms without a choice,
// Escape cancels; neither gives a group.
TEST_F(SelectBaseTest, AnEmptyListIsConfirmedOrCancelledWithoutAChoice) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = MakeForm<TSelectLotsToFillWnd>(TLotsBaseList{});
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) { form.ActiveControl()->SendKey(ok ? VK_RETURN : VK_ESCAPE); },
                         "Wybierz bazę");
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(w->SelectedIndex(), -1);
    EXPECT_EQ(w->SelectedBase(), nullptr);
    EXPECT_EQ(w->SelectedObject(), nullptr);
  }
}

// A double click closes with OK only on a selected entry: below the last
// entry of a list without a selection it does nothing, on an entry it
// chooses it and closes. The same for the caller-filled TSelDBWnd.
TEST_F(SelectBaseTest, ADoubleClickClosesOnlyWhenAnEntryIsSelected) {
  auto w = MakeForm<TSelectLotsToFillWnd>(bases.AllBases());
  TScriptedResponder responder(Fail);
  std::vector<TModalResult> after;
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TSelectLotsToFillWnd&>(form);
        d.List->DblClickAt(20, d.List->Height() - 6);
        after.push_back(d.ModalResult());
        EXPECT_EQ(d.SelectedIndex(), -1);
      },
      "Wybierz bazę");
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TSelectLotsToFillWnd&>(form);
    d.List->DblClickAt(20, 6);
    after.push_back(d.ModalResult());
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(after, (std::vector<TModalResult>{mrNone, mrOk}));
  // The click went to the first entry, which the caller now reads.
  EXPECT_EQ(w->SelectedIndex(), 0);
  EXPECT_EQ(w->SelectedBase(), bases.Main.get());
  EXPECT_EQ(responder.Pending(), 0);

  auto interfaces = MakeForm<TSelDBWnd>();
  interfaces->SetCaption(TSelDBWnd::kInterfaceCaption);
  int first = 1, second = 2;
  interfaces->List->Items().Add("Szukanie właścicieli", &first);
  interfaces->List->Items().Add("Szukanie ulic", &second);
  responder.AnswerForm(
      [&](TForm& form) { dynamic_cast<TSelDBWnd&>(form).List->DblClickAt(20, 6); }, "Wybierz interfejs szukający");
  EXPECT_EQ(interfaces->ShowModal(), mrOk);
  EXPECT_EQ(interfaces->SelectedObject(), &first);
}

// Shown modally and driven by the keyboard: the list has the focus, Tab
// goes to OK and "Anuluj" and back; an arrow key chooses an entry, Enter
// confirms it; Escape cancels.
TEST_F(SelectBaseTest, TheKeyboardChoosesConfirmsAndCancels) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = MakeForm<TSelectLotsToFillWnd>(bases.AllBases());
    EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
    TScriptedResponder responder(Fail);
    std::string start;
    std::vector<std::string> order;
    responder.AnswerForm(
        [&](TForm& form) {
          start = Focused(form);
          order = TabThrough(form, 3);
          form.ActiveControl()->SendKey(VK_DOWN);
          form.ActiveControl()->SendKey(VK_DOWN);
          form.ActiveControl()->SendKey(ok ? VK_RETURN : VK_ESCAPE);
        },
        "Wybierz bazę");
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(start, "List");
    EXPECT_EQ(order, (std::vector<std::string>{"OkButton", "CancelButton", "List"}));
    EXPECT_EQ(w->SelectedBase(), bases.Extra.get());
  }
}

}  // namespace
