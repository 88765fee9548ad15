/*
 * Drives the small question, progress and printing windows by simulated clicks and keys, and
 * checks their captions, results and effects. For a modal window the answer is queued in a
 * TScriptedResponder before the call that opens it; the queued function then gets the open form,
 * checks its contents and closes it. Two parameter tables list the ways to close a window with the
 * result expected from each. The progress and printing windows are not modal here, so the tests
 * play the working loop themselves and call Step, Reset or SetPage.
 */
#include "controls/smallwnd.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "controls/progressbar.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiprint.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "common/scratch_folder.h"

namespace {

using namespace platform;

// One way to close the input window; ok tells whether the edited text is to be taken over. The
// title becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces.
struct InputCase {
  const char* title;
  std::function<void(TInputWnd&)> answer;
  bool ok;
};

class InputWndTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputWndTest, ExecuteGivesTheEditedTextOnlyAfterOk) {
  const InputCase& c = GetParam();
  TScriptedResponder responder(Fail);
  auto answer = [&](TForm& form) {
    auto& wnd = dynamic_cast<TInputWnd&>(form);
    EXPECT_EQ(wnd.LabelText->Caption(), "Podaj nazwę:");
    EXPECT_EQ(wnd.Value->Text(), "stara");
    // The old text is emptied first, so the typed "nowa" stands alone instead of joining "stara".
    wnd.Value->SetText("");
    wnd.Value->SendText("nowa");
    // Comes last, because it closes the window whose fields are used above.
    c.answer(wnd);
  };
  responder.AnswerForm(answer, "Zmiana nazwy");
  EXPECT_EQ(TInputWnd::Execute("Zmiana nazwy", "Podaj nazwę:", "stara"), c.ok ? "nowa" : "stara");

  // An answer serves one window, so the second call needs its own. Pending being 0 at the end
  // shows that both were used.
  responder.AnswerForm(answer, "Zmiana nazwy");
  std::string text = "stara";
  EXPECT_EQ(TInputWnd::ExecuteOk("Zmiana nazwy", "Podaj nazwę:", text), c.ok);
  // After a cancel the caller's string must still hold what it held before the call.
  EXPECT_EQ(text, c.ok ? "nowa" : "stara");
  EXPECT_EQ(responder.Pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InputWndTest,
    ::testing::Values(InputCase{"Ok", [](TInputWnd& w) { w.OKBtn->Click(); }, true},
                      InputCase{"Enter", [](TInputWnd& w) { w.Value->SendKey(VK_RETURN); }, true},
                      InputCase{"Cancel", [](TInputWnd& w) { w.CancelBtn->Click(); }, false},
                      InputCase{"Escape", [](TInputWnd& w) { w.Value->SendKey(VK_ESCAPE); }, false},
                      InputCase{"CloseBox", [](TInputWnd& w) { w.Close(); }, false}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.title); });

// One answer to the question window: answer acts on the open form, result is what ShowModal must
// return, and all is the expected state of the "for all" box.
struct QueryCase {
  const char* title;
  bool fix;  // TFixQuery, else TYesNoAll
  std::function<void(TYesNoAll&)> answer;
  TModalResult result;
  bool all;
};

class YesNoAllTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(YesNoAllTest, GivesTheAnswerAndTheBoxForAll) {
  const QueryCase& c = GetParam();
  TScriptedResponder responder(Fail);
  // Both kinds of window are held through the base type, so one test body serves them. The object
  // outlives its modal run, which lets GetAll be read after ShowModal has returned.
  std::unique_ptr<TYesNoAll> wnd =
      c.fix ? std::unique_ptr<TYesNoAll>(MakeForm<TFixQuery>()) : MakeForm<TYesNoAll>();
  wnd->SetMessage("Zastąpić obiekt?");
  responder.AnswerForm(
      [&](TForm& form) {
        auto& q = dynamic_cast<TYesNoAll&>(form);
        EXPECT_EQ(q.Komunikat->Caption(), "Zastąpić obiekt?");
        EXPECT_EQ(q.All->Caption(), "Na wszystkie");
        // The window opens with the focus on the box, so the keys sent to it in the cases below
        // arrive as a user's first key press would.
        EXPECT_EQ(q.ActiveControl(), q.All);
        c.answer(q);
      },
      "Potwierdź");
  EXPECT_EQ(wnd->ShowModal(), c.result);
  EXPECT_EQ(wnd->GetAll(), c.all);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, YesNoAllTest,
    ::testing::Values(
        QueryCase{"Yes", false, [](TYesNoAll& q) { q.YesBtn->Click(); }, mrYes, false},
        QueryCase{"NoForAll", false,
                  [](TYesNoAll& q) {
                    // Space ticks the focused box without closing the window; the answer itself
                    // comes from the button.
                    q.All->SendKey(VK_SPACE);
                    q.NoBtn->Click();
                  },
                  mrNo, true},
        QueryCase{"EscapeCancels", false, [](TYesNoAll& q) { q.All->SendKey(VK_ESCAPE); }, mrCancel,
                  false},
        QueryCase{"FixForAll", true,
                  [](TYesNoAll& q) {
                    q.All->Click();
                    // The cast to TFixQuery holds because fix is true in this case; for a plain
                    // TYesNoAll it would throw.
                    dynamic_cast<TFixQuery&>(q).FixBtn->Click();
                  },
                  mrRetry, true},
        QueryCase{"FixQueryYes", true, [](TYesNoAll& q) { q.YesBtn->Click(); }, mrYes, false},
        QueryCase{"FixQueryCancel", true, [](TYesNoAll& q) { q.CancelBtn->Click(); }, mrCancel,
                  false}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.title); });

