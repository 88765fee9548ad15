/*
 * Drives the latch window the way a user would, by presses, keys, typed text and pasted text, and
 * checks the result code, the numbers left in A, B and Z, and the state of the controls. The
 * fixture owns one view and one tool, and most windows are bound to that tool, so base lines, snap
 * modes and reset counts are shared between the windows of a test. Modal runs are scripted:
 * answers are queued on the responder first, and ShowModal then plays them in turn. Binding a
 * window to the tool comes before its base-line buttons can be relied on, and the tool must
 * outlive a window still bound to it.
 */
#include "view/snap/latchdialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/settings/settings.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "common/scratch_folder.h"
#include "view/snap/baseline.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;


// A snapping tool bound to a view without being attached to it; it counts
// the window's goodbyes.
class TLatchTestTool : public TLatchKrzyz {
public:
  TLatchTestTool() : TLatchKrzyz(0, {}) {}
  // Sets the pointer directly and takes no ownership. The fixture puts it back to null before it
  // frees the view.
  void UseView(TTvView* View) { view_ = View; }
  // Counts first and then lets the real reset run, so the tool behaves as usual while the test can
  // tell how often it was told.
  void ResetState() override {
    ++Resets;
    TLatchKrzyz::ResetState();
  }
  int Resets = 0;
};

// A parameter window of an object tool: its own entry mode 8 with its own
// result and check.
class TExtraDialog : public TLatchDialog {
public:
  // Keeps the base-line flag of each call in order. Binding a tool adds an entry and unbinding
  // adds none, which is how the tests tell the two apart.
  void EnableExtraControls(bool BaseLine) override { ExtraFlags.push_back(BaseLine); }
  bool ShowExtraMode() override { return Extra; }
  int ExtraModalResult() override { return 111; }
  // True means the input is refused. The message is filled in either way, so the return value
  // alone decides whether the window stays open.
  bool CheckExtraInput(std::string& Message) override {
    Message = "Zły parametr";
    return ExtraWrong;
  }
  std::vector<bool> ExtraFlags;
  bool Extra = true;
  bool ExtraWrong = false;
};

// The base-line window: answers what the test says and remembers the view.
class TFakeBaseLineDialog : public TBaseLineDialogI {
public:
  // Returns at once without opening anything, so a test can feed the latch window any answer,
  // including ones that are not base-line commands.
  int ShowModalFor(TTvView* View) override {
    ShownFor.push_back(View);
    return Result;
  }
  int Result = 0;
  std::vector<TTvView*> ShownFor;
};

// Holds the view, the tool and the scripted user for each test, and puts the global cursor
// settings back afterwards so that a changed full angle cannot leak into other tests.
class LatchDialogTest : public ::testing::Test {
protected:
  // Whatever the responder reports becomes a non-fatal failure, so the test goes on and its later
  // checks still run.
  LatchDialogTest() : responder([](const std::string& m) { ADD_FAILURE() << m; }) {
    savedFullAngle = KrzyzConf().FullAngle;
    savedDecimals = KrzyzConf().Decimals;
    // With a full angle of 360 the typed angles are degrees. Two decimals give the "100.00"
    // expected in the message about distances that are too short.
    KrzyzConf().FullAngle = 360.0;
    KrzyzConf().Decimals = 2;
    // The view's settings live in a configuration of the test's own.
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(settings.Path() + "/tolvika.ini"));
    // Runs after the global configuration is installed and before the view is made, because the
    // view's settings are kept there.
    TvViewCfgCreate();
    view = std::make_unique<TTvView>();
    tool.UseView(view.get());
  }
  // The tool lets go of the view before the view is freed, since the tool is a member and lives on
  // until after this body. The base-line window is cleared here as well: a test that stops early
  // on a failed ASSERT would otherwise leave the global pointer aimed at a destroyed local.
  ~LatchDialogTest() override {
    tool.UseView(nullptr);
    view.reset();
    // Member destructors run after this body, so the configuration is released while the scratch
    // folder holding its file still exists.
    FreeGlobalnaKonfiguracja();
    SetBaseLineDialog(nullptr);
    KrzyzConf().FullAngle = savedFullAngle;
    KrzyzConf().Decimals = savedDecimals;
  }

  // A base line on the view from (0, 0) to (0, 100) (due east, 100 long).
  void AddBaseLine() {
    // The view takes ownership. X grows to the north and Y to the east, so a change from (0, 0) to
    // (0, 100) runs due east.
    view->SetPaintInPaint(std::make_unique<TBaseLine>(TRealPoint{0, 0}, TRealPoint{0, 100}));
  }
  // A window bound to the tool and prepared for a point index as the tool
  // prepares it.
  template <class T = TLatchDialog>
  std::unique_ptr<T> Open(std::int32_t PointIndex, std::uint8_t Mode = kEntryXY) {
    auto dialog = MakeForm<T>();
    // From here on the window's destruction calls ResetState on the tool. The tool is a fixture
    // member and the windows are locals of the tests, so the tool is still there when that
    // happens.
    dialog->SetKrzyz(&tool);
    dialog->EnableButtons(PointIndex);
    dialog->SetInputMode(Mode);
    return dialog;
  }
  // Runs the window modally with Fill as the user's actions; its result.
  int Run(TLatchDialog& Dialog, std::function<void(TLatchDialog&)> Fill) {
    // Fill is copied into the queued answer, which therefore does not depend on the caller's
    // temporary. The cast holds because the parameter already limits Run to latch windows.
    responder.AnswerForm([Fill](TForm& form) { Fill(static_cast<TLatchDialog&>(form)); }, "Zatrzask");
    // Blocks until the window has a result, so the answer has to be queued before this call.
    return Dialog.ShowModal();
  }
  // The message boxes shown so far.
  std::vector<TShownModal> Messages() const {
    std::vector<TShownModal> out;
    // Shown lists forms as well as message boxes. The filter keeps the order, so the last element
    // is the newest message.
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m);
    return out;
  }

  // Declared first and so destroyed last, after the tool and the view.
  TScriptedResponder responder;
  ScratchFolder settings;
  double savedFullAngle = 360.0;
  std::int32_t savedDecimals = 2;
  std::unique_ptr<TTvView> view;
  TLatchTestTool tool;
};

