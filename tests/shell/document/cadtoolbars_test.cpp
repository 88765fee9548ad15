// The main form's cadastral toolbars against the recording cadastral fake (a
// main base, two extra bases, one contour base): the toolbars and buttons as
// built, the button groups by index, the dispatch of every Tag, the tool
// states for the active document, the showing and hiding order, the
// interface list and its hints, the right-button pop-ups, and the record of
// an interface program announcing itself at the local endpoint.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/dock.h"
#include "controls/toolbars/imageglyph.h"
#include "foundation/settings/settings.h"
#include "interfaces/plugins.h"
#include "interfaces/processes.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/gui/app/messages.h"
#include "shell/document/cadtoolbars.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "view/tools/hinttools.h"
#include "view/core/tvview.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn further
// down, so the child sees variables set during the test.
extern char** environ;

namespace {

using platform::TMouseButton;

// A document window with the cadastral window's side recorded.
class TRecordingCadWindow : public TMDIChild, public TCadastralWindowI {
 public:
  explicit TRecordingCadWindow(TMainFormImp& Frame) : TMDIChild(Frame) {}
  // Goes through CadastralOf, so the fake installed by the fixture answers for this window
  // although the view passed in is a real one.
  TCadastralViewI& Cadastral() override { return CadastralOf(&View()); }
  void SyncMenuEnabled() override { Calls.push_back("SyncMenuEnabled"); }
  void InterButtonClick() override { Calls.push_back("InterButtonClick"); }
  void InterFinishClick() override { Calls.push_back("InterFinishClick"); }
  void EnableInterfaceMenu(int, int) override { Calls.push_back("EnableInterfaceMenu"); }
  // Only whether an item was given and the flag are logged, as in "UpdateInterfaceTools(nil,0)";
  // the identity of the item is lost.
  void UpdateInterfaceTools(platform::TMenuItem* Item, bool KeepAsker) override {
    Calls.push_back(std::string("UpdateInterfaceTools") + (Item == nullptr ? "(nil," : "(item,") +
                    (KeepAsker ? "1)" : "0)"));
  }
  void SelectionClick() override { Calls.push_back("SelectionClick"); }
  void DrawRasterClick() override { Calls.push_back("DrawRasterClick"); }
  void FilledAreaClick() override { Calls.push_back("FilledAreaClick"); }
  std::vector<std::string> Calls;
  // Compares whole entries, so a call logged with arguments must be asked for with them:
  // "UpdateInterfaceTools" alone counts zero.
  int Count(const std::string& Call) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), Call));
  }
};

// Takes the place of the form's process list and keeps the endpoint and process number of each
// announcement in order of arrival. The base class's own handling of SetWindowOf is not run.
class TRecordingProcesses : public TProcesses {
 public:
  void SetWindowOf(const std::string& Endpoint, std::int64_t Pid) override {
    Started.emplace_back(Endpoint, Pid);
  }
  std::vector<std::pair<std::string, std::int64_t>> Started;
};

// Builds a real main form with the recording fake behind its cadastral calls. Tests press buttons
// or call handlers, then compare the fake's log, the windows' logs and the state of the controls.
class CadToolbars : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    // The settings file lies in the scratch folder, so a test run neither reads nor changes a
    // user's own settings.
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    form = platform::MakeForm<TMainForm>();
    // Only the frame's creation: no profile, settings or plug-ins.
    static_cast<TMainFormImp&>(*form).FormCreate();
    // Grants each right asked for, so a disabled button in these tests cannot be the result of a
    // missing right.
    form->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    form->SetBounds(0, 0, 1100, 700);
    platform::Application().SetMainForm(form.get());
    form->Show();
    platform::Application().ProcessMessages();
    // Installed last: whatever is asked of CadastralOf while the form is created and shown is
    // still answered by the null view and leaves nothing in the fake's log.
    guard = InstallCadastralFake(fake);
  }
  // Undoes SetUp in reverse. The application lets go of the form before the form is destroyed,
  // messages posted meanwhile are pumped afterwards, and the configuration goes last, when no form
  // is left to read it.
  void TearDown() override {
    guard.reset();
    // Drops plain pointers only; the windows belong to the form and are destroyed with it.
    windows.clear();
    platform::Application().SetMainForm(nullptr);
    form.reset();
    platform::PumpPostedMessages();
    FreeGlobalnaKonfiguracja();
  }
  // A document window owned by the form, as the form's own are.
  TRecordingCadWindow* Window() {
    // Ownership passes to the form here. The returned pointer stays usable until the form is reset
    // in TearDown.
    TRecordingCadWindow* window = form->InsertComponent(std::make_unique<TRecordingCadWindow>(*form));
    windows.push_back(window);
    window->Show();
    platform::Application().ProcessMessages();
    return window;
  }
  // A click as the mouse gives it: a grouped button changes its Down state
  // first (a choice only goes down), then the shared handler runs.
  void Press(TToolbarButton& Button) {
    // Buttons are built disabled, so Press enables its button first; a test can then press it
    // without bringing the form into the matching state.
    Button.SetEnabled(true);
    // Asks for the opposite state and leaves the button to refuse what its kind does not allow.
    // That is why callers read Down() afterwards instead of assuming the inversion took place.
    Button.SetDown(!Button.Down());
    form->ButtonClick(Button);
  }
  void Queries(std::initializer_list<std::pair<int, const char*>> KindsAndNames) {
    // The list is replaced, not extended. With {{2, "Punkty osnowy"}, {3, "Teksty"}} it holds
    // exactly these two in this order, and the tests rely on that order for positions in the combo
    // box.
    queries.clear();
    for (const auto& [kind, name] : KindsAndNames) {
      auto query = std::make_unique<TInterfaceQDescr>();
      query->ItemKind = kind;
      query->Name = name;
      queries.push_back(std::move(query));
    }
  }

  // Declared first and so destroyed last: the settings file and the socket files of the tests lie
  // in this folder.
  ScratchFolder scratch;
  std::unique_ptr<TMainForm> form;
  TFakeCadastralView fake;
  // Declared after the fake, so the guard would be destroyed before the object it installed even
  // if TearDown had not reset it.
  std::unique_ptr<TCadastralFakeGuard> guard;
  std::vector<TRecordingCadWindow*> windows;
  TInterfaceQList queries;
  // Stays empty, like noQueries below. Passing both to FillInterfacesCombo empties the interface
  // list.
  std::vector<std::unique_ptr<TInterfInDescr>> noDlls;
  TInterfaceQList noQueries;
};

// --- The toolbars as built ----------------------------------------------------

