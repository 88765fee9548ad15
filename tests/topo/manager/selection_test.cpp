// Objects handed to an object-interface library from the example set's
// document window: the menu SelectObjects reached by the right button on
// SelectObject (its items enabled as the active object and the markers
// allow), the modes chosen from it with their pictures on the button, the
// runs of the library (its log says what it was called with), and the switch
// of the notification programs.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/view/example_window.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "interfaces/plugin_folder.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/install.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"
#include "view/markers/markers.h"
#include "view/tools/hinttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace selection_test {

using namespace platform;

constexpr char kParamsCaption[] = "Wybór obiektów dla interfejsu";
constexpr char kAreaPrompt[] = "Wskaż obszar z obiektami, które chcesz wybrać dla programu interfejsu";

class SelectionTest : public TExampleFrame {
 protected:
  void SetUp() override {
    // The pickers start without the choices of earlier tests.
    PickerChoices() = TPickerChoices{};
    SetUpFrame(true);
    InstallTopoObjects();
    // The water areas and the water network of "Sytuacja" have the
    // library.
    library = plugins.Add("objiface");
    std::ofstream("mapa/sytuacja/PLIKI.TXT", std::ios::binary)
        << "\"~WOD\",\"" << library << "\",6\r\n\"SIECWOD\",\"" << library << "\",6\r\n";
    window = OpenExample();
    ASSERT_NE(window, nullptr);
    objects = dynamic_cast<TObjects*>(&ViewOf(*window).Objects());
    ASSERT_NE(objects, nullptr);
    responder = std::make_unique<TScriptedResponder>(Fail);
    Press(kOpenObjectsButton, true);
    ASSERT_EQ(objects->Databases.size(), 2u);
    sytuacja = objects->Databases[1].get();
    ASSERT_EQ(sytuacja->Catalogue().Name, "Sytuacja");
  }
  void TearDown() override {
    ::unsetenv("TOLVIKA_TEST_PLUGIN_REFUSE");
    responder.reset();
    TearDownFrame();
    PickerChoices() = TPickerChoices{};
  }

  TToolbarButton& Button(int Index) { return *frame->ObjectButton(Index); }
  void Press(int Index, bool Down) {
    Button(Index).SetDown(Down);
    frame->ButtonClick(Button(Index));
  }
  // A click of SelectObject.
  void Run() { Press(kSelectObjectButton, false); }

  TMenuItem& Mode(int Tag) {
    TMenuItem& root = window->SelectObjects->Items();
    for (int i = 0; i < root.Count(); ++i)
      if (root.Items(i)->Tag() == Tag && root.Items(i)->Caption() != "-") return *root.Items(i);
    ADD_FAILURE() << "no item " << Tag;
    return root;
  }

  // The parameter window answered: Answer (null: "Obiekty" chosen and OK).
  void AnswerParams(std::function<void(TSelectObjectWnd&)> Answer = nullptr) {
    responder->AnswerForm(
        [Answer](TForm& f) {
          auto& w = dynamic_cast<TSelectObjectWnd&>(f);
          if (Answer) {
            Answer(w);
            return;
          }
          w.Interfaces->SetItemIndex(w.Interfaces->Items().IndexOf("Obiekty"));
          w.OkBtn->Click();
        },
        kParamsCaption);
  }

  // The library's calls so far, without its loading.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& line : plugins.Log())
      if (!line.starts_with("load ") && !line.starts_with("unload ")) calls.push_back(line.substr(0, line.find(' ')));
    return calls;
  }
  std::string OpenLine() const {
    for (const std::string& line : plugins.Log())
      if (line.starts_with("objopen ")) return line;
    return {};
  }

  // The extent of the map's data.
  TRealRect Whole() {
    TRealRect r;
    ViewOf(*window).GetDataExtent(r);
    return r;
  }

  // The object of Code and Id in "Sytuacja", activated.
  void Activate(const std::string& Code, const std::string& Id) {
    ASSERT_TRUE(sytuacja->FindAndShowObject(Code, "", Id));
    ASSERT_NE(objects->ActiveObject, -1);
  }

  TestPluginFolder plugins;
  std::string library;
  std::unique_ptr<TScriptedResponder> responder;
  TNMDIChild* window = nullptr;
  TObjects* objects = nullptr;
  TObjectDatabase* sytuacja = nullptr;
};

