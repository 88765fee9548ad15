// The cadastral view's get-coordinates command inside the program's main
// form and a document window of the example set (offscreen): the button
// pressed starts the snapping point tool, every point opens the window at
// that point, Ok keeps the tool and the end button or Escape ends it and
// raises the button, as does the end of the tool; "Z bloku" chosen while
// the tool runs ends it and shows the block's points at once, or says that
// there is no block; the right button on the button opens the pop-up only
// with a document window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/getcoordwnd.h"
#include "common/env_value.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/configwnd.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "view/blocks/blocks.h"
#include "view/snap/latch.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace getcoord_test {

using namespace platform;

// The first line sublayer under Node (none when there is none).
TPodwarstwaLiniowa* FirstLineSub(TWarstwaOgolna& Node) {
  if (auto* lines = dynamic_cast<TPodwarstwaLiniowa*>(&Node)) return lines;
  auto* group = dynamic_cast<TGrupaWarstw*>(&Node);
  for (int i = 0; group != nullptr && i < group->GetCount(); ++i)
    if (TPodwarstwaLiniowa* found = FirstLineSub(*group->GetItem(i))) return found;
  return nullptr;
}

class GetCoordViewTest : public TExampleFrame {
 protected:
  void SetUp() override {
    GetCoordState() = TGetCoordState{};
    SetUpFrame(false);
    button = CadastralToolsOf(frame.get())->CoordButton(4);
  }
  void TearDown() override {
    TearDownFrame();
    GetCoordState() = TGetCoordState{};
  }
  void FrameGone() override { FreeBlockManager(); }

  // The button pressed as a user presses it.
  void Press() {
    button->SetDown(true);
    CadastralToolsOf(frame.get())->ButtonClick(*button);
  }
  static TMenuItem* Way(TNMDIChild& Window, int Tag) { return Window.GetCoordMenu->Items().Items(Tag); }

  TToolbarButton* button = nullptr;
};

// Each point opens the window at that point; Ok keeps the tool and the
// button down, the end button or Escape end the tool and raise the button.
// Pressed again, the button ends the tool; so does another tool.
TEST_F(GetCoordViewTest, EveryPointOpensTheWindowUntilTheEndButton) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  auto& view = dynamic_cast<TNTvView&>(window->View());
  ASSERT_NE(button, nullptr);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "end button");
    Press();
    auto* tool = dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Extra, 504u);
    EXPECT_EQ(tool->GetHint().rfind("Wskaż punkt, którego współrzędne chcesz sprawdzić lub pobrać", 0), 0u);
    std::vector<std::string> shown;
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      shown.push_back(d.X->Text() + " " + d.Y->Text());
      d.Number->SetText("G1");
      d.OkBtn->Click();
    });
    EXPECT_FALSE(tool->HandleClick(TRealPoint{100.5, 200.25}));
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(view.Krzyz(), tool);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TGetCoordWnd&>(form);
      shown.push_back(d.X->Text() + " " + d.Y->Text() + " " + d.Number->Text());
      if (escape) {
        d.Number->SetFocus();
        d.Number->SendKey(VK_ESCAPE);
      } else {
        d.EndBtn->Click();
      }
    });
    EXPECT_TRUE(tool->HandleClick(TRealPoint{7, 8}));
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(shown, (std::vector<std::string>{"100.50 200.25", "7.00 8.00 G2"}));
    view.ResetKrzyz();
  }
  // The button raised ends the tool; another tool ends it and raises it.
  Press();
  ASSERT_NE(dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz()), nullptr);
  button->SetDown(false);
  CadastralToolsOf(frame.get())->ButtonClick(*button);
  EXPECT_EQ(dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz()), nullptr);
  Press();
  view.ResetKrzyz();
  EXPECT_FALSE(button->Down());
  EXPECT_EQ(responder.Pending(), 0);
}

// "Z bloku" while the point tool runs: the tool ends, the button is
// pressed and the block's points are shown at once, then the button is
// raised; the way stays chosen for the next press. Without a block it says
// so. "Przez wskazanie" brings the point tool back.
TEST_F(GetCoordViewTest, FromTheBlockWhileThePointToolRuns) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  auto& view = dynamic_cast<TNTvView&>(window->View());
  Press();
  ASSERT_NE(dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz()), nullptr);

  // No block yet.
  responder.AnswerMessageBox(IDOK);
  Way(*window, 1)->Click();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Brak elementów w bloku");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_TRUE(Way(*window, 1)->Checked());
  EXPECT_FALSE(Way(*window, 0)->Checked());
  EXPECT_EQ(dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz()), nullptr);
  EXPECT_FALSE(button->Down());

  // A block of one line, chosen while the button is up.
  TPodwarstwaLiniowa* lines = FirstLineSub(*view.Root());
  ASSERT_NE(lines, nullptr);
  auto* line = new TLinia(TRealPoint{10, 20}, TRealPoint{30, 20});
  lines->AddObject(line);
  BlockManager().NewBlock("", &view);
  BlockManager().AddToActiveBlock(line, lines);
  std::vector<std::string> items;
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TGetCoordWnd&>(form);
    EXPECT_TRUE(d.ListMode());
    EXPECT_FALSE(button->Down());
    for (const auto& c : d.Coords()) items.push_back(std::to_string(c->X) + " " + std::to_string(c->Y));
    d.EndBtn->Click();
  });
  Way(*window, 1)->Click();
  EXPECT_EQ(items.size(), 2u);
  EXPECT_FALSE(button->Down());

  // Back to pointing: the tool again.
  Way(*window, 0)->Click();
  EXPECT_TRUE(button->Down());
  EXPECT_NE(dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz()), nullptr);
  view.ResetKrzyz();
  EXPECT_EQ(responder.Pending(), 0);
}

// The right button on the button opens the pop-up of the ways at the
// pointer only while a document window is open.
TEST_F(GetCoordViewTest, TheRightButtonOpensThePopupOnlyWithADocumentWindow) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->OnMouseDown);
  button->OnMouseDown(*button, TMouseButton::Right, {}, 3, 3);
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  int popups = 0;
  window->GetCoordMenu->OnPopup = [&](TComponent&) { ++popups; };
  button->OnMouseDown(*button, TMouseButton::Left, {}, 3, 3);
  EXPECT_EQ(popups, 0);
  button->OnMouseDown(*button, TMouseButton::Right, {}, 3, 3);
  EXPECT_EQ(popups, 1);
  Application().ProcessMessages();
}

}  // namespace getcoord_test