TEST_F(CadToolbars, ToolbarsAreBuiltHiddenFromTheTablesWithEveryButtonDisabled) {
  // The dock row counts from zero, and row 0 belongs to the frame's own toolbars; the cadastral
  // ones start at row 1.
  struct Row {
    TToolbar* bar;
    const char* caption;
    int row;
    int buttons;
  };
  // The button counts add up to 75. With the four cadastral buttons of the main toolbar that makes
  // the 79 which the picture test expects.
  const std::vector<Row> rows{
      {form->ObjectToolbar, "Operacje na obiektach", 1, 17},
      {form->LotToolbar, "Operacje na działkach", 2, 8},
      {form->InterToolbar, "Interfejsy pytające", 2, 2},
      {form->PointToolbar, "Operacje na punktach", 3, 12},
      {form->LandToolbar, "Operacje na konturach", 4, 8},
      {form->ActiveOperatToolbar, "Aktywny operat", 4, 0},
      {form->DscrRasterToolbar, "Wartość opisowa rastra", 4, 1},
      {form->EditLotToolbar, "Edycja połączeń", 5, 21},
      {form->LotNamesToolbar, "Wydruk numerów działek i konturów", 6, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    ASSERT_NE(r.bar, nullptr);
    EXPECT_EQ(r.bar->Caption(), r.caption);
    EXPECT_EQ(r.bar->DockRow(), r.row);
    EXPECT_FALSE(r.bar->Visible());
    EXPECT_EQ(r.bar->DockedTo(), form->DockTop);
    int buttons = 0;
    // Counts toolbar buttons alone; a combo box, an edit field or a panel on the same bar does not
    // enter the number.
    for (int i = 0; i < r.bar->ControlCount(); ++i)
      if (dynamic_cast<TToolbarButton*>(r.bar->Controls(i)) != nullptr) ++buttons;
    EXPECT_EQ(buttons, r.buttons);
  }
  // Every button of the tables: Tag, hint, kind; disabled; the three "whole
  // numbers" choices down and nothing else.
  auto check = [&](const TCadButtonDef& def) {
    SCOPED_TRACE(def.Name);
    // The lookup by Tag is the link between the definition tables and the built buttons, so a Tag
    // used twice or left out shows up here as a wrong name or a null.
    TToolbarButton* b = form->CadButtonByTag(def.Tag);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Name(), def.Name);
    EXPECT_EQ(b->Hint(), def.Hint);
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->GroupIndex(), def.Group);
    // AllowAllUp tells a toggle, which may be released, from a choice, where one button of the
    // group stays down. For a push button it is not compared.
    if (def.Kind != TCadButtonKind::Push) {
      EXPECT_EQ(b->AllowAllUp(), def.Kind == TCadButtonKind::Toggle);
    }
    const std::string name = def.Name;
    // A choice group needs one button down from the start, because a click can only move the
    // choice and not make the first one undone.
    EXPECT_EQ(b->Down(), name == "WholePointName" || name == "WholeLotName" || name == "WholeLandLotName");
  };
  for (const TCadToolbarDef& bar : CadToolbarDefs())
    for (const TCadButtonDef& def : bar.Buttons) check(def);
  // These buttons come from a table of their own and sit on the frame's main toolbar, hence the
  // extra check of the parent.
  for (const TCadButtonDef& def : MainToolbarCadButtons()) {
    check(def);
    EXPECT_EQ(form->CadButtonByTag(def.Tag)->Parent(), form->Toolbar);
  }
  EXPECT_FALSE(form->DscrRasterValueDiffEdit->Enabled());
  EXPECT_EQ(form->ActiveOperat->Caption(), "<brak aktywnego operatu>");
}

// Every cadastral button, hidden toolbars' and "Narzędzia"'s alike, shows a
// picture in place of its initials, and no two look alike ("Inter" shows
// its picking mode's picture).
TEST_F(CadToolbars, EveryButtonShowsAPictureOfItsOwn) {
  std::vector<const TToolbarButton*> buttons;
  // The Tags have gaps, so the whole range is walked and lookups that give null are passed over.
  for (int tag = 100; tag <= 504; ++tag)
    if (const TToolbarButton* button = form->CadButtonByTag(tag)) buttons.push_back(button);
  // 12 for points, 8 for parcels, 8 for contours, 17 for objects, 21 for editing, 6 for numbers, 2
  // for interfaces, 1 for the raster value and 4 on the main toolbar.
  ASSERT_EQ(buttons.size(), 79u);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const TToolbarButton& button = *buttons[i];
    SCOPED_TRACE(button.Name());
    const platform::TBitmap* glyph = button.Glyph();
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Width(), 16);
    EXPECT_EQ(glyph->Height(), 16);
    EXPECT_EQ(button.DisplayMode(), TButtonDisplayMode::dmGlyphOnly);
    // The caption must stay filled even though dmGlyphOnly keeps it from being drawn.
    EXPECT_FALSE(button.Caption().empty());
    // Comparing with earlier buttons only takes each pair once, 79 * 78 / 2 = 3081 comparisons,
    // and never sets a glyph against itself.
    for (std::size_t j = 0; j < i; ++j) {
      if (const platform::TBitmap* other = buttons[j]->Glyph()) {
        EXPECT_FALSE(glyph->SameAs(*other)) << buttons[j]->Name();
      }
    }
  }
}

TEST_F(CadToolbars, HiddenToolbarsLeaveTheShownToolbarsInTheirRow) {
  // Only the frame's own toolbars are in the dock, all in its first row.
  for (int i = 0; i < form->DockTop->ControlCount(); ++i) {
    auto* bar = dynamic_cast<TToolbar*>(form->DockTop->Controls(i));
    // The hidden cadastral bars are in the dock too and carry rows 1 to 6, so they have to be
    // skipped before the row is compared.
    if (bar == nullptr || !bar->Visible()) continue;
    EXPECT_EQ(bar->DockRow(), 0) << bar->Name();
    EXPECT_EQ(bar->Top(), form->ZoomToolbar->Top()) << bar->Name();
  }
  // A dock lower than two toolbar heights shows that the hidden bars take up no rows of their own.
  EXPECT_LT(form->DockTop->Height(), 2 * form->ZoomToolbar->Height());
}

// --- Button groups ------------------------------------------------------------

TEST_F(CadToolbars, ButtonGroupsAnswerTheirIndexesAndNothingElse) {
  using Lookup = TToolbarButton* (TCadToolbars::*)(int) const;
  // Each row names a lookup as a pointer to member, which lets one loop call the different group
  // functions.
  struct Row {
    const char* group;
    Lookup lookup;
    int index;
    const char* expected;  // "" for none
  };
  // The rows probe both ends of each group and one step beyond. Parcel indexes 9 and 10 reach over
  // to the interface buttons, editing index 13 is a hole although Tag 313 exists, and the
  // coordinates group answers at index 4 alone.
  const std::vector<Row> rows{
      {"points", &TCadToolbars::PointButton, 0, ""},
      {"points", &TCadToolbars::PointButton, 1, "ShowPoint"},
      {"points", &TCadToolbars::PointButton, 12, "PointEditWsp"},
      {"points", &TCadToolbars::PointButton, 13, ""},
      {"points", &TCadToolbars::PointButton, -1, ""},
      {"parcels", &TCadToolbars::LotButton, 0, ""},
      {"parcels", &TCadToolbars::LotButton, 8, "LandLotName"},
      {"parcels", &TCadToolbars::LotButton, 9, "Inter"},
      {"parcels", &TCadToolbars::LotButton, 10, "InterFinish"},
      {"parcels", &TCadToolbars::LotButton, 11, ""},
      {"editing", &TCadToolbars::LotEditButton, 0, ""},
      {"editing", &TCadToolbars::LotEditButton, 1, "SelAll"},
      {"editing", &TCadToolbars::LotEditButton, 12, "AddChainByMouse"},
      {"editing", &TCadToolbars::LotEditButton, 13, ""},
      {"editing", &TCadToolbars::LotEditButton, 14, "CheckArea"},
      {"editing", &TCadToolbars::LotEditButton, 21, "ReplaceLotName"},
      {"editing", &TCadToolbars::LotEditButton, 22, ""},
      {"contours", &TCadToolbars::LandButton, 0, ""},
      {"contours", &TCadToolbars::LandButton, 1, "ShowLandConnections"},
      {"contours", &TCadToolbars::LandButton, 8, "InfoLand"},
      {"contours", &TCadToolbars::LandButton, 9, ""},
      {"objects", &TCadToolbars::ObjectButton, 0, ""},
      {"objects", &TCadToolbars::ObjectButton, 1, "OpenObjects"},
      {"objects", &TCadToolbars::ObjectButton, 17, "SelectObject"},
      {"objects", &TCadToolbars::ObjectButton, 18, ""},
      {"coordinates", &TCadToolbars::CoordButton, 0, ""},
      {"coordinates", &TCadToolbars::CoordButton, 1, ""},
      {"coordinates", &TCadToolbars::CoordButton, 3, ""},
      {"coordinates", &TCadToolbars::CoordButton, 4, "GetCoordBtn"},
      {"coordinates", &TCadToolbars::CoordButton, 5, ""},
      {"numbers", &TCadToolbars::LotNameButton, 0, ""},
      {"numbers", &TCadToolbars::LotNameButton, 1, "AddLotNameP"},
      {"numbers", &TCadToolbars::LotNameButton, 6, "SelectBase"},
      {"numbers", &TCadToolbars::LotNameButton, 7, ""},
  };
  // Viewed as the const base class, since the member pointers in the table are const members of
  // TCadToolbars.
  const TCadToolbars& tools = *form;
  for (const Row& r : rows) {
    TToolbarButton* b = (tools.*r.lookup)(r.index);
    const std::string expected = r.expected;
    if (expected.empty()) {
      EXPECT_EQ(b, nullptr) << r.group << " " << r.index;
    } else {
      ASSERT_NE(b, nullptr) << r.group << " " << r.index;
      EXPECT_EQ(b->Name(), expected) << r.group << " " << r.index;
    }
  }
  // Inside each group every index between has its button, in Tag order.
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(tools.PointButton(i)->Tag(), 100 + i);
  // An index is the Tag less the group's base, so ObjectButton(17) carries Tag 277.
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(tools.ObjectButton(i)->Tag(), 260 + i);
  for (int i = 1; i <= 21; ++i)
    if (i != 13) {
      EXPECT_EQ(tools.LotEditButton(i)->Tag(), 300 + i);
    }
}

