// The parameter windows of the object tools, driven with fake tools, and
// the modal edit dialogs of the objects, answered by the responder: fields
// filled on show without changing the tool, style and text changes going to
// the tool at once, numbers that are not numbers (or that the layer file
// cannot keep) changing nothing, the extra commands and entry mode 8, the
// circle modes, the 3D forms, and the edit dialogs' checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "common/defwrite.h"
#include "controls/justifypicker.h"
#include "controls/linepreview.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/libcfg.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/styledlines.h"
#include "objects/libraries/symbollib.h"
#include "objtools/dialogs/objdialogs.h"
#include "objtools/dialogs/objdialogs_impl.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "common/scratch_folder.h"
#include "view/snap/baseline.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;


// A snapping tool bound to the test's view without being attached to it.
class FakeTool : public TLatchKrzyz {
public:
  // The base class gets a zero and an empty list, and nothing here attaches the tool to a view. A
  // test therefore has to hand one over through UseView before its window is shown; Run does this
  // for each tool.
  FakeTool() : TLatchKrzyz(0, {}) {}
  // Sets the inherited pointer directly and takes no ownership: the view belongs to the fixture.
  // This view is also where AddBaseLine puts the base line, so the windows' base line buttons
  // depend on it.
  void UseView(TTvView* View) { view_ = View; }
};

// A line, arc or circle tool as its window sees it: a style, a fixed length
// (lines), a mode (circles) and the check of the closing distances (loops).
// It counts every change the window makes.
class FakeLineTool : public FakeTool, public ILineToolParams {
public:
  // The kind decides which form CreateDialog builds and what the tool says it supports, so one
  // fake serves loops, single lines, arcs, circles and the modify window.
  explicit FakeLineTool(TLineWindow Kind) : kind(Kind) {}

  // The form is chosen at the moment of the call: the kDialog3d bit of Options selects the 3D
  // variant of the same kind. A test that wants the 3D form must set the option before Run creates
  // the window.
  std::unique_ptr<TLatchDialog> CreateDialog() override {
    return MakeLineWindow(kind, (Options & kDialog3d) != 0);
  }
  TSpecStyle* TemplateStyle() override { return &Style; }
  // Counts the call even when Fn leaves the style as it was. Changes == 0 therefore proves that
  // the window never asked for a change, which is stronger than comparing the style before and
  // after.
  void ChangeStyle(const std::function<void(TSpecStyle&)>& Fn) override {
    ++Changes;
    Fn(Style);
  }
  const TLine* SublayerLineDef() override { return nullptr; }
  bool SublayerThick() override { return false; }
  // Only loops and single lines have a fixed length. The window shows its pDlugosc row for just
  // these two kinds, which is what the length column of the first line window test expects.
  bool HasFixedLength() const override { return kind == TLineWindow::Loop || kind == TLineWindow::Single; }
  double FixedLength() const override { return Length; }
  void SetFixedLength(double L) override {
    ++Changes;
    Length = L;
  }
  // For a tool that is not a circle the answer is -1, outside the modes 0 to 2, so the value of
  // Mode is reported for the circle window alone.
  int CircleMode() const override { return kind == TLineWindow::Circle ? Mode : -1; }
  void SetCircleMode(int M) override {
    ++Changes;
    Mode = M;
  }
  // Notes the pair before answering, so a refused pair is recorded too. The answer is
  // CloseMessage: an empty text accepts the distances, any other text is the reason the window
  // puts into its error box.
  std::string CheckCloseDistances(double C1, double C2) override {
    Distances.emplace_back(C1, C2);
    return CloseMessage;
  }

  TLineWindow kind;
  TSpecStyle Style;
  double Length = 0.0;
  int Mode = 0;
  // Goes up by one in each of the three setters (style, fixed length, circle mode). The check of
  // the closing distances does not count as a change.
  int Changes = 0;
  std::string CloseMessage;
  std::vector<std::pair<double, double>> Distances;
};

// A text or symbol tool as its window sees it; it records every call that
// changes it.
class FakeTextTool : public FakeTool, public ITextToolParams {
public:

  // The getters leave no trace in Calls and the setters add their own name. A window may thus read
  // as often as it likes, while a single write during show makes the list non-empty. Tests may
  // also assign the fields directly without being recorded.
  bool IsAngled() const override { return Angled; }
  void SetAngled(bool On) override {
    Calls.push_back("SetAngled");
    Angled = On;
  }
  bool IsAngleAllowed() const override { return AngleAllowed; }
  bool IsHeightAllowed() const override { return HeightAllowed; }
  bool IsJustificationAllowed() const override { return JustificationAllowed; }
  float GetHeight() override { return Height; }
  void SetHeight(float H) override {
    Calls.push_back("SetHeight");
    Height = H;
  }
  float GetAngle() override { return Angle; }
  void SetAngle(float A) override {
    Calls.push_back("SetAngle");
    Angle = A;
  }
  std::uint8_t GetJustification() override { return Justification; }
  void SetJustification(std::uint8_t J) override {
    Calls.push_back("SetJustification");
    Justification = J;
  }
  bool GetUnderline() override { return Underline; }
  void SetUnderline(bool On) override {
    Calls.push_back("SetUnderline");
    Underline = On;
  }
  bool GetReference() override { return Reference; }
  void SetReference(bool On) override {
    Calls.push_back("SetReference");
    Reference = On;
  }
  // Unlike FakeLineTool, this fake does not override CreateDialog. The tests of the text and
  // symbol windows make the window themselves with MakeNapisD or MakeSymbolD and pass it to the
  // Run that takes a window.
  std::string GetEditText() override { return Text; }
  void SetText(const std::string& T) override {
    Calls.push_back("SetText");
    Text = T;
  }
  std::string GetSymbolName() override { return SymbolName; }
  void SetSymbolName(const std::string& Name) override {
    Calls.push_back("SetSymbolName");
    SymbolName = Name;
  }

  bool Angled = false;
  bool AngleAllowed = true;
  bool HeightAllowed = true;
  bool JustificationAllowed = true;
  float Height = 1.0f;
  float Angle = 0.0f;
  std::uint8_t Justification = 7;
  bool Underline = false;
  bool Reference = false;
  std::string Text;
  std::string SymbolName;
  // Names of the setters in the order they were called, repeats included: typing "ab" into the
  // text field leaves "SetText" twice, one for each character.
  std::vector<std::string> Calls;
};

