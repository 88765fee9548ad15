// The buttons of the point, parcel and contour toolbars driven through the
// main form's toolbar dispatch against the real view of a set with a main
// base, three extra bases and two contour bases (and of one with the main
// base alone): in one table, which groups' flags and number forms each
// button changes, what it asks of the picture (queued groups or one full
// redraw), whether the editor refreshes its buttons, and which cursor-tool
// buttons it enables, with every tool in the program and with none. Then
// the display buttons following the sublayers, the contours' designation
// form, the cancelled cut question, the loading of the extra groups in a
// rectangle (cancelled midway, and a control network where there is none),
// and the dump to layers cancelled.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "cadastre/dialogs/lotstolayers.h"
#include "cadastre/dialogs/pointsymbols.h"
#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"
#include "parcels/tools/toolbuttons.h"
#include "cadastre/group/numbertexts.h"
#include "cadastre/group/sublayer.h"
#include "cadastre/view/example_window.h"
#include "cadbase/locks/lockmanager.h"
#include "common/fail.h"
#include "controls/smallwnd.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "foundation/threads/cancel.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/document/cadastral.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace viewcommands_test {

using namespace platform;
namespace fs = std::filesystem;

// Which groups a button changes.
constexpr unsigned kMain = 1;
constexpr unsigned kExtra = 2;
constexpr unsigned kContours = 4;

// The display state of one group.
struct TState {
  std::array<bool, 6> Flags{};
  int PointForm = 0;
  int LotForm = 0;
  std::string PointCut;
  std::string LotCut;
  bool operator==(const TState&) const = default;
};

TState StateOf(const TLotsDB& Group) {
  TState s;
  for (int k = 0; k < 6; ++k) s.Flags[static_cast<std::size_t>(k)] = Group.Option(k);
  s.PointForm = Group.PointNumberForm();
  s.LotForm = Group.LotNumberForm();
  s.PointCut = Group.PointCutPrefix();
  s.LotCut = Group.LotCutPrefix();
  return s;
}

std::string Describe(const TState& S) {
  std::string text = "flags ";
  for (bool f : S.Flags) text += f ? '1' : '0';
  return text + " point form " + std::to_string(S.PointForm) + " lot form " + std::to_string(S.LotForm) +
         " cuts '" + S.PointCut + "' '" + S.LotCut + "'";
}

int Count(const TObjList* List) { return List != nullptr ? List->Count() : 0; }

TLotSubLayer* SubLayer(TLotsDB& Group, int Kind) {
  for (int i = 0; i < Group.GetCount(); ++i)
    if (auto* sub = dynamic_cast<TLotSubLayer*>(Group.GetItem(i)); sub != nullptr && sub->Kind() == Kind) return sub;
  return nullptr;
}

