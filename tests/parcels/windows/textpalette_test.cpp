// The number-placement palettes: the mouse while a palette is shown (a
// right press anywhere aborts, a left press outside cancels, the capture
// gone after it closes), the tool following the justification and leader
// controls, the parcel number kept between "Dodaj numer działki" windows
// (counted in characters, Polish letters whole), the one-shot answer of
// "Zapis na dysk", and the keyboard.
#include "parcels/windows/textpalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/form_focus.h"
#include "controls/edits/numedit.h"
#include "controls/justifypicker.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/modality.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "view/tools/texttools.h"

namespace textpalette_test {

using namespace platform;

class TextPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    TAddLotWnd::ResetKept();
  }
  void TearDown() override { TAddLotWnd::ResetKept(); }

  static std::unique_ptr<TWskNapisKrzyzImpl> NewTool(std::uint8_t Justification, bool Leader) {
    auto tool = std::make_unique<TWskNapisKrzyzImpl>(0, TKrzyzPointEvent{}, "12", TTextStyleParams{});
    tool->SetJustification(Justification);
    tool->SetLeader(Leader);
    return tool;
  }

  // Accepts Text in a new "Dodaj numer działki" window; what the caller reads.
  static std::string Accept(const std::string& Text) {
    auto w = MakeForm<TAddLotWnd>();
    auto tool = NewTool(7, false);
    w->SetOdnosnik(*tool);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w->LotName->SetText(Text);
      w->BitBtn1->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    return w->LotName->Text();
  }
  // What a new window offers: its text, then the text after each Right.
  static std::vector<std::string> Offered(int Rights) {
    auto w = MakeForm<TAddLotWnd>();
    std::vector<std::string> seen;
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      seen.push_back(w->LotName->Text());
      for (int i = 0; i < Rights; ++i) {
        w->LotName->SendKey(VK_RIGHT);
        seen.push_back(w->LotName->Text());
      }
      w->BitBtn2->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrAbort);
    return seen;
  }
};

// --- The mouse --------------------------------------------------------------------------------

