#include "cadastre/dialogs/newlots.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "controls/edits/numedit.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// The new base dialog: the defaults, the warning on leaving them, the widths
// keeping their sums (the table of the adjustment), the limits, what the
// caller takes, and the keyboard.

namespace {

using namespace platform;

using Widths = std::array<int, 4>;

class NewLotsTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureApplication(); }

  static Widths Values(const std::array<TIntegerEdit*, 4>& Edits) {
    Widths values{};
    for (std::size_t i = 0; i < 4; ++i) values[i] = Edits[i]->Value();
    return values;
  }
  static std::array<TIntegerEdit*, 4> LotEdits(TNewLotsWnd& w) { return {w.F11, w.F12, w.F13, w.F14}; }
  static std::array<TIntegerEdit*, 4> PointEdits(TNewLotsWnd& w) { return {w.F21, w.F22, w.F23, w.F24}; }
};

// At first: a parcels base, both default boxes ticked, the widths at the
// defaults and disabled; the caller takes the default formats.
TEST_F(NewLotsTest, ItStartsWithAParcelsBaseAndTheDefaultFormats) {
  auto w = MakeForm<TNewLotsWnd>();
  EXPECT_EQ(w->Caption(), "Tworzenie nowej bazy");
  EXPECT_EQ(w->BaseType->Caption(), "Czy główna baza będzie:");
  EXPECT_EQ(w->BaseType->Items().ToVector(),
            (std::vector<std::string>{"&bazą działek", "bazą &konturów klasyfikacyjnych"}));
  EXPECT_EQ(w->BaseKind(), TNewLotsWnd::kLotsBase);
  EXPECT_EQ(w->DefLFormat->Caption(), "&Domyślny format numerów");
  EXPECT_EQ(w->DefPFormat->Caption(), "Domyślny format numerów &punktów");
  EXPECT_TRUE(w->DefLFormat->Checked());
  EXPECT_TRUE(w->DefPFormat->Checked());
  EXPECT_EQ(Values(LotEdits(*w)), (Widths{4, 2, 6, 10}));
  EXPECT_EQ(Values(PointEdits(*w)), (Widths{4, 4, 6, 2}));
  for (auto* edit : {w->F11, w->F12, w->F13, w->F14, w->F21, w->F22, w->F23, w->F24}) {
    SCOPED_TRACE(edit->Name());
    EXPECT_FALSE(edit->Enabled());
    EXPECT_EQ(edit->MaxLength(), 2);
  }
  EXPECT_EQ(w->LotFormat(), kDefaultLotNumberFormat);
  EXPECT_EQ(w->PointFormat(), kDefaultPointNumberFormat);
}

// Unticking a default box warns (information icon, "Ostrzeżenie") and
// enables its widths only; ticking it again puts the defaults back without
// a word and disables them; meanwhile the caller takes the changed widths.
TEST_F(NewLotsTest, LeavingTheDefaultsWarnsAndTickingThemAgainPutsThemBack) {
  auto w = MakeForm<TNewLotsWnd>();
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  w->DefLFormat->Click();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Ostrzeżenie");
  EXPECT_EQ(responder.Shown()[0].text,
            "Zmiana formatu numerów działek, konturów i punktów powinna być dokonywana tylko w wyjątkowych "
            "sytuacjach. Powoduje ona niezgodność formatu danych ze starszymi wersjami TOLVIKY.\r\nPoszczególne "
            "liczby oznaczają maksymalną ilość znaków w odpowiednich składowych numeru.");
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONINFORMATION);
  for (auto* edit : LotEdits(*w)) EXPECT_TRUE(edit->Enabled()) << edit->Name();
  for (auto* edit : PointEdits(*w)) EXPECT_FALSE(edit->Enabled()) << edit->Name();

  w->F12->SetText("5");
  EXPECT_EQ(w->LotFormat(), (TNumberFormat{4, 5, 6, 7}));
  EXPECT_EQ(w->PointFormat(), kDefaultPointNumberFormat);

  w->DefLFormat->Click();
  EXPECT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(Values(LotEdits(*w)), (Widths{4, 2, 6, 10}));
  for (auto* edit : LotEdits(*w)) EXPECT_FALSE(edit->Enabled()) << edit->Name();
  EXPECT_EQ(w->LotFormat(), kDefaultLotNumberFormat);
  EXPECT_EQ(responder.Pending(), 0);
}