class ViewCommandsTest : public ExampleWindowTest {
 protected:
  // The example set with copies of its parcels base as three extra bases
  // and of its contours base as a second contours base.
  TNTvView* OpenSet() {
    for (const char* dir : {"extra1", "extra2", "extra3"})
      fs::copy("dzialki", dir, fs::copy_options::recursive);
    fs::copy("kontury", "kontury2", fs::copy_options::recursive);
    for (const char* dir : {"extra1", "extra2", "extra3", "kontury2"})
      fs::remove(fs::path(dir) / std::string(kLockFileName));
    WriteSet("Zestaw", {{"Dzialki", "dzialki\\,,EGIB-0012,Ewidencja\\NUMERY"},
                        {"Dodatkowe dzialki1", "extra1\\,,Pierwsza"},
                        {"Dodatkowe dzialki2", "extra2\\,,Druga"},
                        {"Dodatkowe dzialki3", "extra3\\,,Trzecia"},
                        {"Kontury klasyfikacyjne1", "kontury\\,,Kontury A,,"},
                        {"Kontury klasyfikacyjne2", "kontury2\\,,Kontury B,,"}});
    window_ = Open("Zestaw");
    if (window_ == nullptr) return nullptr;
    TNTvView& view = ViewOf(*window_);
    EXPECT_NE(view.MainGroup(), nullptr);
    EXPECT_EQ(view.ExtraBases().size(), 3u);
    EXPECT_EQ(view.ContourBases().size(), 2u);
    return &view;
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

  // Main, extra groups, contour groups, with the mask bit of each.
  static std::vector<std::pair<TLotsDB*, unsigned>> Groups(const TNTvView& View) {
    std::vector<std::pair<TLotsDB*, unsigned>> groups{{View.MainGroup(), kMain}};
    for (const TExtraLotsDB& e : View.ExtraBases()) groups.push_back({e.Group, kExtra});
    for (const TExtraLotsDB& c : View.ContourBases()) groups.push_back({c.Group, kContours});
    return groups;
  }

  // The enabled states of the cursor-tool buttons as "108 109 110 111 112
  // 206 207 258" with 1 and 0, readable in a failure.
  std::string Enabled() { return toolbuttons::EnabledText(Tools(), toolbuttons::kToolTags); }
  void ExpectTwinsFollow() { toolbuttons::ExpectTwinsFollow(Tools(), toolbuttons::kToolTags); }

  void PressTable(TNTvView& View, const toolbuttons::TEditorCounter& Editor, bool EveryTool,
                  TScriptedResponder& Responder);

  TNMDIChild* window_ = nullptr;
};

TEST(CutPatternTest, AnswersBecomePatternsWithTheirDashWithinTheLimit) {
  const struct {
    std::string answer;
    std::size_t limit;
    std::string pattern;
  } cases[] = {
      {"", 19, "-"},  // also what a cancelled question gives
      {"12", 19, "12-"},
      {"12-", 19, "12-"},
      {"123456789012345678", 19, "123456789012345678-"},
      // The dash added goes again when the answer fills the limit.
      {"1234567890123456789", 19, "1234567890123456789"},
      {"1234567890123456789012345", 25, "1234567890123456789012345"},
      {"12345678901234567890123456789", 25, "1234567890123456789012345"},
      // Characters are counted, not bytes.
      {"ąąąąąąąąąąąąąąąąąąąą", 19, "ąąąąąąąąąąąąąąąąąąą"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutPatternOf(c.answer, c.limit), c.pattern) << c.answer;
}

// What a press asks of the view's picture.
enum class TRedraw {
  None,
  Queued,  // the changed groups drawn over the picture, nothing redrawn whole
  Full,    // one full redraw, nothing queued
};

// One press of the table below.
struct TPress {
  int tag;
  bool down;
  unsigned groups;         // the groups whose display changes
  std::vector<int> flags;  // flags := down
  int pointForm = -1;      // -1: unchanged
  int lotForm = -1;
  TRedraw redraw = TRedraw::Full;
  bool editor = false;           // the editor refreshes its buttons
  const char* enabled = nullptr;  // the tool buttons with every tool in the program; null: as before
  const char* answer = nullptr;   // the cut question's answer
  const char* cut = nullptr;      // the pattern it gives
};

// Every button of the point, parcel and contour toolbars, each row after the
// ones before it, from the display a base opens with: points, stabilised
// points and connections shown, no numbers, whole numbers. The enabled
// states are of 108 109 110 111 112 206 207 258.
const std::vector<TPress>& Presses() {
  using R = TRedraw;
  constexpr unsigned kOwn = kMain | kExtra;
  static const std::vector<TPress> presses{
      {101, false, kOwn, {0}, -1, -1, R::Full, true, "1 1 0 0 1 1 0 1"},  // no adding with points hidden
      {101, true, kOwn, {0}, -1, -1, R::Queued, true, "1 1 1 0 1 1 0 1"},
      {102, false, kOwn, {1}, -1, -1, R::Full, true, "1 1 0 0 1 1 0 1"},
      {102, true, kOwn, {1}, -1, -1, R::Queued, true, "1 1 1 0 1 1 0 1"},
      {103, true, kOwn, {2}, -1, -1, R::Queued, false, "1 1 1 1 1 1 0 1"},  // numbers to move
      {103, false, kOwn, {2}, -1, -1, R::Full, false, "1 1 1 0 1 1 0 1"},
      {104, true, kOwn, {3}, -1, -1, R::Queued, false, "1 1 1 1 1 1 0 1"},
      {104, false, kOwn, {3}, -1, -1, R::Full, false, "1 1 1 0 1 1 0 1"},
      {201, false, kOwn, {4}, -1, -1, R::Full, true, "1 1 1 0 1 0 0 1"},  // no parcel to point at
      {201, true, kOwn, {4}, -1, -1, R::Queued, true, "1 1 1 0 1 1 0 1"},
      {202, true, kOwn, {5}, -1, -1, R::Queued, true, "1 1 1 0 1 1 1 1"},  // parcel numbers to move
      {202, false, kOwn, {5}, -1, -1, R::Full, true, "1 1 1 0 1 1 0 1"},
      // Either kind of point keeps the point tools but adding; none shown,
      // nothing to point at.
      {101, false, kOwn, {0}, -1, -1, R::Full, true, "1 1 0 0 1 1 0 1"},
      {102, false, kOwn, {1}, -1, -1, R::Full, true, "0 0 0 0 0 1 0 1"},
      {102, true, kOwn, {1}, -1, -1, R::Queued, true, "1 1 0 0 1 1 0 1"},
      // The control-point numbers alone bring the number tool.
      {104, true, kOwn, {3}, -1, -1, R::Queued, false, "1 1 0 1 1 1 0 1"},
      {101, true, kOwn, {0}, -1, -1, R::Queued, true, "1 1 1 1 1 1 0 1"},
      {104, false, kOwn, {3}, -1, -1, R::Full, false, "1 1 1 0 1 1 0 1"},
      // Parcel numbers are moved without connections shown.
      {202, true, kOwn, {5}, -1, -1, R::Queued, true, "1 1 1 0 1 1 1 1"},
      {201, false, kOwn, {4}, -1, -1, R::Full, true, "1 1 1 0 1 0 1 1"},
      {202, false, kOwn, {5}, -1, -1, R::Full, true, "1 1 1 0 1 0 0 1"},
      {201, true, kOwn, {4}, -1, -1, R::Queued, true, "1 1 1 0 1 1 0 1"},
      // The number forms redraw in full and change no tool.
      {106, true, kOwn, {}, 1},
      {105, true, kOwn, {}, 0},
      // The cuts and the designation form stay with the main group.
      {107, true, kMain, {}, 2, -1, R::Full, false, nullptr, "12", "12-"},
      {105, true, kOwn, {}, 0},
      {204, true, kOwn, {}, -1, 1},
      {203, true, kOwn, {}, -1, 0},
      {205, true, kMain, {}, -1, 2, R::Full, false, nullptr, "0012", "0012-"},
      {208, true, kMain, {}, -1, 3},
      {203, true, kOwn, {}, -1, 0},
      // The cursor tools (none does anything yet) change no display.
      {108, true, 0, {}, -1, -1, R::None},
      {109, true, 0, {}, -1, -1, R::None},
      {110, true, 0, {}, -1, -1, R::None},
      {111, true, 0, {}, -1, -1, R::None},
      {112, true, 0, {}, -1, -1, R::None},
      {206, true, 0, {}, -1, -1, R::None},
      {207, true, 0, {}, -1, -1, R::None},
      {258, true, 0, {}, -1, -1, R::None},
      // The contour switches reach the contour groups only; the points and
      // the point numbers take their second flag along; the contour
      // information follows the contours' connections.
      {251, false, kContours, {4}, -1, -1, R::Full, false, "1 1 1 0 1 1 0 0"},
      {251, true, kContours, {4}, -1, -1, R::Queued, false, "1 1 1 0 1 1 0 1"},
      {252, true, kContours, {5}, -1, -1, R::Queued},
      {252, false, kContours, {5}},
      {253, false, kContours, {0, 1}},
      {253, true, kContours, {0, 1}, -1, -1, R::Queued},
      {254, true, kContours, {2, 3}, -1, -1, R::Queued},
      {254, false, kContours, {2, 3}},
      {256, true, kContours, {}, -1, 1},
      {257, true, kContours, {}, -1, 3},
      {255, true, kContours, {}, -1, 0},
  };
  return presses;
}

// The table pressed on View, with the enabled states expected for the
// program's list of tools Tools (all of them or none); on a view without
// contour bases the contour rows are left out (their buttons are disabled)
// and the contour information stays off.
void ViewCommandsTest::PressTable(TNTvView& View, const toolbuttons::TEditorCounter& Editor, bool EveryTool,
                                  TScriptedResponder& Responder) {
  const bool contours = !View.ContourBases().empty();
  const auto enabledWith = [&](std::string Text) {
    if (!EveryTool) return std::string("0 0 0 0 0 0 0 0");
    if (!contours) Text.back() = '0';
    return Text;
  };
  std::string enabled = enabledWith("1 1 1 0 1 1 0 1");
  EXPECT_EQ(Enabled(), enabled) << "as the base opens";
  ExpectTwinsFollow();
  if (!contours) {
    for (int tag = 251; tag <= 258; ++tag) EXPECT_FALSE(Button(tag)->Enabled()) << tag;
  }
  for (const TPress& c : Presses()) {
    if (!contours && (c.groups & kContours) != 0) continue;
    SCOPED_TRACE(std::to_string(c.tag) + (c.down ? " down" : " up"));
    const auto groups = Groups(View);
    std::vector<TState> expected;
    for (const auto& [group, bit] : groups) {
      TState s = StateOf(*group);
      if ((c.groups & bit) != 0) {
        for (int f : c.flags) s.Flags[static_cast<std::size_t>(f)] = c.down;
        if (c.pointForm >= 0) s.PointForm = c.pointForm;
        if (c.lotForm >= 0) s.LotForm = c.lotForm;
        if (c.cut != nullptr) (c.tag == 107 ? s.PointCut : s.LotCut) = c.cut;
      }
      expected.push_back(s);
    }
    if (c.answer != nullptr)
      Responder.AnswerForm([&](TForm& form) {
        EXPECT_EQ(form.Caption(), c.tag == 107 ? "Obcinanie numerów punktów" : "Obcinanie numerów działek");
        auto& input = dynamic_cast<TInputWnd&>(form);
        EXPECT_EQ(input.LabelText->Caption(), "Podaj obcinaną część numeru");
        EXPECT_EQ(input.Value->Text(), "");
        input.Value->SetText(c.answer);
        form.SetModalResult(mrOk);
      });
    const int full = View.FullRedraws();
    const int queued = View.QueuedRedraws();
    const int editor = Editor.Updates();
    Press(c.tag, c.down);
    EXPECT_EQ(Responder.Pending(), 0);
    for (std::size_t i = 0; i < groups.size(); ++i)
      EXPECT_EQ(StateOf(*groups[i].first), expected[i])
          << "group " << i << ": " << Describe(StateOf(*groups[i].first)) << " wanted " << Describe(expected[i]);

    // Shown elements are drawn over the picture, group by group (the main
    // group with every extra one, or every contour group); hidden ones and
    // new number forms need the whole picture again, once.
    const int changed = (c.groups & kMain) != 0 ? 1 + static_cast<int>(View.ExtraBases().size())
                                                : static_cast<int>(View.ContourBases().size());
    EXPECT_EQ(View.QueuedRedraws() - queued, c.redraw == TRedraw::Queued ? changed : 0) << "queued";
    EXPECT_EQ(View.FullRedraws() - full, c.redraw == TRedraw::Full ? 1 : 0) << "full";
    EXPECT_EQ(Editor.Updates() - editor, c.editor ? 1 : 0) << "the editor's buttons";

    if (c.enabled != nullptr) enabled = enabledWith(c.enabled);
    EXPECT_EQ(Enabled(), enabled);
    ExpectTwinsFollow();
    if (c.groups == 0) {
      EXPECT_EQ(View.ToolButton, Button(c.tag)) << "the view's current tool button";
      Button(c.tag)->SetDown(false);
    }
  }
}

TEST_F(ViewCommandsTest, EveryButtonSwitchesItsGroupsRedrawsAndEnablesItsTools) {
  TScriptedResponder responder(Fail);
  toolbuttons::TWorkingTools tools(toolbuttons::kToolTags);
  toolbuttons::TEditorCounter editor;
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  PressTable(*view, editor, true, responder);
  Close(window_);
}

// The program has none of the cursor tools yet: whatever the display, their
// buttons stay disabled, the contour information's too.
TEST_F(ViewCommandsTest, EveryButtonLeavesTheToolButtonsOffWhileTheirToolsAreMissing) {
  TScriptedResponder responder(Fail);
  // The program's working tools (installed at start) emptied for this test.
  const toolbuttons::TWorkingTools noTools({});
  toolbuttons::TEditorCounter editor;
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  PressTable(*view, editor, false, responder);
  Close(window_);
}

// Without extra and contour bases the main group alone is switched and
// drawn.
TEST_F(ViewCommandsTest, EveryButtonOnAViewWithTheMainBaseAlone) {
  TScriptedResponder responder(Fail);
  toolbuttons::TWorkingTools tools(toolbuttons::kToolTags);
  toolbuttons::TEditorCounter editor;
  WriteSet("Sama", {{"Dzialki", "dzialki\\,,EGIB-0012,Ewidencja\\NUMERY"}});
  window_ = Open("Sama");
  ASSERT_NE(window_, nullptr);
  TNTvView& view = ViewOf(*window_);
  ASSERT_NE(view.MainGroup(), nullptr);
  ASSERT_TRUE(view.ExtraBases().empty());
  ASSERT_TRUE(view.ContourBases().empty());
  PressTable(view, editor, true, responder);
  Close(window_);
}

TEST_F(ViewCommandsTest, CancelledCutQuestionLeavesTheCutFormWithTheDash) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  responder.AnswerCancel();
  Press(205, true);
  EXPECT_EQ(view->MainGroup()->LotNumberForm(), TLotsDBI::kCut);
  EXPECT_EQ(view->MainGroup()->LotCutPrefix(), "-");
  Close(window_);
}

TEST_F(ViewCommandsTest, ShowPointRisesOnlyWhenTheLastGroupHidesItsPoints) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  TToolbarButton* showPoint = Button(101);
  std::vector<TLotsDB*> groups{view->MainGroup()};
  for (const TExtraLotsDB& e : view->ExtraBases()) groups.push_back(e.Group);
  for (TLotsDB* g : groups) g->SetOption(TLotsDBI::kPoints, true);
  showPoint->SetDown(true);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(i);
    TLotSubLayer* points = SubLayer(*groups[i], kSubPoints);
    ASSERT_NE(points, nullptr);
    points->SetVisible(false);
    EXPECT_EQ(showPoint->Down(), i + 1 < groups.size());
  }
  SubLayer(*groups[2], kSubPoints)->SetVisible(true);
  EXPECT_TRUE(showPoint->Down()) << "one group showing points again presses the button";
  Close(window_);
}