TEST(FixQueryTest, CorrectButtonIsRightOfTheOthers) {
  auto q = MakeForm<TFixQuery>();
  EXPECT_EQ(q->FixBtn->Caption(), "&Popraw");
  for (TButton* b : {q->YesBtn, q->NoBtn, q->CancelBtn}) EXPECT_LT(b->Left(), q->FixBtn->Left());
}

TEST(ProgressAbortWndTest, StepSeesAClickOnAbortWaitingInTheQueue) {
  auto wnd = MakeForm<TProgressAbortWnd>("Obliczenia", 50);
  EXPECT_EQ(wnd->Caption(), "Obliczenia");
  EXPECT_EQ(wnd->Bar->Max(), 50);
  EXPECT_EQ(wnd->AbortBtn->Caption(), "Przerwij");
  wnd->Show();
  // The user's click waits in the queue while the loop works.
  constexpr std::uint32_t kClick = WM_USER + 1;
  // Turns the queued message into a click, so the click happens when the queue is processed and
  // not when the message is posted.
  wnd->OnMessage = [&](std::uint32_t msg, std::uintptr_t, std::intptr_t) -> std::intptr_t {
    if (msg == kClick) wnd->AbortBtn->Click();
    return 0;
  };
  int steps = 0;
  for (int i = 1; i <= 50 && !wnd->Aborted(); ++i) {
    if (i == 3) {
      // Posting only queues the message. Step(3) then lets it through: the bar still moves to 3
      // and the step is counted, and the loop's condition stops before a fourth step.
      ASSERT_TRUE(PostMessage(wnd->Handle(), kClick));
    }
    wnd->Step(i);
    ++steps;
  }
  EXPECT_TRUE(wnd->Aborted());
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(wnd->Bar->Position(), 3);
  wnd->Hide();
}

TEST(ProgressWndTest, ResetStartsTheNextPhase) {
  auto wnd = MakeForm<TProgressWnd>("Etap 1", 10);
  // The new maximum of 3 lies below this Min of 5, so Reset has to bring Min back to 0 as well as
  // set Max.
  wnd->Bar->SetMin(5);
  wnd->Reset("Etap 2", 3);
  EXPECT_EQ(wnd->Caption(), "Etap 2");
  EXPECT_EQ(wnd->Bar->Min(), 0);
  EXPECT_EQ(wnd->Bar->Max(), 3);
  EXPECT_EQ(wnd->FormStyle(), TFormStyle::StayOnTop);
}

TEST(PrintingWndTest, ShowsTheJobAndPageAndAbortsTheJob) {
  // Declared before the printer, so it is destroyed after the printer that writes its output
  // there.
  ScratchFolder folder;
  TPrinterSettings settings;
  settings.OutputFile = folder / "wyrys.pdf";
  settings.Title = "Mapa 1";
  TPrinter printer(settings);
  ASSERT_TRUE(printer.BeginDoc());
  auto wnd = MakeForm<TPrintingWnd>(printer);
  EXPECT_EQ(wnd->Caption(), "Drukowanie...");
  EXPECT_EQ(wnd->Title->Caption(), "Mapa 1");
  ASSERT_TRUE(printer.NewPage());
  // SetPage takes no number: it reads the page from the printer, so it is called after NewPage.
  wnd->SetPage();
  EXPECT_EQ(wnd->Page->Caption(), "Strona: " + std::to_string(printer.PageNumber()));
  wnd->AbortBtn->Click();
  EXPECT_FALSE(printer.Printing());
}

TEST(YesNoAllKeysTest, TabGoesFromTheBoxThroughTheButtonsAndEnterSaysYes) {
  TScriptedResponder responder(Fail);
  auto q = MakeForm<TFixQuery>();
  responder.AnswerForm([&](TForm& form) {
    std::vector<std::string> visited;
    // Four presses visit the buttons and the fifth wraps round to the box, where Enter is then
    // pressed.
    for (int i = 0; i < 5; ++i) {
      form.ActiveControl()->SendKey(VK_TAB);
      visited.push_back(form.ActiveControl()->Name());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"YesBtn", "NoBtn", "CancelBtn", "FixBtn", "All"}));
    q->All->SendKey(VK_RETURN);
  });
  EXPECT_EQ(q->ShowModal(), mrYes);
}

TEST(ProgressAbortWndTest, EscapeAbortsAsTheButtonDoes) {
  auto wnd = MakeForm<TProgressAbortWnd>("Obliczenia", 10);
  wnd->Show();
  // The key goes to the button itself, so this covers Escape while the button has the focus.
  wnd->AbortBtn->SetFocus();
  wnd->AbortBtn->SendKey(VK_ESCAPE);
  wnd->Step(1);
  EXPECT_TRUE(wnd->Aborted());
  wnd->Hide();
}

}  // namespace