// A changed width is made up for by the other three of its group, the
// last first, each taking the difference when that stays within 1 and its
// limit, else 1; the changed one stays, and the group keeps its sum (22
// for parcels, 16 for points).
TEST_F(NewLotsTest, TheOtherWidthsOfAGroupMakeUpForAChangedOne) {
  struct Case {
    const char* name;
    bool points;
    int edit;
    const char* text;
    Widths expected;
  } cases[] = {
      {"F11 1 raises F14", false, 0, "1", {1, 2, 6, 13}},
      {"F11 19 lowers F14, F13 and F12", false, 0, "19", {19, 1, 1, 1}},
      {"F12 10 lowers F14 only", false, 1, "10", {4, 10, 6, 2}},
      {"F14 1 raises F13, the last of the others", false, 3, "1", {4, 2, 15, 1}},
      {"F14 an empty text counts as 1", false, 3, "", {4, 2, 15, 1}},
      {"F21 13 lowers F24, F23 and F22", true, 0, "13", {13, 1, 1, 1}},
      {"F24 1 raises F23", true, 3, "1", {4, 4, 7, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TNewLotsWnd>();
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    (c.points ? w->DefPFormat : w->DefLFormat)->Click();
    const auto edits = c.points ? PointEdits(*w) : LotEdits(*w);
    edits[static_cast<std::size_t>(c.edit)]->SetText(c.text);
    EXPECT_EQ(Values(edits), c.expected);
    const TNumberFormat format = c.points ? w->PointFormat() : w->LotFormat();
    int sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(format[i], c.expected[i]);
      sum += format[i];
    }
    EXPECT_EQ(sum, c.points ? 16 : 22);
    // The other group is left alone.
    EXPECT_EQ(Values(c.points ? LotEdits(*w) : PointEdits(*w)), c.points ? (Widths{4, 2, 6, 10}) : (Widths{4, 4, 6, 2}));
  }
}

// A width beyond its limit (20 for parcels, 14 for points, 0 for either)
// is refused by the edit and changes nothing in the group.
TEST_F(NewLotsTest, AWidthBeyondItsLimitIsRefused) {
  struct Case {
    bool points;
    const char* text;
    const char* message;
  } cases[] = {
      {false, "20", "Wartość spoza przedziału 1 - 19"},
      {false, "0", "Wartość spoza przedziału 1 - 19"},
      {true, "14", "Wartość spoza przedziału 1 - 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto w = MakeForm<TNewLotsWnd>();
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    responder.AnswerMessageBox(IDOK);
    (c.points ? w->DefPFormat : w->DefLFormat)->Click();
    const auto edits = c.points ? PointEdits(*w) : LotEdits(*w);
    const Widths before = Values(edits);
    edits[1]->SetText(c.text);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, c.message);
    EXPECT_EQ(Values(edits), before);
  }
}

// Shown modally and driven by the keyboard: Tab from the base kind passes
// over the disabled widths; after the box is unticked it goes through them;
// typed widths are made up for as they are typed ("1", then "19"); Enter
// confirms with the contour kind and the typed format, Escape cancels.
TEST_F(NewLotsTest, TheKeyboardLeavesTheDefaultsTypesWidthsAndConfirms) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = MakeForm<TNewLotsWnd>();
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    TScriptedResponder responder(Fail);
    std::vector<std::string> before, after;
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TNewLotsWnd&>(form);
          d.BaseType->UserSelect(TNewLotsWnd::kContoursBase);
          d.DefLFormat->SetFocus();
          before = TabThrough(d, 4);
          d.DefLFormat->SetFocus();
          d.DefLFormat->SendKey(VK_SPACE);
          after = TabThrough(d, 6);
          d.F11->SetFocus();
          d.F11->SelectAll();
          d.F11->SendText("19");
          d.F11->SendKey(ok ? VK_RETURN : VK_ESCAPE);
        },
        "Tworzenie nowej bazy");
    responder.AnswerMessageBox(IDOK);
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(before, (std::vector<std::string>{"DefPFormat", "OkButton", "CancelButton", "BaseType"}));
    EXPECT_EQ(after, (std::vector<std::string>{"F11", "F12", "F13", "F14", "DefPFormat", "OkButton"}));
    EXPECT_EQ(Values(LotEdits(*w)), (Widths{19, 1, 1, 1}));
    EXPECT_EQ(w->BaseKind(), TNewLotsWnd::kContoursBase);
    EXPECT_EQ(w->LotFormat(), (TNumberFormat{19, 1, 1, 1}));
    EXPECT_EQ(w->PointFormat(), kDefaultPointNumberFormat);
    EXPECT_EQ(responder.Pending(), 0);
  }
}

}  // namespace