TEST_F(SelectionTest, TheRightButtonPopsTheMenuWithWhatCanRunNow) {
  const int modes[] = {1, 3, 4};
  auto enabled = [&] {
    std::vector<bool> states;
    for (int tag : modes) states.push_back(Mode(tag).Enabled());
    return states;
  };
  frame->SelectObjectMouseDown(TMouseButton::Right, 3, 4);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(Mode(0).Checked());

  Activate("STAW", "1");
  ViewOf(*window).RectMarker()->SetRect(Whole());
  // The left button pops nothing up and changes nothing.
  frame->SelectObjectMouseDown(TMouseButton::Left, 3, 4);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  frame->SelectObjectMouseDown(TMouseButton::Right, 3, 4);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(Calls().empty());
}

// The active-object mode without an active object runs for all objects:
// the window asks for the general parameters with every field free, and the
// run takes them.
TEST_F(SelectionTest, ActiveModeWithoutAnActiveObjectRunsForAllObjects) {
  Mode(1).Click();
  EXPECT_TRUE(Mode(1).Checked());
  EXPECT_TRUE(responder->Shown().empty());
  EXPECT_TRUE(Calls().empty());
  bool free = false;
  AnswerParams([&](TSelectObjectWnd& w) {
    free = w.Names->Enabled() && w.Codes->Enabled() && w.ID->Enabled();
    w.Names->SetText("Sytuacja");
    w.NamesChange();
    w.Interfaces->SetItemIndex(w.Interfaces->Items().IndexOf("Obiekty"));
    w.OkBtn->Click();
  });
  Run();
  EXPECT_EQ(responder->Pending(), 0);
  EXPECT_TRUE(free);
  EXPECT_TRUE(objects->SelectionParams.Chosen);
  EXPECT_EQ(objects->SelectionParams.Database, sytuacja);
  EXPECT_FALSE(objects->ActiveSelectionParams.Chosen);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front(), "objopen");
  EXPECT_EQ(Calls().back(), "objfinished");
  // The database's folder goes to the library.
  EXPECT_NE(OpenLine().find("sytuacja"), std::string::npos) << OpenLine();
}

TEST_F(SelectionTest, ActiveModeTakesTheActiveObjectAndKeepsItsLibrary) {
  Activate("STAW", "1");
  Mode(1).Click();
  bool locked = false;
  AnswerParams([&](TSelectObjectWnd& w) {
    locked = !w.Names->Enabled() && !w.Codes->Enabled() && !w.Types->Enabled() && !w.ID->Enabled();
    w.Interfaces->SetItemIndex(w.Interfaces->Items().IndexOf("Obiekty"));
    w.OkBtn->Click();
  });
  Run();
  EXPECT_EQ(responder->Pending(), 0);
  EXPECT_TRUE(locked);
  const TSelectionParams& p = objects->ActiveSelectionParams;
  EXPECT_EQ(p.Database, sytuacja);
  EXPECT_EQ(p.CodePattern, "STAW");
  EXPECT_EQ(p.TypePattern, "WOD");
  EXPECT_EQ(p.IdPattern, "1");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"objopen", "objaction", "objfinished"}));

  // The next click asks nothing: the pond's type has the library.
  Run();
  EXPECT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(Calls().size(), 6u);
}

TEST_F(SelectionTest, AreaModeAsksOnceAndThenGoesStraightToTheRectangle) {
  AnswerParams();
  Mode(2).Click();
  EXPECT_EQ(responder->Pending(), 0);
  auto* tool = dynamic_cast<TZoomKrzyz*>(ViewOf(*window).Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetHint(), kAreaPrompt);
  // A rectangle over the whole sheet: the run, and the tool is done.
  const TRealRect r = Whole();
  tool->X1 = r.Left;
  tool->Y1 = r.Top;
  tool->X2 = r.Right;
  tool->Y2 = r.Bottom;
  EXPECT_TRUE(tool->OnPoint(tool));
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front(), "objopen");
  EXPECT_EQ(Calls().back(), "objfinished");

  // Later clicks of the button go straight to the tool.
  ViewOf(*window).ResetKrzyz();
  Run();
  EXPECT_EQ(responder->Shown().size(), 1u);
  EXPECT_NE(dynamic_cast<TZoomKrzyz*>(ViewOf(*window).Krzyz()), nullptr);
  ViewOf(*window).ResetKrzyz();

  // Until the databases close: then the parameters are asked again.
  Press(kOpenObjectsButton, false);
  Press(kOpenObjectsButton, true);
  EXPECT_FALSE(objects->SelectionParams.Chosen);
  AnswerParams([](TSelectObjectWnd& w) { w.CancelBtn->Click(); });
  Run();
  EXPECT_EQ(responder->Shown().size(), 2u);
  EXPECT_EQ(dynamic_cast<TZoomKrzyz*>(ViewOf(*window).Krzyz()), nullptr);
}

