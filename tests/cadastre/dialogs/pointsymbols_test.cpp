#include "cadastre/dialogs/pointsymbols.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"

// The point symbol dialog: its lists over the symbol library with the
// settings' symbols selected, OK writing the chosen ones into the active
// window's settings and copying them to the main record, a list without a
// selection keeping its setting, Escape keeping everything, the keyboard.

namespace {

using namespace platform;

class PointSymbolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    SetLibraryErrorBox([](const std::string&) {});
    ReleaseSymbolManager();
    for (const char* name : {"OSNP", "GRO", "osn1", "OSN2", "OSN3", "AAA", "ZZZ"})
      SymbolManager().AddSymbol(name, std::make_unique<TSymbol>());
    // The settings as read from the profile: the stabilised point's symbol
    // was not found, class III names a symbol the library does not hold.
    Set(window.PointSymbol, "GRO");
    Set(window.Control1Symbol, "OSN1");
    Set(window.Control2Symbol, "OSN2");
    window.Control3Symbol = TSymbolRef{&foreign, "STARY"};
    Set(window.ControlSurveySymbol, "OSNP");
    window.Zone = 3;
    main.Zone = 1;
  }
  void TearDown() override {
    ReleaseSymbolManager();
    SetLibraryErrorBox(nullptr);
  }

  static void Set(TSymbolRef& Setting, const char* Name) {
    Setting = TSymbolRef{SymbolManager().FindByName(Name), SymbolManager().GetSymbolName(SymbolManager().FindByName(Name))};
  }
  static std::string Chosen(TComboBox& List) { return List.ItemIndex() < 0 ? std::string() : List.Items()[List.ItemIndex()]; }

  TSymbol foreign;
  TConfig window;
  TConfig main;
};

// Every list holds the library's symbols by name, each item carrying its
// symbol; each shows its setting's symbol, none for a setting without one
// or with a symbol the library does not hold by that name.
TEST_F(PointSymbolsTest, TheListsShowTheLibraryAndTheSettingsSymbols) {
  auto w = MakeForm<TConfigPointsSymbolWnd>(window, &main);
  EXPECT_EQ(w->Caption(), "Konfiguracja symboli punktów");
  const std::vector<std::string> names{"AAA", "GRO", "OSN1", "OSN2", "OSN3", "OSNP", "ZZZ"};
  struct Row {
    TComboBox* list;
    const char* label;
    std::string chosen;
  } rows[] = {
      {w->Points, "&Punkt:", "GRO"},
      {w->StabPoints, "Punkt &stabilizowany:", ""},
      {w->OsnowaI, "&Osnowa klasy I:", "OSN1"},
      {w->OsnowaII, "Osnowa &klasy II:", "OSN2"},
      {w->OsnowaIII, "Osnowa klasy &III:", ""},
      {w->OsnowaIV, "Osnowa po&miarowa:", "OSNP"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.list->Name());
    EXPECT_EQ(r.list->Style(), TComboBoxStyle::DropDownList);
    EXPECT_EQ(r.list->Items().ToVector(), names);
    for (int i = 0; i < r.list->Items().Count(); ++i)
      EXPECT_EQ(r.list->Items().Objects(i), SymbolManager().FindByName(names[static_cast<std::size_t>(i)]));
    EXPECT_EQ(Chosen(*r.list), r.chosen);
    EXPECT_EQ(w->Get<TLabel>(std::string("Label") + r.list->Name()).Caption(), r.label);
  }
  // A symbol of a library read again since is found by its name.
  window.Control3Symbol = TSymbolRef{&foreign, "OSN3"};
  auto again = MakeForm<TConfigPointsSymbolWnd>(window, &main);
  EXPECT_EQ(Chosen(*again->OsnowaIII), "OSN3");
}

// OK: each list with a selection sets its setting, those without keep
// theirs (none, or the symbol the library lacks); the main record becomes a
// copy of the window's, the other settings included. Escape changes
// neither record.
TEST_F(PointSymbolsTest, OkWritesTheChosenSymbolsAndKeepsSettingsWithoutASelection) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = MakeForm<TConfigPointsSymbolWnd>(window, &main);
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TConfigPointsSymbolWnd&>(form);
          d.Points->UserSelect(d.Points->Items().IndexOf("AAA"));
          d.OsnowaII->UserSelect(d.OsnowaII->Items().IndexOf("ZZZ"));
          d.OsnowaIV->SetFocus();
          d.OsnowaIV->SendKey(ok ? VK_RETURN : VK_ESCAPE);
        },
        "Konfiguracja symboli punktów");
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    const TSymbol* aaa = SymbolManager().FindByName("AAA");
    const TSymbol* zzz = SymbolManager().FindByName("ZZZ");
    if (!ok) {
      EXPECT_EQ(window.PointSymbol.Name, "GRO");
      EXPECT_EQ(window.Control2Symbol.Name, "OSN2");
      EXPECT_EQ(main.Zone, 1);
      EXPECT_TRUE(main.PointSymbol.Empty());
      continue;
    }
    for (const TConfig* record : {&window, &main}) {
      SCOPED_TRACE(record == &window ? "window" : "main");
      EXPECT_EQ(record->PointSymbol.Symbol, aaa);
      EXPECT_EQ(record->PointSymbol.Name, "AAA");
      EXPECT_EQ(record->Control2Symbol.Symbol, zzz);
      EXPECT_EQ(record->Control2Symbol.Name, "ZZZ");
      EXPECT_TRUE(record->StabilisedSymbol.Empty());
      EXPECT_EQ(record->Control3Symbol.Symbol, &foreign);
      EXPECT_EQ(record->Control3Symbol.Name, "STARY");
      EXPECT_EQ(record->Control1Symbol.Name, "OSN1");
      EXPECT_EQ(record->ControlSurveySymbol.Name, "OSNP");
      EXPECT_EQ(record->Zone, 3);
    }
    EXPECT_FALSE(AllPointSymbolsSet(window));
  }
}

// The window's own record when no document window has one: OK writes it
// and copies nothing.
TEST_F(PointSymbolsTest, WithoutAMainRecordOnlyTheGivenOneChanges) {
  for (TConfig* mainRecord : {static_cast<TConfig*>(nullptr), &window}) {
    auto w = MakeForm<TConfigPointsSymbolWnd>(window, mainRecord);
    w->StabPoints->UserSelect(w->StabPoints->Items().IndexOf("GRO"));
    w->OkButton->Click();
    EXPECT_EQ(window.StabilisedSymbol.Name, "GRO");
    EXPECT_EQ(main.Zone, 1);
    EXPECT_TRUE(main.StabilisedSymbol.Empty());
    window.StabilisedSymbol = {};
  }
}

// Tab goes through the six lists in their order and the buttons; every
// label's letter is its own.
TEST_F(PointSymbolsTest, TabGoesDownTheListsAndTheLettersAreDistinct) {
  auto w = MakeForm<TConfigPointsSymbolWnd>(window, &main);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  TScriptedResponder responder(Fail);
  std::string start;
  std::vector<std::string> order;
  responder.AnswerForm(
      [&](TForm& form) {
        start = Focused(form);
        order = TabThrough(form, 8);
        form.ActiveControl()->SendKey(VK_ESCAPE);
      },
      "Konfiguracja symboli punktów");
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(start, "Points");
  EXPECT_EQ(order, (std::vector<std::string>{"StabPoints", "OsnowaI", "OsnowaII", "OsnowaIII", "OsnowaIV", "OkButton",
                                             "CancelButton", "Points"}));
}

}  // namespace
