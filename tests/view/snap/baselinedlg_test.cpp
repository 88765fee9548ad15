// The base-line window "Linia bazowa": what it shows and lets use with and
// without a base line, the measured length and the scale factor it gives,
// the key filter, the swap of the points, its results and keyboard, and the
// results the snapping window passes on when it opens it.
#include "view/snap/baselinedlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "view/snap/baseline.h"
#include "view/snap/latch.h"
#include "view/snap/latchdialog.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;

// More than two decimals on purpose: the caption must round it to 12.35 while the scale factor is
// worked out from the full value.
constexpr double kLength = 12.3456;

// A snapping tool bound to the view without being attached to it.
class TTestTool : public TLatchKrzyz {
public:
  TTestTool() : TLatchKrzyz(0, {}) {}
  // Sets only the pointer the tool reads; the view neither owns the tool nor knows of it, so the
  // fixture has to clear the pointer before the view goes.
  void UseView(TTvView* View) { view_ = View; }
};

class BaseLineDialogTest : public ::testing::Test {
protected:
  // The settings and the view configuration are in place before the view is made. The scratch
  // folder is a member, so it exists before this body asks for its path.
  BaseLineDialogTest() {
    EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(settings.Path() + "/tolvika.ini"));
    TvViewCfgCreate();
    view = std::make_unique<TTvView>();
    tool.UseView(view.get());
  }
  // The tool is a member and outlives the view reset here, so its pointer is cleared first. The
  // base-line dialog is reset for every test, so what one test installs does not reach the next.
  ~BaseLineDialogTest() override {
    tool.UseView(nullptr);
    view.reset();
    SetBaseLineDialog(nullptr);
    FreeGlobalnaKonfiguracja();
  }

  // A base line due east, kLength long.
  TBaseLine* AddBaseLine() {
    // X runs north and Y east, so a line due east differs only in Y. The view takes ownership; the
    // raw pointer returned is for use only until the next call puts another line in its place.
    auto line = std::make_unique<TBaseLine>(TRealPoint{0, 0}, TRealPoint{0, kLength});
    TBaseLine* p = line.get();
    view->SetPaintInPaint(std::move(line));
    return p;
  }
  // The window for the view, run modally with Fill as the user's actions
  // and MessageBoxes boxes answered OK; its result.
  int Run(std::function<void(TForm&)> Fill, int MessageBoxes = 0) {
    // ShowModal returns only when the window has closed, so the answers are queued before it. Each
    // Fill in these tests ends the window itself with a button or a key. The window is gone when
    // Run returns, so its controls can be checked only inside Fill.
    auto dialog = MakeForm<TBaseLineD>();
    dialog->ShowLength(view.get());
    responder.AnswerForm(std::move(Fill), "Linia bazowa");
    for (int i = 0; i < MessageBoxes; ++i) responder.AnswerMessageBox(IDOK);
    return dialog->ShowModal();
  }
  static void Type(TForm& F, const std::string& Text) {
    // The field starts with "0", so everything is selected for the typed text to replace it.
    // SendText passes the key filter, which SetText does not.
    auto& e = F.Get<TEdit>("Wyrownanie");
    e.SetFocus();
    e.SelectAll();
    e.SendText(Text);
  }
  // The responder's record also holds the forms shown; only the message boxes are kept, in order.
  // It grows through the whole test, so a loop must compare with the count before its own pass.
  std::vector<TShownModal> Messages() const {
    std::vector<TShownModal> out;
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m);
    return out;
  }

  // Declared first and so destroyed last, after the view and the scratch folder. Whatever it
  // reports through the callback fails the test.
  TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
  ScratchFolder settings;
  std::unique_ptr<TTvView> view;
  TTestTool tool;
};