TEST_F(TextPaletteTest, APressEndsThePaletteAsItsPlaceAndButtonSay) {
  // Another window of the program, away from the palette.
  auto other = MakeForm<TForm>();
  other->SetBorderStyle(TFormBorderStyle::None);
  other->SetBounds(0, 0, 120, 80);
  auto* button = other->Create<TButton>(other.get(), "Other");
  button->SetBounds(10, 10, 80, 25);
  int otherClicks = 0;
  button->OnClick = [&](TComponent&) { ++otherClicks; };
  other->Show();
  const int ox = other->Left() + 30, oy = other->Top() + 20;

  struct Case {
    const char* Name;
    std::function<void(TTextPalette&)> Press;
    TModalResult During;  // the result right after the press
  };
  const Case cases[] = {
      {"right on a control", [](TTextPalette& w) { w.BitBtn1->MouseDownAt(TMouseButton::Right, 5, 5); }, mrAbort},
      {"right on the palette", [](TTextPalette& w) { w.MouseDownAt(TMouseButton::Right, 2, 2); }, mrAbort},
      {"right on another window",
       [&](TTextPalette&) { button->MouseDownAt(TMouseButton::Right, 5, 5); }, mrAbort},
      {"left on another window's control",
       [&](TTextPalette&) { button->MouseDownAt(TMouseButton::Left, 5, 5); }, mrCancel},
      {"left inside the palette", [](TTextPalette& w) { w.MouseDownAt(TMouseButton::Left, 2, 2); }, mrNone},
      {"left on the leader box", [](TTextPalette& w) { w.Odnosnik->ClickAt(5, 5); }, mrNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto w = MakeForm<TTextPalette>();
    auto tool = NewTool(7, false);
    w->SetOdnosnik(*tool);
    TScriptedResponder responder(Fail);
    TModalResult during = mrNone;
    responder.AnswerForm([&](TForm&) {
      ASSERT_TRUE(w->Left() >= other->Left() + other->Width() || w->Top() >= other->Top() + other->Height())
          << "the palette must not cover the other window";
      c.Press(*w);
      during = w->ModalResult();
      if (during == mrNone) w->BitBtn2->Click();
    });
    EXPECT_EQ(w->ShowModal(), c.During == mrNone ? mrAbort : c.During);
    EXPECT_EQ(during, c.During);
    EXPECT_EQ(otherClicks, 0) << "a press the palette took goes no further";
    if (std::string(c.Name) == "left on the leader box") {
      EXPECT_TRUE(w->Odnosnik->Checked());
      EXPECT_TRUE(tool->GetLeader());
    }
  }
  // Once the palette has closed, the other window has its mouse back.
  ScreenMouse(TScreenMouse::Press, ox, oy);
  ScreenMouse(TScreenMouse::Release, ox, oy);
  Application().ProcessMessages();
  EXPECT_EQ(otherClicks, 1);
}

// A palette freed while shown leaves no capture behind either.
TEST_F(TextPaletteTest, TheCaptureGoesWithThePalette) {
  auto other = MakeForm<TForm>();
  other->SetBounds(0, 0, 120, 80);
  int presses = 0;
  other->OnMouseDown = [&](TComponent&, TMouseButton, TShiftState, int, int) { ++presses; };
  other->Show();
  {
    auto w = MakeForm<TTextPalette>();
    w->Show();
    other->MouseDownAt(TMouseButton::Left, 5, 5);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(w->ModalResult(), mrCancel);
    w->SetModalResult(mrNone);
    w->Hide();
    other->MouseDownAt(TMouseButton::Left, 5, 5);
    EXPECT_EQ(presses, 1) << "hidden: no capture";
    EXPECT_EQ(w->ModalResult(), mrNone);
    w->Show();
    other->MouseDownAt(TMouseButton::Right, 5, 5);
    EXPECT_EQ(presses, 1) << "shown again: captured again";
    EXPECT_EQ(w->ModalResult(), mrAbort);
  }
  other->MouseDownAt(TMouseButton::Right, 5, 5);
  EXPECT_EQ(presses, 2);
}

// --- The tool ---------------------------------------------------------------------------------

TEST_F(TextPaletteTest, TheToolFollowsTheControls) {
  auto w = MakeForm<TTextPalette>();
  auto tool = NewTool(3, true);
  w->SetOdnosnik(*tool);
  EXPECT_EQ(w->Justify->Justyfikacja(), 3);
  EXPECT_TRUE(w->Odnosnik->Checked());
  EXPECT_TRUE(tool->GetLeader()) << "binding tells the tool nothing back";
  EXPECT_EQ(w->Label2->Caption(), "&Justyfikacja:");
  EXPECT_EQ(w->Odnosnik->Caption(), "&Odnośnik");
  EXPECT_EQ(w->BitBtn1->Caption(), "OK");
  EXPECT_EQ(w->BitBtn2->Caption(), "&Anuluj");

  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    w->Justify->SetFocus();
    w->Justify->SendKey('9');
    EXPECT_EQ(tool->Justification(), 9);
    w->Justify->SendKey('1');
    EXPECT_EQ(tool->Justification(), 1);
    w->Odnosnik->Click();
    EXPECT_FALSE(tool->GetLeader());
    w->Odnosnik->Click();
    EXPECT_TRUE(tool->GetLeader());
    w->BitBtn1->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(tool->Justification(), 1) << "the choice stays in the tool";
}

// The preview's leader line: drawn when the box is ticked or the caller
// always wants it.
TEST_F(TextPaletteTest, MovingANumberDrawsTheLeaderAsAsked) {
  const struct {
    bool Always, Ticked;
    std::uint8_t Flag;
  } rows[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Always << row.Ticked);
    auto w = MakeForm<TModLotWnd>(row.Always, nullptr);
    auto tool = NewTool(7, !row.Ticked);
    tool->ChangeWithRedraw(row.Flag == 0 ? 1 : 0);
    w->SetOdnosnik(*tool);
    w->Odnosnik->SetEnabled(true);
    w->Odnosnik->Click();
    EXPECT_EQ(w->Odnosnik->Checked(), row.Ticked);
    EXPECT_EQ(tool->GetLeader(), row.Ticked);
    EXPECT_EQ(tool->TextFlag(), row.Flag);
  }
}

