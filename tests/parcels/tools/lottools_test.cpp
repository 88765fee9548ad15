// The cursor-tool buttons of the point and parcel toolbars (108 to 112, 206,
// 207) on the real main form with the example set: with their tools in the
// program they follow the display as the display buttons are pressed, as a
// selection turns numbers on and as sublayers are shown and hidden; without
// their tools (the program today) they stay disabled whatever the display,
// the opening of a base included; and a window in the background leaves the
// buttons, shared by every window, to the active one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"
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

// The cursor-tool tags, in the order of the expectations below.
const std::vector<int> kToolTags{108, 109, 110, 111, 112, 206, 207};

// The enabled states of the tool buttons as "108 109 110 111 112 206 207"
// with 1 and 0, readable in a failure.
using TEnabled = std::string;

// The program's list of working tools replaced for one test.
class TWorkingTools {
 public:
  explicit TWorkingTools(std::vector<int> Tags) : saved_(WorkingLotTools()) { SetWorkingLotTools(std::move(Tags)); }
  ~TWorkingTools() { SetWorkingLotTools(saved_); }
  TWorkingTools(const TWorkingTools&) = delete;
  TWorkingTools& operator=(const TWorkingTools&) = delete;

 private:
  std::vector<int> saved_;
};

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
  TToolbarButton* Button(int Tag) { return Tag < 200 ? Tools().PointButton(Tag - 100) : Tools().LotButton(Tag - 200); }

  // The button of Tag set to Down and clicked, as the toolbar does.
  void Press(int Tag, bool Down) {
    TToolbarButton* button = Button(Tag);
    ASSERT_NE(button, nullptr) << Tag;
    button->SetDown(Down);
    Tools().ButtonClick(*button);
  }

  TEnabled Enabled() {
    TEnabled text;
    for (int tag : kToolTags) {
      if (!text.empty()) text += ' ';
      text += Button(tag)->Enabled() ? '1' : '0';
    }
    return text;
  }

  // Whether the active window's menu twins of the tool buttons are enabled
  // as the buttons are.
  void ExpectTwinsFollow() {
    TNMDIChild* window = ActiveNMDIChild();
    ASSERT_NE(window, nullptr);
    for (int tag : kToolTags)
      if (TMenuItem* twin = window->Twin(tag)) {
        EXPECT_EQ(twin->Enabled(), Button(tag)->Enabled()) << tag;
      }
  }

  // Every display switch of the point and parcel toolbars pressed up and
  // down again, the tool buttons read after each press.
  std::vector<TEnabled> PressEveryDisplaySwitch() {
    std::vector<TEnabled> seen;
    for (int tag : {101, 102, 103, 104, 201, 202})
      for (bool down : {true, false, true}) {
        Press(tag, down);
        seen.push_back(Enabled());
      }
    return seen;
  }

  std::vector<TNMDIChild*> windows_;
};

// Tags 108 109 110 111 112 206 207, each case after the ones before it.
TEST_F(LotToolButtonsTest, ToolButtonsFollowTheDisplayOnceTheirToolsExist) {
  TScriptedResponder responder(Fail);
  TWorkingTools tools(kToolTags);
  TLotsDB* group = OpenWindow();
  ASSERT_NE(group, nullptr);
  // As the base opens: every point and the connections shown, no numbers.
  EXPECT_EQ(Enabled(), "1 1 1 0 1 1 0");
  ExpectTwinsFollow();
  const struct {
    const char* what;
    int tag;
    bool down;
    TEnabled enabled;
  } cases[] = {
      {"points hidden: no adding, stabilised points still edited", 101, false, "1 1 0 0 1 1 0"},
      {"no point shown: nothing to point at", 102, false, "0 0 0 0 0 1 0"},
      {"stabilised points only", 102, true, "1 1 0 0 1 1 0"},
      {"point numbers shown", 103, true, "1 1 0 1 1 1 0"},
      {"point numbers hidden", 103, false, "1 1 0 0 1 1 0"},
      {"control-point numbers alone bring the number tool", 104, true, "1 1 0 1 1 1 0"},
      {"every point shown again: adding back", 101, true, "1 1 1 1 1 1 0"},
      {"control-point numbers hidden", 104, false, "1 1 1 0 1 1 0"},
      {"parcel numbers shown", 202, true, "1 1 1 0 1 1 1"},
      {"connections hidden: no parcel information, numbers still moved", 201, false, "1 1 1 0 1 0 1"},
      {"parcel numbers hidden", 202, false, "1 1 1 0 1 0 0"},
      {"connections shown", 201, true, "1 1 1 0 1 1 0"},
      // The number forms change nothing of the tools.
      {"proper point numbers", 106, true, "1 1 1 0 1 1 0"},
      {"proper parcel numbers", 204, true, "1 1 1 0 1 1 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Press(c.tag, c.down);
    EXPECT_EQ(Enabled(), c.enabled);
    ExpectTwinsFollow();
  }
  CloseAll();
}

TEST_F(LotToolButtonsTest, SelectionsAndSublayersMoveTheToolButtonsWithTheDisplayButtons) {
  TScriptedResponder responder(Fail);
  TWorkingTools tools(kToolTags);
  TLotsDB* group = OpenWindow();
  ASSERT_NE(group, nullptr);
  ASSERT_LT(group->LoadedLots()->Count(), 30);
  ASSERT_LT(group->LoadedPoints()->Count(), 30);
  // A small selection shows every number: both number tools come.
  group->ShowSelection();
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
// buttons are enabled) nor by any display the user chooses.
TEST_F(LotToolButtonsTest, ToolButtonsWithoutTheirToolsStayDisabled) {
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(WorkingLotTools().empty());
  TLotsDB* group = OpenWindow();
  ASSERT_NE(group, nullptr);
  const TEnabled none = "0 0 0 0 0 0 0";
  EXPECT_EQ(Enabled(), none);
  ExpectTwinsFollow();
  for (int tag : {101, 102, 103, 104, 201, 202}) EXPECT_TRUE(Button(tag)->Enabled()) << tag;
  for (const TEnabled& seen : PressEveryDisplaySwitch()) EXPECT_EQ(seen, none);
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

}  // namespace lottools_test
