#include "cadastre/windows/colorswnd.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/loading/loadgroup.h"
#include "cadbase/services/lotmodel.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// The colour settings window of a parcels group: what it shows of the
// group's choice, "Zmień" and "Domyślny", the free range used up, and the
// choice kept on OK and put back otherwise, driven by keys and clicks.

namespace {

using namespace platform;

class ColorsWndTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The four defaults from the fixed range, as the group takes them.
    for (const TColor c : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x808080u}) defaults.push_back(table.AddFixedColour(c));
    const std::uint8_t other = table.AddFixedColour(0x123456);
    // Connections and point numbers on their defaults, points and parcel
    // numbers on another colour.
    choice = {defaults[0], other, defaults[2], other, defaults[0], defaults[1], defaults[2], defaults[3]};
  }
  std::unique_ptr<TColorsWnd> Window() { return MakeForm<TColorsWnd>(table, std::span<std::uint8_t, 8>(choice)); }

  TColorMng table;
  std::vector<std::uint8_t> defaults;
  std::array<std::uint8_t, 8> choice{};
};

// A kind on its default shows "Domyślny" ticked and disabled; another
// unticked and enabled; each colour panel the table's colour of the kind.
TEST_F(ColorsWndTest, EachKindShowsItsColourAndWhetherItIsTheDefault) {
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Ustawienia kolorów");
  struct Case {
    TCheckBox* check;
    TPanel* panel;
    bool isDefault;
    TColor colour;
  } cases[] = {
      {w->ConDefault, w->ConColor, true, 0x0000FF},
      {w->PointDefault, w->PointColor, false, 0x123456},
      {w->NPointDefault, w->NPointColor, true, 0xFF0000},
      {w->LotDefault, w->LotColor, false, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check->Name());
    EXPECT_EQ(c.check->Caption(), "Domyślny");
    EXPECT_EQ(c.check->Checked(), c.isDefault);
    EXPECT_EQ(c.check->Enabled(), !c.isDefault);
    EXPECT_EQ(c.panel->Color(), c.colour);
  }
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
}

// "Zmień" opens the full colour dialog on the kind's colour; every confirmed
// colour takes a new entry of the free range (the same colour again too), a
// cancelled dialog changes nothing; "Domyślny" ticked goes back to the
// default and is disabled again.
TEST_F(ColorsWndTest, ChangeTakesANewEntryEachTimeAndDefaultGoesBack) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& colour = dynamic_cast<TColorDialog&>(dialog);
    EXPECT_TRUE(colour.FullOpen());
    EXPECT_EQ(colour.Color(), 0x0000FFu);
    colour.SetColor(0x00AA00);
    return true;
  });
  w->Connection->Click();
  EXPECT_EQ(choice[0], TColorMng::kFirstFree);
  EXPECT_EQ(table.GetColor(choice[0]), 0x00AA00u);
  EXPECT_FALSE(w->ConDefault->Checked());
  EXPECT_TRUE(w->ConDefault->Enabled());
  EXPECT_EQ(w->ConColor->Color(), 0x00AA00u);

  responder.AnswerDialog([](TCommonDialog& dialog) {
    EXPECT_EQ(dynamic_cast<TColorDialog&>(dialog).Color(), 0x00AA00u);
    return true;  // the same colour again
  });
  w->Connection->Click();
  EXPECT_EQ(choice[0], TColorMng::kFirstFree + 1);

  responder.AnswerDialog([](TCommonDialog& dialog) {
    dynamic_cast<TColorDialog&>(dialog).SetColor(0x0000AA);
    return false;
  });
  w->Lot->Click();
  EXPECT_EQ(choice[3], 5);  // the other colour, as it was
  EXPECT_EQ(table.NextFree, TColorMng::kFirstFree + 2);

  w->ConDefault->Click();
  EXPECT_EQ(choice[0], defaults[0]);
  EXPECT_TRUE(w->ConDefault->Checked());
  EXPECT_FALSE(w->ConDefault->Enabled());
  EXPECT_EQ(w->ConColor->Color(), 0x0000FFu);
  // A group's colour table never gives an entry back.
  EXPECT_EQ(table.NextFree, TColorMng::kFirstFree + 2);
  EXPECT_EQ(responder.Pending(), 0);
}

