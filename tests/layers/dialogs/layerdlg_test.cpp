/*
 * Runs the dialogs for a new layer, a layer's header and moving a sublayer without a user. Each
 * test queues its answers in the responder first and then calls ShowModal, which uses them in
 * order. An answer that leaves the dialog open hands over to the next one, so a refused click
 * needs a further form answer that closes the window. Shown() lists each window once, however many
 * answers it took, with message boxes after the form. The last group checks the tab order and the
 * Enter and Escape keys.
 */
#include "layers/dialogs/layerdlg.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/form_focus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"

namespace {

using namespace platform;

// One attempt to create a layer. A result of mrNone marks a refusal; ShowModal itself then returns
// mrCancel, because the test closes the window by CancelBtn.
struct NewLayerCase {
  const char* title;
  const char* name;
  const char* count;
  bool textKind;
  TModalResult result;  // mrNone: the dialog stays open
  const char* message;  // "" for none
  const char* focused;  // the control focused when refused
  int maxIlosc;
};

class NewLayerTest : public ::testing::TestWithParam<NewLayerCase> {};

TEST_P(NewLayerTest, ChecksTheNameAndTheSublayerCount) {
  const NewLayerCase& c = GetParam();
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TNewWarstwa>();
  EXPECT_EQ(dlg->MaxIloscPodwarstw->Text(), "10");
  responder.AnswerForm([&](TForm&) {
    dlg->Name->SetText(c.name);
    dlg->MaxIloscPodwarstw->SetText(c.count);
    (c.textKind ? dlg->BitBtn2 : dlg->BitBtn1)->Click();
  });
  // A refused dialog is still running, so a second form answer has to check the focus and close
  // it. The message box is queued between the two because it appears during the click of the first
  // answer.
  if (c.result == mrNone) {
    if (*c.message) responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& form) {
      EXPECT_EQ(form.ActiveControl(), form.Find<TWinControl>(c.focused));
      dlg->CancelBtn->Click();
    });
  }
  const TModalResult result = dlg->ShowModal();
  EXPECT_EQ(result, c.result == mrNone ? mrCancel : c.result);
  const std::size_t boxes = *c.message ? 1u : 0u;
  // The dialog counts once even when two form answers served it, so a refusal with a message gives
  // 2 and a silent one gives 1.
  ASSERT_EQ(responder.Shown().size(), 1u + boxes);
  if (boxes) {
    EXPECT_EQ(responder.Shown()[1].text, c.message);
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  }
  // MaxIlosc is compared just for accepted rows; the 0 in the refused rows is a filler.
  if (c.result != mrNone) {
    EXPECT_EQ(dlg->MaxIlosc, c.maxIlosc);
  }
}

constexpr char kNameMessage[] = "Nazwa warstwy nie może być pusta ani zawierać spacji";

// The limit is tested from both sides: 250 is accepted and 251 refused. A count of 0 is valid, but
// an empty count is refused without a box, just by moving the focus to the field.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewLayerTest,
    ::testing::Values(
        NewLayerCase{"Space", "NOWA WAR", "10", false, mrNone, kNameMessage, "Name", 0},
        NewLayerCase{"Empty", "", "10", true, mrNone, kNameMessage, "Name", 0},
        NewLayerCase{"Count250", "DROGI", "250", false, TNewWarstwa::kLineLayer, "", "", 250},
        NewLayerCase{"Count251", "DROGI", "251", false, mrNone,
                     "Liczba podwarstw większa od maksymalnej 250", "MaxIloscPodwarstw", 0},
        NewLayerCase{"Count0", "OPISY", "0", true, TNewWarstwa::kTextLayer, "", "", 0},
        NewLayerCase{"CountEmpty", "OPISY", "", true, mrNone, "", "MaxIloscPodwarstw", 0}),
    [](const ::testing::TestParamInfo<NewLayerCase>& info) { return std::string(info.param.title); });

// A plain TEST can share this name with the parameterised suite, since that one is registered as
// Cases/NewLayerTest.
TEST(NewLayerTest, CountTakesDigitsOnlyAndNameTenCharacters) {
  auto dlg = MakeForm<TNewWarstwa>();
  // Removes the default 10 so that the result holds the typed characters alone.
  dlg->MaxIloscPodwarstw->SetText("");
  dlg->MaxIloscPodwarstw->SendText("1a-2,5");
  EXPECT_EQ(dlg->MaxIloscPodwarstw->Text(), "125");
  // Thirteen characters are typed and ten stay. The first three letters take two bytes each in
  // UTF-8, so the kept text is 13 bytes long: the limit counts characters, not bytes.
  dlg->Name->SendText("ŻÓŁWIEDROGI_2");
  EXPECT_EQ(dlg->Name->Text(), "ŻÓŁWIEDROG");
  EXPECT_EQ(dlg->Caption(), "Nowa warstwa");
  EXPECT_EQ(dlg->HelpContext(), 415);
}

class FakeLayer : public TWarstwaLinkI {
public:
  std::string LayerName() const override { return "DROGI"; }
  // Counts the request even when canAdd makes it fail.
  bool AddSublayer() override {
    ++added;
    return canAdd;
  }
  int added = 0;
  bool canAdd = true;
};

