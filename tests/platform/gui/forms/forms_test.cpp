/*
 * Drives forms and their controls from inside the process, with no user. In the modal tests
 * ShowModal either runs queued lambdas on the open dialog through a scripted responder, or spins
 * its real loop until a timer sets the result; the tests then check the result, the events and the
 * responder's record. NumberDialog serves most of these, and since its OK check opens a message
 * box, a script for a failing check needs a box answer between two form answers. The main form
 * belongs to the shared application, so tests that set one clear it before they end. The last
 * tests cover finding, owning and reparenting components.
 */
#include "platform/gui/forms/forms.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/modality.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/toolwindow.h"

namespace {

using namespace platform;

// A small dialog as the system builds them: an edit checked on OK, an OK
// button that closes with mrOk unless the check clears the result, a
// cancel button.
class NumberDialog : public TForm {
 public:
  NumberDialog() {
    SetCaption("Liczba");
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(TPosition::ScreenCenter);
    SetBounds(0, 0, 240, 120);
    value = Create<TEdit>(this, "Value");
    value->SetBounds(8, 8, 100, 21);
    ok = Create<TBitBtn>(this, "BitBtn1");
    ok->SetKind(TBitBtnKind::OK);
    ok->SetBounds(8, 60, 75, 25);
    cancel = Create<TBitBtn>(this, "BitBtn2");
    cancel->SetKind(TBitBtnKind::Cancel);
    cancel->SetBounds(90, 60, 75, 25);
    ok->OnClick = [this](TComponent&) {
      // Empty text has to be tested by itself, because find_first_not_of finds nothing wrong in
      // it. For "4x" it returns 1, the place of the x, and the check fails.
      if (value->Text().empty() || value->Text().find_first_not_of("0123456789") != std::string::npos) {
        MessageBox("Niepoprawna liczba", "Błąd", MB_OK);
        value->SetFocus();
        // The click has already set mrOk, so clearing it comes last, once the message is gone.
        // Without this line the dialog would close with the wrong text in it.
        SetModalResult(mrNone);
      }
    };
  }
  // The controls belong to the form, so these pointers hold only as long as the dialog does.
  TEdit* value;
  TBitBtn* ok;
  TBitBtn* cancel;
};

// A window never opens larger than the screen's work area, nor reaching
// past one of its edges: a sizeable window, a fixed dialog and one placed
// beside a point near the corner alike.
TEST(FormsTest, ShownWindowFitsTheWorkArea) {
  EnsureApplication();
  // The cases are built from the real work area, so they hold on a screen of any size: the first
  // is 300 too wide and 200 too high, the second starts left of zero and is 500 too high, the
  // third crosses the bottom right corner, and the fourth fits.
  const TGdiRect area = ScreenWorkArea();
  const struct {
    TFormBorderStyle border;
    int left, top, width, height;
  } cases[] = {
      {TFormBorderStyle::Sizeable, area.Left, area.Top, area.Width() + 300, area.Height() + 200},
      {TFormBorderStyle::Dialog, -40, area.Top + 50, 300, area.Height() + 500},
      {TFormBorderStyle::Single, area.Right - 100, area.Bottom - 50, 300, 200},
      {TFormBorderStyle::Sizeable, area.Left + 10, area.Top + 20, 300, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    auto form = MakeForm<TForm>();
    form->SetBorderStyle(c.border);
    form->SetBounds(c.left, c.top, c.width, c.height);
    form->Show();
    const TGdiRect frame = form->FrameBounds();
    EXPECT_GE(frame.Left, area.Left);
    EXPECT_GE(frame.Top, area.Top);
    EXPECT_LE(frame.Right, area.Right);
    EXPECT_LE(frame.Bottom, area.Bottom);
    // Only what does not fit is taken off.
    const int frameWidth = frame.Width() - form->Width();
    const int frameHeight = frame.Height() - form->Height();
    EXPECT_EQ(form->Width(), std::min(c.width, area.Width() - frameWidth));
    EXPECT_EQ(form->Height(), std::min(c.height, area.Height() - frameHeight));
    form->Hide();
  }
}

TEST(FormsTest, ModalDialogAnsweredByFillingAndClickingOk) {
  TScriptedResponder responder(Fail);
  auto dialog = MakeForm<NumberDialog>();
  int shown = 0;
  dialog->OnShow = [&](TComponent&) { ++shown; };
  // The caption after the lambda names the form this answer is meant for. The lambda asks for
  // "value" although the edit is called "Value", since lookup ignores case.
  responder.AnswerForm(
      [](TForm& form) {
        form.Get<TEdit>("value").SetText("42");
        form.Get<TBitBtn>("BitBtn1").Click();
      },
      "Liczba");
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(shown, 1);
  // After the modal call nothing may stay behind: the form is hidden, no longer modal, and the
  // application's modal level is back to zero.
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->Modal());
  EXPECT_EQ(Application().ModalLevel(), 0);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].kind, TModalKind::Form);
  EXPECT_EQ(responder.Shown()[0].caption, "Liczba");
}