// --- Dispatch -----------------------------------------------------------------

TEST_F(CadToolbars, EveryTagReachesItsCommandWithTheButtonsState) {
  // The commands go to the active document. Without this window the presses would log nothing, as
  // a later test shows.
  TRecordingCadWindow* window = Window();
  using V = std::vector<std::string>;
  // One row is one press: the calls on the extra bases that come first, then the command itself. A
  // row's command is compared with the Down state appended unless withState is false.
  struct Row {
    int tag;
    V before;             // what the preparing step does, before the command
    std::string command;  // "" for none; "window." a call of the window
    bool withState = true;  // the command is logged with the Down state
  };
  // For "SetOption0(1)" with Redraw this gives extra1.SetOption0(1), extra1.Redraw,
  // extra2.SetOption0(1), extra2.Redraw. Each base is redrawn before the next one is changed, and
  // the contour base takes no part.
  auto extras = [](const std::string& Call, bool Redraw) {
    V calls;
    for (const char* base : {"extra1", "extra2"}) {
      calls.push_back(std::string(base) + "." + Call);
      if (Redraw) calls.push_back(std::string(base) + ".Redraw");
    }
    return calls;
  };
  // The order of the rows matters for the choices. 105, 203 and 255 belong to buttons that are
  // down as built or follow their rivals, so 106, 204, 256 and 257 are pressed first and the later
  // press is a real change of choice.
  const std::vector<Row> rows{
      {101, extras("SetOption0(1)", true), "main.TogglePoints"},
      {102, extras("SetOption1(1)", true), "main.ToggleStabilisedPoints"},
      {103, extras("SetOption2(1)", true), "main.TogglePointNumbers"},
      {104, extras("SetOption3(1)", true), "main.ToggleControlPointNumbers"},
      {106, extras("SetPointNumberForm1", false), "main.ShowProperPointNumbers"},
      {105, extras("SetPointNumberForm0", false), "main.ShowWholePointNumbers"},
      {107, {}, "main.CutPointNumbers"},
      {108, {}, "main.StartPointInfo"},
      {109, {}, "main.StartEditPoint"},
      {110, {}, "main.StartAddPoint"},
      {111, {}, "main.StartMovePointNumber"},
      {112, {}, "main.StartEditPointCoords"},
      {201, extras("SetOption4(1)", true), "main.ToggleConnections"},
      {202, extras("SetOption5(1)", true), "main.ToggleLotNumbers"},
      {204, extras("SetLotNumberForm1", false), "main.ShowProperLotNumbers"},
      {203, extras("SetLotNumberForm0", false), "main.ShowWholeLotNumbers"},
      {205, {}, "main.CutLotNumbers"},
      {206, {}, "main.StartLotInfo"},
      {207, {}, "main.StartMoveLotNumber"},
      {208, {}, "main.ShowContourDesignations"},
      {251, {}, "view.UpdateLotTools4"},
      {252, {}, "view.UpdateLotTools5"},
      {253, {}, "view.UpdateLotTools0"},
      {254, {}, "view.UpdateLotTools2"},
      {256, {}, "view.SetContoursVisible1", false},
      {257, {}, "view.SetContoursVisible3", false},
      {255, {}, "view.SetContoursVisible0", false},
      {258, {}, "main.StartContourInfo"},
      {261, {}, "obj.OpenDatabases"},
      {262, {}, "obj.PickActiveObject"},
      {263, {}, "obj.ShowActiveObjectInfo"},
      {264, {}, "obj.NextHistoryObject"},
      {265, {}, "obj.PrevHistoryObject"},
      {266, {}, "obj.AskSubObjectLevel"},
      {267, {}, "obj.DeactivateObject"},
      {268, {}, "obj.FindObjectDialog"},
      {269, {}, "obj.ShowMarkObjectWnd"},
      {270, {}, "obj.ShowIntMarkObjectWnd"},
      {271, {}, "obj.PickAreaObjectInside"},
      {272, {}, "obj.ActivateParent"},
      {273, {}, "obj.EditObjectButton"},
      {274, {}, "obj.DeleteActiveObject"},
      {275, {}, "obj.AddObjectButton"},
      {276, {}, "obj.CanRunInterfaceClick"},
      {277, {}, "obj.RunInterfaceSelection"},
      {301, {}, "main.LockSelectedLots"},
      {302, {}, "main.StartLockLotsByRect"},
      {303, {}, "main.ReleaseLocks"},
      {304, {}, "main.CloseLots"},
      {305, {}, "main.StartAddLot"},
      {306, {}, "main.StartDeleteLot"},
      {307, {}, "main.StartMoveLotNumber"},
      {308, {}, "main.AddConnectionsByNumbers"},
      {309, {}, "main.DeleteConnectionsByNumbers"},
      {310, {}, "main.StartAddConnection"},
      {311, {}, "main.StartDeleteConnection"},
      {312, {}, "main.StartAddConnectionChain"},
      {313, {}, "main.ToggleEditWithoutSaving"},
      {314, {}, "main.StartCheckArea"},
      {315, {}, "main.StartModifyConnection"},
      {316, {}, "main.RemoveConnection"},
      {317, {}, "main.LockLotsInSelectionWindow"},
      {318, {}, "main.StartLockLot"},
      {319, {}, "main.StartSplitConnection"},
      {320, {}, "main.ShowDivideLotWnd"},
      {321, {}, "main.StartReplaceLot"},
      {341, {}, "lnt.StartAddNumber"},
      {342, {}, "lnt.StartMoveNumber"},
      {343, {}, "lnt.StartDeleteNumber"},
      {344, {}, "lnt.ClearLists"},
      {345, {}, "lnt.ButtonToggled"},
      {346, {}, "lnt.SelectBase"},
      {401, {}, "window.InterButtonClick"},
      {402, {}, "window.InterFinishClick"},
      {410, {}, ""},
      {501, {}, "window.SelectionClick"},
      {502, {}, "window.DrawRasterClick"},
      {503, {}, "window.FilledAreaClick"},
      {504, {}, "view.GetCoordinateTool"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    TToolbarButton* b = form->CadButtonByTag(r.tag);
    ASSERT_NE(b, nullptr);
    fake.Log.Clear();
    window->Calls.clear();
    // With InterFinish down, a press of Inter also resets the running tool, which has its own
    // test; up, row 401 logs just the window's call.
    form->InterFinish->SetDown(false);
    // Cleared so that the comparison at the end of the pass speaks of this press and not of a
    // button remembered from an earlier row.
    window->View().ToolButton = nullptr;
    Press(*b);
    V expected = r.before;
    // Read after the press. A toggle that went down gives "(1)" and a push button, which does not
    // stay down, gives "(0)", so the table need not spell out the state.
    const std::string down = b->Down() ? "(1)" : "(0)";
    V windowCalls;
    // rfind with position 0 tests for the prefix, and substr(7) cuts off the seven characters of
    // "window.": "window.InterButtonClick" is looked for in the window's log as
    // "InterButtonClick".
    if (r.command.rfind("window.", 0) == 0) {
      windowCalls.push_back(r.command.substr(7));
    } else if (!r.command.empty()) {
      expected.push_back(r.withState ? r.command + down : r.command);
    }
    EXPECT_EQ(fake.Log.Calls, expected);
    // The display, contour and object buttons, with Tags below 300, also have the window bring its
    // menu into line, after the command. From 300 upwards no such call may appear.
    if (r.tag < 300) windowCalls.push_back("SyncMenuEnabled");
    EXPECT_EQ(window->Calls, windowCalls);
    // Checked in both directions: a Tag for which IsRememberedToolTag is false must leave
    // ToolButton as it was, which is null here.
    EXPECT_EQ(window->View().ToolButton == b, IsRememberedToolTag(r.tag));
  }
  // The extra bases follow the display buttons, the number forms too.
  EXPECT_TRUE(fake.Extra(1).Option(TLotsDBI::kPointNumbers));
  // Holds because row 105 comes after row 106 in the table, so the whole form was the last one
  // passed on.
  EXPECT_EQ(fake.Extra(2).PointNumberForm(), TLotsDBI::kWhole);
  // Side effects of the buttons without a command of their own.
  form->DscrRasterShowValues->SetDown(true);
  // ButtonClick is called directly, because Press would invert the state that has just been set.
  // The edit field then follows the button's Down state.
  form->ButtonClick(*form->DscrRasterShowValues);
  EXPECT_TRUE(form->DscrRasterValueDiffEdit->Enabled());
  form->DscrRasterShowValues->SetDown(false);
  form->ButtonClick(*form->DscrRasterShowValues);
  EXPECT_FALSE(form->DscrRasterValueDiffEdit->Enabled());
  // The contour information is the view's and the parcel tools' to enable
  // (with the contours' connections): the dispatch leaves it.
  for (bool enabled : {true, false})
    for (bool down : {true, false}) {
      // Going through the four combinations rules out both a handler that enables InfoLand when
      // the connections are down and one that disables it when they are up.
      form->InfoLand->SetEnabled(enabled);
      form->ShowLandConnections->SetDown(down);
      form->ButtonClick(*form->ShowLandConnections);
      EXPECT_EQ(form->InfoLand->Enabled(), enabled);
    }
}

TEST_F(CadToolbars, CutNumbersAndDesignationsLeaveTheExtraBasesForms) {
  Window();
  // The extra bases start from the proper-part form. Had a press passed on another form to them,
  // the last two checks would find it.
  fake.Extra(1).SetPointNumberForm(TLotsDBI::kProperPart);
  fake.Extra(2).SetLotNumberForm(TLotsDBI::kProperPart);
  // Setting the forms is logged by the fake as well, so the log is cleared before the presses.
  fake.Log.Clear();
  // These three differ from the other number-form buttons in that only the main base is told; no
  // entry of an extra base may come before theirs.
  for (TToolbarButton* b : {form->CutPointNumber, form->CutLotNumber, form->LandLotName}) Press(*b);
  EXPECT_EQ(fake.Log.Calls,
            (std::vector<std::string>{"main.CutPointNumbers(1)", "main.CutLotNumbers(1)",
                                      "main.ShowContourDesignations(1)"}));
  EXPECT_EQ(fake.Extra(1).PointNumberForm(), TLotsDBI::kProperPart);
  EXPECT_EQ(fake.Extra(2).LotNumberForm(), TLotsDBI::kProperPart);
}

TEST_F(CadToolbars, InterWithInterFinishDownResetsTheRunningToolFirst) {
  TRecordingCadWindow* window = Window();
  // The two passes differ only in InterFinish. Up, Inter leaves the running tool alone; down, the
  // tool is ended before the window hears of the click.
  for (bool finishDown : {false, true}) {
    SCOPED_TRACE(finishDown);
    int finished = 0;
    // Starts a tool that goes on running: the first callback keeps returning false, and the second
    // counts how often the tool was ended.
    window->View().StartPointKrzyz([](TKrzyz*) { return false; },
                                   [&finished](TKrzyz*, std::int32_t) { ++finished; });
    // An idle view holds a TNullKrzyz, so a failed cast proves that a tool is running before the
    // press.
    ASSERT_EQ(dynamic_cast<TNullKrzyz*>(window->View().Krzyz()), nullptr);
    form->InterFinish->SetDown(finishDown);
    // Raised first, so that Press brings Inter down in both passes.
    form->Inter->SetDown(false);
    window->Calls.clear();
    Press(*form->Inter);
    EXPECT_EQ(window->Calls, std::vector<std::string>{"InterButtonClick"});
    EXPECT_EQ(dynamic_cast<TNullKrzyz*>(window->View().Krzyz()) != nullptr, finishDown);
    EXPECT_EQ(finished, finishDown ? 1 : 0);
    // Ends the tool that the first pass leaves running. This has to happen inside the loop body,
    // since the callback refers to the local counter.
    window->View().ResetKrzyz();
  }
}

TEST_F(CadToolbars, EnterInTheIdleViewPressesTheRememberedButtonAgain) {
  TRecordingCadWindow* window = Window();
  // The command is given without a state, which is worked out below from the button's kind.
  struct Row {
    int tag;
    const char* command;
  };
  // Push buttons and a toggle: the press through message 1031 runs the same
  // command, the toggle with its state inverted as a click inverts it.
  for (const Row& r : {Row{263, "obj.ShowActiveObjectInfo"}, Row{264, "obj.NextHistoryObject"},
                       Row{108, "main.StartPointInfo"}}) {
    SCOPED_TRACE(r.tag);
    TToolbarButton* b = form->CadButtonByTag(r.tag);
    Press(*b);
    ASSERT_EQ(window->View().ToolButton, b);
    // Taken before the message is sent, because the second press may change the state again.
    const bool downAfterClick = b->Down();
    fake.Log.Clear();
    window->View().Perform(kMsgPressToolButton);
    // Button 108 is grouped: the click puts it down, the message raises it, so "(0)" is logged.
    // 263 and 264 have group index 0 and log "(0)" on both presses.
    const std::string state = (b->GroupIndex() != 0 && !downAfterClick) ? "(1)" : "(0)";
    EXPECT_EQ(fake.Log.Calls, std::vector<std::string>{r.command + state});
    // A disabled button is not pressed.
    b->SetEnabled(false);
    fake.Log.Clear();
    window->View().Perform(kMsgPressToolButton);
    EXPECT_TRUE(fake.Log.Calls.empty());
    // Leaves a grouped button up, as it was before this row.
    if (b->GroupIndex() != 0) b->SetDown(false);
  }
}

TEST_F(CadToolbars, ButtonsPressedWithoutADocumentDoNothing) {
  // One Tag each for points, parcels, objects, editing, interfaces and two of the main toolbar.
  // 401 and 501 would go to the window and not to the fake, so for them the test shows only that
  // the click returns without an active document.
  for (int tag : {101, 201, 263, 313, 401, 501, 504}) {
    TToolbarButton* b = form->CadButtonByTag(tag);
    b->SetEnabled(true);
    form->ButtonClick(*b);
  }
  EXPECT_TRUE(fake.Log.Calls.empty());
}

// --- Tool states --------------------------------------------------------------

TEST_F(CadToolbars, SpeedButtonsFollowTheActiveDocument) {
  // The flags describe the situation before the update; what each button should then look like is
  // computed from them in the loop.
  struct Row {
    const char* name;
    bool document;
    bool main;
    bool contours;
    int kind;
    bool closing;
    bool interfaces;
    bool editing = false;
  };
  // The first row must stay first: the window is made at the first row with a document and is kept
  // for the rows after it.
  const std::vector<Row> rows{
      {"no document", false, false, false, 0, false, true},
      {"document without a parcels base", true, false, false, 0, false, true},
      {"parcels base", true, true, false, 0, false, true},
      {"parcels base with contour bases", true, true, true, 0, false, true},
      {"parcels base with codes", true, true, true, 3, false, false},
      {"parcels base being edited", true, true, false, 0, false, true, true},
      {"closing", true, true, true, 3, true, true, true},
  };
  Queries({{1, "Działki"}});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Created once only. Later rows reuse the window and change just what the fake reports.
    if (r.document && windows.empty()) Window();
    // Refilled for each row, as an empty interface list is what keeps Inter and InterFinish
    // disabled in a row with interfaces set to false.
    form->FillInterfacesCombo(noDlls, r.interfaces ? queries : noQueries);
    fake.HasMainBase = r.main;
    fake.HasContourBases = r.contours;
    fake.Main().SetKind(r.kind);
    fake.Main().Editing = r.editing;
    // Every button as a window would have left it: enabled, toggles down.
    for (int tag = 101; tag <= 504; ++tag)
      if (TToolbarButton* b = form->CadButtonByTag(tag)) {
        // The buttons are deliberately put into the wrong state. An update that forgot to disable
        // or raise one would otherwise pass unnoticed, since buttons start out disabled.
        b->SetEnabled(true);
        if (b->AllowAllUp()) b->SetDown(true);
      }
    form->UpdateSpeedButtons(r.closing);
    // The main condition of the checks below. In the "closing" row document and base are both
    // there, yet closing makes it false and the buttons must go off.
    const bool parcels = r.document && r.main && !r.closing;
    for (TToolbarButton* b : {form->ShowPoint, form->ShowStabPoint, form->CutPointNumber, form->ShowConnections,
                              form->CutLotNumber})
      EXPECT_EQ(b->Enabled(), parcels) << b->Name();
    // The base's point and parcel tools alone switch their cursor-tool
    // buttons on, the contour information's included; the fakes here do not.
    for (TToolbarButton* b : {form->InfoPoint, form->PointEdit, form->AddPoint, form->MovePointName,
                              form->PointEditWsp, form->InfoLot, form->MoveLotName, form->InfoLand})
      EXPECT_FALSE(b->Enabled()) << b->Name();
    // A main base is not enough for this button; the base's kind must be 3 as well, which holds in
    // the "with codes" row and not in the two rows before it.
    EXPECT_EQ(form->LandLotName->Enabled(), parcels && r.kind == 3);
    for (TToolbarButton* b : {form->ShowLandConnections, form->ShowLandPoint, form->WholeLandLotName})
      EXPECT_EQ(b->Enabled(), parcels && r.contours) << b->Name();
    // LotEditButton(13) is null, hence the test inside the loop. The editing switch is checked by
    // itself below.
    for (int i = 1; i <= 21; ++i)
      if (TToolbarButton* b = form->LotEditButton(i)) {
        EXPECT_FALSE(b->Enabled()) << b->Name();
      }
    // The switch of parcel editing comes with a main base and shows whether
    // that document's parcels are being edited; the editor enables the rest.
    EXPECT_EQ(form->OpenEdit->Enabled(), parcels);
    EXPECT_EQ(form->OpenEdit->Down(), parcels && r.editing);
    // Enabling the remaining editing buttons is handed to the base. The fake only records the
    // request, which is why the loop above still finds them disabled.
    if (parcels && r.editing) {
      EXPECT_TRUE(fake.Log.Has("main.EnableEditButtons(1)"));
    }
    EXPECT_EQ(form->DelAllLotNamesP->Enabled(), parcels);
    EXPECT_EQ(form->SelectBase->Enabled(), parcels);
    for (TToolbarButton* b : {form->AddLotNameP, form->MoveLotNameP, form->DelLotNameP})
      EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_EQ(form->OpenObjects->Enabled(), r.document && !r.closing);
    // Needs a document and a non-empty list. The "with codes" row has a document but no
    // interfaces, so Inter stays off there.
    EXPECT_EQ(form->Inter->Enabled(), r.document && r.interfaces && !r.closing);
    EXPECT_EQ(form->InterFinish->Enabled(), form->Inter->Enabled());
    EXPECT_EQ(form->DscrRasterShowValues->Enabled(), r.document && !r.closing);
    EXPECT_EQ(form->DscrRasterValueDiffEdit->Enabled(), r.document && !r.closing);
    // The condition leaves closing out on purpose: in the last row the buttons are disabled, but
    // their Down states are still those of a new base.
    if (r.document && r.main) {
      // The display buttons as a new base starts.
      EXPECT_TRUE(form->ShowPoint->Down());
      EXPECT_TRUE(form->ShowStabPoint->Down());
      EXPECT_FALSE(form->ShowPointName->Down());
      EXPECT_FALSE(form->ShowOsnowaName->Down());
      EXPECT_TRUE(form->WholePointName->Down());
      EXPECT_FALSE(form->ShowLotName->Down());
      EXPECT_TRUE(form->ShowConnections->Down());
      EXPECT_TRUE(form->WholeLotName->Down());
      // The contour toggles start down only when there are contour bases to show; without them the
      // states set at the top of the loop must be cleared.
      EXPECT_EQ(form->ShowLandConnections->Down(), r.contours);
      EXPECT_EQ(form->ShowLandPoint->Down(), r.contours);
      EXPECT_EQ(form->WholeLandLotName->Down(), r.contours);
      EXPECT_FALSE(form->ShowLandLotName->Down());
      EXPECT_FALSE(form->ShowLandPointName->Down());
    }
    if (r.document) {
      EXPECT_GE(windows.back()->Count("SyncMenuEnabled"), 1);
    }
  }
}

