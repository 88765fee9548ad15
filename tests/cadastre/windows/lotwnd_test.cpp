// The parcel windows: "Szukaj działki" checking the format on every
// closing (a cancelled one too), and "Edycja działki" with the format and
// the land code of a contour number checked before the caller's buffer
// takes the number, the code written as the base's list writes it, and the
// survey-document box.
#include "cadastre/windows/lotwnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/services/lotsservice.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotwnd_test {

using namespace platform;

class LotWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    dir.Put("Kody_U.ini", "[Kontury klasyfikacyjne]\nR=I,II,IIa\nLs=V\n");
    group = std::make_unique<TLotsDB>(MakeSmallBase(dir.Path(), 7), kLotsMainWithCodes, "", "ID", view, config,
                                      "G", "");
    group->ReadLandCodes();
    service = std::make_unique<TLotsService>(group->Base());
  }

  std::unique_ptr<TEditLot> EditLot(std::string& Buffer, bool Active = false) {
    return MakeForm<TEditLot>(Buffer, *service, [this](std::string& Number) { return group->CheckLandCode(Number); },
                              Active);
  }

  ScratchFolder dir;
  TConfig config;
  TFakeLotsView view;
  std::unique_ptr<TLotsDB> group;
  std::unique_ptr<TLotsService> service;
};

// Cancelling with "1.2.3" says the format is wrong and keeps the window
// open; emptied, the window closes; OK with a good number closes too.
TEST_F(LotWndTest, TheLotNameWindowChecksEveryClosing) {
  auto w = MakeForm<TLotNameWnd>(group->Base().LotFormat);
  EXPECT_EQ(w->Caption(), "Szukaj działki");
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TLotNameWnd&>(form);
    d.Lot->SetText("1.2.3");
    d.Lot->SetFocus();
    d.Lot->SendKey(VK_ESCAPE);
  });
  responder.AnswerMessageBox(IDOK);
  std::string focus;
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TLotNameWnd&>(form);
    focus = Focused(d);
    d.Lot->SetText("");
    d.CancelBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Zły format numeru działki");
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(focus, "Lot");

  auto good = MakeForm<TLotNameWnd>(group->Base().LotFormat);
  TScriptedResponder again(Fail);
  again.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TLotNameWnd&>(form);
    d.Lot->SetFocus();
    d.Lot->SendText("7-12/3");
    d.Lot->SendKey(VK_RETURN);
  });
  EXPECT_EQ(good->ShowModal(), mrOk);
  EXPECT_EQ(good->Lot->Text(), "7-12/3");
}

// "Edycja działki": the buffer takes a number only once it has passed the
// format and the land code; a refusal shows its box and keeps the window
// open, and "Anuluj" afterwards leaves the buffer as it was. A known code
// comes back as the list writes it.
TEST_F(LotWndTest, TheBufferTakesOnlyAConfirmedNumber) {
  const struct {
    const char* typed;
    const char* message;  // null: accepted
    const char* buffer;   // afterwards
  } cases[] = {
      {"12/riia", nullptr, "12/RIIa"},
      {"5-12/lsv", nullptr, "5-12/LsV"},
      {"5-12", nullptr, "5-12"},
      {"12/XX", "Niedozwolony mianownik dla numeru konturu", "1-1"},
      {"1.2.3", "Nieprawidłowy format numeru działki", "1-1"},
      {"", "Nieprawidłowy format numeru działki", "1-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string buffer = "1-1";
    auto w = EditLot(buffer);
    EXPECT_EQ(w->Caption(), "Edycja działki");
    EXPECT_EQ(w->Number->Text(), "1-1");
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TEditLot&>(form);
      d.Number->SetText(c.typed);
      d.Number->SetFocus();
      d.Number->SendKey(VK_RETURN);
    });
    std::string focus;
    if (c.message != nullptr) {
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([&](TForm& form) {
        focus = Focused(form);
        dynamic_cast<TEditLot&>(form).CancelBtn->Click();
      });
    }
    EXPECT_EQ(w->ShowModal(), c.message != nullptr ? mrCancel : mrOk);
    EXPECT_EQ(buffer, c.buffer);
    if (c.message != nullptr) {
      ASSERT_EQ(responder.Shown().size(), 2u);
      EXPECT_EQ(responder.Shown()[1].text, c.message);
      EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
      EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
      EXPECT_EQ(focus, "Number");
    }
  }
}

// The survey-document box is enabled only with an active document; Tab
// goes number, box, OK, "Anuluj"; Escape cancels; the letters are unique.
TEST_F(LotWndTest, TheSurveyDocumentBoxAndTheKeyboard) {
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active);
    std::string buffer = "2-7";
    auto w = EditLot(buffer, active);
    EXPECT_EQ(w->Operat->Enabled(), active);
    EXPECT_FALSE(w->Operat->Checked());
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    TScriptedResponder responder(Fail);
    std::vector<std::string> order;
    std::string start;
    responder.AnswerForm([&](TForm& form) {
      start = Focused(form);
      order = TabThrough(form, active ? 4 : 3);
      auto& d = dynamic_cast<TEditLot&>(form);
      d.Number->SetText("2-8");
      d.Number->SetFocus();
      d.Number->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(start, "Number");
    std::vector<std::string> expected{"OkBtn", "CancelBtn", "Number"};
    if (active) expected.insert(expected.begin(), "Operat");
    EXPECT_EQ(order, expected);
    EXPECT_EQ(buffer, "2-7");
  }
}

}  // namespace lotwnd_test