// Index 0 has no earlier point, 1 has one and 2 has two. An azimuth or a relative entry needs one
// earlier point, while a right angle, a straight angle or the last direction needs two.
TEST_F(LatchDialogTest, ButtonsNeedingPreviousPointsFollowThePointIndex) {
  struct Case {
    std::int32_t index;
    bool perpendicular, rightAngle, straightAngle, relative, azimuth, lastDirection;
  };
  const Case cases[] = {
      {0, false, false, false, false, false, false},
      {1, true, false, false, true, true, false},
      {2, true, true, true, true, true, true},
  };
  auto dialog = MakeForm<TLatchDialog>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    dialog->EnableButtons(c.index);
    EXPECT_EQ(dialog->Get<TSpeedButton>("SBLinia90").Enabled(), c.perpendicular);
    EXPECT_EQ(dialog->Get<TSpeedButton>("SB90").Enabled(), c.rightAngle);
    EXPECT_EQ(dialog->Get<TSpeedButton>("SB180").Enabled(), c.straightAngle);
    EXPECT_EQ(dialog->Get<TSpeedButton>("SBdXdY").Enabled(), c.relative);
    EXPECT_EQ(dialog->Get<TSpeedButton>("SBKat").Enabled(), c.azimuth);
    EXPECT_EQ(dialog->Get<TSpeedButton>("SBKat2").Enabled(), c.lastDirection);
    // These buttons need no earlier point, so they must stay enabled at each index.
    for (const char* always : {"SBWszystko", "SBWarunkowo", "SBBezWar", "SBPrzeciecie", "SBLinia", "SBMiddle", "SBXY"})
      EXPECT_TRUE(dialog->Get<TSpeedButton>(always).Enabled()) << always;
  }
}

// The base-line buttons follow the state of the view at the time of binding, so the test binds the
// tool a second time after adding the line.
TEST_F(LatchDialogTest, BaseLineEntryButtonsNeedABaseLineOnTheToolsView) {
  const char* baseLineButtons[] = {"SBDP", "SBWL", "SBWC", "SBBiegunowo"};
  auto dialog = MakeForm<TExtraDialog>();
  dialog->SetKrzyz(&tool);
  for (const char* name : baseLineButtons) EXPECT_FALSE(dialog->Get<TSpeedButton>(name).Enabled()) << name;
  AddBaseLine();
  dialog->SetKrzyz(&tool);
  for (const char* name : baseLineButtons) EXPECT_TRUE(dialog->Get<TSpeedButton>(name).Enabled()) << name;
  // Unbinding only forgets the tool.
  dialog->SetKrzyz(nullptr);
  EXPECT_EQ(dialog->Krzyz(), nullptr);
  for (const char* name : baseLineButtons) EXPECT_TRUE(dialog->Get<TSpeedButton>(name).Enabled()) << name;
  // Three calls to SetKrzyz leave two entries: false without the line, true with it, and none for
  // the null tool.
  EXPECT_EQ(dialog->ExtraFlags, (std::vector<bool>{false, true}));
}