TEST_F(CadToolbars, ArrangeShowsTheLowestRowFirstAndHidesTheHighestFirst) {
  std::vector<std::string> events;
  // Logs each insertion or removal in the dock with its sign, so the order of the steps can be
  // compared and not just the final state.
  form->DockTop->OnInsertRemoveBar = [&events](platform::TComponent&, bool Insert, TToolbar& Bar) {
    events.push_back((Insert ? "+" : "-") + Bar.Name());
  };
  // Marked in the order of rows 6, 1, 3, 5. The expected events run 1, 3, 5, 6, so the order of
  // marking must have no influence.
  for (TToolbar* bar : {form->LotNamesToolbar, form->ObjectToolbar, form->PointToolbar, form->EditLotToolbar})
    form->SetMenuItemChecked(*bar, true);
  // SetMenuItemChecked only notes the wish. The toolbars move here, and the list of those waiting
  // to be shown is empty afterwards.
  form->ArrangeToolbars();
  EXPECT_EQ(events, (std::vector<std::string>{"+ObjectToolbar", "+PointToolbar", "+EditLotToolbar",
                                               "+LotNamesToolbar"}));
  EXPECT_TRUE(form->ToolbarsToShow().empty());
  // The shown toolbars keep the order of their rows below the first one.
  EXPECT_LT(form->ObjectToolbar->Top(), form->PointToolbar->Top());
  EXPECT_LT(form->PointToolbar->Top(), form->EditLotToolbar->Top());
  EXPECT_LT(form->EditLotToolbar->Top(), form->LotNamesToolbar->Top());
  // Cleared so that the second comparison holds the removals alone.
  events.clear();
  // Marked as rows 3, 6, 1 and removed as 6, 3, 1, from the bottom up.
  for (TToolbar* bar : {form->PointToolbar, form->LotNamesToolbar, form->ObjectToolbar})
    form->SetMenuItemChecked(*bar, false);
  form->ArrangeToolbars();
  EXPECT_EQ(events, (std::vector<std::string>{"-LotNamesToolbar", "-PointToolbar", "-ObjectToolbar"}));
  EXPECT_TRUE(form->ToolbarsToHide().empty());
  // It was not marked for hiding, so removing its neighbours must leave it shown.
  EXPECT_TRUE(form->EditLotToolbar->Visible());
  // The handler refers to the local list, which is gone when TearDown destroys the form, so it is
  // detached here.
  form->DockTop->OnInsertRemoveBar = nullptr;
}