// A view of its own (for the base line), the cursor settings in degrees,
// the built-in line styles "1" to "14" and a symbol library of "DRZEWO" and
// "KRZ". Every modal window is answered by the responder.
class ObjDialogsTest : public ::testing::Test {
protected:
  ObjDialogsTest() {
    EnsureApplication();
    // The cursor settings outlive a single test, so their values are saved before they are
    // overwritten and the destructor puts them back. A test may then change them freely, as the
    // one working in grads does with FullAngle.
    savedFullAngle = KrzyzConf().FullAngle;
    savedDecimals = KrzyzConf().Decimals;
    KrzyzConf().FullAngle = 360.0;
    KrzyzConf().Decimals = 2;
    // The settings file lies in the scratch folder, so a test neither reads nor writes a real one.
    // The global configuration is set up before the view's settings and before the library paths,
    // and the destructor frees it only after the view and both libraries are gone.
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(folder / "tolvika.ini"));
    TvViewCfgCreate();
    // An error handler that does nothing: no file brak.lin is put into the folder, and complaints
    // about the libraries must not turn up among the modal windows that the tests count.
    SetLibraryErrorBox([](const std::string&) {});
    SymbolLineManagerCfg().LineDefs = folder / "brak.lin";
    // One line element shared by both symbols. The tests look only at the names, so the drawing
    // just has to be valid. KRZ is written before DRZEWO on purpose useful to the symbol window
    // test, which expects the list in alphabetical order.
    const std::string cross = defwrite::Element(-1, 0, 1, 0, 0, kElemLine);
    SymbolLineManagerCfg().SymbolDefs =
        folder.Put("nk1.sym", defwrite::SymbolFile({{"KRZ", {1, 1, 1, 1}, 1.0, {cross}},
                                                    {"DRZEWO", {1, 1, 1, 1}, 1.0, {cross}}}));
    view = std::make_unique<TTvView>();
  }
  ~ObjDialogsTest() override {
    // The view goes first, while the settings and libraries it may use still exist. Releasing both
    // managers makes the next test load its libraries from its own scratch folder instead of
    // keeping those of this one.
    view.reset();
    ReleaseLineManager();
    ReleaseSymbolManager();
    SetLibraryErrorBox(nullptr);
    FreeGlobalnaKonfiguracja();
    KrzyzConf().FullAngle = savedFullAngle;
    KrzyzConf().Decimals = savedDecimals;
  }

  // Puts a vertical base line from (0, 0) to (0, 100) into the view, which takes ownership of it.
  // SetPaintInPaint(nullptr) removes it again.
  void AddBaseLine() { view->SetPaintInPaint(std::make_unique<TBaseLine>(TRealPoint{0, 0}, TRealPoint{0, 100})); }

  // The tool's window prepared as the tool prepares it (bound, its entry
  // mode), run with Fill as the user's actions; the modal result.
  int Run(FakeTool& Tool, std::unique_ptr<TLatchDialog>& Window, std::function<void(TLatchDialog&)> Fill) {
    // The order matters: the view is set before a window is made or bound, the window is bound to
    // the tool before its buttons and entry mode are set, and the answer is queued before
    // ShowModal, which does not return until Fill has closed the form. An existing window is used
    // again, so a caller can test reopening.
    Tool.UseView(view.get());
    if (!Window) Window = Tool.CreateDialog();
    Window->SetKrzyz(&Tool);
    Window->EnableButtons(Tool.PointIndex);
    Window->SetInputMode(Tool.EntryMode);
    // Fill is copied into the answer, so it does not depend on the parameter's lifetime. The cast
    // is unchecked: the next form shown must be the latch window of this call.
    responder.AnswerForm([Fill](TForm& Form) { Fill(static_cast<TLatchDialog&>(Form)); });
    const int result = Window->ShowModal();
    // Carries the window's entry mode back to the tool. Without this a later Run with a new window
    // could not open in the remembered mode, as this value is what SetInputMode is given there.
    Tool.EntryMode = Window->InputMode();
    return result;
  }
  // For tests that need the window only once: it is made by the tool's CreateDialog and destroyed
  // on return, after it has been unbound from the tool. Anything to be checked on the window must
  // be checked inside Fill.
  int Run(FakeTool& Tool, std::function<void(TLatchDialog&)> Fill) {
    std::unique_ptr<TLatchDialog> window;
    const int result = Run(Tool, window, std::move(Fill));
    window->SetKrzyz(nullptr);
    return result;
  }
  // Collects the message boxes shown since the start of the test as "caption: text", leaving out
  // the forms. The list is not cleared between runs, so tests that loop over cases look at its
  // last entry.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m.caption + ": " + m.text);
    return out;
  }
  // Closes the window by its own button, which makes ShowModal return kLatchClose. That differs
  // from kLatchOk for OK and from kLatchAbort for Escape.
  static void Close(TLatchDialog& D) { D.Get<TButton>("SpeedButton2").Click(); }

  ScratchFolder folder;
  // Whatever the responder reports through this callback becomes a test failure that does not stop
  // the test, so the fixture's destructor and the rest of the checks still run.
  TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::unique_ptr<TTvView> view;
  double savedFullAngle = 360.0;
  std::int32_t savedDecimals = 2;
};

// --- Line windows -------------------------------------------------------------

