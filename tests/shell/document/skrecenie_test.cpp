#include "shell/document/skrecenie.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"

// The rotation dialog: the angle shown and typed in the configured unit,
// the keys it takes and a wrong number (what the document window does with
// its result is tested with the window).

namespace {

using namespace platform;


class SkrecenieTest : public ::testing::Test {
protected:
  void SetUp() override {
    {
      TIniFile ini(scratch_ / "tolvika.ini");
      ini.WriteInteger("Okno", "RozmiarX", 300);
      ini.WriteInteger("Okno", "RozmiarY", 200);
      ini.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    KrzyzConf().FullAngle = 360.0;
  }
  void TearDown() override {
    FreeGlobalnaKonfiguracja();
  }

  ScratchFolder scratch_;
};

// The angle in radians shown in the unit, rounded to hundredths.
TEST_F(SkrecenieTest, AngleShownInTheUnit) {
  const struct {
    double fullAngle;
    double radians;
    const char* shown;
  } cases[] = {
      {360.0, std::numbers::pi / 2.0, "90"},
      {360.0, 12.3456 * std::numbers::pi / 180.0, "12.35"},
      {360.0, 0.0, "0"},
      {400.0, std::numbers::pi / 2.0, "100"},
      {360.0, -std::numbers::pi / 4.0, "-45"},
  };
  for (const auto& c : cases) {
    KrzyzConf().FullAngle = c.fullAngle;
    auto dialog = MakeForm<TSkrecenieD>();
    dialog->SetAngle(c.radians);
    EXPECT_EQ(dialog->Edit1->Text(), c.shown) << c.radians;
    EXPECT_EQ(dialog->Angle(), c.radians);
  }
}

// Only digits, the point, the minus sign and Backspace reach the edit; a
// text of those that is no number is refused on OK with "Błędna liczba",
// and the dialog stays open with the focus in the edit.
TEST_F(SkrecenieTest, KeysAndAWrongNumber) {
  auto dialog = MakeForm<TSkrecenieD>();
  dialog->SetAngle(0.0);
  TScriptedResponder responder(Fail);
  bool stayedOpen = false;
  std::string focused;
  std::string typed;
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TSkrecenieD&>(form);
        d.Edit1->SetText("");
        d.Edit1->SetFocus();
        d.Edit1->SendText("abc1,-2 e");
        typed = d.Edit1->Text();
        d.Edit1->SendKey(VK_RETURN);
        stayedOpen = d.ModalResult() == mrNone;
        focused = d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "";
        d.Edit1->SetText("-30.5");
        d.x2->Click();
      },
      "Podaj skręcenie");
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(typed, "1-2");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(focused, "Edit1");
  ASSERT_GE(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[1].text, "Błędna liczba");
  EXPECT_NEAR(dialog->Angle(), -30.5 * std::numbers::pi / 180.0, 1e-12);
  EXPECT_EQ(responder.Pending(), 0);
}

}  // namespace