TEST_F(CadToolbars, UpdateControlsEnablesTheMainToolbarsFourButtons) {
  form->UpdateControls();
  for (TToolbarButton* b : {form->SelectLot, form->Raster, form->FilledArea, form->GetCoordBtn})
    EXPECT_FALSE(b->Enabled()) << b->Name();
  Window();
  // Separates the two conditions: three of the buttons need just a document, while SelectLot also
  // needs a main base.
  fake.HasMainBase = false;
  form->UpdateControls();
  EXPECT_FALSE(form->SelectLot->Enabled());
  for (TToolbarButton* b : {form->Raster, form->FilledArea, form->GetCoordBtn}) EXPECT_TRUE(b->Enabled());
  fake.HasMainBase = true;
  // While a raster is being picked its button goes off; a main base is present again, so SelectLot
  // is on in the same update.
  fake.Picking = true;
  form->UpdateControls();
  EXPECT_TRUE(form->SelectLot->Enabled());
  EXPECT_FALSE(form->Raster->Enabled());
}

// --- Interfaces ---------------------------------------------------------------

TEST_F(CadToolbars, InterfaceListPutsClassOneLibrariesBeforeTheConfiguredOnes) {
  std::vector<std::unique_ptr<TInterfInDescr>> dlls;
  // Loaded in this order so that the listed library is not the first one: query1 ends up as
  // dlls[1].
  for (const char* name : {"other2", "query1"}) {
    bool ok = false;
    auto library = platform::TSharedLibrary::Load(std::string(TEST_PLUGIN_DIR) + "/" + name + ".so");
    ASSERT_NE(library, nullptr) << name;
    // The descriptor takes over the loaded library and reports through ok whether it could be
    // used.
    dlls.push_back(std::make_unique<TInterfInDescr>(std::move(library), ok));
    ASSERT_TRUE(ok) << name;
  }
  Queries({{2, "Punkty osnowy"}, {3, "Teksty"}});
  // No document: filled and chosen, both buttons disabled.
  form->FillInterfacesCombo(dlls, queries);
  platform::TStrings& items = form->Interfaces->Items();
  // Two libraries and two configured entries give three items, because other2 is not of class one
  // and is left out.
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items.Strings(0), dlls[1]->Name);
  EXPECT_EQ(items.Strings(1), "Punkty osnowy");
  EXPECT_EQ(items.Strings(2), "Teksty");
  EXPECT_EQ(form->Interfaces->ItemIndex(), 0);
  const TInterfaceChoice* chosen = ChosenInterface(*form->Interfaces);
  ASSERT_NE(chosen, nullptr);
  // Compares addresses: the choice refers to the descriptor in dlls and not to a copy, so dlls has
  // to outlive the filled list.
  EXPECT_EQ(chosen->Dll, dlls[1].get());
  EXPECT_TRUE(chosen->DllMode());
  EXPECT_EQ(chosen->Kind(), 1);
  EXPECT_FALSE(form->Inter->Enabled());
  EXPECT_FALSE(form->InterFinish->Enabled());
  // With a document both are enabled; an empty list disables them again and
  // chooses nothing.
  Window();
  form->FillInterfacesCombo(dlls, queries);
  EXPECT_TRUE(form->Inter->Enabled());
  EXPECT_TRUE(form->InterFinish->Enabled());
  // Besides testing the empty case this leaves no choice referring to dlls, which is destroyed
  // before TearDown frees the form.
  form->FillInterfacesCombo(noDlls, noQueries);
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(form->Interfaces->ItemIndex(), -1);
  EXPECT_EQ(ChosenInterface(*form->Interfaces), nullptr);
  EXPECT_FALSE(form->Inter->Enabled());
  EXPECT_FALSE(form->InterFinish->Enabled());
}