// The right button picks a lasting snap mode, while the left one ends the window with a snap for a
// single use. A button's mode number is its result less 19: SB180 gives 26 - 19 = 7 and SBLinia
// gives 23 - 19 = 4.
TEST_F(LatchDialogTest, RightClickOnASnapButtonChangesTheModeAndKeepsTheWindowOpen) {
  tool.PointIndex = 2;
  // Mode 1 belongs to SBWarunkowo. Starting with that button down lets the test see it come up
  // when SB180 takes over.
  tool.SnapMode = 1;
  auto dialog = Open(2);
  dialog->ShowSnapMode(1);
  const int result = Run(*dialog, [&](TLatchDialog& d) {
    d.Get<TSpeedButton>("SB180").MouseDownAt(TMouseButton::Right, 5, 5);
    d.Get<TSpeedButton>("SB180").MouseUpAt(TMouseButton::Right, 5, 5);
    EXPECT_EQ(tool.SnapMode, 7);
    EXPECT_TRUE(d.Get<TSpeedButton>("SB180").Down());
    EXPECT_FALSE(d.Get<TSpeedButton>("SBWarunkowo").Down());
    // A right press on the window itself cancels it, so a press passed on from the button would
    // show here as kLatchAbort.
    EXPECT_EQ(d.ModalResult(), mrNone) << "the press reached the window behind the button";
    d.Get<TSpeedButton>("SBLinia").MouseDownAt(TMouseButton::Left, 5, 5);
  });
  EXPECT_EQ(result, kLatchSnapOnce + 4);
  EXPECT_EQ(tool.SnapMode, 7) << "a one-time snap leaves the mode";
}