// A successful add disables the cancel button, and from then on neither closing the window nor
// Escape may end the dialog.
TEST(LayerHeaderDialogTest, AfterAddingASublayerOnlyOkOrTheDeleteButtonsClose) {
  TScriptedResponder responder(Fail);
  FakeLayer layer;
  auto dlg = MakeForm<TChangeWarstwaHeader>();
  dlg->Warstwa = &layer;
  dlg->Name->SetText("DROGI");
  responder.AnswerForm([&](TForm& form) {
    dlg->NewPodw->Click();
    EXPECT_FALSE(dlg->BitBtn2->Enabled());
    form.Close();
  });
  // Still the first ShowModal: Close was refused above, Escape is refused here, and the OK click
  // in the next answer ends it.
  responder.AnswerForm([&](TForm&) { dlg->Name->SendKey(VK_ESCAPE); });
  responder.AnswerForm([&](TForm&) { dlg->BitBtn1->Click(); });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(layer.added, 1);
  responder.AnswerForm([&](TForm&) { dlg->BitBtn5->Click(); });
  EXPECT_EQ(dlg->ShowModal(), TChangeWarstwaHeader::kDeleteLastSublayer);
}

// One answer is enough here: the add failed, so Close works at once and gives mrCancel.
TEST(LayerHeaderDialogTest, NoSublayerAddedKeepsCancel) {
  TScriptedResponder responder(Fail);
  FakeLayer layer;
  layer.canAdd = false;
  auto dlg = MakeForm<TChangeWarstwaHeader>();
  dlg->Warstwa = &layer;
  responder.AnswerForm([&](TForm& form) {
    dlg->NewPodw->Click();
    form.Close();
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
}

// Answering No returns to the open dialog, so the button is clicked again for Yes. That makes
// three windows: the form and two boxes.
TEST(LayerHeaderDialogTest, DeletingTheLayerIsConfirmed) {
  TScriptedResponder responder(Fail);
  FakeLayer layer;
  auto dlg = MakeForm<TChangeWarstwaHeader>();
  dlg->Warstwa = &layer;
  responder.AnswerForm([&](TForm&) { dlg->BitBtn4->Click(); });
  responder.AnswerMessageBox(IDNO);
  responder.AnswerForm([&](TForm&) { dlg->BitBtn4->Click(); });
  responder.AnswerMessageBox(IDYES);
  EXPECT_EQ(dlg->ShowModal(), TChangeWarstwaHeader::kDeleteLayer);
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[1].text, "Usunąć warstwę DROGI razem z zawartością?");
  EXPECT_EQ(responder.Shown()[1].caption, "Potwierdź");
  // The low four bits of the flags hold the button set. MB_DEFBUTTON2 preselects No, so a hasty
  // Enter deletes nothing.
  EXPECT_EQ(responder.Shown()[1].flags & 0xFu, MB_YESNO);
  EXPECT_EQ(responder.Shown()[1].flags & MB_DEFBUTTON2, MB_DEFBUTTON2);
}

// The name is never filled before the first OK, and no layer link is assigned, so this path must
// work without one.
TEST(LayerHeaderDialogTest, EmptyNameIsRefused) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TChangeWarstwaHeader>();
  responder.AnswerForm([&](TForm&) { dlg->BitBtn1->Click(); });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(form.ActiveControl(), dlg->Name);
    dlg->Name->SetText("X");
    dlg->BitBtn1->Click();
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Nazwa warstwy nie może być pusta");
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  // MB_OK is 0, so comparing the whole value also rules out an icon.
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK);
}

TEST(MoveSublayerDialogTest, GivesTheChosenEntry) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TMovePodwarstwaD>();
  dlg->DestPodwarstwa->Items().Assign(std::vector<std::string>{"1 DROGI", "2 RZEKI"});
  responder.AnswerForm(
      [&](TForm& form) {
        EXPECT_EQ(form.ActiveControl(), dlg->DestPodwarstwa);
        // Index 1 is the second entry, "2 RZEKI"; it must still be readable from the list after
        // the dialog has closed.
        dlg->DestPodwarstwa->UserSelect(1);
        dlg->DestPodwarstwa->SendKey(VK_RETURN);
      },
      "Przesunięcie podwarstwy");
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->DestPodwarstwa->ItemIndex(), 1);
}

}  // namespace

namespace {

using Texts = std::vector<std::string>;

TEST(LayerDialogKeysTest, LayerHeaderTabEnterAndEscape) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TChangeWarstwaHeader>();
  dlg->Name->SetText("DROGI");
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(Focused(form), "Name");
    // Eight steps make the full ring: seven other controls and back to Name, where the focus
    // began.
    EXPECT_EQ(TabThrough(form, 8), (Texts{"FullName", "NewPodw", "BitBtn4", "BitBtn5", "BitBtn1",
                                          "BitBtn2", "BitBtn3", "Name"}));
    dlg->FullName->SendKey(VK_RETURN);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  responder.AnswerForm([&](TForm&) { dlg->FullName->SendKey(VK_ESCAPE); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
}

TEST(LayerDialogKeysTest, NewLayerEnterMakesALineLayerEscapeCancels) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TNewWarstwa>();
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(Focused(form), "Name");
    EXPECT_EQ(TabThrough(form, 7), (Texts{"DlugaNazwa", "MaxIloscPodwarstw", "BitBtn1", "BitBtn2",
                                          "CancelBtn", "HelpBtn", "Name"}));
    dlg->Name->SetText("DROGI");
    // Enter in a field acts like BitBtn1, the line layer button, and takes over the untouched
    // default count of 10.
    dlg->MaxIloscPodwarstw->SendKey(VK_RETURN);
  });
  EXPECT_EQ(dlg->ShowModal(), TNewWarstwa::kLineLayer);
  EXPECT_EQ(dlg->MaxIlosc, 10);
  responder.AnswerForm([&](TForm&) { dlg->Name->SendKey(VK_ESCAPE); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
}

TEST(LayerDialogKeysTest, MoveSublayerTabAndEscape) {
  TScriptedResponder responder(Fail);
  auto dlg = MakeForm<TMovePodwarstwaD>();
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(TabThrough(form, 3), (Texts{"OKBtn", "CancelBtn", "DestPodwarstwa"}));
    dlg->DestPodwarstwa->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
}

}  // namespace