TEST_F(CadToolbars, InterfaceHintsFollowTheChosenKindWithTheSuffixOnce) {
  TRecordingCadWindow* window = Window();
  // Index and kind differ: indexes 0 to 2 hold kinds 1 to 3, and index 3 holds kind 7, for which
  // there is no hint text.
  Queries({{1, "Działki"}, {2, "Punkty"}, {3, "Teksty"}, {7, "Inny"}});
  form->FillInterfacesCombo(noDlls, queries);
  const std::string suffix = kInterHintSuffix;
  struct Row {
    int index;
    std::string inter;
    std::string finish;
  };
  // The first choice is made again at the end. If the suffix were added to the hint already shown,
  // the repeated rows would carry it twice.
  const std::vector<Row> rows{
      {1, "Wybierz punkty dla programu interfejsu" + suffix, "Uruchom programu interfejsu dla wybranych punktów"},
      {2, "Wybierz teksty dla programu interfejsu" + suffix, "Uruchom programu interfejsu dla wybranych tekstów"},
      // Another kind leaves both hints as they were.
      {3, "Wybierz teksty dla programu interfejsu" + suffix, "Uruchom programu interfejsu dla wybranych tekstów"},
      {0, "Wybierz działki dla programu interfejsu" + suffix, "Uruchom programu interfejsu dla wybranych działek"},
      {1, "Wybierz punkty dla programu interfejsu" + suffix, "Uruchom programu interfejsu dla wybranych punktów"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    window->Calls.clear();
    form->Interfaces->SetItemIndex(r.index);
    // Called by hand, as setting the index in code does not run the handler: the window's log,
    // cleared above, holds exactly one entry after both lines.
    form->InterfacesChange();
    EXPECT_EQ(form->Inter->Hint(), r.inter);
    EXPECT_EQ(form->InterFinish->Hint(), r.finish);
    EXPECT_EQ(window->Calls, std::vector<std::string>{"UpdateInterfaceTools(nil,0)"});
  }
  // A choice while Inter is down ends the running picking first.
  int finished = 0;
  // The callback counts the ending of the tool, as in the test of Inter with InterFinish down.
  window->View().StartPointKrzyz([](TKrzyz*) { return false; },
                                 [&finished](TKrzyz*, std::int32_t) { ++finished; });
  // Inter being down marks the tool as an interface picking, and that is what makes a change of
  // choice end it.
  form->Inter->SetDown(true);
  form->InterfacesChange();
  EXPECT_EQ(finished, 1);
  EXPECT_NE(dynamic_cast<TNullKrzyz*>(window->View().Krzyz()), nullptr);
  form->Inter->SetDown(false);
  // Docking the toolbar again keeps the choice.
  form->Interfaces->SetItemIndex(2);
  form->InterToolbarRecreating();
  // Stands for the loss of the selection while the toolbar is rebuilt. Recreating must have noted
  // index 2 for Recreated to bring it back.
  form->Interfaces->SetItemIndex(-1);
  form->InterToolbarRecreated();
  EXPECT_EQ(form->Interfaces->ItemIndex(), 2);
}

TEST_F(CadToolbars, InterShowsTheImageOfItsPickingMode) {
  const platform::TImageList& images = form->InterfQImList();
  ASSERT_EQ(images.Count(), 3);
  // Each mode is the index of its image in the list, so the picture shown is compared with the
  // list's own pixels.
  for (int mode : {2, 1, 0}) {
    SCOPED_TRACE(mode);
    form->SetInterGlyph(mode);
    const platform::TBitmap* glyph = form->Inter->Glyph();
    ASSERT_NE(glyph, nullptr);
    int differences = 0;
    for (int y = 0; y < images.Height(); ++y)
      for (int x = 0; x < images.Width(); ++x) {
        // 0xFFFFFFFF marks a transparent pixel in the list. There the glyph only has to differ
        // from the ink, sampled at (7, 7); elsewhere the colours must be equal.
        const platform::TColor wanted = images.Pixel(mode, x, y);
        const platform::TColor shown = glyph->Pixel(x, y);
        // Transparent pixels carry a colour of their own, unlike the ink.
        if (wanted == 0xFFFFFFFF ? shown == images.Pixel(mode, 7, 7) : shown != wanted) ++differences;
      }
    EXPECT_EQ(differences, 0);
  }
  // An image the list does not hold leaves the glyph.
  const platform::TColor before = form->Inter->Glyph()->Pixel(7, 7);
  // With three images the valid indexes are 0 to 2. One step outside at either end must give false
  // and leave the button's picture untouched.
  EXPECT_FALSE(SetGlyphFromImageList(*form->Inter, images, 3));
  EXPECT_FALSE(SetGlyphFromImageList(*form->Inter, images, -1));
  EXPECT_EQ(form->Inter->Glyph()->Pixel(7, 7), before);
}

TEST_F(CadToolbars, SelectObjectShowsTheImageOfItsWayOfChoosing) {
  const platform::TImageList& images = form->SelObjectImList();
  ASSERT_EQ(images.Count(), 5);
  // Five different pictures.
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b) {
      // Ten pairs are compared. Were two pictures equal, the check of the modes below could not
      // tell a wrong image from the right one.
      int differences = 0;
      for (int y = 0; y < images.Height(); ++y)
        for (int x = 0; x < images.Width(); ++x) differences += images.Pixel(a, x, y) != images.Pixel(b, x, y);
      EXPECT_GT(differences, 0) << a << " " << b;
    }
  // Not in ascending order, so a picture left over from the pass before cannot pass for the next
  // one.
  for (int mode : {4, 2, 0, 3, 1}) {
    SCOPED_TRACE(mode);
    form->SetSelObjectGlyph(mode);
    const platform::TBitmap* glyph = form->SelectObject->Glyph();
    ASSERT_NE(glyph, nullptr);
    int differences = 0;
    for (int y = 0; y < images.Height(); ++y)
      for (int x = 0; x < images.Width(); ++x) {
        const platform::TColor wanted = images.Pixel(mode, x, y);
        // Transparent pixels are skipped here; only the opaque ones must match the list.
        if (wanted != 0xFFFFFFFF && glyph->Pixel(x, y) != wanted) ++differences;
      }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(form->SelectObject->DisplayMode(), TButtonDisplayMode::dmGlyphOnly);
  }
  // A mode the list does not hold leaves the picture.
  const platform::TColor before = form->SelectObject->Glyph()->Pixel(8, 8);
  // Five images make 4 the last valid mode. The button still shows mode 1 from the end of the loop
  // and has to keep it.
  form->SetSelObjectGlyph(5);
  EXPECT_EQ(form->SelectObject->Glyph()->Pixel(8, 8), before);
}