// Without a document allowing it, the justification and the leader of a
// number stay as they are.
TEST_F(TextPaletteTest, JustificationChangesFollowTheSetting) {
  auto add = MakeForm<TAddLotWnd>();
  EXPECT_FALSE(add->Justify->Enabled());
  EXPECT_FALSE(add->Odnosnik->Visible());
  auto mod = MakeForm<TModLotWnd>(false, nullptr);
  EXPECT_FALSE(mod->Justify->Enabled());
  EXPECT_FALSE(mod->Odnosnik->Enabled());
  EXPECT_FALSE(mod->WriteOnDisk->Visible());
  EXPECT_TRUE(mod->WriteOnDisk->Checked());
  EXPECT_EQ(mod->WriteOnDisk->Caption(), "&Zapis na dysk");
  EXPECT_EQ(mod->Caption(), "Modyfikacja justyfikacji i odnośnika");
}

// The justification window is wider than the number window (the window
// manager shows its whole long title only then), and in both the picker, the
// boxes and the buttons stay one group centred in the window.
TEST_F(TextPaletteTest, ThePalettesCentreTheirControlsInTheirWidth) {
  auto add = MakeForm<TAddLotWnd>();
  auto mod = MakeForm<TModLotWnd>(false, nullptr);
  EXPECT_GE(mod->ClientWidth(), 340);
  EXPECT_GT(mod->ClientWidth(), add->ClientWidth());
  for (TTextPalette* w : {static_cast<TTextPalette*>(add.get()), static_cast<TTextPalette*>(mod.get())}) {
    SCOPED_TRACE(w->Caption());
    const int left = w->Label2->Left();
    const int right = w->BitBtn2->Left() + w->BitBtn2->Width();
    EXPECT_EQ(w->Justify->Left(), left);
    EXPECT_EQ(w->BitBtn1->Left(), left);
    EXPECT_EQ(w->Odnosnik->Left() + w->Odnosnik->Width(), right);
    EXPECT_GT(left, 0);
    EXPECT_LE(std::abs(left - (w->ClientWidth() - right)), 1);
  }
  EXPECT_EQ(mod->WriteOnDisk->Left(), mod->Label2->Left());
}

// --- The parcel number --------------------------------------------------------------------------

TEST_F(TextPaletteTest, TheKeptNumberIsOfferedToTheNextWindow) {
  auto first = MakeForm<TAddLotWnd>();
  EXPECT_EQ(first->Caption(), "Dodaj numer działki");
  EXPECT_EQ(first->Label1->Caption(), "&Numer działki:");
  EXPECT_EQ(first->LotName->Text(), "") << "nothing kept at the start";
  EXPECT_EQ(first->LotName->PrevText, "");
  first.reset();

  EXPECT_EQ(Accept("7;/2"), "7/2") << "the \";\" is no part of the number";
  EXPECT_EQ(Offered(3), (std::vector<std::string>{"7", "7/", "7/2", "7/2"}));

  // Without ";" the length kept stays: one character of the new number.
  EXPECT_EQ(Accept("12-345"), "12-345");
  EXPECT_EQ(TAddLotWnd::KeptLength(), 1);
  EXPECT_EQ(Offered(1), (std::vector<std::string>{"1", "12"}));

  // Only the first ";" goes.
  EXPECT_EQ(Accept("12-3;4;5"), "12-34;5");
  EXPECT_EQ(Offered(0), (std::vector<std::string>{"12-3"}));
}