// A check on OK that clears the modal result keeps the dialog open: the
// user sees the message, corrects the field and confirms again.
TEST(FormsTest, FailedCheckOnOkKeepsTheDialogOpen) {
  TScriptedResponder responder(Fail);
  auto dialog = MakeForm<NumberDialog>();
  // The answers are used from inside one another: this Click runs the OK check, whose message box
  // takes IDOK before Click returns. The dialog is then still open, so the next form answer goes
  // to the same showing.
  responder.AnswerForm([](TForm& form) {
    form.Get<TEdit>("Value").SetText("4x");
    form.Get<TBitBtn>("BitBtn1").Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& form) {
    EXPECT_TRUE(form.Visible());
    // The focus is here because the failed check moved it back to the edit.
    EXPECT_EQ(form.ActiveControl(), dialog->value);
    form.Get<TEdit>("Value").SetText("4");
    form.Get<TBitBtn>("BitBtn1").Click();
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(dialog->value->Text(), "4");
  // Two entries for three answers: the dialog is recorded once, however many answers it takes, and
  // the message box follows it.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Niepoprawna liczba");
  EXPECT_EQ(responder.Pending(), 0);
}

TEST(FormsTest, DialogStillOpenAfterTheLastAnswerIsReported) {
  std::vector<std::string> failures;
  {
    TScriptedResponder responder([&](const std::string& f) { failures.push_back(f); });
    auto dialog = MakeForm<NumberDialog>();
    // The answer does nothing, so the dialog is still open when the queue runs out. It is then
    // cancelled, so that ShowModal returns, and reported once by its caption.
    responder.AnswerForm([](TForm&) {});
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Liczba"), std::string::npos);
}

TEST(FormsTest, UnexpectedModalFormIsReportedWithItsCaptionAndCancelled) {
  // Declared before the responder so that it outlives it: the responder may still report unused
  // answers as it is destroyed.
  std::vector<std::string> failures;
  TScriptedResponder responder([&](const std::string& f) { failures.push_back(f); });
  auto dialog = MakeForm<NumberDialog>();
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("\"Liczba\""), std::string::npos);
  // Meant for another caption than "Liczba", so the dialog must not take it; the report names the
  // window that was expected.
  responder.AnswerForm([](TForm&) {}, "Inne okno");
  responder.AnswerMessageBox(IDOK);
  dialog->ShowModal();
  // Only the second report's text is fixed here; more may follow it.
  ASSERT_GE(failures.size(), 2u);
  EXPECT_NE(failures[1].find("Inne okno"), std::string::npos);
}

TEST(FormsTest, CloseQueryAndCloseActionCanRefuseTheModalResult) {
  TScriptedResponder responder(Fail);
  auto dialog = MakeForm<NumberDialog>();
  bool mayClose = false;
  std::vector<TCloseAction> actions;
  // Captures mayClose by reference, so the second answer can change the reply while the dialog is
  // open.
  dialog->OnCloseQuery = [&](TComponent&, bool& canClose) { canClose = mayClose; };
  dialog->OnClose = [&](TComponent&, TCloseAction& action) { actions.push_back(action); };
  // The first Cancel click is refused by the close query, which puts the result back to mrNone and
  // never reaches OnClose. The second is let through, so OnClose runs exactly once, with Hide
  // proposed.
  responder.AnswerForm([](TForm& form) { form.Get<TBitBtn>("BitBtn2").Click(); });
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(form.ModalResult(), mrNone);
    mayClose = true;
    form.Get<TBitBtn>("BitBtn2").Click();
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(actions, std::vector<TCloseAction>{TCloseAction::Hide});
}

TEST(FormsTest, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
  TScriptedResponder responder(Fail);
  auto dialog = MakeForm<NumberDialog>();
  responder.AnswerForm([](TForm& form) {
    auto& value = form.Get<TEdit>("Value");
    // The text has to be a number: Enter clicks OK, and a failed check would open a message box
    // with no answer queued.
    value.SendText("7");
    value.SendKey(VK_RETURN);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  responder.AnswerForm([](TForm& form) { form.Get<TEdit>("Value").SendKey(VK_ESCAPE); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // Enter on a focused button presses that button, not the default one.
  responder.AnswerForm([](TForm& form) { form.Get<TBitBtn>("BitBtn2").SendKey(VK_RETURN); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST(FormsTest, TheRealModalLoopEndsWhenAnEventSetsTheResult) {
  TScriptedResponder responder(Fail);
  auto form = MakeForm<TForm>();
  form->SetCaption("Postęp");
  // Set up before ShowModal, which does not return until the timer has set the result from inside
  // the loop.
  TTimer timer;
  timer.SetInterval(10);
  timer.OnTimer = [&] { form->SetModalResult(mrCancel); };
  // Lets the form run its own event loop in place of a scripted lambda.
  responder.AnswerFormByLoop();
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

// The OK handler of a failed check opens a window that waits for the user
// (its own modal loop) before it clears the result. The result it set on
// the way must not close the dialog from inside that window's loop: the
// dialog stays open with the focus on the wrong field, and the program
// keeps running.
TEST(FormsTest, FailedCheckWhoseMessageWaitsForTheUserKeepsTheDialogOpen) {
  TScriptedResponder responder(Fail);
  auto dialog = MakeForm<NumberDialog>();
  // Replaces the handler NumberDialog set for itself, so that the message is a form with a loop of
  // its own and not a scripted box. For "4" it returns at once and leaves the mrOk of the click
  // standing.
  dialog->ok->OnClick = [&](TComponent&) {
    if (dialog->value->Text() == "4") return;
    auto message = MakeForm<TForm>();
    message->SetCaption("Błąd");
    TTimer dismiss;
    // Longer than the user timer's 10, so that timer can fire inside the message's loop while the
    // dialog's result is still mrOk.
    dismiss.SetInterval(60);
    dismiss.OnTimer = [&] { message->SetModalResult(mrOk); };
    message->ShowModal();
    dialog->value->SetFocus();
    dialog->SetModalResult(mrNone);
  };
  int step = 0;
  bool openAfterRefusal = false;
  bool focusOnField = false;
  TTimer user;
  user.SetInterval(10);
  user.OnTimer = [&] {
    if (step == 0) {
      // Moved on before Click, because the timer can fire again while Click waits for the message.
      // Step 1 matches neither branch, so those ticks do nothing; step 2 comes only after the
      // refusal is complete.
      step = 1;
      dialog->value->SetText("4x");
      dialog->ok->Click();  // returns once the message is dismissed
      step = 2;
    } else if (step == 2) {
      step = 3;
      openAfterRefusal = dialog->Visible() && dialog->Modal();
      focusOnField = dialog->ActiveControl() == dialog->value;
      dialog->value->SetText("4");
      dialog->ok->Click();
    }
  };
  // One answer for the dialog's loop and one for the message's, taken in that order. The limit
  // makes a loop that hangs a failure and not an endless wait.
  responder.AnswerFormByLoop(5000);
  responder.AnswerFormByLoop(5000);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(step, 3);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(focusOnField);
}

// A modal dialog keeps the mouse from the other windows only while it is
// open: once it has closed (by an answer or by its own loop), a click on
// the window behind it reaches that window again, time after time.
TEST(FormsTest, OtherWindowsTakeTheMouseAgainOnceAModalDialogHasClosed) {
  TScriptedResponder responder(Fail);
  auto main = MakeForm<TForm>();
  main->SetCaption("Mapa");
  main->SetBounds(0, 0, 200, 100);
  auto* button = main->Create<TButton>(main.get(), "Button");
  button->SetBounds(10, 10, 80, 25);
  int clicks = 0;
  button->OnClick = [&](TComponent&) { ++clicks; };
  main->Show();
  auto click = [&] {
    // The middle of the 80 by 25 button, turned into screen coordinates. The press goes in at the
    // screen, not at the button, so that a modal window gets its chance to block it.
    const TGdiPoint p = ClientToScreen(*button, 40, 12);
    ScreenMouse(TScreenMouse::Press, p.X, p.Y);
    ScreenMouse(TScreenMouse::Release, p.X, p.Y);
    Application().ProcessMessages();
  };
  click();
  ASSERT_EQ(clicks, 1);

  auto dialog = MakeForm<NumberDialog>();
  dialog->SetBounds(300, 300, 240, 120);
  // NumberDialog centres itself on the screen, where it might cover the button; with its designed
  // position it stays at 300,300, clear of the main window.
  dialog->SetPosition(TPosition::Designed);
  TTimer timer;
  timer.SetEnabled(false);
  timer.SetInterval(20);
  timer.OnTimer = [&] {
    click();
    dialog->SetModalResult(mrOk);
  };
  // Each round adds two clicks, both made with the dialog closed. Starting from 1, round 0 gives 1
  // while open, 2 after, 2 through the loop and 3 at the end, and 3 is what round 1 expects first
  // (1 + 1 * 2).
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // While the dialog is open, a click on the window behind is dropped.
    responder.AnswerForm([&](TForm& form) {
      click();
      form.Get<TBitBtn>("BitBtn2").Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(clicks, 1 + round * 2);
    click();
    EXPECT_EQ(clicks, 2 + round * 2);
    // On only for the half run by the loop, so that it cannot click or set a result during the
    // scripted half.
    timer.SetEnabled(true);
    responder.AnswerFormByLoop(5000);
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    timer.SetEnabled(false);
    EXPECT_EQ(clicks, 2 + round * 2);
    click();
    EXPECT_EQ(clicks, 3 + round * 2);
  }
}

// A dialog keeps the size it was designed with; a sizeable form follows its
// bounds freely.
TEST(FormsTest, DialogBorderKeepsTheDesignedSize) {
  auto dialog = MakeForm<NumberDialog>();
  EXPECT_FALSE(dialog->Resizable());
  // A border that cannot be resized does not hold back the code: new bounds still apply, and the
  // width goes from 240 to 300.
  dialog->SetBounds(0, 0, 300, 150);
  EXPECT_EQ(dialog->Width(), 300);
  EXPECT_FALSE(dialog->Resizable());
  dialog->SetBorderStyle(TFormBorderStyle::Sizeable);
  EXPECT_TRUE(dialog->Resizable());
  EXPECT_EQ(dialog->Width(), 300);
}

TEST(FormsTest, ModalLoopThatNeverEndsIsReportedAfterItsTimeout) {
  std::vector<std::string> failures;
  TScriptedResponder responder([&](const std::string& f) { failures.push_back(f); });
  auto form = MakeForm<TForm>();
  form->SetCaption("Wisi");
  // Nothing sets a result on this form, so the limit ends the loop: the form is cancelled and
  // reported by its caption.
  responder.AnswerFormByLoop(30);
  EXPECT_EQ(form->ShowModal(), mrCancel);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Wisi"), std::string::npos);
}

TEST(FormsTest, AnAnswerThatRaisesLeavesTheFormClosed) {
  TScriptedResponder responder(Fail);
  auto dialog = MakeForm<NumberDialog>();
  // Get throws for an unknown name, from inside ShowModal. The exception has to reach the caller
  // with the form already hidden and no longer modal, or the second ShowModal below could not
  // start.
  responder.AnswerForm([](TForm& form) { form.Get<TEdit>("NoSuchEdit").SetText("1"); });
  EXPECT_THROW(dialog->ShowModal(), std::out_of_range);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->Modal());
  // Sets the result directly without clicking OK, so the empty edit is not checked.
  responder.AnswerForm(mrOk);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
}

// A form already on the screen has to be hidden before it can be shown modally.
TEST(FormsTest, ShowingAVisibleFormModallyIsRefused) {
  auto form = MakeForm<TForm>();
  form->Show();
  EXPECT_THROW(form->ShowModal(), std::logic_error);
}

TEST(FormsTest, OnCreateRunsOnceAndOnDestroyWithTheComponentsStillThere) {
  int created = 0;
  bool editAlive = false;
  struct Form : TForm {
    // The handlers refer to the test's own variables, which are declared before the form and so
    // still exist when OnDestroy writes to them.
    Form(int& created, bool& alive) {
      Create<TEdit>(this, "E");
      OnCreate = [&created](TComponent&) { ++created; };
      OnDestroy = [&alive](TComponent& f) { alive = static_cast<TForm&>(f).Find<TEdit>("E") != nullptr; };
    }
  };
  auto form = MakeForm<Form>(created, editAlive);
  // MakeForm has already run OnCreate once the constructor was done, which is why a handler set in
  // the constructor is called at all. This second call must do nothing.
  form->DoCreate();
  EXPECT_EQ(created, 1);
  form.reset();
  EXPECT_TRUE(editAlive);
}

TEST(FormsTest, CloseActionsOfAModelessForm) {
  auto form = MakeForm<TForm>();
  TCloseAction next = TCloseAction::None;
  // The action arrives as Hide, the proposal for a modeless form, and the handler may overrule it:
  // None keeps the window open, Hide lets it go.
  form->OnClose = [&](TComponent&, TCloseAction& action) {
    EXPECT_EQ(action, TCloseAction::Hide);
    action = next;
  };
  form->Show();
  form->Close();
  EXPECT_TRUE(form->Visible());
  next = TCloseAction::Hide;
  form->Close();
  EXPECT_FALSE(form->Visible());
}

// A move of a shown window is told, with the window already at its new
// place; one moved while hidden is told when it shows; a resize alone is
// not a move.
TEST(FormsTest, MovesAreToldOnceTheWindowIsThere) {
  auto form = MakeForm<TForm>();
  std::vector<std::pair<int, int>> moves;
  form->OnMove = [&](TComponent&) {
    const TGdiPoint corner = ClientToScreen(*form, 0, 0);
    moves.emplace_back(corner.X, corner.Y);
  };
  form->SetBounds(30, 40, 200, 100);
  form->Show();
  Application().ProcessMessages();
  ASSERT_FALSE(moves.empty());
  // Showing may report more than one move, so just the last is compared. The later move of a
  // visible window must give exactly one.
  EXPECT_EQ(moves.back(), (std::pair{30, 40}));
  moves.clear();
  form->SetBounds(60, 80, 200, 100);
  Application().ProcessMessages();
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{60, 80}}));
  moves.clear();
  form->SetBounds(60, 80, 260, 140);
  Application().ProcessMessages();
  EXPECT_TRUE(moves.empty());
}

// A form is told when another window takes the activation from it, not
// when it is activated itself.
TEST(FormsTest, DeactivationIsToldWhenAnotherWindowIsActivated) {
  auto first = MakeForm<TForm>();
  auto second = MakeForm<TForm>();
  first->SetBounds(30, 40, 200, 100);
  second->SetBounds(300, 40, 200, 100);
  int deactivated = 0;
  first->OnDeactivate = [&](TComponent&) { ++deactivated; };
  // Activation may take several rounds of messages to arrive, so this pumps until the condition
  // holds, at most 200 times, and returns whether it did.
  auto settle = [](const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) Application().ProcessMessages();
    return done();
  };
  first->Show();
  ASSERT_TRUE(settle([&] { return ActiveForm() == first.get(); }));
  EXPECT_EQ(deactivated, 0);
  second->Show();
  EXPECT_TRUE(settle([&] { return deactivated == 1; }));
  EXPECT_EQ(ActiveForm(), second.get());
}

TEST(FormsTest, CloseWithFreeReleasesAnOwnedFormAfterTheEvent) {
  TComponent owner;
  bool destroyed = false;
  // Made with no parent but with an owner, so it is a window of its own that the owner will free.
  auto* form = owner.Create<TForm>(nullptr, "Okno");
  form->OnDestroy = [&](TComponent&) { destroyed = true; };
  form->OnClose = [](TComponent&, TCloseAction& action) { action = TCloseAction::Free; };
  form->Show();
  form->Close();
  // Close only asks for the release. The form is still inside its own close event here, so it is
  // deleted later, when the posted messages are pumped, and then leaves its owner too.
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(owner.ComponentCount(), 1);
  PumpPostedMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(FormsTest, ClosingTheMainFormTerminatesTheApplication) {
  auto form = MakeForm<TForm>();
  Application().SetMainForm(form.get());
  form->Show();
  // Posted before the handler below is set; it waits in the queue until Run delivers it.
  PostMessage(form->Handle(), WM_CLOSE);
  form->OnMessage = [&](std::uint32_t msg, std::uintptr_t, std::intptr_t) -> std::intptr_t {
    if (msg == WM_CLOSE) form->Close();
    return 0;
  };
  // Returns only because closing the main form ends the application.
  Application().Run();
  EXPECT_TRUE(Application().Terminated());
  form.reset();
  // A destroyed main form must not leave its pointer behind in the application.
  EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST(FormsTest, MdiChildrenLiveInTheMainFrame) {
  auto frame = MakeForm<TForm>();
  frame->SetFormStyle(TFormStyle::MDIForm);
  // Children find their frame through the application's main form, so this has to come before they
  // are shown.
  Application().SetMainForm(frame.get());
  frame->Show();
  auto first = MakeForm<TForm>();
  first->SetFormStyle(TFormStyle::MDIChild);
  first->SetCaption("Mapa 1");
  auto second = MakeForm<TForm>();
  second->SetFormStyle(TFormStyle::MDIChild);
  second->SetCaption("Mapa 2");
  first->Show();
  second->Show();
  EXPECT_EQ(frame->MDIChildCount(), 2);
  // The child shown last is the active one.
  EXPECT_EQ(frame->ActiveMDIChild(), second.get());
  second.reset();
  EXPECT_EQ(frame->MDIChildCount(), 1);
  EXPECT_EQ(frame->MDIChildren(0), first.get());
  first.reset();
  // The application is shared with the other tests, so it must not keep a pointer to this frame.
  Application().SetMainForm(nullptr);
}

// Activation of MDI children names the child that loses it and the one
// that gains it, in that order; activating the active child again says
// nothing.
TEST(FormsTest, MdiActivationNamesThePreviousAndTheNewChild) {
  auto frame = MakeForm<TForm>();
  frame->SetFormStyle(TFormStyle::MDIForm);
  Application().SetMainForm(frame.get());
  std::vector<std::pair<TForm*, TForm*>> changes;
  frame->OnMDIActivate = [&](TForm* previous, TForm* current) { changes.emplace_back(previous, current); };
  frame->Show();
  auto first = MakeForm<TForm>();
  first->SetFormStyle(TFormStyle::MDIChild);
  auto second = MakeForm<TForm>();
  second->SetFormStyle(TFormStyle::MDIChild);
  first->Show();
  second->Show();
  Application().ProcessMessages();
  // Goes back from the second child to the first, the third change after null to first and first
  // to second.
  frame->Previous();
  Application().ProcessMessages();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0], std::make_pair(static_cast<TForm*>(nullptr), first.get()));
  EXPECT_EQ(changes[1], std::make_pair(first.get(), second.get()));
  EXPECT_EQ(changes[2], std::make_pair(second.get(), first.get()));
  EXPECT_EQ(frame->ActiveMDIChild(), first.get());
  // Taken off before the children are freed, so that their going calls no handler with pointers to
  // them.
  frame->OnMDIActivate = nullptr;
  second.reset();
  first.reset();
  Application().SetMainForm(nullptr);
}

TEST(FormsTest, MdiChildWithoutAFrameIsRefused) {
  // Makes sure no frame set elsewhere is there to take the child.
  Application().SetMainForm(nullptr);
  auto child = MakeForm<TForm>();
  child->SetFormStyle(TFormStyle::MDIChild);
  EXPECT_THROW(child->Show(), std::logic_error);
}

TEST(FormsTest, AlignedControlsShareTheClientArea) {
  auto form = MakeForm<TForm>();
  form->SetBounds(0, 0, 300, 200);
  auto* top = form->Create<TPanel>(form.get(), "Top");
  top->SetHeight(30);
  top->SetAlign(TAlign::Top);
  // Needs no SetAlign: a status bar goes to the bottom by itself.
  auto* status = form->Create<TStatusBar>(form.get(), "Status");
  auto* left = form->Create<TPanel>(form.get(), "Left");
  left->SetWidth(50);
  left->SetAlign(TAlign::Left);
  auto* client = form->Create<TPanel>(form.get(), "Client");
  client->SetAlign(TAlign::Client);
  // The height is read from the form and the expected places worked out from it: the panel on the
  // left gets what the top's 30 and the status bar leave, and the client panel gets 300 - 50 = 250
  // in width, or 350 once the form is 400 wide.
  const int h = form->ClientHeight();
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(top->Top(), 0);
  EXPECT_EQ(top->Width(), 300);
  EXPECT_EQ(status->Top(), h - status->Height());
  EXPECT_EQ(left->Top(), 30);
  EXPECT_EQ(left->Height(), h - 30 - status->Height());
  EXPECT_EQ(client->Left(), 50);
  EXPECT_EQ(client->Width(), 250);
  form->SetBounds(0, 0, 400, 300);
  EXPECT_EQ(client->Width(), 350);
  EXPECT_EQ(status->Top(), form->ClientHeight() - status->Height());
  // A hidden control gives up its share at once, so the client panel moves to 0.
  left->Hide();
  EXPECT_EQ(client->Left(), 0);
}

TEST(FormsTest, ClientSizeSetsTheWindowSize) {
  auto form = MakeForm<TForm>();
  form->SetClientWidth(320);
  form->SetClientHeight(154);
  // Read after both calls, so that setting the height is seen to leave the width alone.
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 154);
}

// A window that stays on top leaves that layer around a message box and
// comes back; neither step moves, hides or sizes it.
TEST(FormsTest, StayOnTopWindowLeavesAndReentersTheTopLayerInPlace) {
  auto plain = MakeForm<TForm>();
  EXPECT_FALSE(plain->TopMost());
  auto form = MakeForm<TForm>();
  form->SetBorderStyle(TFormBorderStyle::Dialog);
  form->SetFormStyle(TFormStyle::StayOnTop);
  EXPECT_TRUE(form->TopMost());
  form->SetBounds(40, 30, 200, 120);
  auto* edit = form->Create<TEdit>(form.get(), "Edit");
  form->Show();
  edit->SetFocus();
  const int left = form->Left();
  const int top = form->Top();
  // Ends on false on purpose: the form style is still StayOnTop, so the change of border icons
  // after the loop would show if it brought the window back to the top layer from the style.
  for (bool topMost : {false, true, false}) {
    SCOPED_TRACE(topMost);
    form->SetTopMost(topMost);
    EXPECT_EQ(form->TopMost(), topMost);
    EXPECT_TRUE(form->Showing());
    EXPECT_EQ(form->Left(), left);
    EXPECT_EQ(form->Top(), top);
    EXPECT_EQ(form->Width(), 200);
    EXPECT_EQ(form->Height(), 120);
    EXPECT_TRUE(edit->Focused());
  }
  // Another change of the window's flags keeps the layer it is in.
  form->SetBorderIcons(biSystemMenu);
  EXPECT_FALSE(form->TopMost());
  form->Hide();
}

// Escape, Enter and Tab in a control are dialog keys: the form's handler
// sees them first and may take them; the key preview and the control see
// them next, as keys.
TEST(FormsTest, DialogKeysComeBeforeTheKeyPreview) {
  auto form = MakeForm<TForm>();
  form->SetBounds(0, 0, 240, 120);
  form->SetKeyPreview(true);
  auto* first = form->Create<TEdit>(form.get(), "First");
  first->SetBounds(8, 8, 100, 21);
  auto* second = form->Create<TEdit>(form.get(), "Second");
  second->SetBounds(120, 8, 100, 21);
  std::vector<std::string> seen;
  // The key the form's handler takes. No key is 0, so at first it takes none; setting the key to 0
  // is what stops it going further.
  std::uint16_t take = 0;
  form->OnDialogKey = [&](TComponent&, std::uint16_t& key, TShiftState) {
    seen.push_back("dialog " + std::to_string(key));
    if (key == take) key = 0;
  };
  form->OnKeyDown = [&](TComponent&, std::uint16_t& key, TShiftState) { seen.push_back("preview " + std::to_string(key)); };
  first->OnKeyDown = [&](TComponent&, std::uint16_t& key, TShiftState) { seen.push_back("edit " + std::to_string(key)); };
  form->Show();
  first->SetFocus();

  first->SendKey(VK_ESCAPE);
  ASSERT_GE(seen.size(), 3u);
  // Only the order of the first three is fixed; entries after them are allowed. The numbers are
  // the key codes: 27 for Escape, 112 for F1, 9 for Tab.
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3),
            (std::vector<std::string>{"dialog 27", "preview 27", "edit 27"}));
  // Other keys are no dialog keys.
  seen.clear();
  first->SendKey(VK_F1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "preview 112");
  // A dialog key taken by the handler goes no further: Tab does not move.
  seen.clear();
  take = VK_TAB;
  first->SendKey(VK_TAB);
  EXPECT_EQ(seen, std::vector<std::string>{"dialog 9"});
  EXPECT_TRUE(first->Focused());
  // With nothing taken, the same key moves the focus, so it was the handler that held it before.
  take = 0;
  first->SendKey(VK_TAB);
  EXPECT_TRUE(second->Focused());
  form->Hide();
}

// A letter typed without Alt on a button or a check box presses the control
// its letter names ("n" answers "&Nie" while the check box has the focus);
// in an edit the letter is text, and a letter nobody names does nothing.
TEST(FormsTest, LettersOnButtonsAreAccelerators) {
  auto form = MakeForm<TForm>();
  form->SetBounds(0, 0, 330, 130);
  auto* edit = form->Create<TEdit>(form.get(), "Edit");
  edit->SetBounds(8, 8, 100, 21);
  auto* all = form->Create<TCheckBox>(form.get(), "All");
  all->SetBounds(8, 40, 200, 17);
  all->SetCaption("Na &wszystkie");
  // Shares its letter with "&Nie" and is made first, so it would get the click if hidden controls
  // were not passed over.
  auto* hidden = form->Create<TButton>(form.get(), "Hidden");
  hidden->SetBounds(8, 94, 75, 25);
  hidden->SetCaption("&Nowy");
  hidden->Hide();
  auto* yes = form->Create<TButton>(form.get(), "Yes");
  yes->SetBounds(44, 94, 75, 25);
  yes->SetCaption("&Tak");
  yes->SetModalResult(mrYes);
  auto* no = form->Create<TButton>(form.get(), "No");
  no->SetBounds(128, 94, 75, 25);
  no->SetCaption("&Nie");
  no->SetModalResult(mrNo);
  std::vector<std::string> clicked;
  for (TButton* b : {yes, no, hidden}) b->OnClick = [&clicked, b](TComponent&) { clicked.push_back(b->Name()); };
  form->Show();

  // The letter's case is ignored, as "n" finds "&Nie". "w" typed on the Yes button ticks the check
  // box, which closes nothing, so the result stays mrNone.
  const struct {
    TWinControl* focus;
    char32_t typed;
    std::vector<std::string> clicked;
    bool checked;
    TModalResult result;
  } cases[] = {
      {all, U'n', {"No"}, false, mrNo},     {all, U'T', {"Yes"}, false, mrYes}, {yes, U'n', {"No"}, false, mrNo},
      {yes, U'w', {}, true, mrNone},        {all, U'x', {}, false, mrNone},     {edit, U'n', {}, false, mrNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.typed)) + " on " + c.focus->Name());
    clicked.clear();
    all->SetChecked(false);
    edit->SetText("");
    // The form is not modal, so nothing clears the last case's result for the next one.
    form->SetModalResult(mrNone);
    c.focus->SetFocus();
    c.focus->SendChar(c.typed);
    EXPECT_EQ(clicked, c.clicked);
    EXPECT_EQ(all->Checked(), c.checked);
    EXPECT_EQ(form->ModalResult(), c.result);
  }
  // The edit's case is the last in the table, so its text is still there to read.
  EXPECT_EQ(edit->Text(), "n");
  form->Hide();
}

TEST(FormsTest, FocusNextControlFollowsTheTabOrder) {
  auto form = MakeForm<TForm>();
  form->SetBounds(0, 0, 300, 120);
  // Made in another order than they stand on the screen.
  auto* right = form->Create<TEdit>(form.get(), "Right");
  right->SetBounds(200, 8, 80, 21);
  auto* left = form->Create<TEdit>(form.get(), "Left");
  left->SetBounds(8, 8, 80, 21);
  auto* hidden = form->Create<TEdit>(form.get(), "Hidden");
  hidden->SetBounds(100, 8, 80, 21);
  hidden->Hide();
  auto* ok = form->Create<TButton>(form.get(), "Ok");
  ok->SetBounds(8, 60, 75, 25);
  form->Show();
  left->SetFocus();
  // Right was made before Left yet comes after it, so the order follows the places on the form.
  // Hidden stands between them and is skipped.
  form->FocusNextControl();
  EXPECT_TRUE(right->Focused());
  form->FocusNextControl();
  EXPECT_TRUE(ok->Focused());
  // False goes backwards, from the button to the edit before it.
  form->FocusNextControl(false);
  EXPECT_TRUE(right->Focused());
  form->Hide();
}

TEST(ComponentTest, FindIgnoresCaseAndGetNamesWhatIsMissing) {
  auto form = MakeForm<TForm>();
  auto* edit = form->Create<TEdit>(form.get(), "WarWysw");
  form->Create<TMaskEdit>(form.get(), "WndSizeX");
  EXPECT_EQ(form->FindComponent("warwysw"), edit);
  // The name exists, but Find also checks the type and gives null where it does not fit.
  EXPECT_EQ(form->Find<TCheckBox>("WarWysw"), nullptr);
  EXPECT_EQ(form->Find<TEdit>("WndSizeX"), nullptr);  // a masked edit is no plain edit
  EXPECT_NE(form->Find<TCustomEdit>("WndSizeX"), nullptr);
  try {
    form->Get<TEdit>("Brak");
    // Reached only if Get returns; the exception has to name what was looked for.
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("Brak"), std::string::npos);
  }
}