// The table is a parcels group's: its drawing passes read it on the redraw
// thread under the group's model lock held shared. A confirmed "Zmień"
// while a pass holds the lock writes the new entry only once the pass has
// let go, so the pass reads one table throughout; and the hold leaves the
// lock's generation alone (nothing derived from the model is made again
// for a change of colour).
TEST_F(ColorsWndTest, NewEntryWaitsForTheDrawingPassAndLeavesTheGenerationAlone) {
  TModelLock lock;
  auto w = MakeForm<TColorsWnd>(table, std::span<std::uint8_t, 8>(choice), &lock);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    dynamic_cast<TColorDialog&>(dialog).SetColor(0x00AA00);
    return true;
  });
  const std::uint64_t generation = lock.Generation();
  std::atomic<bool> holding{false};
  std::int32_t nextAtStart = 0;
  std::int32_t nextAtEnd = 0;
  TColor entryAtEnd = 0;
  std::thread pass([&] {
    std::shared_lock hold(lock);
    holding.store(true);
    nextAtStart = table.NextFree;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    nextAtEnd = table.NextFree;
    entryAtEnd = table.GetColor(TColorMng::kFirstFree);
  });
  while (!holding.load()) std::this_thread::yield();
  w->Connection->Click();
  pass.join();
  EXPECT_EQ(nextAtStart, TColorMng::kFirstFree);
  EXPECT_EQ(nextAtEnd, TColorMng::kFirstFree) << "written while the pass held the lock";
  EXPECT_EQ(entryAtEnd, 0u);
  EXPECT_EQ(choice[0], TColorMng::kFirstFree);
  EXPECT_EQ(table.GetColor(TColorMng::kFirstFree), 0x00AA00u);
  EXPECT_EQ(lock.Generation(), generation);
  EXPECT_EQ(responder.Pending(), 0);
}

// 241 confirmed colours use up the free range: the next one is refused with
// the stop icon and no caption, and the choice stays as it was.
TEST_F(ColorsWndTest, AFullTableRefusesFurtherColours) {
  for (int i = 0; i < 241; ++i) ASSERT_NE(table.AddColour(static_cast<TColor>(i)), TColorMng::kNoEntry);
  auto w = Window();
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    dynamic_cast<TColorDialog&>(dialog).SetColor(0x00AA00);
    return true;
  });
  responder.AnswerMessageBox(IDOK);
  w->Point->Click();
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Dalsze zmiany kolorów są niemożliwe");
  EXPECT_EQ(responder.Shown()[1].caption, "");
  EXPECT_EQ(responder.Shown()[1].flags & 0xF0u, MB_ICONERROR);
  EXPECT_EQ(choice[1], 5);
  EXPECT_EQ(w->PointColor->Color(), 0x123456u);
}

// Shown modally and driven by the keyboard: Tab goes through the rows in
// their order (a disabled "Domyślny" is passed over), space presses the
// focused "Zmień"; Escape closes and puts the whole choice back, though the
// table's entry stays taken; Enter (away from the buttons) closes with OK
// and keeps the change.
TEST_F(ColorsWndTest, EscapePutsTheChoiceBackAndEnterKeepsIt) {
  const std::array<std::uint8_t, 8> before = choice;
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = Window();
    TScriptedResponder responder(Fail);
    std::vector<std::string> order;
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TColorsWnd&>(form);
          for (int i = 0; i < 8; ++i) {
            order.push_back(d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "");
            d.ActiveControl()->SendKey(VK_TAB);
          }
          d.NPoint->SetFocus();
          d.NPoint->SendKey(VK_SPACE);
          // Enter on a focused button presses it: from a check box it is OK.
          d.LotDefault->SetFocus();
          d.LotDefault->SendKey(ok ? VK_RETURN : VK_ESCAPE);
        },
        "Ustawienia kolorów");
    responder.AnswerDialog([](TCommonDialog& dialog) {
      dynamic_cast<TColorDialog&>(dialog).SetColor(0x00AA00);
      return true;
    });
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(order, (std::vector<std::string>{"Connection", "PointDefault", "Point", "NPoint", "LotDefault", "Lot",
                                               "OkButton", "CancelButton"}));
    const std::uint8_t taken = static_cast<std::uint8_t>(table.NextFree - 1);
    EXPECT_EQ(table.GetColor(taken), 0x00AA00u);
    w.reset();
    std::array<std::uint8_t, 8> expected = before;
    if (ok) expected[2] = taken;
    EXPECT_EQ(choice, expected);
    EXPECT_EQ(responder.Pending(), 0);
    choice = before;
  }
}

}  // namespace
