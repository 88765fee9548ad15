// The cursor-tool buttons of the point and parcel toolbars (108 to 112, 206,
// 207) on the real main form with the example set: with their tools in the
// program they follow the display as a selection turns numbers on (the
// editor's buttons following too) and as sublayers are shown and hidden;
// without their tools (the program today) they stay disabled, the opening
// of a base included; and a window in the background leaves the buttons,
// shared by every window, to the active one. The presses of the display
// buttons are the table of viewcommands_test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"
#include "parcels/tools/toolbuttons.h"
#include "cadastre/group/sublayer.h"
#include "cadastre/view/example_window.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "shell/document/cadastral.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lottools_test {

using namespace platform;

// The point and parcel cursor-tool tags, in the order of the expectations
// below (the contour information is the contour table's: viewcommands_test).
const std::vector<int> kToolTags{108, 109, 110, 111, 112, 206, 207};

// The enabled states of the tool buttons as "108 109 110 111 112 206 207"
// with 1 and 0, readable in a failure.
using TEnabled = std::string;

using toolbuttons::TWorkingTools;

TLotSubLayer* SubLayer(TLotsDB& Group, int Kind) {
  for (int i = 0; i < Group.GetCount(); ++i)
    if (auto* sub = dynamic_cast<TLotSubLayer*>(Group.GetItem(i)); sub != nullptr && sub->Kind() == Kind) return sub;
  return nullptr;
}

class LotToolButtonsTest : public ExampleWindowTest {
 protected:
  // The example set in a new window; its main group.
  TLotsDB* OpenWindow() {
    TNMDIChild* window = OpenExample();
    if (window == nullptr) return nullptr;
    windows_.push_back(window);
    return ViewOf(*window).MainGroup();
  }
  void CloseAll() {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) Close(*it);
    windows_.clear();
  }

  TCadastralToolsI& Tools() { return *CadastralToolsOf(frame.get()); }
  TToolbarButton* Button(int Tag) { return toolbuttons::ToolbarButton(Tools(), Tag); }

  // The button of Tag set to Down and clicked, as the toolbar does.
  void Press(int Tag, bool Down) {
    TToolbarButton* button = Button(Tag);
    ASSERT_NE(button, nullptr) << Tag;
    button->SetDown(Down);
    Tools().ButtonClick(*button);
  }

  TEnabled Enabled() { return toolbuttons::EnabledText(Tools(), kToolTags); }
  void ExpectTwinsFollow() { toolbuttons::ExpectTwinsFollow(Tools(), kToolTags); }

  std::vector<TNMDIChild*> windows_;
};