TEST_F(SelectionTest, TheRectangleMarkerIsOnlyCheckedUntilTheNextClick) {
  Mode(3).Click();
  EXPECT_TRUE(Mode(3).Checked());
  EXPECT_FALSE(Mode(0).Checked());
  EXPECT_TRUE(responder->Shown().empty());
  EXPECT_TRUE(Calls().empty());
  // The button shows the mode's picture.
  const TImageList& images = frame->SelObjectImList();
  const TBitmap* glyph = frame->SelectObject->Glyph();
  ASSERT_NE(glyph, nullptr);
  int differences = 0;
  for (int y = 0; y < images.Height(); ++y)
    for (int x = 0; x < images.Width(); ++x)
      if (images.Pixel(3, x, y) != 0xFFFFFFFF && images.Pixel(3, x, y) != glyph->Pixel(x, y)) ++differences;
  EXPECT_EQ(differences, 0);

  // Without a marker the click runs for all objects; with one, over it.
  ViewOf(*window).RectMarker()->SetRect(Whole());
  AnswerParams();
  Run();
  EXPECT_EQ(responder->Pending(), 0);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back(), "objfinished");
  // The parameters are kept for the next run.
  Run();
  EXPECT_EQ(responder->Shown().size(), 1u);
}

TEST_F(SelectionTest, ALibraryThatRefusesIsHandedNothing) {
  ::setenv("TOLVIKA_TEST_PLUGIN_REFUSE", "1", 1);
  AnswerParams();
  Mode(0).Click();
  EXPECT_EQ(responder->Pending(), 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"objopen"});
}

TEST_F(SelectionTest, TheParameterWindowAloneRunsNothing) {
  AnswerParams();
  Mode(5).Click();
  EXPECT_EQ(responder->Pending(), 0);
  EXPECT_TRUE(objects->SelectionParams.Chosen);
  EXPECT_TRUE(Mode(0).Checked()) << "the mode stays";
  EXPECT_TRUE(Calls().empty());
}

// The switch of the notification programs, over the small database of the
// reading tests.
class CanRunInterfaceTest : public ObjectDbTest {};

TEST_F(CanRunInterfaceTest, DownTellsTheActiveObjectUpTellsEveryProgram) {
  AddObject("BUD", "~XY", "DOM1");
  TObjectDatabase& db = Open();
  // The toolbar's button: a group of its own that may be up.
  TToolbarButton button;
  button.SetGroupIndex(6);
  button.SetAllowAllUp(true);
  button.SetDown(true);
  ASSERT_TRUE(button.Down());
  ASSERT_TRUE(db.FindAndShowObject("BUD", "", "DOM1"));
  ASSERT_EQ(objects->CurrentDatabase, &db);
  notifier.Notified.clear();
  notifier.Changed = 0;
  // Closed databases: nothing at all.
  objects->Opened = false;
  objects->CanRunInterfaceClick(button);
  button.SetDown(false);
  objects->CanRunInterfaceClick(button);
  EXPECT_TRUE(notifier.Notified.empty());
  EXPECT_EQ(notifier.Changed, 0);

  objects->Opened = true;
  button.SetDown(true);
  objects->CanRunInterfaceClick(button);
  EXPECT_EQ(notifier.Notified, std::vector<std::string>{"DOM1"});
  EXPECT_EQ(notifier.Changed, 0);
  button.SetDown(false);
  objects->CanRunInterfaceClick(button);
  EXPECT_EQ(notifier.Changed, 1);
  EXPECT_EQ(notifier.Notified.size(), 1u);
  // Down without an active object tells nobody.
  objects->Deactivate();
  button.SetDown(true);
  objects->CanRunInterfaceClick(button);
  EXPECT_EQ(notifier.Notified.size(), 1u);
}

}  // namespace selection_test