TEST_F(ObjDialogsTest, LineWindowsShowTheirControlsAndTheToolsStyle) {
  // The flags tell which parts a window must show: arc, close and square are SpeedButton4 to 6,
  // distances is CloseCSB, parallel is SBOdR and length is the pDlugosc row. A circle has the
  // first three as well, because it uses the same buttons for its three modes.
  struct Case {
    TLineWindow kind;
    const char* caption;
    int help;
    bool arc, close, square, distances, parallel, length;
  };
  const Case cases[] = {
      {TLineWindow::Loop, "Wprowadzanie linii", 442, true, true, true, true, false, true},
      {TLineWindow::Single, "Wprowadź linie", 442, true, false, false, false, true, true},
      {TLineWindow::Arc, "Wprowadź łuk", 442, false, false, false, false, false, false},
      {TLineWindow::Circle, "Edycja", 443, true, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    FakeLineTool tool(c.kind);
    // The style is written straight into the field, not through ChangeStyle, so Changes is still 0
    // when the window opens. The values differ from the defaults, so a window that did not read
    // the tool would be noticed.
    tool.Style.LineDef = LineManager().GetLineByName("3");
    tool.Style.Thickness = 2;
    tool.Style.Multiplier = 2.5f;
    tool.Length = 12.5;
    Run(tool, [&](TLatchDialog& d) {
      EXPECT_EQ(d.Caption(), c.caption);
      EXPECT_EQ(d.HelpContext(), c.help);
      auto& typ = d.Get<TComboBox>("TypLini");
      EXPECT_EQ(typ.Items()[0], "domyślny");
      // The entry "domyślny" at index 0 and the 14 built-in styles make 15.
      EXPECT_EQ(typ.Items().Count(), 15);
      EXPECT_EQ(typ.Text(), "3");
      // The list index is the thickness itself: 2 in the style is item 2, and 0 is "domyślna".
      EXPECT_EQ(d.Get<TComboBox>("Grubosc").ItemIndex(), 2);
      EXPECT_EQ(d.Get<TComboBox>("Grubosc").Items()[0], "domyślna");
      EXPECT_EQ(d.Get<TComboBox>("Mnoznik").Text(), "2.5");
      EXPECT_EQ(d.Get<TComboBox>("Mnoznik").Items().Count(), 7);
      EXPECT_EQ(d.Get<TSpeedButton>("SpeedButton4").Visible(), c.arc);
      EXPECT_EQ(d.Get<TSpeedButton>("SpeedButton5").Visible(), c.close);
      EXPECT_EQ(d.Get<TSpeedButton>("SpeedButton6").Visible(), c.square);
      EXPECT_EQ(d.Get<TSpeedButton>("CloseCSB").Visible(), c.distances);
      // Find is used here in place of Get because the parallel button is not merely hidden in the
      // other windows: it does not exist there and the lookup gives null.
      EXPECT_EQ(d.Find<TSpeedButton>("SBOdR") != nullptr, c.parallel);
      // The length row also decides the height checked below: four rows give 139 + 4 * 29 + 4 =
      // 259, and three rows without the length give 230.
      EXPECT_EQ(d.Get<TComboBox>("pDlugosc").Visible(), c.length);
      if (c.length) {
        EXPECT_EQ(d.Get<TComboBox>("pDlugosc").Text(), "12.5");
      }
      // The window ends below its last row.
      EXPECT_EQ(d.ClientHeight(), c.length ? 139 + 4 * 29 + 4 : 139 + 3 * 29 + 4);
      EXPECT_FALSE(d.Get<TEdit>("EditZ").Visible());
      Close(d);
    });
    // Showing changed nothing on the tool.
    EXPECT_EQ(tool.Changes, 0);
  }
}

TEST_F(ObjDialogsTest, StyleWithoutLineDefShowsDomyslnyAndChoosingItGivesNil) {
  FakeLineTool tool(TLineWindow::Loop);
  Run(tool, [&](TLatchDialog& d) {
    auto& typ = d.Get<TComboBox>("TypLini");
    EXPECT_EQ(typ.ItemIndex(), 0);
    EXPECT_EQ(typ.Text(), "domyślny");
    // The index is looked up by name, so the test does not depend on how the styles are sorted in
    // the list. Choosing a style first also makes the later null a real change and not the initial
    // value.
    typ.UserSelect(typ.Items().IndexOf("7"));
    EXPECT_EQ(tool.Style.LineDef, LineManager().GetLineByName("7"));
    typ.UserSelect(0);
    EXPECT_EQ(tool.Style.LineDef, nullptr);
    // A typed name of no style is the sublayer's style too.
    typ.UserSelect(typ.Items().IndexOf("7"));
    typ.SetFocus();
    // The box is emptied first because SendText types into the text that is there. The typing
    // starts from style "7", so the null afterwards can only come from the name that matches no
    // style.
    typ.SetText("");
    typ.SendText("XYZ");
    EXPECT_EQ(tool.Style.LineDef, nullptr);
    auto& grubosc = d.Get<TComboBox>("Grubosc");
    grubosc.UserSelect(1);
    EXPECT_EQ(tool.Style.Thickness, 1);
    Close(d);
  });
}

// Multiplier and length follow every valid text; a text that is not a
// number, or a multiplier the layer file cannot keep, leaves the last valid
// value.
TEST_F(ObjDialogsTest, MultiplierAndLengthTakeOnlyValidNumbers) {
  // One typed text goes into both fields, with a different result where their rules differ. "-1"
  // leaves the multiplier at 1.5 but sets the length to -1, and "65.536" is a valid length while
  // the multiplier stops at 65.53, the last text not above 65.535. Zero is valid for both.
  struct Case {
    const char* typed;
    const char* shown;  // after the coordinate key filter
    float multiplier;
    double length;
  };
  // Every keystroke is a change: the values are those of the last valid
  // text on the way ("1" of "1e", "65.53" of "65.536").
  const Case cases[] = {
      {"2,5", "2.5", 2.5f, 2.5},
      {"abc", "", 1.5f, 7.0},
      {"1e", "1e", 1.0f, 1.0},
      {"65.535", "65.535", 65.535f, 65.535},
      {"65.536", "65.536", 65.53f, 65.536},
      {"-1", "-1", 1.5f, -1.0},
      {"0", "0", 0.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeLineTool tool(TLineWindow::Single);
    tool.Style.Multiplier = 1.5f;
    tool.Length = 7.0;
    Run(tool, [&](TLatchDialog& d) {
      // Both fields pass through the same key filter, so one expected text serves for both: a
      // comma becomes a point and letters such as "abc" are dropped, while the "e" of "1e" gets
      // through and only makes the number invalid.
      for (const char* name : {"Mnoznik", "pDlugosc"}) {
        auto& box = d.Get<TComboBox>(name);
        box.SetFocus();
        // Emptying the box is a change too. It must not reach the tool as a zero: in the "abc"
        // case the box stays empty and the tool keeps 1.5 and 7.0.
        box.SetText("");
        box.SendText(c.typed);
        EXPECT_EQ(box.Text(), c.shown) << name;
      }
      Close(d);
    });
    EXPECT_FLOAT_EQ(tool.Style.Multiplier, c.multiplier);
    EXPECT_DOUBLE_EQ(tool.Length, c.length);
  }
}

TEST_F(ObjDialogsTest, CommandButtonsCloseWithTheirCodes) {
  struct Case {
    TLineWindow kind;
    const char* button;
    int result;
  };
  // The same button name can mean different things: in these windows SpeedButton4 closes with a
  // command code, whereas in the circle window it chooses a mode and leaves the window open.
  const Case cases[] = {
      {TLineWindow::Loop, "SpeedButton4", kExtraArc},
      {TLineWindow::Loop, "SpeedButton5", kExtraCloseLoop},
      {TLineWindow::Loop, "SpeedButton6", kExtraCloseSquare},
      {TLineWindow::Single, "SpeedButton4", kExtraArc},
      {TLineWindow::Modify, "ToBaseLineSB", kExtraToBaseLine},
  };
  // Needed for the last case, as ToBaseLineSB is enabled only while the view has a base line. The
  // other buttons do not mind it.
  AddBaseLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    FakeLineTool tool(c.kind);
    // Fill does not call Close, so the click alone has to end ShowModal and supply its result.
    EXPECT_EQ(Run(tool, [&](TLatchDialog& d) { d.Get<TSpeedButton>(c.button).Click(); }), c.result);
  }
}

// "Zamknij do czołówek": the fields become C1 and C2, OK asks the loop
// tool's check and gives 111; a refused pair is told and the window stays.
// The mode is remembered: the window opens in it again.
TEST_F(ObjDialogsTest, ClosingByDistancesIsEntryModeEight) {
  FakeLineTool tool(TLineWindow::Loop);
  tool.CloseMessage = "Odległości nie sięgają pierwszego punktu";
  // Held outside Run so that the test decides when the window is reused and when a new one is
  // made.
  std::unique_ptr<TLatchDialog> window;
  const int refused = Run(tool, window, [&](TLatchDialog& d) {
    d.Get<TSpeedButton>("CloseCSB").Click();
    EXPECT_TRUE(d.Get<TSpeedButton>("CloseCSB").Down());
    EXPECT_FALSE(d.Get<TSpeedButton>("SBXY").Down());
    EXPECT_EQ(d.Get<TLabel>("LabelX").Caption(), "C1:");
    EXPECT_EQ(d.Get<TLabel>("LabelY").Caption(), "C2:");
    d.Get<TEdit>("EditX").SetText("3");
    d.Get<TEdit>("EditY").SetText("4");
    // The answer must be waiting before OK is clicked, because the message box opens and is
    // answered within that click.
    responder.AnswerMessageBox(IDOK);
    d.Get<TBitBtn>("btOK").Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    Close(d);
  });
  EXPECT_EQ(refused, kLatchClose);
  // Exactly one pair: OK asked the tool once, and closing the window afterwards did not ask it
  // again.
  EXPECT_EQ(tool.Distances, (std::vector<std::pair<double, double>>{{3, 4}}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Błąd: Odległości nie sięgają pierwszego punktu"});
  EXPECT_EQ(tool.EntryMode, kEntryExtra);

  // A new window opens in the remembered mode as well.
  tool.CloseMessage.clear();
  // With the window gone, Run has to create another. The button can then be down only because Run
  // passed on the entry mode stored in the tool.
  window.reset();
  const int accepted = Run(tool, window, [&](TLatchDialog& d) {
    EXPECT_TRUE(d.Get<TSpeedButton>("CloseCSB").Down());
    EXPECT_EQ(d.Get<TLabel>("LabelX").Caption(), "C1:");
    d.Get<TEdit>("EditX").SetText("5");
    d.Get<TEdit>("EditY").SetText("6");
    d.Get<TBitBtn>("btOK").Click();
  });
  EXPECT_EQ(accepted, kExtraCloseDistances);
  EXPECT_EQ(tool.Distances.back(), (std::pair<double, double>{5, 6}));

  // Another entry mode ends mode 8.
  const int plain = Run(tool, window, [&](TLatchDialog& d) {
    d.Get<TSpeedButton>("SBXY").Click();
    EXPECT_FALSE(d.Get<TSpeedButton>("CloseCSB").Down());
    d.Get<TBitBtn>("btOK").Click();
  });
  EXPECT_EQ(plain, kLatchOk);
  window->SetKrzyz(nullptr);
}

// "Odłożenie równoległe" and "Dociągnięcie do linii bazowej" need a base
// line; a remembered parallel mode without one falls back to X, Y.
TEST_F(ObjDialogsTest, BaseLineCommandsNeedABaseLine) {
  // Single lines carry the parallel button and the modify window carries the one that pulls to the
  // base line. Two tools are kept, so that the entry mode remembered by one does not reach the
  // other.
  FakeLineTool single(TLineWindow::Single);
  FakeLineTool modify(TLineWindow::Modify);
  Run(single, [&](TLatchDialog& d) {
    EXPECT_FALSE(d.Get<TSpeedButton>("SBOdR").Enabled());
    Close(d);
  });
  Run(modify, [&](TLatchDialog& d) {
    EXPECT_EQ(d.Caption(), "Edycja");
    EXPECT_FALSE(d.Get<TSpeedButton>("ToBaseLineSB").Enabled());
    Close(d);
  });

  AddBaseLine();
  // Run makes a new window here, after the base line was added, so the button is enabled from the
  // start. In this mode the two coordinate fields are renamed to left and right.
  const int parallel = Run(single, [&](TLatchDialog& d) {
    auto& odr = d.Get<TSpeedButton>("SBOdR");
    EXPECT_TRUE(odr.Enabled());
    odr.Click();
    EXPECT_EQ(d.Get<TLabel>("LabelX").Caption(), "Lewo:");
    EXPECT_EQ(d.Get<TLabel>("LabelY").Caption(), "Prawo:");
    d.Get<TEdit>("EditX").SetText("2");
    d.Get<TEdit>("EditY").SetText("0");
    d.Get<TBitBtn>("btOK").Click();
  });
  EXPECT_EQ(parallel, kExtraParallel);
  EXPECT_EQ(single.EntryMode, kEntryExtra);
  // The parallel mode and the closing by distances share the value kEntryExtra. The empty list
  // shows that OK in this window does not run the loop's check by mistake.
  EXPECT_TRUE(single.Distances.empty());
  Run(single, [&](TLatchDialog& d) {
    EXPECT_TRUE(d.Get<TSpeedButton>("SBOdR").Down());
    EXPECT_EQ(d.Get<TLabel>("LabelX").Caption(), "Lewo:");
    Close(d);
  });
  Run(modify, [&](TLatchDialog& d) {
    EXPECT_TRUE(d.Get<TSpeedButton>("ToBaseLineSB").Enabled());
    Close(d);
  });

  // The tool still remembers kEntryExtra from the runs above. With the base line gone the new
  // window is asked for a mode it cannot offer, and has to open in X, Y instead.
  view->SetPaintInPaint(nullptr);
  Run(single, [&](TLatchDialog& d) {
    EXPECT_EQ(d.InputMode(), kEntryXY);
    EXPECT_FALSE(d.Get<TSpeedButton>("SBOdR").Down());
    EXPECT_EQ(d.Get<TLabel>("LabelX").Caption(), "X:");
    Close(d);
  });
}

TEST_F(ObjDialogsTest, CircleWindowShowsAndSetsTheMode) {
  const char* buttons[] = {"SpeedButton4", "SpeedButton5", "SpeedButton6"};
  const char* hints[] = {"Środek, promień", "Średnica", "3 punkty"};
  // Each mode gets a new tool and window, so the button that is down on show comes from the tool's
  // Mode and not from an earlier click.
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    FakeLineTool tool(TLineWindow::Circle);
    tool.Mode = mode;
    Run(tool, [&](TLatchDialog& d) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.Get<TSpeedButton>(buttons[i]).Down(), i == mode) << buttons[i];
        EXPECT_EQ(d.Get<TSpeedButton>(buttons[i]).Hint(), hints[i]);
      }
      // Choosing a mode changes the tool and keeps the window open; the
      // snap mode's button stays down.
      const int next = (mode + 2) % 3;
      // The formula above always picks another mode: 0 goes to 2, 1 to 0 and 2 to 1. The click is
      // therefore a real change, and over the three rounds each button is clicked once.
      d.Get<TSpeedButton>(buttons[next]).Click();
      EXPECT_EQ(tool.Mode, next);
      EXPECT_TRUE(d.Get<TSpeedButton>(buttons[next]).Down());
      EXPECT_FALSE(d.Get<TSpeedButton>(buttons[mode]).Down());
      EXPECT_TRUE(d.Get<TSpeedButton>("SBWszystko").Down());
      EXPECT_EQ(d.ModalResult(), mrNone);
      Close(d);
    });
  }
}