// A display switched in the layer tree keeps the toolbars in step as the
// toolbar's own switch does: the editor's buttons follow (the parcel-number
// tools of the edit toolbar on the parcel numbers shown), and the parcel
// numbers' button.
TEST_F(ViewCommandsTest, LayerTreeSwitchRefreshesTheEditorsButtons) {
  TScriptedResponder responder(Fail);
  toolbuttons::TEditorCounter editor;
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  for (const int kind : {kSubLotNumbers, kSubConnections, kSubPoints}) {
    SCOPED_TRACE(kind);
    TLotSubLayer* sub = SubLayer(*view->MainGroup(), kind);
    ASSERT_NE(sub, nullptr);
    for (const bool on : {true, false, true}) {
      const int before = editor.Updates();
      sub->SetVisible(on);
      EXPECT_EQ(editor.Updates() - before, 1) << on;
      // The extra bases keep their points and connections shown.
      if (kind == kSubLotNumbers) {
        EXPECT_EQ(Button(202)->Down(), on);
      }
    }
  }
  Close(window_);
}

TEST_F(ViewCommandsTest, DesignationFormShowsContoursWithoutTheirParcelPart) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  Press(257, true);
  for (const TExtraLotsDB& c : view->ContourBases()) {
    const TLotsDB& g = *c.Group;
    ASSERT_EQ(g.LotNumberForm(), TLotsDBI::kDesignation);
    std::string shown;
    LotDisplayText("0012-101/RIIIa", g.Kind(), g.SlashReplacement(), g.LotNumberForm(), g.LotCutPrefix(), shown);
    EXPECT_EQ(shown, "RIIIa");
    LotDisplayText("0012-101", g.Kind(), g.SlashReplacement(), g.LotNumberForm(), g.LotCutPrefix(), shown);
    EXPECT_EQ(shown, "0012-101") << "a number without a designation stays whole";
  }
  EXPECT_EQ(view->MainGroup()->LotNumberForm(), TLotsDBI::kWhole) << "the main group keeps its form";
  Close(window_);
}

