#include "shell/skrecenie.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "platform/files/inifile.h"
#include "platform/gui/application.h"
#include "platform/gui/controls_menus.h"
#include "platform/gui/controls_std.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/keys.h"
#include "platform/gui/responder.h"
#include "shell/mapwindow.h"
#include "view/krzyzconf.h"
#include "view/latch.h"
#include "view/tvview.h"

// The rotation dialog: the angle shown and typed in the configured unit,
// the keys it takes, a wrong number, and what the map window's "&Skręcenie"
// does with its result (the view turned, the caption, the rotation tool).

namespace {

using namespace platform;

constexpr double kPi = std::numbers::pi;

void Fail(const std::string& failure) { ADD_FAILURE() << failure; }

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
    window.reset();
    FreeGlobalnaKonfiguracja();
  }

  // The window's "&Skręcenie" (of the menu "&Mapa"), by its place.
  TMenuItem* RotationItem() {
    TMenuItem& menu = *window->MapaItem;
    for (int i = 0; i < menu.Count(); ++i)
      if (menu.Items(i)->OnClick && menu.Items(i)->Caption().find("Skręcenie") != std::string::npos)
        return menu.Items(i);
    return nullptr;
  }

  ScratchFolder scratch_;
  std::unique_ptr<TMapWindow> window;
};

// The angle in radians shown in the unit, rounded to hundredths.
TEST_F(SkrecenieTest, AngleShownInTheUnit) {
  const struct {
    double fullAngle;
    double radians;
    const char* shown;
  } cases[] = {
      {360.0, kPi / 2.0, "90"},
      {360.0, 12.3456 * kPi / 180.0, "12.35"},
      {360.0, 0.0, "0"},
      {400.0, kPi / 2.0, "100"},
      {360.0, -kPi / 4.0, "-45"},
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
  EXPECT_NEAR(dialog->Angle(), -30.5 * kPi / 180.0, 1e-12);
  EXPECT_EQ(responder.Pending(), 0);
}

// "&Skręcenie" of the map window: OK turns the view to the typed angle
// (grads: 100 is a quarter turn) and the item shows it; 0 brings the map
// north up about the same centre (the item shows "Skręcenie  " and the
// angle, keeping its accelerator); "Anuluj" changes nothing; "Wskaż" starts
// the rotation tool, whose line turns the view once and renames the item.
TEST_F(SkrecenieTest, MapWindowTurnsItsViewByTheDialog) {
  window = MakeForm<TMapWindow>();
  TTvView& view = window->View();
  ASSERT_TRUE(view.ApplyWindow(RealRect(1000.0, 2000.0, 1200.0, 2300.0)));
  TMenuItem* item = RotationItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), "&Skręcenie");

  const auto typeAndPress = [](const std::string& Text, int Button) {
    return [Text, Button](TForm& form) {
      auto& d = dynamic_cast<TSkrecenieD&>(form);
      d.Edit1->SetText(Text);
      (Button == 0 ? d.x2 : Button == 1 ? d.x3 : d.x4)->Click();
    };
  };
  const struct {
    const char* name;
    double fullAngle;
    const char* typed;
    int button;  // 0 OK, 1 Anuluj
    double rotation;
    const char* caption;
  } cases[] = {
      {"degrees", 360.0, "90", 0, kPi / 2.0, "&Skręcenie  90"},
      {"cancelled", 360.0, "10", 1, kPi / 2.0, "&Skręcenie  90"},
      {"grads", 400.0, "100", 0, kPi / 2.0, "&Skręcenie  100"},
      {"north up", 360.0, "0", 0, 0.0, "&Skręcenie  0"},
  };
  const double centreX = (view.Dims()->X1 + view.Dims()->X2) / 2.0;
  const double centreY = (view.Dims()->Y1 + view.Dims()->Y2) / 2.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KrzyzConf().FullAngle = c.fullAngle;
    TScriptedResponder responder(Fail);
    responder.AnswerForm(typeAndPress(c.typed, c.button), "Podaj skręcenie");
    item->Click();
    EXPECT_NEAR(view.GetRotation(), c.rotation, 1e-12);
    EXPECT_EQ(item->Caption(), c.caption);
    EXPECT_EQ(responder.Pending(), 0);
  }
  EXPECT_FALSE(view.Dims()->Rotated());
  EXPECT_NEAR((view.Dims()->X1 + view.Dims()->X2) / 2.0, centreX, 1e-6);
  EXPECT_NEAR((view.Dims()->Y1 + view.Dims()->Y2) / 2.0, centreY, 1e-6);

  // "Wskaż": the dialog's angle is not used, the line's is.
  KrzyzConf().FullAngle = 360.0;
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(typeAndPress("45", 2), "Podaj skręcenie");
    item->Click();
  }
  EXPECT_EQ(view.GetRotation(), 0.0);
  ASSERT_NE(dynamic_cast<TLWskLineKrzyz*>(view.Krzyz()), nullptr);
  view.SetExternalPointer(true);
  for (const TRealPoint& p : {RealPoint(1100.0, 2100.0), RealPoint(1100.0, 2200.0)}) {
    view.HandleExternalPointer({0, TTvView::TExternalPointerEvent::kMoved, p});
    view.HandleExternalPointer({1, TTvView::TExternalPointerEvent::kButton, p});
  }
  EXPECT_NEAR(view.GetRotation(), 3.0 * kPi / 2.0, 1e-12);
  EXPECT_EQ(item->Caption(), "&Skręcenie  270");
  EXPECT_EQ(dynamic_cast<TLWskLineKrzyz*>(view.Krzyz()), nullptr);
  // The right-click menu's item follows.
  bool popupFollows = false;
  for (int i = 0; i < window->SkalaMenu->Items().Count(); ++i)
    popupFollows |= window->SkalaMenu->Items().Items(i)->Caption() == "&Skręcenie  270";
  EXPECT_TRUE(popupFollows);
}

}  // namespace
