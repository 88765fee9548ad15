// The small-angle window: its start, an angle that is no complete real
// number (a decimal comma among them) kept in the window with "Nieprawidłowea
// wartość" whether OK, Enter or the close box tries to close it, "Anuluj"
// always closing, the keyboard, and the group's check run through it with
// the unit in grads.
#include "parcels/maintenance/smallanglewnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace smallanglewnd_test {

using namespace platform;

class SmallAngleWndTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(SmallAngleWndTest, StartsWithTheDefaultAndTheUnit) {
  for (const bool degrees : {true, false}) {
    auto w = MakeForm<TSmallAngleWnd>(degrees);
    EXPECT_EQ(w->Caption(), "Wykrywanie działek posiadających małe kąty");
    EXPECT_EQ(w->HelpContext(), 3310);
    EXPECT_EQ(w->AngleLabel->Caption(), "&Graniczny kąt:");
    EXPECT_EQ(w->Angle->Text(), "0.1");
    EXPECT_EQ(w->MUnit->Caption(), degrees ? "stopni" : "gradów");
    EXPECT_EQ(w->BitBtn2->Caption(), "Anuluj");
    EXPECT_FALSE(w->Cancelled());
    EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  }
}

// OK with an angle that is no complete real number: the message without
// icon and caption, the focus on the angle, the window open; "Anuluj"
// then closes it whatever the angle holds.
TEST_F(SmallAngleWndTest, InvalidAngleStaysUntilAnuluj) {
  for (const char* bad : {"1,5", "", "abc", "0.1x", "1e999", "--1"}) {
    SCOPED_TRACE(bad);
    auto w = MakeForm<TSmallAngleWnd>(true);
    TScriptedResponder responder(Fail);
    std::string focused;
    responder.AnswerForm([&](TForm& F) {
      auto& f = dynamic_cast<TSmallAngleWnd&>(F);
      f.OkBtn->SetFocus();
      f.Angle->SetText(bad);
      f.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& F) {
      auto& f = dynamic_cast<TSmallAngleWnd&>(F);
      focused = Focused(F);
      f.BitBtn2->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_TRUE(w->Cancelled());
    EXPECT_EQ(w->Angle->Text(), bad);
    EXPECT_EQ(focused, "Angle");
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Nieprawidłowea wartość");
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK);
  }
  for (const char* good : {"0.5", "2", " 1.25", "-1", "1e-3"}) {
    SCOPED_TRACE(good);
    auto w = MakeForm<TSmallAngleWnd>(false);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& F) {
      auto& f = dynamic_cast<TSmallAngleWnd&>(F);
      f.Angle->SetText(good);
      f.OkBtn->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
}

// The close box is refused the same way with an angle that is no number;
// with a good one it closes as a cancel.
TEST_F(SmallAngleWndTest, CloseBoxKeepsAnInvalidAngle) {
  auto w = MakeForm<TSmallAngleWnd>(true);
  TScriptedResponder responder(Fail);
  bool stayed = false;
  responder.AnswerForm([&](TForm& F) {
    dynamic_cast<TSmallAngleWnd&>(F).Angle->SetText("0,1");
    F.Close();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& F) {
    stayed = true;
    dynamic_cast<TSmallAngleWnd&>(F).Angle->SetText("0.2");
    F.Close();
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(w->Cancelled());
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Nieprawidłowea wartość");
}

// The focus on the angle; Tab through OK, "Anuluj", "Pomoc"; Enter is OK,
// Escape is "Anuluj" also with a wrong angle; help topic 3310.
TEST_F(SmallAngleWndTest, Keyboard) {
  auto w = MakeForm<TSmallAngleWnd>(true);
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 4);
    w->HelpBtn->SetFocus();
    w->HelpBtn->SendKey(VK_SPACE);
    w->Angle->SetFocus();
    w->Angle->SendKey(VK_RETURN);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "Angle");
  EXPECT_EQ(tabs, (std::vector<std::string>{"OkBtn", "BitBtn2", "HelpBtn", "Angle"}));
  EXPECT_EQ(topics, std::vector<int>{3310});

  auto e = MakeForm<TSmallAngleWnd>(true);
  responder.AnswerForm([](TForm& F) {
    auto& f = dynamic_cast<TSmallAngleWnd&>(F);
    f.Angle->SetText("x");
    f.Angle->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(e->ShowModal(), mrCancel);
  EXPECT_EQ(responder.Shown().size(), 2u);
}

// The window the program installs, through the group's check: with
// "Stopnie" off it reads "gradów", a wrong angle is kept, and the limit 1
// means 1 grad (pi/200): a triangle's 0.9 grad corner is reported, the
// 1.1 grad one of another is not.
TEST(SmallAngleCheck, LimitInGradsThroughTheWindow) {
  ScratchFolder out;
  std::vector<std::int32_t> lots;
  TLotsScene scene([&](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
    int n = 0;
    for (const double grads : {0.9, 1.1}) {
      const double x = 1000 * (n + 1);
      const double a = grads * std::numbers::pi / 200;
      const auto p = [&](const std::string& Number, double X, double Y) {
        return static_cast<std::uint32_t>(PutSmallPoint(*Base, Number, X, Y));
      };
      const std::string precinct = std::to_string(7 + n);
      const std::uint32_t k = p(precinct + "-1", x, 0);
      const std::uint32_t l = p(precinct + "-2", x + 100, 0);
      const std::uint32_t m = p(precinct + "-3", x + 100, 100 * std::tan(a));
      lots.push_back(PutSmallLot(*Base, "8-" + std::to_string(n + 1), {k, l, m, k}));
      ++n;
    }
    Config.Degrees = false;
    return std::make_unique<TChoosingGroup>(std::move(Base), kLotsMain, "", "ID", View, Config, "Główna baza", "");
  });
  auto& group = dynamic_cast<TChoosingGroup&>(*scene.Group);
  group.Choose = lots;
  TLotsDB::SetSmallAngleWindow(MakeSmallAngleWnd);
  TScriptedResponder responder(Fail);
  std::string unit;
  responder.AnswerForm([&](TForm& F) {
    auto& f = dynamic_cast<TSmallAngleWnd&>(F);
    unit = f.MUnit->Caption();
    f.Angle->SetText("1,0");
    f.OkBtn->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& F) {
    auto& f = dynamic_cast<TSmallAngleWnd&>(F);
    f.Angle->SetText("1");
    f.OkBtn->Click();
  });
  responder.AnswerFileName(out / "Katy.rap");
  responder.AnswerFileName(out / "Dzialki.txt");
  responder.AnswerMessageBox(IDNO);
  group.SmallAngles();
  TLotsDB::SetSmallAngleWindow({});
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(unit, "gradów");
  EXPECT_EQ(ScratchFolder::Get(out / "Dzialki.txt"), "d 8-1\r\n");
  EXPECT_EQ(ScratchFolder::Get(out / "Katy.rap").substr(0, 20), "                 8-1");
}

}  // namespace smallanglewnd_test