TEST_F(ObjDialogsTest, ToolsIn3DShowTheThirdCoordinate) {
  struct Case {
    TLineWindow kind;
    // Tests the form's class with a dynamic_cast, since the 3D forms all have the caption "Edycja"
    // and cannot be told apart by it.
    std::function<bool(TLatchDialog*)> is3d;
  };
  const Case cases[] = {
      {TLineWindow::Loop, [](TLatchDialog* d) { return dynamic_cast<TLiniaSpecjalna3dD*>(d) != nullptr; }},
      {TLineWindow::Single, [](TLatchDialog* d) { return dynamic_cast<TLiniaSpecjalnaSingle3dD*>(d) != nullptr; }},
      {TLineWindow::Arc, [](TLatchDialog* d) { return dynamic_cast<TLukSpecjalny3dD*>(d) != nullptr; }},
      {TLineWindow::Circle, [](TLatchDialog* d) { return dynamic_cast<TOkragSpecjalny3dD*>(d) != nullptr; }},
      {TLineWindow::Modify, [](TLatchDialog* d) { return dynamic_cast<TLiniaModify3dD*>(d) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    FakeLineTool tool(c.kind);
    // Must come before Run, because the tool's CreateDialog looks at the option only when it
    // builds the window.
    tool.SetOption(true);
    tool.Style.Multiplier = 3.0f;
    std::unique_ptr<TLatchDialog> window;
    const int result = Run(tool, window, [&](TLatchDialog& d) {
      EXPECT_TRUE(c.is3d(&d));
      EXPECT_EQ(d.Caption(), "Edycja");
      EXPECT_TRUE(d.Get<TEdit>("EditZ").Visible());
      EXPECT_EQ(d.Get<TLabel>("LabelZ").Caption(), "Z:");
      EXPECT_TRUE(d.Get<TLabel>("LabelZ").Visible());
      EXPECT_FALSE(d.Get<TSpeedButton>("ClipPasteSB").Visible());
      if (c.kind != TLineWindow::Modify) {
        EXPECT_EQ(d.Get<TComboBox>("Mnoznik").Text(), "3");
      }
      d.Get<TEdit>("EditZ").SetText("7.5");
      d.Get<TBitBtn>("btOK").Click();
    });
    EXPECT_EQ(result, kLatchOk);
    // Z is read from the window after it has closed, which is why the window is kept outside Run.
    // OK has turned the text "7.5" into the number by then.
    EXPECT_DOUBLE_EQ(window->Z, 7.5);
    window->SetKrzyz(nullptr);
  }
}

// Tab runs through the rows as they stand; Enter goes on to the next
// field; Escape aborts.
TEST_F(ObjDialogsTest, LineWindowWorksFromTheKeyboard) {
  FakeLineTool tool(TLineWindow::Loop);
  std::vector<std::string> order;
  const int result = Run(tool, [&](TLatchDialog& d) {
    d.Get<TEdit>("EditX").SetFocus();
    // Ten Tabs make one full round from EditX back to EditX. The active control is asked for anew
    // each time, because the key has to go to the control that has the focus now.
    for (int i = 0; i < 10; ++i) {
      auto* focused = dynamic_cast<TWinControl*>(d.ActiveControl());
      ASSERT_NE(focused, nullptr);
      focused->SendKey(VK_TAB);
      order.push_back(d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "");
    }
    d.Get<TComboBox>("TypLini").SetFocus();
    // Enter in a list moves on to the next row and does not act as OK, so the window is still open
    // for the Escape that follows.
    d.Get<TComboBox>("TypLini").SendKey(VK_RETURN);
    EXPECT_TRUE(d.Get<TComboBox>("Grubosc").Focused());
    EXPECT_EQ(d.ModalResult(), mrNone);
    d.Get<TComboBox>("Grubosc").SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(result, kLatchAbort);
  EXPECT_EQ(order, (std::vector<std::string>{"EditY", "btOK", "SpeedButton1", "SpeedButton2", "SpeedButton3",
                                             "TypLini", "Grubosc", "Mnoznik", "pDlugosc", "EditX"}));
}

// --- Text and symbol windows ------------------------------------------------------

// The window shows the tool's values; the angle to hundredths of the unit
// (halves to the even one). Showing sets nothing on the tool: the angle it
// keeps is its exact one, not the rounded one shown.
TEST_F(ObjDialogsTest, TextWindowShowsTheToolWithoutChangingIt) {
  // Angles in degrees and the text expected after rounding to hundredths. 359.999 becomes 360 and
  // is not turned into 0, 0.004 rounds down to 0, a negative angle keeps its sign, and zeros at
  // the end are dropped.
  struct Case {
    double degrees;
    const char* shown;
  };
  const Case cases[] = {{12.3456, "12.35"}, {-30, "-30"}, {0, "0"}, {359.999, "360"}, {0.004, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    FakeTextTool tool;
    // The tool keeps its angle in radians as a float, and the window converts it with the
    // FullAngle setting, here 360. The copy on the next line is what the exact comparison at the
    // end relies on.
    tool.Angle = static_cast<float>(c.degrees * std::numbers::pi / 180.0);
    const float angle = tool.Angle;
    tool.Angled = true;
    tool.Height = 2.5f;
    tool.Justification = 3;
    tool.Underline = true;
    tool.Reference = true;
    tool.Text = "Dz. 125/3";
    std::unique_ptr<TLatchDialog> window = MakeNapisD();
    Run(tool, window, [&](TLatchDialog& d) {
      EXPECT_EQ(d.Caption(), "Tekst");
      EXPECT_EQ(d.HelpContext(), 444);
      EXPECT_TRUE(d.Get<TCheckBox>("Kat").Checked());
      EXPECT_EQ(d.Get<TEdit>("KatW").Text(), c.shown);
      EXPECT_EQ(d.Get<TEdit>("Hght").Text(), "2.5");
      EXPECT_EQ(d.Get<TJustyfikacja>("Just").Justyfikacja(), 3);
      EXPECT_TRUE(d.Get<TCheckBox>("Underln").Checked());
      EXPECT_TRUE(d.Get<TCheckBox>("Odn").Checked());
      EXPECT_EQ(d.Get<TEdit>("Text").Text(), "Dz. 125/3");
      EXPECT_TRUE(d.Get<TEdit>("Text").Focused());
      Close(d);
    });
    // Calls shows that no setter ran, and the exact comparison shows that the angle was not
    // replaced by its rounded form. Two checks are worth having because the difference between the
    // two angles can be very small.
    EXPECT_TRUE(tool.Calls.empty());
    EXPECT_EQ(tool.Angle, angle);
    window->SetKrzyz(nullptr);
  }
}

TEST_F(ObjDialogsTest, TextWindowDisablesWhatTheSublayerFixes) {
  struct Case {
    // True means that the user may change the value. The first three cases forbid one thing each,
    // so a flag wired to the wrong control shows up, and the last forbids all three together.
    bool angle, height, justification;
  };
  const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    FakeTextTool tool;
    tool.AngleAllowed = c.angle;
    tool.HeightAllowed = c.height;
    tool.JustificationAllowed = c.justification;
    // An eighth of the full circle, shown as 45 with FullAngle at 360. It is not zero, so an
    // emptied or reset field would be noticed.
    tool.Angle = static_cast<float>(std::numbers::pi / 4);
    std::unique_ptr<TLatchDialog> window = MakeNapisD();
    Run(tool, window, [&](TLatchDialog& d) {
      EXPECT_EQ(d.Get<TCheckBox>("Kat").Enabled(), c.angle);
      EXPECT_EQ(d.Get<TEdit>("KatW").Enabled(), c.angle);
      // A fixed angle is still shown.
      EXPECT_EQ(d.Get<TEdit>("KatW").Text(), "45");
      EXPECT_EQ(d.Get<TEdit>("Hght").Enabled(), c.height);
      EXPECT_EQ(d.Get<TJustyfikacja>("Just").Enabled(), c.justification);
      Close(d);
    });
    window->SetKrzyz(nullptr);
  }
}

TEST_F(ObjDialogsTest, TextWindowChangesGoToTheTool) {
  FakeTextTool tool;
  // The angle field now works in grads: 100 of 400 is a quarter turn, so the tool must receive pi
  // / 2. The fixture's destructor restores the old setting.
  KrzyzConf().FullAngle = 400.0;
  std::unique_ptr<TLatchDialog> window = MakeNapisD();
  Run(tool, window, [&](TLatchDialog& d) {
    auto& katW = d.Get<TEdit>("KatW");
    katW.SetFocus();
    // Selecting the old text makes the typed characters replace it. SendText goes key by key
    // through the filter, whereas SetText further down puts in the whole text at once, so "1e"
    // does not pass through a valid "1" on the way.
    katW.SelectAll();
    katW.SendText("1x00");  // a letter is dropped: 100 grads
    EXPECT_EQ(katW.Text(), "100");
    EXPECT_FLOAT_EQ(tool.Angle, static_cast<float>(std::numbers::pi / 2));
    katW.SetText("1e");  // not a number: the last angle stays
    EXPECT_FLOAT_EQ(tool.Angle, static_cast<float>(std::numbers::pi / 2));

    auto& hght = d.Get<TEdit>("Hght");
    hght.SetText("abc");
    EXPECT_FLOAT_EQ(tool.Height, 1.0f);
    hght.SetText("3.5");
    EXPECT_FLOAT_EQ(tool.Height, 3.5f);

    d.Get<TCheckBox>("Kat").Click();
    EXPECT_TRUE(tool.Angled);

    auto& text = d.Get<TEdit>("Text");
    // Forgets the setters called so far, so that the list checked below holds only what the two
    // typed characters caused.
    tool.Calls.clear();
    text.SetFocus();
    text.SendText("ab");
    EXPECT_EQ(tool.Text, "ab");
    EXPECT_EQ(tool.Calls, (std::vector<std::string>{"SetText", "SetText"}));

    // "Odnośnik" ticks "Podkreślenie" (which turns the underline on);
    // unticking it leaves the underline.
    auto& odn = d.Get<TCheckBox>("Odn");
    auto& underln = d.Get<TCheckBox>("Underln");
    odn.Click();
    EXPECT_TRUE(tool.Reference);
    EXPECT_TRUE(underln.Checked());
    EXPECT_TRUE(tool.Underline);
    odn.Click();
    EXPECT_FALSE(tool.Reference);
    EXPECT_TRUE(underln.Checked());
    EXPECT_TRUE(tool.Underline);
    // The underline is not locked to the reference: it can be taken off by itself once the
    // reference is gone.
    underln.Click();
    EXPECT_FALSE(tool.Underline);
    Close(d);
  });
  window->SetKrzyz(nullptr);
}

// Opened again, the window shows the tool's angle afresh and still sets
// nothing; only an edit of the field turns the text.
TEST_F(ObjDialogsTest, ReopenedTextWindowLeavesTheAngleUntilEdited) {
  FakeTextTool tool;
  tool.Angle = 0.123456f;
  std::unique_ptr<TLatchDialog> window = MakeNapisD();
  Run(tool, window, [&](TLatchDialog& d) { Close(d); });
  // Changed behind the closed window's back. About 37.4898 degrees, it has to appear as 37.49, and
  // writing that rounded value back would give a slightly different float.
  tool.Angle = 0.654321f;
  Run(tool, window, [&](TLatchDialog& d) {
    EXPECT_EQ(d.Get<TEdit>("KatW").Text(), "37.49");
    Close(d);
  });
  EXPECT_EQ(tool.Angle, 0.654321f);
  EXPECT_TRUE(tool.Calls.empty());
  Run(tool, window, [&](TLatchDialog& d) {
    // Putting a text into the field counts as an edit, so this time the angle goes to the tool:
    // 37.5 degrees, and no longer the exact value it had.
    d.Get<TEdit>("KatW").SetText("37.5");
    Close(d);
  });
  EXPECT_FLOAT_EQ(tool.Angle, static_cast<float>(37.5 * std::numbers::pi / 180.0));
  window->SetKrzyz(nullptr);
}

// Tab runs through the text window's rows after the snapping controls;
// Enter goes on; a digit typed to open the window goes to the first
// coordinate, which then has the focus instead of the text.
TEST_F(ObjDialogsTest, TextWindowWorksFromTheKeyboard) {
  FakeTextTool tool;
  std::unique_ptr<TLatchDialog> window = MakeNapisD();
  std::vector<std::string> order;
  Run(tool, window, [&](TLatchDialog& d) {
    // The walk starts from the text field, which has the focus on show, and goes through the
    // snapping controls to the first rows of the window's own. Eight steps do not close the
    // circle, so the remaining rows are not checked here.
    for (int i = 0; i < 8; ++i) {
      auto* focused = dynamic_cast<TWinControl*>(d.ActiveControl());
      ASSERT_NE(focused, nullptr);
      focused->SendKey(VK_TAB);
      order.push_back(d.ActiveControl() != nullptr ? d.ActiveControl()->Name() : "");
    }
    d.Get<TEdit>("Hght").SetFocus();
    d.Get<TEdit>("Hght").SendKey(VK_RETURN);
    EXPECT_TRUE(d.Get<TJustyfikacja>("Just").Focused());
    // Leaves the focus on another field before closing. The later openings then prove that the
    // window sets its focus each time it is shown.
    d.Get<TEdit>("EditX").SetFocus();
    Close(d);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"EditX", "EditY", "btOK", "SpeedButton1", "SpeedButton2",
                                             "SpeedButton3", "Kat", "KatW"}));

  // Works for the next opening only: the run after that one finds the focus in the text again.
  window->SetFirstFieldText("5");
  Run(tool, window, [&](TLatchDialog& d) {
    EXPECT_TRUE(d.Get<TEdit>("EditX").Focused());
    EXPECT_EQ(d.Get<TEdit>("EditX").Text(), "5");
    Close(d);
  });
  // Opened again without a digit: the text has the focus; Escape aborts.
  EXPECT_EQ(Run(tool, window,
                [&](TLatchDialog& d) {
                  EXPECT_TRUE(d.Get<TEdit>("Text").Focused());
                  d.Get<TEdit>("Text").SendKey(VK_ESCAPE);
                }),
            kLatchAbort);
  // Enter in the text confirms it: the window closes as "Zamknij" does and
  // the tool goes on placing the text.
  EXPECT_EQ(Run(tool, window,
                [&](TLatchDialog& d) {
                  EXPECT_TRUE(d.Get<TEdit>("Text").Focused());
                  d.Get<TEdit>("Text").SendKey(VK_RETURN);
                }),
            kLatchClose);
}

TEST_F(ObjDialogsTest, SymbolWindowListsTheLibraryAndShowsTheName) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // The second name is in no library entry. The window then shows an empty name, but does not
  // clear the name held by the tool.
  const Case cases[] = {{"DRZEWO", "DRZEWO"}, {"BRAK", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextTool tool;
    tool.SymbolName = c.name;
    tool.Height = 4.0f;
    std::unique_ptr<TLatchDialog> window = MakeSymbolD();
    Run(tool, window, [&](TLatchDialog& d) {
      EXPECT_EQ(d.Caption(), "Symbol");
      EXPECT_EQ(d.HelpContext(), 445);
      EXPECT_EQ(d.Get<TLabel>("Label1").Caption(), "Wielkość:");
      EXPECT_EQ(d.Get<TEdit>("Hght").Hint(), "Wielkość");
      EXPECT_EQ(d.Get<TEdit>("Hght").Text(), "4");
      auto& symbol = d.Get<TComboBox>("Symbol");
      ASSERT_EQ(symbol.Items().Count(), 2);
      // Alphabetical order, although the library file was written with KRZ first.
      EXPECT_EQ(symbol.Items()[0], "DRZEWO");
      EXPECT_EQ(symbol.Items()[1], "KRZ");
      EXPECT_EQ(symbol.Text(), c.shown);
      // Checked inside the run, before the selection below makes the first legitimate call.
      EXPECT_TRUE(tool.Calls.empty());
      symbol.UserSelect(1);
      EXPECT_EQ(tool.SymbolName, "KRZ");
      Close(d);
    });
    // Enter in the symbol's name confirms it: closed as by "Zamknij".
    EXPECT_EQ(Run(tool, window, [&](TLatchDialog& d) { d.Get<TComboBox>("Symbol").SendKey(VK_RETURN); }),
              kLatchClose);
    window->SetKrzyz(nullptr);
  }
}

// --- Edit dialogs ---------------------------------------------------------------------

class EditDialogsTest : public ObjDialogsTest {
protected:
  // The next edit dialog is handed to Fill.
  void OnDialog(std::function<void(TForm&)> Fill) { responder.AnswerForm(std::move(Fill), "Edycja"); }
  // Types Text into the named edit, replacing what it held.
  static void Type(TForm& F, const char* Name, const std::string& Text) {
    // Types through the keyboard path, so the field's key filter applies. Tests that need a text
    // the filter would not let through use SetText instead.
    auto& e = F.Get<TEdit>(Name);
    e.SetFocus();
    e.SelectAll();
    e.SendText(Text);
  }
};

TEST_F(EditDialogsTest, TextDialogShowsAndReturnsTheValues) {
  // The structure goes in and comes out: the dialog shows its values, and writes to it only when
  // OK succeeds. The same v is used for the cancelled run below.
  TTextEditValues v;
  v.Height = 2.5f;
  v.Angle = static_cast<float>(12.3456 * std::numbers::pi / 180.0);
  v.Text = "Dz. 125";
  v.Justification = 3;
  v.Underline = true;
  OnDialog([](TForm& f) {
    EXPECT_EQ(f.Get<TLabel>("Label1").Caption(), "Wys.:");
    EXPECT_EQ(f.Get<TEdit>("Hght").Text(), "2.5");
    // Unrounded, as far as a single keeps it.
    EXPECT_EQ(f.Get<TEdit>("KatW").Text().substr(0, 7), "12.3456");
    EXPECT_EQ(f.Get<TEdit>("Text").Text(), "Dz. 125");
    EXPECT_EQ(f.Get<TJustyfikacja>("Just").Justyfikacja(), 3);
    EXPECT_TRUE(f.Get<TEdit>("Hght").Focused());
    // Neither a minus sign nor a letter gets in.
    Type(f, "Hght", "-3x.5");
    EXPECT_EQ(f.Get<TEdit>("Hght").Text(), "3.5");
    Type(f, "KatW", "-90a");
    EXPECT_EQ(f.Get<TEdit>("KatW").Text(), "90");
    // Ticking the reference also ticks the underline. That was on already, so both must be on in
    // the result.
    f.Get<TCheckBox>("Odn").Click();
    Type(f, "Text", "Nowy");
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  ASSERT_TRUE(RunNapisEditD(false, v));
  EXPECT_FLOAT_EQ(v.Height, 3.5f);
  EXPECT_FLOAT_EQ(v.Angle, static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(v.Text, "Nowy");
  EXPECT_TRUE(v.Reference);
  EXPECT_TRUE(v.Underline);
  EXPECT_EQ(v.Justification, 3);

  // Cancel leaves the values.
  OnDialog([](TForm& f) {
    Type(f, "Text", "Inny");
    f.Get<TBitBtn>("BitBtn2").Click();
  });
  EXPECT_FALSE(RunNapisEditD(false, v));
  EXPECT_EQ(v.Text, "Nowy");
}

// Each wrong field is told in a "Błąd" box, gets the focus and keeps the
// dialog open; the next fix lets it close.
TEST_F(EditDialogsTest, TextDialogsRefuseWrongFields) {
  // Texts of exactly the permitted length, 47 without a reference and 39 with one. The cases add
  // one more character to go just over the limit.
  const std::string t47(47, 'a');
  const std::string t39(39, 'a');
  struct Case {
    bool fraction;
    bool reference;
    std::string height, angle, text, denominator;
    const char* message;
    const char* focused;
  };
  // For fractions the separator counts too: 23 + 1 + 24 = 48 is over 47, and with a reference 19 +
  // 1 + 20 = 40 is over 39. If the sum is too long the focus goes to the numerator, whereas an
  // empty part gets the focus itself.
  const Case cases[] = {
      {false, false, ".", "0", "a", "", "Wysokosc nie jest liczbą rzeczywistą.", "Hght"},
      {false, false, "", "0", "a", "", "Wysokosc nie jest liczbą rzeczywistą.", "Hght"},
      {false, false, "1", "1..2", "a", "", "Kąt nie jest liczbą rzeczywistą.", "KatW"},
      {false, false, "1", "0", "", "", "Tekst nie może być pusty", "Text"},
      {false, false, "1", "0", t47 + "b", "", "Tekst jest za długi (najwyżej 47 znaków)", "Text"},
      {false, true, "1", "0", t39 + "b", "", "Tekst jest za długi (najwyżej 39 znaków)", "Text"},
      {true, false, "1", "0", "", "", "Tekst licznika nie może być pusty", "Text"},
      {true, false, "1", "0", "12", "", "Tekst mianownika nie może być pusty", "Mianownik"},
      {true, false, "1", "0", std::string(23, '1'), std::string(24, '2'),
       "Licznik i mianownik są za długie (razem z separatorem najwyżej 47 znaków)", "Text"},
      {true, true, "1", "0", std::string(19, '1'), std::string(20, '2'),
       "Licznik i mianownik są za długie (razem z separatorem najwyżej 39 znaków)", "Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TTextEditValues v;
    v.Reference = c.reference;
    // No case types a 9, so finding it afterwards proves that a refused and then cancelled dialog
    // wrote nothing back.
    v.Height = 9.0f;
    OnDialog([&](TForm& f) {
      f.Get<TEdit>("Hght").SetText(c.height);
      f.Get<TEdit>("KatW").SetText(c.angle);
      f.Get<TEdit>("Text").SetText(c.text);
      // The denominator's field is asked for only in the fraction form of the dialog.
      if (c.fraction) f.Get<TEdit>("Mianownik").SetText(c.denominator);
      f.Get<TBitBtn>("BitBtn1").Click();
      EXPECT_EQ(f.ModalResult(), mrNone);
      EXPECT_TRUE(f.Get<TWinControl>(c.focused).Focused());
      // The refusal left the dialog open, so it must be cancelled here for the dialog function to
      // return.
      f.Get<TBitBtn>("BitBtn2").Click();
    });
    responder.AnswerMessageBox(IDOK);
    EXPECT_FALSE(RunNapisEditD(c.fraction, v));
    ASSERT_FALSE(responder.Shown().empty());
    EXPECT_EQ(responder.Shown().back().caption, "Błąd");
    EXPECT_EQ(responder.Shown().back().text, c.message);
    EXPECT_FLOAT_EQ(v.Height, 9.0f);
  }
}

TEST_F(EditDialogsTest, FractionAtTheLimitIsTakenWithBothParts) {
  TTextEditValues v;
  v.Text = "1";
  v.Denominator = "2";
  OnDialog([](TForm& f) {
    EXPECT_EQ(f.Get<TLabel>("Label3").Caption(), "Licznik");
    EXPECT_EQ(f.Get<TLabel>("Label4").Caption(), "Mianownik");
    EXPECT_EQ(f.Get<TEdit>("Text").Text(), "1");
    EXPECT_EQ(f.Get<TEdit>("Mianownik").Text(), "2");
    // Exactly at the limit: 23 + 1 + 23 = 47 characters with the separator. One more is refused in
    // the test before this one.
    f.Get<TEdit>("Text").SetText(std::string(23, '1'));
    f.Get<TEdit>("Mianownik").SetText(std::string(23, '2'));
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  ASSERT_TRUE(RunNapisEditD(true, v));
  EXPECT_EQ(v.Text, std::string(23, '1'));
  EXPECT_EQ(v.Denominator, std::string(23, '2'));
}

TEST_F(EditDialogsTest, SymbolDialogListsTheLibraryAndRefusesALongName) {
  TSymbolEditValues v;
  v.Height = 2.0f;
  v.Name = "KRZ";
  OnDialog([](TForm& f) {
    auto& symbol = f.Get<TComboBox>("Symbol");
    EXPECT_EQ(symbol.Items().Count(), 2);
    EXPECT_EQ(symbol.Text(), "KRZ");
    EXPECT_EQ(f.Get<TEdit>("Hght").Text(), "2");
    EXPECT_TRUE(f.Get<TEdit>("Hght").Focused());
    // One character over the limit of 25. The dialog stays open with the focus on the name, and
    // the second OK with 25 characters closes it. The name need not be in the library: only its
    // length is checked here.
    symbol.SetText(std::string(26, 'S'));
    f.Get<TBitBtn>("BitBtn1").Click();
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_TRUE(symbol.Focused());
    symbol.SetText(std::string(25, 'S'));
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  responder.AnswerMessageBox(IDOK);
  ASSERT_TRUE(RunSymbolEditD(v));
  EXPECT_EQ(v.Name, std::string(25, 'S'));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Błąd: Nazwa symbolu jest za długa (najwyżej 25 znaków)"});
}

TEST_F(EditDialogsTest, EnterIsOkAndEscapeCancels) {
  TSymbolEditValues v;
  v.Name = "KRZ";
  OnDialog([](TForm& f) {
    f.Get<TEdit>("Hght").SetText("5");
    f.Get<TEdit>("Hght").SendKey(VK_RETURN);
  });
  ASSERT_TRUE(RunSymbolEditD(v));
  EXPECT_FLOAT_EQ(v.Height, 5.0f);
  // Escape has to drop the 6, so the height remains the 5 that Enter confirmed in the first run.
  OnDialog([](TForm& f) {
    f.Get<TEdit>("Hght").SetText("6");
    f.Get<TEdit>("Hght").SendKey(VK_ESCAPE);
  });
  EXPECT_FALSE(RunSymbolEditD(v));
  EXPECT_FLOAT_EQ(v.Height, 5.0f);
}

// Tab runs through the fields as they stand on the screen.
TEST_F(EditDialogsTest, TabFollowsTheScreen) {
  // Each run function makes its own values and opens one dialog. The last name in the order is the
  // first control again, so each case is a full round.
  struct Case {
    std::function<bool()> run;
    const char* first;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {[] {
         TTextEditValues v;
         return RunNapisEditD(false, v);
       },
       "Hght", {"KatW", "Just", "Odn", "Underln", "Text", "BitBtn1", "BitBtn2", "Hght"}},
      {[] {
         TTextEditValues v;
         return RunNapisEditD(true, v);
       },
       "Hght", {"KatW", "Just", "Odn", "Underln", "Text", "Mianownik", "BitBtn1", "BitBtn2", "Hght"}},
      {[] {
         TSymbolEditValues v;
         return RunSymbolEditD(v);
       },
       "Hght", {"KatW", "Symbol", "BitBtn1", "BitBtn2", "Hght"}},
      {[] {
         TLineStyleEditValues v;
         return RunLiniaEditD(v);
       },
       "TypLini", {"Grubosc", "Mnoznik", "BitBtn1", "BitBtn2", "TypLini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<std::string> order;
    OnDialog([&](TForm& f) {
      // The expected first control must have the focus on show, before the first Tab; otherwise
      // the whole order would be shifted.
      EXPECT_EQ(f.ActiveControl(), f.FindComponent(c.first));
      for (std::size_t i = 0; i < c.order.size(); ++i) {
        auto* focused = dynamic_cast<TWinControl*>(f.ActiveControl());
        ASSERT_NE(focused, nullptr);
        focused->SendKey(VK_TAB);
        order.push_back(f.ActiveControl() != nullptr ? f.ActiveControl()->Name() : "");
      }
      f.Get<TBitBtn>("BitBtn2").Click();
    });
    EXPECT_FALSE(c.run());
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(EditDialogsTest, LineDialogShowsPreviewsAndReturnsTheStyle) {
  TLineStyleEditValues v;
  // These two describe the sublayer and are used for the preview while the object has no style or
  // thickness of its own. LineDef is left null, so the list opens on "Domyślny".
  v.SublayerLineDef = LineManager().GetLineByName("2");
  v.SublayerThick = true;
  v.Multiplier = 1.5f;
  OnDialog([&](TForm& f) {
    auto& typ = f.Get<TComboBox>("TypLini");
    auto& linia = f.Get<TSpecialLine>("Linia");
    EXPECT_EQ(typ.Items()[0], "Domyślny");
    EXPECT_EQ(typ.ItemIndex(), 0);
    EXPECT_TRUE(typ.Focused());
    EXPECT_EQ(f.Get<TComboBox>("Mnoznik").Text(), "1.5");
    // "domyślna" over a sublayer of thick lines previews a thick line, of
    // the sublayer's style.
    EXPECT_EQ(linia.LineWidth(), 3);
    EXPECT_EQ(linia.LineDef(), v.SublayerLineDef);
    auto& grubosc = f.Get<TComboBox>("Grubosc");
    // Thickness 1 previews with a width of 1 and thickness 2 with 3. The default takes the
    // sublayer's, which is thick here and so gives 3 as well; the step through 1 makes sure that
    // the later 3 comes from the choice.
    grubosc.UserSelect(1);
    EXPECT_EQ(linia.LineWidth(), 1);
    grubosc.UserSelect(2);
    EXPECT_EQ(linia.LineWidth(), 3);
    typ.UserSelect(typ.Items().IndexOf("7"));
    EXPECT_EQ(linia.LineDef(), LineManager().GetLineByName("7"));
    auto& mnoznik = f.Get<TComboBox>("Mnoznik");
    mnoznik.SetFocus();
    mnoznik.SetText("");
    // The minus sign and the letter are dropped while typing, which leaves "2.5". This differs
    // from the tool's line window, where a minus sign does get into the field.
    mnoznik.SendText("-2x.5");
    EXPECT_EQ(mnoznik.Text(), "2.5");
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  ASSERT_TRUE(RunLiniaEditD(v));
  EXPECT_EQ(v.Thickness, 2);
  EXPECT_EQ(v.LineDef, LineManager().GetLineByName("7"));
  EXPECT_FLOAT_EQ(v.Multiplier, 2.5f);

  // Back to "Domyślny": no style of its own.
  OnDialog([&](TForm& f) {
    auto& typ = f.Get<TComboBox>("TypLini");
    EXPECT_EQ(typ.Text(), "7");
    EXPECT_EQ(f.Get<TComboBox>("Grubosc").ItemIndex(), 2);
    typ.UserSelect(0);
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  // The second run starts from the values returned by the first, so style "7" and thickness 2 are
  // there to be shown, and going back to index 0 must clear the style to null.
  ASSERT_TRUE(RunLiniaEditD(v));
  EXPECT_EQ(v.LineDef, nullptr);
}

TEST_F(EditDialogsTest, LineDialogRefusesAMultiplierItCannotKeep) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Two kinds of refusal: texts that are not numbers, and numbers above 65.535. Here the range is
  // checked on OK and told to the user, while the line window silently keeps the last valid value.
  const Case cases[] = {
      {"", "Mnożnik nie jest liczbą rzeczywistą."},
      {"1..5", "Mnożnik nie jest liczbą rzeczywistą."},
      {"65.536", "Mnożnik musi leżeć w przedziale od 0 do 65.535"},
      {"100", "Mnożnik musi leżeć w przedziale od 0 do 65.535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TLineStyleEditValues v;
    v.Multiplier = 1.0f;
    OnDialog([&](TForm& f) {
      auto& mnoznik = f.Get<TComboBox>("Mnoznik");
      // SetText puts in the text whole, without the key filter, so the check behind OK is tested
      // by itself.
      mnoznik.SetText(c.text);
      f.Get<TBitBtn>("BitBtn1").Click();
      EXPECT_EQ(f.ModalResult(), mrNone);
      EXPECT_TRUE(mnoznik.Focused());
      // The largest multiplier allowed. It is accepted in the same dialog, which shows that the
      // limit itself is included and that a refusal leaves the dialog usable.
      mnoznik.SetText("65.535");
      f.Get<TBitBtn>("BitBtn1").Click();
    });
    responder.AnswerMessageBox(IDOK);
    ASSERT_TRUE(RunLiniaEditD(v));
    EXPECT_FLOAT_EQ(v.Multiplier, 65.535f);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), std::string("Błąd: ") + c.message);
  }
}

}  // namespace
