#include <gtest/gtest.h>

#include <string>

#include "cadastre/operats/operatwnd.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "common/fail.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/document/cadtoolbars.h"
#include "shell/document/nmdichild.h"

// The survey-document window in the program's document window of the
// example set: the first request for the active document shows it once,
// and the menu item "&Operaty" opens it again; what is activated there
// reaches the main window's panel.

namespace operatview_tests {

using namespace platform;

class OperatViewTest : public TExampleFrame {
 protected:
  void SetUp() override { SetUpFrame(false); }
  void TearDown() override { TearDownFrame(); }

  std::string PanelCaption() {
    auto* tools = dynamic_cast<TCadToolbars*>(CadastralToolsOf(frame.get()));
    return tools != nullptr && tools->ActiveOperat != nullptr ? tools->ActiveOperat->Caption() : "?";
  }
};

TEST_F(OperatViewTest, FirstRequestAndMenuItemShowTheWindow) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TOperatServiceI& operats = window->Cadastral().Operats();
  TMenuItem* item = window->Item("Operats");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Enabled());
  EXPECT_EQ(PanelCaption(), "<brak aktywnego operatu>");

  // The first request: the window, closed without a choice, leaves none.
  responder.AnswerForm(
      [](TForm& F) {
        auto& w = dynamic_cast<TOperatWnd&>(F);
        EXPECT_EQ(w.ActiveOperat->Caption(), "<brak aktywnego operatu>");
        w.CloseBtn->Click();
      },
      "Operaty");
  EXPECT_EQ(operats.GetActiveOperat(), 0);
  EXPECT_EQ(operats.GetActiveOperat(), 0);
  EXPECT_EQ(responder.Pending(), 0);

  // The menu item: the first document of the kind activated.
  std::string chosen;
  responder.AnswerForm([&](TForm& F) {
    auto& w = dynamic_cast<TOperatWnd&>(F);
    ASSERT_FALSE(w.Browser->Cells(0, 1).empty());
    w.ActiveBtn->Click();
    chosen = w.ActiveOperat->Caption();
    w.CloseBtn->Click();
  });
  item->Click();
  ASSERT_FALSE(chosen.empty());
  EXPECT_NE(chosen, "<brak aktywnego operatu>");
  EXPECT_EQ(PanelCaption(), chosen);
  const int active = operats.GetActiveOperat();
  EXPECT_GT(active, 0);
  EXPECT_EQ(operats.OperatDesignation(active), chosen);
  Close(window);
}

}  // namespace operatview_tests