TEST_F(LatchDialogTest, EveryButtonAndKeyEndsWithItsResult) {
  struct Case {
    const char* what;
    std::function<void(TLatchDialog&)> act;
    int result;
  };
  // Snap buttons act on the press, not on a completed click, so pressing the left button is
  // enough. The captured name points to a string literal and stays valid when the answer runs
  // later.
  auto snap = [](const char* name) {
    return [name](TLatchDialog& d) { d.Get<TSpeedButton>(name).MouseDownAt(TMouseButton::Left, 5, 5); };
  };
  const Case cases[] = {
      {"OK", [](TLatchDialog& d) { d.Get<TBitBtn>("btOK").Click(); }, kLatchOk},
      {"Enter on OK", [](TLatchDialog& d) { d.Get<TBitBtn>("btOK").SendKey(VK_RETURN); }, kLatchOk},
      {"Zamknij", [](TLatchDialog& d) { d.Get<TButton>("SpeedButton2").Click(); }, kLatchClose},
      {"Anuluj", [](TLatchDialog& d) { d.Get<TButton>("SpeedButton3").Click(); }, kLatchAbort},
      {"right on Anuluj",
       [](TLatchDialog& d) { d.Get<TButton>("SpeedButton3").MouseDownAt(TMouseButton::Right, 5, 5); }, kLatchAbort},
      {"right on the window", [](TLatchDialog& d) { d.MouseDownAt(TMouseButton::Right, 120, 135); }, kLatchAbort},
      {"Escape in a field", [](TLatchDialog& d) { d.Get<TEdit>("EditY").SendKey(VK_ESCAPE); }, kLatchAbort},
      {"Wstaw", snap("SBWszystko"), 19},
      {"warunkowy", snap("SBWarunkowo"), 20},
      {"bezwarunkowy", snap("SBBezWar"), 21},
      {"przecięcie", snap("SBPrzeciecie"), 22},
      {"linia", snap("SBLinia"), 23},
      {"linia pod kątem prostym", snap("SBLinia90"), 24},
      {"kąt prosty", snap("SB90"), 25},
      {"kąt półpełny", snap("SB180"), 26},
      {"prowadzenie osi", snap("SBMiddle"), 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh window at index 2, where the buttons that need two earlier points are
    // enabled too.
    auto dialog = Open(2);
    EXPECT_EQ(Run(*dialog, c.act), c.result);
  }
  // The untouched fields must count as valid numbers, or the OK cases would have raised a message.
  EXPECT_TRUE(Messages().empty());
}

// An angle becomes its share of the full angle times 2 pi: 90 of 360 and 100 of 400 both give pi /
// 2. Azimuth, last direction and polar entry convert the second field alone, while kEntryAngles
// converts both. The text "1E1" is read as 10, and 10 of 360 gives pi / 18.
TEST_F(LatchDialogTest, OkReadsTheFieldsAndTurnsAnglesToRadians) {
  // Needed for the base-line modes. The distances 60 + 60 = 120 exceed its length of 100, and the
  // angle pairs stay below half a full angle, 105 < 180 and 100 < 200, so OK accepts them.
  AddBaseLine();
  struct Case {
    std::uint8_t mode;
    double fullAngle;
    const char* x;
    const char* y;
    double a, b;
  };
  const Case cases[] = {
      {kEntryXY, 360, "5000.25", "-12", 5000.25, -12},
      {kEntryRelative, 360, "3", "4", 3, 4},
      {kEntryAzimuth, 360, "10", "90", 10, std::numbers::pi / 2},
      {kEntryAzimuth, 400, "10", "100", 10, std::numbers::pi / 2},
      {kEntryLastDirection, 360, "2", "180", 2, std::numbers::pi},
      {kEntryOffsets, 360, "30", "-5", 30, -5},
      {kEntryDistances, 360, "60", "60", 60, 60},
      {kEntryAngles, 360, "45", "60", std::numbers::pi / 4, std::numbers::pi / 3},
      {kEntryAngles, 400, "50", "50", std::numbers::pi / 4, std::numbers::pi / 4},
      {kEntryPolar, 360, "7", "1E1", 7, std::numbers::pi / 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", full angle " << c.fullAngle);
    KrzyzConf().FullAngle = c.fullAngle;
    auto dialog = Open(2, c.mode);
    // Stops the test if the mode did not take, since the numbers below would then be judged by the
    // wrong rules.
    ASSERT_EQ(dialog->InputMode(), c.mode);
    const int result = Run(*dialog, [&](TLatchDialog& d) {
      d.Get<TEdit>("EditX").SetText(c.x);
      d.Get<TEdit>("EditY").SetText(c.y);
      d.Get<TBitBtn>("btOK").Click();
    });
    EXPECT_EQ(result, kLatchOk);
    EXPECT_NEAR(dialog->A, c.a, 1e-12);
    EXPECT_NEAR(dialog->B, c.b, 1e-12);
    // The two-coordinate window leaves Z at zero.
    EXPECT_EQ(dialog->Z, 0.0);
  }
  EXPECT_TRUE(Messages().empty());
}

// Every refusal: a message box "Błąd" with the stop icon, the window out of
// the top layer and still open, the focus on the field to correct.
TEST_F(LatchDialogTest, WrongInputIsToldAndKeepsTheWindowOpen) {
  struct Case {
    const char* what;
    bool baseLine;
    std::int32_t index;
    std::uint8_t mode;
    const char* x;
    const char* y;
    const char* message;
    const char* focus;
  };
  // The refused pairs are valid numbers that break a rule: 40 + 50 = 90 is short of the line's
  // 100, and 100 + 90 = 190 is more than the half angle of 180. The last three cases hold good
  // numbers as well but lack the points or the line that the mode relies on. When the pair or the
  // mode is at fault, the focus goes to EditX.
  const Case cases[] = {
      {"X not a number", false, 0, kEntryXY, "1.2.3", "0", "X: nie jest liczbą rzeczywistą", "EditX"},
      {"empty Y", false, 1, kEntryRelative, "1", "", "DY: nie jest liczbą rzeczywistą", "EditY"},
      {"label of the base-line mode", true, 0, kEntryDistances, "1", "-", "Miara przy punkcie 2: nie jest liczbą rzeczywistą",
       "EditY"},
      {"distances too short", true, 0, kEntryDistances, "40", "50",
       "Suma miar przy punktach 1 i 2 musi być większa niż długość linii bazowej (100.00)", "EditX"},
      {"angles too wide", true, 0, kEntryAngles, "100", "90", "Suma kątów musi być mniejsza od kąta półpełnego", "EditX"},
      {"zero angle", true, 0, kEntryAngles, "0", "80", "Kąty nie mogą być zerowe", "EditX"},
      {"relative without a previous point", false, 0, kEntryRelative, "1", "1", "Brak poprzedniego punktu", "EditX"},
      {"last direction after one point", false, 1, kEntryLastDirection, "1", "1", "Brak dwóch poprzednich punktów",
       "EditX"},
      {"polar without a base line", false, 2, kEntryPolar, "1", "1", "Brak linii bazowej", "EditX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The view is shared by the cases, so a line left by the one before is removed first.
    view->SetPaintInPaint(nullptr);
    if (c.baseLine) AddBaseLine();
    // The mode is the one the tool remembers, set before the buttons
    // follow the point index.
    auto dialog = MakeForm<TLatchDialog>();
    dialog->SetInputMode(c.mode);
    dialog->SetKrzyz(&tool);
    dialog->EnableButtons(c.index);
    // Messages pile up over the loop, so each case compares against the count before it and
    // expects exactly one more.
    const std::size_t before = Messages().size();
    // Starts as true so that the check after the run fails if the answer never reached the
    // assignment.
    bool topMostAfterError = true;
    // Clicking OK here raises the message box and leaves the window without a result. ShowModal
    // therefore goes on to the second form answer, which closes it with Anuluj.
    responder.AnswerForm([&](TForm& form) {
      EXPECT_TRUE(form.TopMost());
      form.Get<TEdit>("EditX").SetText(c.x);
      form.Get<TEdit>("EditY").SetText(c.y);
      form.Get<TBitBtn>("btOK").Click();
      topMostAfterError = form.TopMost();
      EXPECT_EQ(form.ModalResult(), mrNone);
      EXPECT_TRUE(form.Get<TEdit>(c.focus).Focused());
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([](TForm& form) { form.Get<TButton>("SpeedButton3").Click(); });
    EXPECT_EQ(dialog->ShowModal(), kLatchAbort);
    EXPECT_FALSE(topMostAfterError);
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_EQ(Messages().back().text, c.message);
    EXPECT_EQ(Messages().back().caption, "Błąd");
    // The mask keeps just the icon bits of the flags, so the choice of buttons does not affect the
    // comparison.
    EXPECT_EQ(Messages().back().flags & 0xF0u, MB_ICONERROR);
  }
}

// Each action is tried twice in one showing: "abc" in EditZ is refused and keeps the window open,
// then "-3.5" lets the same action end it. Closing and one-time snaps thus check Z just as OK
// does.
TEST_F(LatchDialogTest, ThirdCoordinateIsReadByOkCloseAndSnapButtons) {
  struct Case {
    const char* what;
    std::function<void(TLatchDialog&)> act;
    int result;
  };
  const Case cases[] = {
      {"OK", [](TLatchDialog& d) { d.Get<TBitBtn>("btOK").Click(); }, kLatchOk},
      {"Zamknij", [](TLatchDialog& d) { d.Get<TButton>("SpeedButton2").Click(); }, kLatchClose},
      {"snap", [](TLatchDialog& d) { d.Get<TSpeedButton>("SBBezWar").MouseDownAt(TMouseButton::Left, 5, 5); }, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = Open<TLatchDialog3d>(0);
    responder.AnswerForm([&](TForm& form) {
      form.Get<TEdit>("EditZ").SetText("abc");
      c.act(static_cast<TLatchDialog&>(form));
      EXPECT_EQ(form.ModalResult(), mrNone);
      EXPECT_TRUE(form.Get<TEdit>("EditZ").Focused());
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& form) {
      form.Get<TEdit>("EditZ").SetText("-3.5");
      c.act(static_cast<TLatchDialog&>(form));
    });
    EXPECT_EQ(dialog->ShowModal(), c.result);
    // An exact comparison works because -3.5 has an exact binary form.
    EXPECT_EQ(dialog->Z, -3.5);
    EXPECT_EQ(Messages().back().text, "Z nie jest liczbą rzeczywistą");
  }
}

// EditZ shares the row with the other two fields: EditY begins at 88 and is 77 wide, so it ends at
// 165. The window with Z is one pixel taller, 140 against 139.
TEST_F(LatchDialogTest, ThreeCoordinateWindowShowsZAndHidesPaste) {
  auto flat = MakeForm<TLatchDialog>();
  auto full = MakeForm<TLatchDialog3d>();
  EXPECT_FALSE(flat->Get<TEdit>("EditZ").Visible());
  EXPECT_TRUE(flat->Get<TSpeedButton>("ClipPasteSB").Visible());
  EXPECT_EQ(flat->ClientHeight(), 139);
  EXPECT_TRUE(full->Get<TEdit>("EditZ").Visible());
  EXPECT_TRUE(full->Get<TLabel>("LabelZ").Visible());
  EXPECT_FALSE(full->Get<TSpeedButton>("ClipPasteSB").Visible());
  EXPECT_EQ(full->ClientHeight(), 140);
  EXPECT_EQ(full->Get<TEdit>("EditX").Width(), 81);
  EXPECT_EQ(full->Get<TEdit>("EditY").Left(), 88);
  EXPECT_EQ(full->Get<TEdit>("EditY").Width(), 77);
  // No controls overlap on the row of the fields.
  EXPECT_LE(full->Get<TEdit>("EditZ").Left() + full->Get<TEdit>("EditZ").Width(), full->Get<TBitBtn>("btOK").Left());
  // The third field of the three-coordinate window has no key filter.
  full->Get<TEdit>("EditZ").SetText("");
  // EditX would turn the comma into a point and drop the letter. Here the text stays as typed, and
  // a wrong number is caught when the window is about to end.
  full->Get<TEdit>("EditZ").SendText("1,5a");
  EXPECT_EQ(full->Get<TEdit>("EditZ").Text(), "1,5a");
}

// The filter looks at single characters, not at the number as a whole: a comma becomes a point,
// letters other than the exponent's and spaces are dropped, yet "-2e3+E" passes although it is no
// number. Whether the text is a number is decided by OK.
TEST_F(LatchDialogTest, FieldsTakeOnlyNumberCharacters) {
  struct Case {
    std::int32_t index;
    const char* field;
    const char* typed;
    const char* text;
    std::uint8_t mode;
  };
  const Case cases[] = {
      {0, "EditX", "1,5", "1.5", kEntryXY},
      {0, "EditX", "-2e3+E", "-2e3+E", kEntryXY},
      {0, "EditY", "a1 b2ż", "12", kEntryXY},
      // ";" and "<" choose their modes where their buttons are enabled, and
      // are not typed.
      {1, "EditX", "7;8", "78", kEntryRelative},
      {2, "EditY", "<9", "9", kEntryLastDirection},
      {0, "EditX", ";<3", "3", kEntryXY},
      {1, "EditY", "<3", "3", kEntryXY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " \"" << c.typed << "\" at index " << c.index);
    auto dialog = Open(c.index);
    TEdit& edit = dialog->Get<TEdit>(c.field);
    // The field does not start empty, so it is cleared to leave just the typed characters.
    edit.SetText("");
    edit.SendText(c.typed);
    EXPECT_EQ(edit.Text(), c.text);
    EXPECT_EQ(dialog->InputMode(), c.mode);
  }
  auto dialog = Open(2);
  dialog->Get<TEdit>("EditX").SendText("<");
  EXPECT_EQ(dialog->Get<TLabel>("LabelX").Caption(), "Odległość:");
  EXPECT_TRUE(dialog->Get<TSpeedButton>("SBKat2").Down());
}

// Enter moves on from a field and ends the window only on the OK button, so neither of the first
// two presses may set a result.
TEST_F(LatchDialogTest, EnterGoesFromFieldToFieldAndThenToOk) {
  auto dialog = Open(0);
  const int result = Run(*dialog, [](TLatchDialog& d) {
    d.Get<TEdit>("EditX").SetFocus();
    d.Get<TEdit>("EditX").SendText("12");
    d.Get<TEdit>("EditX").SendKey(VK_RETURN);
    EXPECT_EQ(d.ModalResult(), mrNone);
    // A failed ASSERT leaves this lambda but not the test, so the steps after it are skipped and
    // the checks after Run still execute.
    ASSERT_TRUE(d.Get<TEdit>("EditY").Focused());
    d.Get<TEdit>("EditY").SendText("34");
    d.Get<TEdit>("EditY").SendKey(VK_RETURN);
    ASSERT_TRUE(d.Get<TBitBtn>("btOK").Focused());
    d.Get<TBitBtn>("btOK").SendKey(VK_RETURN);
  });
  EXPECT_EQ(result, kLatchOk);
  EXPECT_EQ(dialog->A, 12);
  EXPECT_EQ(dialog->B, 34);
}

// Tab goes through the fields and buttons as they stand on the screen; the
// mode buttons are left to the mouse and the keys of the fields and tool.
TEST_F(LatchDialogTest, TabFollowsTheScreenOrder) {
  struct Case {
    bool threeD;
    std::vector<std::string> order;
  };
  // Each list names the control reached after each Tab, starting from EditX. EditX stands last
  // because the order wraps round.
  const Case cases[] = {
      {false, {"EditY", "btOK", "SpeedButton1", "SpeedButton2", "SpeedButton3", "EditX"}},
      {true, {"EditY", "EditZ", "btOK", "SpeedButton1", "SpeedButton2", "SpeedButton3", "EditX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threeD ? "3D" : "2D");
    std::unique_ptr<TLatchDialog> dialog = c.threeD ? Open<TLatchDialog3d>(2) : Open(2);
    std::vector<std::string> order;
    Run(*dialog, [&](TLatchDialog& d) {
      d.Get<TEdit>("EditX").SetFocus();
      for (std::size_t i = 0; i < c.order.size(); ++i) {
        // The active control may be null or of a type that takes no keys. The cast turns both into
        // null for the check below.
        auto* focused = dynamic_cast<TWinControl*>(d.ActiveControl());
        ASSERT_NE(focused, nullptr);
        focused->SendKey(VK_TAB);
        order.push_back(d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "");
      }
      // Gives the window a result so that the modal run can end.
      d.Get<TButton>("SpeedButton3").Click();
    });
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(LatchDialogTest, EntryModesSetTheFieldLabels) {
  struct Case {
    const char* button;
    std::uint8_t mode;
    const char* first;
    const char* second;
  };
  // SBXY comes last, so it is reached from the polar mode and its labels have to change back,
  // instead of simply being those of a new window.
  const Case cases[] = {
      {"SBdXdY", kEntryRelative, "DX:", "DY:"},
      {"SBKat", kEntryAzimuth, "Odległość:", "Kąt:"},
      {"SBKat2", kEntryLastDirection, "Odległość:", "Kąt:"},
      {"SBDP", kEntryOffsets, "Miara bieżąca:", "Domiar:"},
      {"SBWL", kEntryDistances, "Miara przy punkcie 1:", "Miara przy punkcie 2:"},
      {"SBWC", kEntryAngles, "Kąt przy punkcie 1:", "Kąt przy punkcie 2:"},
      {"SBBiegunowo", kEntryPolar, "Odległość:", "Kąt:"},
      {"SBXY", kEntryXY, "X:", "Y:"},
  };
  // Added before the windows are opened, since binding the tool is what enables the four base-line
  // buttons.
  AddBaseLine();
  auto clicked = Open(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    clicked->Get<TSpeedButton>(c.button).Click();
    EXPECT_EQ(clicked->InputMode(), c.mode);
    EXPECT_EQ(clicked->Get<TLabel>("LabelX").Caption(), c.first);
    EXPECT_EQ(clicked->Get<TLabel>("LabelY").Caption(), c.second);
    EXPECT_EQ(clicked->Get<TEdit>("EditX").Hint(), c.first);
    EXPECT_EQ(clicked->Get<TEdit>("EditY").Hint(), c.second);

    // A separate window shows that SetInputMode alone presses the button and sets the labels, with
    // no help from the clicks above.
    auto set = Open(2);
    set->SetInputMode(c.mode);
    EXPECT_TRUE(set->Get<TSpeedButton>(c.button).Down());
    EXPECT_EQ(set->Get<TLabel>("LabelX").Caption(), c.first);
    EXPECT_EQ(set->Get<TLabel>("LabelY").Hint(), c.second);
  }
}

TEST_F(LatchDialogTest, ExtraEntryModeIsTheDescendantsOwn) {
  // Without an extra mode of its own the window falls back to plain X, Y.
  auto plain = Open(0, kEntryAzimuth);
  // The window was opened for azimuth entry, so ending in X, Y shows a real fallback and not a
  // mode left unchanged.
  plain->SetInputMode(kEntryExtra);
  EXPECT_EQ(plain->InputMode(), kEntryXY);
  EXPECT_TRUE(plain->Get<TSpeedButton>("SBXY").Down());
  EXPECT_EQ(plain->Get<TLabel>("LabelX").Caption(), "X:");

  auto extra = Open<TExtraDialog>(0);
  extra->SetInputMode(kEntryExtra);
  EXPECT_EQ(extra->InputMode(), kEntryExtra);
  extra->ExtraWrong = true;
  // The first OK is refused while ExtraWrong is set. The second answer clears the flag before
  // clicking, and the run then ends with the window's own result, 111.
  responder.AnswerForm([](TForm& form) { form.Get<TBitBtn>("btOK").Click(); });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& form) {
    extra->ExtraWrong = false;
    form.Get<TBitBtn>("btOK").Click();
  });
  EXPECT_EQ(extra->ShowModal(), 111);
  EXPECT_EQ(Messages().back().text, "Zły parametr");
}

// Two numbers fill both fields and switch to X, Y whichever field has the focus. A single number
// goes to the focused field and keeps the mode. Text after a number is ignored, as in "7 cm", but
// text in front of it stops the paste, so "abc 1 2" changes nothing.
TEST_F(LatchDialogTest, PasteFillsBothFieldsOrTheFocusedOne) {
  struct Case {
    const char* clipboard;
    const char* focus;
    const char* x;
    const char* y;
    std::uint8_t mode;
  };
  const Case cases[] = {
      {"5000,25 -12.5", "EditY", "5000.25", "-12.5", kEntryXY},
      {"1\t2\r\n", "EditX", "1", "2", kEntryXY},
      {"1\n2", "EditX", "1", "2", kEntryXY},
      {"3,125", "EditY", "old", "3.125", kEntryAzimuth},
      {"7 cm", "EditX", "7", "old", kEntryAzimuth},
      {"abc 1 2", "EditX", "old", "old", kEntryAzimuth},
      {"", "EditX", "old", "old", kEntryAzimuth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    // Opened in a mode other than X, Y so that a switch can be seen. Azimuth entry needs one
    // earlier point, hence index 1.
    auto dialog = Open(1, kEntryAzimuth);
    dialog->Get<TEdit>("EditX").SetText("old");
    dialog->Get<TEdit>("EditY").SetText("old");
    dialog->Get<TEdit>(c.focus).SetFocus();
    SetClipboardText(c.clipboard);
    dialog->Get<TSpeedButton>("ClipPasteSB").Click();
    EXPECT_EQ(dialog->Get<TEdit>("EditX").Text(), c.x);
    EXPECT_EQ(dialog->Get<TEdit>("EditY").Text(), c.y);
    EXPECT_EQ(dialog->InputMode(), c.mode);
  }
  // F9 pastes too; the third field takes one number in the 3D window.
  auto full = Open<TLatchDialog3d>(0);
  full->Get<TEdit>("EditZ").SetFocus();
  SetClipboardText("12.5");
  full->Get<TEdit>("EditZ").SendKey(platform::VK_F9);
  EXPECT_EQ(full->Get<TEdit>("EditZ").Text(), "12.5");
  // The paste stores the number in Z straight away, without waiting for OK.
  EXPECT_EQ(full->Z, 12.5);
  EXPECT_EQ(full->Get<TEdit>("EditX").Text(), "0");
}

// The window goes 10 pixels right of the point if it fits, otherwise 10 pixels left of it, and its
// top is raised to sh - h when it would run off the bottom. At x = sw - w - 10 it just fits with
// left at sw - w. One pixel further it flips to sw - w - 9 - 10 - w.
TEST_F(LatchDialogTest, PlacedBesideThePointInsideTheScreen) {
  auto dialog = MakeForm<TLatchDialog>();
  const int w = dialog->Width();
  const int h = dialog->Height();
  const int sw = SystemMetric(TSystemMetric::ScreenWidth);
  const int sh = SystemMetric(TSystemMetric::ScreenHeight);
  // The case at x = 30 expects the window on the right at 40, which is possible only if 40 + w
  // fits on the screen.
  ASSERT_GT(sw, w + 40);
  ASSERT_GT(sh, h + 40);
  struct Case {
    int x, y, left, top;
  };
  const Case cases[] = {
      {0, 0, 10, 0},
      {100, 20, 110, 20},
      {sw - w - 10, 20, sw - w, 20},
      {sw - w - 9, 20, sw - w - 19 - w, 20},
      {sw - 1, sh - 1, sw - 1 - 10 - w, sh - h},
      {30, sh - h, 40, sh - h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    dialog->PlaceNear(c.x, c.y);
    EXPECT_EQ(dialog->Left(), c.left);
    EXPECT_EQ(dialog->Top(), c.top);
    EXPECT_EQ(dialog->Width(), w);
    EXPECT_EQ(dialog->Height(), h);
  }
}

TEST_F(LatchDialogTest, ShownOnTopWithThePointerOnAnuluj) {
  auto dialog = Open(0);
  dialog->PlaceNear(100, 50);
  // Moves the pointer away first, so finding it on the button proves that showing the window put
  // it there.
  SetCursorPos(0, 0);
  int shows = 0;
  responder.AnswerForm([&](TForm& form) {
    ++shows;
    EXPECT_TRUE(form.TopMost());
    const TGdiPoint pointer = CursorPos();
    EXPECT_EQ(pointer, ClientToScreen(form.Get<TButton>("SpeedButton3"), 5, 5));
    EXPECT_EQ(ControlAtScreen(pointer.X, pointer.Y), &form.Get<TButton>("SpeedButton3"));
    // An error takes it out of the top layer...
    form.Get<TEdit>("EditX").SetText("x");
    form.Get<TBitBtn>("btOK").Click();
    EXPECT_FALSE(form.TopMost());
    // Zamknij ends the window although EditX still holds "x": X and Y are not checked on this way
    // out, and no second message box is scripted.
    form.Get<TButton>("SpeedButton2").Click();
  });
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(dialog->ShowModal(), kLatchClose);
  // ... and the next showing puts it back.
  responder.AnswerForm([&](TForm& form) {
    EXPECT_TRUE(form.TopMost());
    form.Get<TButton>("SpeedButton3").Click();
  });
  EXPECT_EQ(dialog->ShowModal(), kLatchAbort);
  // The first answer ran once. The second showing was served by its own answer.
  EXPECT_EQ(shows, 1);
}

TEST_F(LatchDialogTest, BaseLineWindowEndsTheWindowOnlyWithItsCommands) {
  TFakeBaseLineDialog baseLine;
  SetBaseLineDialog(&baseLine);
  // 16 to 18 are passed on as the window's own result. 0 and 2 are other answers, and 19 lies just
  // past the range and is also the result of the first snap button, so it must not end the window.
  for (int answer : {16, 17, 18, 0, 2, 19}) {
    SCOPED_TRACE(answer);
    baseLine.Result = answer;
    auto dialog = Open(0);
    const bool command = answer >= 16 && answer <= 18;
    responder.AnswerForm([&](TForm& form) {
      form.Get<TButton>("SpeedButton1").Click();
      EXPECT_EQ(form.ModalResult(), command ? answer : mrNone);
      if (!command) {
        EXPECT_TRUE(form.TopMost()) << "back on top after the base-line window";
        form.Get<TButton>("SpeedButton3").Click();
      }
    });
    EXPECT_EQ(dialog->ShowModal(), command ? answer : kLatchAbort);
    ASSERT_FALSE(baseLine.ShownFor.empty());
    EXPECT_EQ(baseLine.ShownFor.back(), view.get());
  }
  // Without a base-line window the button does nothing.
  SetBaseLineDialog(nullptr);
  auto dialog = Open(0);
  dialog->Get<TButton>("SpeedButton1").Click();
  EXPECT_EQ(dialog->ModalResult(), mrNone);
}

// Freeing a bound window resets its tool once. Unbinding first breaks the link without a reset, so
// the count stays at 1 after the second window.
TEST_F(LatchDialogTest, FreedWindowTellsItsToolOnlyWhileBound) {
  {
    auto dialog = MakeForm<TLatchDialog>();
    dialog->SetKrzyz(&tool);
  }
  EXPECT_EQ(tool.Resets, 1);
  {
    auto dialog = MakeForm<TLatchDialog>();
    dialog->SetKrzyz(&tool);
    dialog->SetKrzyz(nullptr);
  }
  EXPECT_EQ(tool.Resets, 1);
}

// The caret must stand behind the given text with nothing selected: "5" followed by "12" gives
// 512. A selected text would be replaced and give 12, and a caret in front would give 125.
TEST_F(LatchDialogTest, FirstFieldTextIsTypedOnWithTheCaretBehindIt) {
  auto dialog = Open(0);
  dialog->SetFirstFieldText("5");
  const int result = Run(*dialog, [](TLatchDialog& d) {
    ASSERT_TRUE(d.Get<TEdit>("EditX").Focused());
    EXPECT_EQ(d.Get<TEdit>("EditX").SelStart(), 1);
    d.Get<TEdit>("EditX").SendText("12");
    d.Get<TBitBtn>("btOK").Click();
  });
  EXPECT_EQ(result, kLatchOk);
  EXPECT_EQ(dialog->A, 512);
}

}  // namespace