TEST_F(LotToolButtonsTest, SelectionsAndSublayersMoveTheToolButtonsWithTheDisplayButtons) {
  TScriptedResponder responder(Fail);
  TWorkingTools tools(kToolTags);
  toolbuttons::TEditorCounter editor;
  TLotsDB* group = OpenWindow();
  ASSERT_NE(group, nullptr);
  ASSERT_LT(group->LoadedLots()->Count(), 30);
  ASSERT_LT(group->LoadedPoints()->Count(), 30);
  // A small selection shows every number: both number tools come, and the
  // editor's buttons follow the numbers too.
  const int editorUpdates = editor.Updates();
  group->ShowSelection();
  EXPECT_EQ(editor.Updates() - editorUpdates, 1);
  EXPECT_TRUE(Button(103)->Down());
  EXPECT_TRUE(Button(104)->Down());
  EXPECT_TRUE(Button(202)->Down());
  EXPECT_EQ(Enabled(), "1 1 1 1 1 1 1");
  ExpectTwinsFollow();

  const struct {
    const char* what;
    int kind;
    bool visible;
    TEnabled enabled;
  } cases[] = {
      {"parcel numbers' sublayer hidden", kSubLotNumbers, false, "1 1 1 1 1 1 0"},
      {"point numbers' sublayer hidden, control numbers still shown", kSubPointNumbers, false, "1 1 1 1 1 1 0"},
      {"control numbers' sublayer hidden", kSubControlNumbers, false, "1 1 1 0 1 1 0"},
      {"points' sublayer hidden", kSubPoints, false, "1 1 0 0 1 1 0"},
      {"stabilised points' sublayer hidden", kSubStabilised, false, "0 0 0 0 0 1 0"},
      {"connections' sublayer hidden", kSubConnections, false, "0 0 0 0 0 0 0"},
      {"connections' sublayer shown", kSubConnections, true, "0 0 0 0 0 1 0"},
      {"points' sublayer shown", kSubPoints, true, "1 1 0 0 1 1 0"},
      {"parcel numbers' sublayer shown", kSubLotNumbers, true, "1 1 0 0 1 1 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TLotSubLayer* sub = SubLayer(*group, c.kind);
    ASSERT_NE(sub, nullptr);
    sub->SetVisible(c.visible);
    EXPECT_EQ(Enabled(), c.enabled);
    ExpectTwinsFollow();
  }
  CloseAll();
}

// The program has none of these tools yet: a button that would do nothing
// never becomes enabled, neither as the base opens (where the display
// buttons are enabled) nor by a selection or a sublayer shown (the display
// buttons' presses are the table's of viewcommands_test).
TEST_F(LotToolButtonsTest, ToolButtonsWithoutTheirToolsStayDisabled) {
  TScriptedResponder responder(Fail);
  // The program's working tools (installed at start) emptied for this test.
  const toolbuttons::TWorkingTools noTools({});
  TLotsDB* group = OpenWindow();
  ASSERT_NE(group, nullptr);
  const TEnabled none = "0 0 0 0 0 0 0";
  EXPECT_EQ(Enabled(), none);
  ExpectTwinsFollow();
  for (int tag : {101, 102, 103, 104, 201, 202}) EXPECT_TRUE(Button(tag)->Enabled()) << tag;
  group->ShowSelection();
  EXPECT_EQ(Enabled(), none);
  SubLayer(*group, kSubLotNumbers)->SetVisible(true);
  EXPECT_EQ(Enabled(), none);
  ExpectTwinsFollow();
  CloseAll();
}

// The buttons are shared by every window, each keeping its own states while
// another is active: a group of a window in the background leaves them to
// the active one, and its window finds its own states when it comes back.
TEST_F(LotToolButtonsTest, AWindowInTheBackgroundLeavesTheSharedToolButtons) {
  TScriptedResponder responder(Fail);
  TWorkingTools tools(kToolTags);
  ASSERT_NE(OpenWindow(), nullptr);
  TNMDIChild* first = ActiveNMDIChild();
  Press(101, false);
  Press(202, true);
  const TEnabled firstState = Enabled();
  EXPECT_EQ(firstState, "1 1 0 0 1 1 1");

  ASSERT_NE(OpenWindow(), nullptr);
  TNMDIChild* second = ActiveNMDIChild();
  ASSERT_NE(second, first);
  EXPECT_EQ(Enabled(), "1 1 1 0 1 1 0") << "the new base's own start";

  // A group of the window in the background changes its display: the
  // shared buttons stay the second window's.
  ViewOf(*first).MainGroup()->Points().UpdateButtons();
  ViewOf(*first).MainGroup()->Lots().UpdateButtons();
  EXPECT_EQ(Enabled(), "1 1 1 0 1 1 0");

  for (int i = 0; i < 4 && frame->ActiveMDIChild() != first; ++i) {
    frame->Next();
    Application().ProcessMessages();
  }
  ASSERT_EQ(frame->ActiveMDIChild(), first);
  EXPECT_EQ(Enabled(), firstState);
  CloseAll();
}

// The redraw rule over the small base and its fake view, which has no extra
// bases and no active toolbars: a display switched on queues this group
// over the picture, switched off (and any number form) asks for the whole
// view (a null node); the editor refreshes its buttons for the points, the
// connections and the parcel numbers only.
TEST(LotToolsRedrawTest, SwitchedOnQueuesTheGroupSwitchedOffRedrawsTheView) {
  toolbuttons::TEditorCounter editor;
  TLotsScene scene;
  TLotsDB& group = *scene.Group;
  const struct {
    int kind;
    bool on;
    bool editorFollows;
  } cases[] = {
      {kSubPoints, false, true},         {kSubPoints, true, true},
      {kSubStabilised, false, true},     {kSubStabilised, true, true},
      {kSubPointNumbers, true, false},   {kSubPointNumbers, false, false},
      {kSubControlNumbers, true, false}, {kSubControlNumbers, false, false},
      {kSubConnections, false, true},    {kSubConnections, true, true},
      {kSubLotNumbers, true, true},      {kSubLotNumbers, false, true},
  };
  TToolbarButton button;
  button.SetAllowAllUp(true);
  button.SetGroupIndex(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.on ? " on" : " off"));
    button.SetDown(c.on);
    scene.View.Redraws.clear();
    const int updates = editor.Updates();
    switch (c.kind) {
      case kSubPoints: group.Points().TogglePoints(button); break;
      case kSubStabilised: group.Points().ToggleStabilisedPoints(button); break;
      case kSubPointNumbers: group.Points().TogglePointNumbers(button); break;
      case kSubControlNumbers: group.Points().ToggleControlPointNumbers(button); break;
      case kSubConnections: group.Lots().ToggleConnections(button); break;
      default: group.Lots().ToggleLotNumbers(button); break;
    }
    EXPECT_EQ(group.Option(c.kind), c.on);
    EXPECT_EQ(scene.View.Redraws, (std::vector<TWarstwaOgolna*>{c.on ? &group : nullptr}));
    EXPECT_EQ(editor.Updates() - updates, c.editorFollows ? 1 : 0);
  }
  // The number forms: the whole view, the editor left alone.
  scene.View.Redraws.clear();
  const int updates = editor.Updates();
  group.Points().ShowProperPointNumbers(button);
  group.Lots().ShowContourDesignations(button);
  EXPECT_EQ(group.PointNumberForm(), TLotsDBI::kProperPart);
  EXPECT_EQ(group.LotNumberForm(), TLotsDBI::kDesignation);
  EXPECT_EQ(scene.View.Redraws, (std::vector<TWarstwaOgolna*>{nullptr, nullptr}));
  EXPECT_EQ(editor.Updates(), updates);
}

}  // namespace lottools_test