// The prefix and the 25-character cut count characters: a Polish letter
// is one and is never split.
TEST_F(TextPaletteTest, PolishLettersAreKeptWhole) {
  EXPECT_EQ(Accept("Ćż;12"), "Ćż12");
  EXPECT_EQ(TAddLotWnd::KeptLength(), 2);
  EXPECT_EQ(Offered(2), (std::vector<std::string>{"Ćż", "Ćż1", "Ćż12"}));

  std::string longName;
  for (int i = 0; i < 30; ++i) longName += "ą";
  std::string cut;
  for (int i = 0; i < 25; ++i) cut += "ą";
  EXPECT_EQ(Accept("ą;" + longName.substr(2)), cut);
  EXPECT_EQ(TAddLotWnd::LastNumber(), cut);
  EXPECT_EQ(Offered(1), (std::vector<std::string>{"ą", "ąą"}));
}

TEST_F(TextPaletteTest, OnlyAnAcceptedNumberIsKept) {
  Accept("5;1");
  for (TModalResult how : {mrAbort, mrCancel}) {
    auto w = MakeForm<TAddLotWnd>();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w->LotName->SetText("9;9");
      w->SetModalResult(how);
    });
    EXPECT_EQ(w->ShowModal(), how);
    EXPECT_EQ(w->LotName->Text(), "9;9");
  }
  EXPECT_EQ(TAddLotWnd::LastNumber(), "51");
  EXPECT_EQ(TAddLotWnd::KeptLength(), 1);
}

// --- "Zapis na dysk" --------------------------------------------------------------------------

TEST_F(TextPaletteTest, TheWriteOnDiskAnswerIsAskedOnce) {
  const struct {
    const char* Name;
    bool Refuse;
    bool After;
  } rows[] = {{"refused", true, false}, {"granted", false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    int calls = 0;
    std::vector<bool> asked;
    auto w = MakeForm<TModLotWnd>(false, [&](bool& Wanted) {
      ++calls;
      asked.push_back(Wanted);
      if (Wanted && row.Refuse) Wanted = false;
    });
    w->WriteOnDisk->Show();
    w->WriteOnDisk->Click();  // cleared: granted by both
    EXPECT_FALSE(w->WriteOnDisk->Checked());
    w->WriteOnDisk->Click();  // ticked: the lock may fail
    EXPECT_EQ(w->WriteOnDisk->Checked(), row.After);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(w->WriteOnDisk->Tag(), 0) << "the window's own change is spent";
    // The next user click is the user's again.
    w->WriteOnDisk->Click();
    EXPECT_EQ(calls, 3);
  }
  auto free = MakeForm<TModLotWnd>(false, nullptr);
  free->WriteOnDisk->Click();
  EXPECT_FALSE(free->WriteOnDisk->Checked()) << "no callback: the box is the user's";
}

// --- The keyboard -------------------------------------------------------------------------------

TEST_F(TextPaletteTest, TabEnterAndEscape) {
  {
    auto w = MakeForm<TAddLotWnd>();
    w->Justify->SetEnabled(true);
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      order = TabThrough(f, 4);
      w->LotName->SetFocus();
      w->LotName->SetText("3;1");
      w->LotName->SendKey(VK_RETURN);
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(first, "LotName");
    EXPECT_EQ(order, (std::vector<std::string>{"Justify", "BitBtn1", "BitBtn2", "LotName"}));
    EXPECT_EQ(w->LotName->Text(), "31");
  }
  {
    auto w = MakeForm<TModLotWnd>(false, nullptr);
    w->WriteOnDisk->Show();
    w->Justify->SetEnabled(true);
    w->Odnosnik->SetEnabled(true);
    TScriptedResponder responder(Fail);
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& f) {
      w->WriteOnDisk->SetFocus();
      order = TabThrough(f, 5);
      f.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrAbort) << "Escape is \"Anuluj\"";
    EXPECT_EQ(order, (std::vector<std::string>{"Justify", "Odnosnik", "BitBtn1", "BitBtn2", "WriteOnDisk"}));
  }
  EXPECT_EQ(TAddLotWnd::LastNumber(), "31");
}

}  // namespace textpalette_test