// --- Right-button pop-ups and the survey-document panel ------------------------

TEST_F(CadToolbars, RightButtonPopupsOpenOnlyWithADocument) {
  // Sends the same button to the three mouse handlers and adds the click on the survey-document
  // panel, which takes no button and therefore acts alike in both calls.
  auto press = [&](TMouseButton Button) {
    form->InterMouseDown(Button, 3, 4);
    form->SelectObjectMouseDown(Button, 3, 4);
    form->GetCoordBtnMouseDown(Button, 3, 4);
    form->ActiveOperatClick();
  };
  // Comes before the window exists: even the right button must do nothing without a document.
  press(TMouseButton::Right);
  EXPECT_TRUE(fake.Log.Calls.empty());
  TRecordingCadWindow* window = Window();
  press(TMouseButton::Left);
  // The left button opens none of the pop-ups; the one entry comes from the panel's click.
  EXPECT_EQ(fake.Log.Calls, std::vector<std::string>{"operat.ChooseOperat"});
  EXPECT_TRUE(window->Calls.empty());
  fake.Log.Clear();
  press(TMouseButton::Right);
  EXPECT_EQ(fake.Log.Calls,
            (std::vector<std::string>{"obj.UpdateMenu", "view.AddPointToGetCoordWnd", "operat.ChooseOperat"}));
  // The menu of Inter belongs to the window and not to the views, so this call shows up in the
  // window's log and is missing from the fake's.
  EXPECT_EQ(window->Calls, std::vector<std::string>{"EnableInterfaceMenu"});
}

// --- Message 1104 ---------------------------------------------------------------

TEST(CadRecords, RecordLinesAreReadStrictly) {
  // Endpoint and number matter only for rows with ok set; the others leave them blank.
  struct Row {
    std::string line;
    bool ok;
    std::string endpoint;
    std::int64_t pid;
  };
  // The last space separates the process number, so a path may hold spaces: "/run/a b/iface 7"
  // gives 7. The path must start with a slash and hold no control characters, and the number must
  // lie between 1 and 2147483647. The message number is compared by value, so "01104" passes,
  // while one that is too large fails.
  const std::vector<Row> rows{
      {"1104 /run/user/1000/iface-42 42", true, "/run/user/1000/iface-42", 42},
      {"1104 /run/user/1000/iface-42 42\n", true, "/run/user/1000/iface-42", 42},
      {"1104 /run/user/1000/iface-42 42\r\n", true, "/run/user/1000/iface-42", 42},
      {"1104 /run/a b/iface 7", true, "/run/a b/iface", 7},
      {"1104 /x 2147483647", true, "/x", 2147483647},
      {"1104 /x 2147483648", false, "", 0},
      {"1104 /x 0", false, "", 0},
      {"1104 /x -5", false, "", 0},
      {"1104 /x 12a", false, "", 0},
      {"1104 relative 12", false, "", 0},
      {"1105 /x 12", false, "", 0},
      {"1104 /x", false, "", 0},
      {"1104  12", false, "", 0},
      {"1104 /x ", false, "", 0},
      {"", false, "", 0},
      {"1104", false, "", 0},
      {"01104 /x 12", true, "/x", 12},
      {"99999999999 /x 12", false, "", 0},
      {"1104 /x\t 12", false, "", 0},
      {std::string("1104 /x\0y 12", 12), false, "", 0},
      {"1104 /" + std::string(5000, 'a') + " 12", false, "", 0},
  };
  for (const Row& r : rows) {
    // The trace prints the line itself, which identifies the failing row.
    SCOPED_TRACE(r.line);
    std::string endpoint;
    std::int64_t pid = 0;
    EXPECT_EQ(ParseInterfaceStarted(r.line, endpoint, pid), r.ok);
    // The outputs are compared for accepted lines only; what a refused line leaves in them is not
    // laid down here.
    if (r.ok) {
      EXPECT_EQ(endpoint, r.endpoint);
      EXPECT_EQ(pid, r.pid);
    }
  }
  // Written records read back.
  platform::TEndpointRecord record{1108, "/run/x", "3"};
  platform::TEndpointRecord back;
  ASSERT_TRUE(platform::ParseEndpointRecord(platform::FormatEndpointRecord(record), back));
  EXPECT_EQ(back.Message, 1108u);
  EXPECT_EQ(back.First, "/run/x");
  EXPECT_EQ(back.Second, "3");
}