TEST_F(ViewCommandsTest, AreaLoadingStopsAfterTheGroupDuringWhichTheUserCancelled) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  for (const TExtraLotsDB& e : view->ExtraBases()) e.Group->UnloadGroup();
  std::vector<std::string> asked;
  view->AfterAreaGroup = [&](std::size_t Index, TCancel& Cancel) {
    asked.push_back(Cancel.Message());
    if (Index == 1) Cancel.SetCanceled();
  };
  const int queued = view->QueuedRedraws();
  view->LoadLotsInArea(RealRect(-1e9, -1e9, 1e9, 1e9), false);
  EXPECT_EQ(asked, (std::vector<std::string>{"Pierwsza", "Druga"}));
  const auto& extras = view->ExtraBases();
  EXPECT_GT(Count(extras[0].Group->LoadedLots()), 0);
  EXPECT_GT(Count(extras[1].Group->LoadedLots()), 0);
  EXPECT_EQ(Count(extras[2].Group->LoadedLots()), 0) << "the group after the cancel is not loaded";
  EXPECT_EQ(Count(extras[2].Group->LoadedPoints()), 0);
  EXPECT_GE(view->QueuedRedraws() - queued, 2) << "the loaded groups are drawn";
  view->AfterAreaGroup = {};
  Close(window_);
}