TEST_F(BaseLineDialogTest, ShowsTheLengthAndLeavesUsableWhatTheBaseLineAllows) {
  struct Case {
    const char* name;
    bool baseLine;
    const char* length;
  };
  // The case without a line must come first: both cases share one view, and a line once added
  // stays there.
  const Case cases[] = {
      {"no base line", false, ""},
      // Two decimals whatever the document's setting.
      {"base line", true, " Długość 12.35 [m]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBaseLine* line = c.baseLine ? AddBaseLine() : nullptr;
    EXPECT_EQ(Run([&](TForm& f) {
                EXPECT_EQ(f.Get<TLabel>("Length").Caption(), c.length);
                EXPECT_EQ(f.Get<TLabel>("Label1").Caption(), "Wyrównanie:");
                EXPECT_EQ(f.Get<TEdit>("Wyrownanie").Text(), "0");
                for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"})
                  EXPECT_TRUE(f.Get<TControl>(name).Enabled()) << name;
                // These three act on an existing line, so they are disabled without one. The four
                // buttons above stay usable, since pointing or entering is how a line is obtained.
                for (const char* name : {"Wyrownanie", "PointSwap", "DelButton"})
                  EXPECT_EQ(f.Get<TControl>(name).Enabled(), c.baseLine) << name;
                const std::pair<const char*, const char*> captions[] = {
                    {"BitBtn1", "OK"},  {"BitBtn2", "Anuluj"},          {"BitBtn3", "Wskaż"},
                    {"BitBtn4", "Wprowadź"}, {"PointSwap", "Zamień punkty"}, {"DelButton", "Usuń"}};
                for (const auto& [name, caption] : captions) EXPECT_EQ(f.Get<TButton>(name).Caption(), caption);
                // "OK" with the first "0" changes nothing.
                f.Get<TBitBtn>("BitBtn1").Click();
              }),
              mrOk);
    if (line != nullptr) {
      EXPECT_DOUBLE_EQ(line->K, 1.0);
    }
    EXPECT_TRUE(Messages().empty());
  }
}

TEST_F(BaseLineDialogTest, MeasuredLengthSetsTheScaleFactor) {
  struct Case {
    const char* typed;
    const char* shown;  // what the key filter let through
    double measured;
  };
  const Case cases[] = {
      {"12.5", "12.5", 12.5},
      {"1e2", "1e2", 100},
      {"1E2", "1E2", 100},
      {"+2.5", "+2.5", 2.5},
      // Letters other than E and e, blanks and commas are dropped.
      {"1x2a ,5", "125", 125},
      {"0", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new line for each case starts with factor 1, so no factor carries over from the case
    // before.
    TBaseLine* line = AddBaseLine();
    EXPECT_EQ(Run([&](TForm& f) {
                Type(f, c.typed);
                EXPECT_EQ(f.Get<TEdit>("Wyrownanie").Text(), c.shown);
                f.Get<TBitBtn>("BitBtn1").Click();
              }),
              mrOk);
    // The factor is the line's own length over the measured one: 12.3456 / 12.5 = 0.987648, and
    // 0.123456 for "1e2". A measured 0 leaves the factor at 1 and is kept out of the division.
    EXPECT_DOUBLE_EQ(line->K, c.measured == 0 ? 1.0 : kLength / c.measured);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BaseLineDialogTest, AWrongMeasuredLengthIsToldAndTheWindowStays) {
  struct Case {
    const char* text;  // put in as a paste would
    const char* message;
  };
  const Case cases[] = {
      {"", "Wyrównanie nie jest liczbą rzeczywistą"},
      {"1e", "Wyrównanie nie jest liczbą rzeczywistą"},
      {"1.2.3", "Wyrównanie nie jest liczbą rzeczywistą"},
      {"1e999", "Wyrównanie nie jest liczbą rzeczywistą"},
      // A negative length would turn the base line's distances round.
      {"-12.5", "Wyrównanie musi być liczbą dodatnią"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TBaseLine* line = AddBaseLine();
    const std::size_t before = Messages().size();
    // The final argument queues one OK for the error box, which opens during the Click below while
    // this function is still running.
    EXPECT_EQ(Run(
                  [&](TForm& f) {
                    auto& edit = f.Get<TEdit>("Wyrownanie");
                    edit.SetText(c.text);
                    // Focus is moved off the field first, so finding it active again after the
                    // error proves that the window put it back.
                    f.Get<TBitBtn>("BitBtn1").SetFocus();
                    f.Get<TBitBtn>("BitBtn1").Click();
                    EXPECT_EQ(f.ModalResult(), mrNone);
                    EXPECT_EQ(f.ActiveControl(), &edit);
                    f.Get<TBitBtn>("BitBtn2").Click();
                  },
                  1),
              mrCancel);
    const std::vector<TShownModal> messages = Messages();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().caption, "Błąd");
    EXPECT_EQ(messages.back().text, c.message);
    EXPECT_NE(messages.back().flags & MB_ICONERROR, 0u);
    // A refused value must leave the line untouched, even "-12.5", which does read as a number.
    EXPECT_DOUBLE_EQ(line->K, 1.0);
  }
}

TEST_F(BaseLineDialogTest, SwappingThePointsTwiceGivesTheFirstDirectionBack) {
  TBaseLine* line = AddBaseLine();
  EXPECT_EQ(Run([&](TForm& f) {
              auto& swap = f.Get<TButton>("PointSwap");
              // The swap acts on the view's line at once, before the window closes. Both ends have
              // X = 0, so only the Y values tell the direction.
              swap.Click();
              EXPECT_EQ(f.ModalResult(), mrNone) << "the window stays";
              EXPECT_DOUBLE_EQ(line->Y1, kLength);
              EXPECT_DOUBLE_EQ(line->Y2, 0.0);
              swap.Click();
              EXPECT_DOUBLE_EQ(line->Y1, 0.0);
              EXPECT_DOUBLE_EQ(line->Y2, kLength);
              f.Get<TBitBtn>("BitBtn2").Click();
            }),
            mrCancel);
}

TEST_F(BaseLineDialogTest, ButtonsAndKeysEndTheWindowWithTheirResults) {
  struct Case {
    const char* name;
    std::function<void(TForm&)> act;
    int result;
  };
  const Case cases[] = {
      {"Wskaż", [](TForm& f) { f.Get<TBitBtn>("BitBtn3").Click(); }, 17},
      {"Wprowadź", [](TForm& f) { f.Get<TBitBtn>("BitBtn4").Click(); }, 16},
      {"Usuń", [](TForm& f) { f.Get<TButton>("DelButton").Click(); }, 18},
      {"Anuluj", [](TForm& f) { f.Get<TBitBtn>("BitBtn2").Click(); }, mrCancel},
      {"Enter",
       [](TForm& f) {
         Type(f, "12.5");
         f.Get<TEdit>("Wyrownanie").SendKey(VK_RETURN);
       },
       mrOk},
      {"Escape",
       [](TForm& f) {
         // A valid length is typed before Escape so that a factor still at 1 shows the value was
         // discarded, not that there was none.
         Type(f, "20");
         f.Get<TEdit>("Wyrownanie").SendKey(VK_ESCAPE);
       },
       mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBaseLine* line = AddBaseLine();
    EXPECT_EQ(Run(c.act), c.result);
    // Only OK takes the measured length.
    EXPECT_DOUBLE_EQ(line->K, c.result == mrOk ? kLength / 12.5 : 1.0);
  }
}

TEST_F(BaseLineDialogTest, TabFollowsTheScreen) {
  // Without a base line three of the controls would be disabled and drop out of the Tab order.
  AddBaseLine();
  // Focus starts in "Wyrownanie", the last in the order, so the first Tab wraps round to "BitBtn1"
  // and seven Tabs come back to the start.
  const std::vector<std::string> expected{"BitBtn1", "BitBtn2",   "BitBtn3",   "BitBtn4",
                                          "PointSwap", "DelButton", "Wyrownanie"};
  std::vector<std::string> order;
  Run([&](TForm& f) {
    EXPECT_EQ(f.ActiveControl(), f.FindComponent("Wyrownanie"));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto* focused = dynamic_cast<TWinControl*>(f.ActiveControl());
      ASSERT_NE(focused, nullptr);
      focused->SendKey(VK_TAB);
      order.push_back(f.ActiveControl() != nullptr ? f.ActiveControl()->Name() : "");
    }
    f.Get<TBitBtn>("BitBtn2").Click();
  });
  EXPECT_EQ(order, expected);
}

// The snapping window's "Linia bazowa" button opens the program's window for
// the tool's view and ends with the window's commands.
TEST_F(BaseLineDialogTest, SnappingWindowPassesTheCommandsOn) {
  InstallBaseLineDialog();
  // One line serves all the cases. The window for "BitBtn2" still shows the length after the
  // "DelButton" case, because "Usuń" here only returns its result and leaves the line in the view.
  AddBaseLine();
  struct Case {
    const char* button;
    int result;
  };
  // Cancelling the base-line window is not passed on: the snapping window stays open, and its own
  // "SpeedButton3" then ends it with kLatchAbort.
  const Case cases[] = {{"BitBtn4", 16}, {"BitBtn3", 17}, {"DelButton", 18}, {"BitBtn2", kLatchAbort}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto latch = MakeForm<TLatchDialog>();
    latch->SetKrzyz(&tool);
    latch->EnableButtons(0);
    // Answers are queued in the order the windows open: the snapping window first, then the
    // base-line window, which opens inside the click on "SpeedButton1".
    responder.AnswerForm(
        [&](TForm& form) {
          form.Get<TButton>("SpeedButton1").Click();
          // A window that was cancelled leaves the snapping window open.
          if (form.ModalResult() == mrNone) form.Get<TButton>("SpeedButton3").Click();
        },
        "Zatrzask");
    responder.AnswerForm(
        [&](TForm& form) {
          EXPECT_EQ(form.Get<TLabel>("Length").Caption(), " Długość 12.35 [m]");
          form.Get<TButton>(c.button).Click();
        },
        "Linia bazowa");
    EXPECT_EQ(latch->ShowModal(), c.result);
    // The tool is shared by all the passes and outlives each window, so it is unbound before the
    // window is destroyed.
    latch->SetKrzyz(nullptr);
  }
  // No answer may be left over, which shows that both windows really opened in every pass.
  EXPECT_EQ(responder.Pending(), 0);
}

}  // namespace