// Pumps the event loop until Done or about five seconds have passed.
bool PumpUntil(const std::function<bool()>& Done) {
  // 500 rounds of 10 ms make the five seconds. The messages have to be processed in each round,
  // because the endpoint delivers its lines from this thread's event loop.
  for (int i = 0; i < 500 && !Done(); ++i) {
    platform::Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asked once more, so a condition that came true in the last round still counts.
  return Done();
}

TEST_F(CadToolbars, AnInterfaceProgramAnnouncesItselfAtTheEndpoint) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, since the setenv below may invalidate the pointer getenv returned. The pointer
  // is used later only to tell an unset variable from an empty one.
  const std::string savedValue = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);
  auto processes = std::make_unique<TRecordingProcesses>();
  // The form takes ownership in the next line; this pointer keeps the records within reach and is
  // valid while the form holds the object.
  TRecordingProcesses* recorded = processes.get();
  form->Processes = std::move(processes);
  form->StartEndpoint();
  ASSERT_NE(form->Endpoint, nullptr);
  // The process number is part of the file name, so two running programs with the same runtime
  // folder get separate sockets.
  EXPECT_EQ(form->Endpoint->Path(), scratch / ("tolvika-" + std::to_string(::getpid())));
  // StartEndpoint also publishes the path in the environment, which is how a started program
  // learns where to announce itself.
  EXPECT_EQ(std::string(std::getenv(platform::kEndpointVariable)), form->Endpoint->Path());

  // A program the form starts finds the endpoint in its environment.
  pid_t child = 0;
  // posix_spawn wants an array of non-const strings closed by a null pointer, hence the cast.
  char* argv[] = {const_cast<char*>(HELPER_ENDPOINTCLIENT), nullptr};
  ASSERT_EQ(::posix_spawn(&child, HELPER_ENDPOINTCLIENT, nullptr, nullptr, argv, environ), 0);
  // Pumping comes before waitpid: a blocking wait would stop the loop that has to take the child's
  // line.
  EXPECT_TRUE(PumpUntil([&] { return !recorded->Started.empty(); }));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(recorded->Started.size(), 1u);
  // The helper announces an endpoint named after its own process number, which ties the record to
  // the child started above.
  EXPECT_EQ(recorded->Started[0].first, scratch / ("iface-" + std::to_string(child)));
  EXPECT_EQ(recorded->Started[0].second, child);

  // Lines that are not a 1104 record, a line too long and a peer that sends
  // half a line and goes are dropped; the endpoint serves the next one.
  for (const std::string& line : {std::string("1105 /x 3"), std::string("rubbish"),
                                  "1104 /" + std::string(platform::kMaxEndpointLine, 'a') + " 9"})
    EXPECT_TRUE(platform::SendEndpointLine(form->Endpoint->Path(), line));
  // A true result means that the line was sent, not that it was accepted: the lines above were
  // sent just as well. This good one goes last, so its arrival shows that the endpoint survived
  // them.
  EXPECT_TRUE(platform::SendEndpointLine(form->Endpoint->Path(), "1104 /run/p 77"));
  EXPECT_TRUE(PumpUntil([&] { return recorded->Started.size() >= 2; }));
  // Exactly two, the child's record and this one; a bad line taken as a record would raise the
  // count.
  ASSERT_EQ(recorded->Started.size(), 2u);
  EXPECT_EQ(recorded->Started[1], (std::pair<std::string, std::int64_t>{"/run/p", 77}));

  // Copied, because the endpoint that holds the path is destroyed in the next line.
  const std::string path = form->Endpoint->Path();
  form->Endpoint.reset();
  // With the endpoint gone nobody listens at the path, and the sender must report that instead of
  // succeeding.
  EXPECT_FALSE(platform::SendEndpointLine(path, "1104 /run/p 78", 200));
  // An unset variable is unset again and not left as an empty string, so later tests find the
  // environment as it was.
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  ::unsetenv(platform::kEndpointVariable);
}

// A raw connection to the endpoint at Path (-1 when it cannot be made).
int ConnectRaw(const std::string& Path) {
  // The caller owns the returned descriptor and closes it. Working on the bare socket lets a test
  // send half a line, which SendEndpointLine does not offer.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte less than the array is copied into a zeroed structure, so the path stays terminated
  // even if it has to be cut.
  std::strncpy(address.sun_path, Path.c_str(), sizeof(address.sun_path) - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    // Reached both when no socket could be made and when connecting failed; only the second case
    // has a descriptor to close.
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(CadToolbars, ASlowPeerHoldsUpNoOtherAndItsLastLineCountsWhenItCloses) {
  // An endpoint of the test's own, apart from the form's, so the raw lines can be looked at before
  // they are read as records.
  platform::TLocalEndpoint endpoint;
  std::string error;
  ASSERT_TRUE(endpoint.Listen(scratch / "slow", error)) << error;
  std::vector<std::string> lines;
  endpoint.OnLine = [&lines](const std::string& Line) { lines.push_back(Line); };
  // Half a record, the connection left open.
  const int slow = ConnectRaw(endpoint.Path());
  ASSERT_GE(slow, 0);
  const std::string half = "1104 /run/half";
  // Without a line end the record is incomplete and must be held back while the connection stays
  // open.
  ASSERT_EQ(::write(slow, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  // About 300 ms of pumping, long enough for the half line to be read, so the empty list is not
  // just a matter of timing.
  for (int i = 0; i < 30; ++i) {
    platform::Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(lines.empty());
  // Sent while the slow peer is still connected. It must arrive by itself, with none of the other
  // connection's text mixed in.
  EXPECT_TRUE(platform::SendEndpointLine(endpoint.Path(), "1104 /run/quick 8"));
  EXPECT_TRUE(PumpUntil([&] { return !lines.empty(); }));
  EXPECT_EQ(lines, std::vector<std::string>{"1104 /run/quick 8"});
  // The rest, then the peer goes without a line end.
  ASSERT_EQ(::write(slow, " 5", 2), 2);
  ::close(slow);
  // The close takes the place of the missing line end: "1104 /run/half" and " 5", sent apart,
  // arrive as one line.
  EXPECT_TRUE(PumpUntil([&] { return lines.size() >= 2; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"1104 /run/quick 8", "1104 /run/half 5"}));
  endpoint.Close();
  // After Close the object still exists but no longer listens, so the sender below has to fail.
  EXPECT_FALSE(endpoint.Listening());
  EXPECT_FALSE(platform::SendEndpointLine(scratch / "slow", "1104 /run/late 9", 200));

  // The socket file a program that ended left behind is taken over.
  const std::string stale = scratch / "stale";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
  // Binding creates the socket file, and closing the descriptor does not remove it. That leaves a
  // path with no listener behind it, at which a plain second bind would fail.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  platform::TLocalEndpoint second;
  // Listen has to deal with the leftover file by itself; the test does not remove it first.
  ASSERT_TRUE(second.Listen(stale, error)) << error;
  lines.clear();
  second.OnLine = [&lines](const std::string& Line) { lines.push_back(Line); };
  // The kernel queues the connection and its data, so sending works before the loop is pumped; the
  // line is delivered in the pumping that follows.
  EXPECT_TRUE(platform::SendEndpointLine(stale, "1104 /run/again 10"));
  EXPECT_TRUE(PumpUntil([&] { return !lines.empty(); }));
}

TEST_F(CadToolbars, WithoutARuntimeFolderNoEndpointIsMade) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  // An empty value and a relative path are both refused. There is no fallback to another folder:
  // the path comes back empty and StartEndpoint makes nothing.
  for (const char* value : {"", "relative/dir"}) {
    ::setenv("XDG_RUNTIME_DIR", value, 1);
    EXPECT_EQ(platform::EndpointPath("tolvika"), "");
    form->StartEndpoint();
    // A null Endpoint is therefore a normal state of the form, and code that uses it has to allow
    // for that.
    EXPECT_EQ(form->Endpoint, nullptr);
  }
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