TEST_F(ViewCommandsTest, ControlNetworkOfAnEmptyAreaAsksEveryGroupAndLoadsNothing) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  for (const TExtraLotsDB& e : view->ExtraBases()) e.Group->UnloadGroup();
  std::vector<std::string> asked;
  view->AfterAreaGroup = [&](std::size_t, TCancel& Cancel) { asked.push_back(Cancel.Message()); };
  view->LoadLotsInArea(RealRect(0, 0, 10, 10), true);
  EXPECT_EQ(asked, (std::vector<std::string>{"Pierwsza", "Druga", "Trzecia"}));
  for (const TExtraLotsDB& e : view->ExtraBases()) {
    EXPECT_EQ(Count(e.Group->LoadedLots()), 0) << e.Name;
    EXPECT_EQ(Count(e.Group->LoadedPoints()), 0) << e.Name;
  }
  EXPECT_TRUE(responder.Shown().empty()) << "no message";
  view->AfterAreaGroup = {};
  Close(window_);
}

TEST_F(ViewCommandsTest, DumpToLayersAsksForItsTargetsAndCancelledDumpsNothing) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  bool asked = false;
  responder.AnswerForm([&](TForm& form) {
    asked = true;
    EXPECT_EQ(form.Caption(), TLotsToLayersWnd::kCaption);
    form.SetModalResult(mrCancel);
  });
  const int queued = view->QueuedRedraws();
  view->LotsToLayers();
  EXPECT_TRUE(asked);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(view->QueuedRedraws(), queued) << "nothing dumped, nothing drawn";
  Close(window_);
}

// "Konfiguracja symboli punktów" of the dump window writes the chosen symbol
// into the document window's record and into the main window's, so the
// choice outlives the document and reaches the profile at exit.
TEST_F(ViewCommandsTest, PointSymbolsChosenForTheDumpReachTheMainWindowsSettings) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  std::string chosen;
  responder.AnswerForm([&](TForm& form) {
    auto& dump = dynamic_cast<TLotsToLayersWnd&>(form);
    responder.AnswerForm(
        [&](TForm& symbols) {
          auto& d = dynamic_cast<TConfigPointsSymbolWnd&>(symbols);
          ASSERT_GT(d.Points->Items().Count(), 1);
          const int last = d.Points->Items().Count() - 1;
          d.Points->UserSelect(last);
          chosen = d.Points->Items()[last];
          d.OkButton->Click();
        },
        TConfigPointsSymbolWnd::kCaption);
    dump.SymbolsButton->Click();
    form.SetModalResult(mrCancel);
  });
  view->LotsToLayers();
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(window_->WindowConfig.PointSymbol.Name, chosen);
  EXPECT_EQ(frame->Settings.Config.PointSymbol.Name, chosen);
  Close(window_);
}

}  // namespace viewcommands_test