TEST(ComponentTest, OwnedComponentsAreFreedNewestFirst) {
  std::vector<std::string> freed;
  struct Probe : TComponent {
    Probe(std::vector<std::string>& log) : log_(log) {}
    // Name() still works here, because the TComponent part is destroyed after this body.
    ~Probe() override { log_.push_back(Name()); }
    std::vector<std::string>& log_;
  };
  {
    TComponent owner;
    owner.Create<Probe>(nullptr, "a", freed);
    owner.Create<Probe>(nullptr, "b", freed);
    // Takes the oldest, "a", out of the owner and keeps it alive. Declared after the owner, it is
    // destroyed first at the end of the block; the owner then frees the rest newest first, giving
    // a, c, b.
    auto released = owner.RemoveComponent(owner.Components(0));
    EXPECT_EQ(owner.ComponentCount(), 1);
    owner.Create<Probe>(nullptr, "c", freed);
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"a", "c", "b"}));
}

TEST(ComponentTest, FreeingAContainerFreesTheControlsOnIt) {
  auto form = MakeForm<TForm>();
  auto* panel = form->Create<TPanel>(form.get(), "Panel");
  auto* edit = form->Create<TEdit>(panel, "Edit");
  // Owned by the test and only placed on the panel, unlike Edit, which the form owns although it
  // too stands on the panel.
  auto loose = std::make_unique<TEdit>();
  loose->SetParent(panel);
  loose->SetText("zostaje");
  (void)edit;
  // The returned panel is not kept, so it is freed here. Edit goes with it and leaves the form's
  // list, while the loose edit only loses its parent and keeps its text.
  form->RemoveComponent(panel);
  EXPECT_EQ(form->FindComponent("Edit"), nullptr);
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_EQ(loose->Text(), "zostaje");
  loose->SetParent(form.get());
  // Controls are counted by parent and components by owner, so the loose edit counts here though
  // the form does not own it.
  EXPECT_EQ(form->ControlCount(), 1);
}

TEST(ComponentTest, ControlsOfAPanelMovedToTheFormStay) {
  auto form = MakeForm<TForm>();
  auto* pages = form->Create<TPageControl>(form.get(), "Pages");
  auto* sheet = form->Create<TTabSheet>(pages, "WyswietlanieS");
  auto* panel = form->Create<TPanel>(sheet, "WyswietlanieP");
  auto* check = form->Create<TCheckBox>(panel, "WsText");
  // Hidden so that the check box could not show if it still depended on its old page.
  pages->SetVisible(false);
  panel->SetParent(form.get());
  EXPECT_EQ(panel->Parent(), form.get());
  EXPECT_EQ(sheet->ControlCount(), 0);
  // The panel takes its children along: only its own parent changes.
  EXPECT_EQ(check->Parent(), panel);
  form->Show();
  EXPECT_TRUE(check->Showing());
  EXPECT_FALSE(pages->Showing());
}

}  // namespace
