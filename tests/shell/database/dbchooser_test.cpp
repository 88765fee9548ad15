#include "shell/database/dbchooser.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "layers/store/layerapi.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"

// The database chooser: what it lists from "baza.ini" and in which order,
// which set it preselects, and the keys and buttons that close it or not.

namespace {

using namespace platform;

// The items as "description=identifier".
std::vector<std::string> Listed(TChBaseDlg& Dialog) {
  std::vector<std::string> items;
  TStrings& list = Dialog.Baza->Items();
  for (int i = 0; i < list.Count(); ++i)
    items.push_back(list[i] + "=" + static_cast<const TIdBazyObj*>(list.Objects(i))->Id);
  return items;
}

TEST(DbChooser, ListsTheSetsByDescriptionAndPreselectsTheLastOne) {
  ScratchFolder folder;
  const struct Case {
    const char* name;
    std::optional<const char*> bazaIni;  // none: no "baza.ini"
    const char* last;                    // the set opened last
    std::vector<std::string> listed;
    const char* selected;  // the identifier, empty: none selected
  } cases[] = {
      {"no baza.ini", std::nullopt, "Przyklad", {}, ""},
      {"empty section", "[baza]\r\n[Przyklad]\r\nKatalog=x\r\n", "Przyklad", {}, ""},
      {"no section", "[inne]\r\nPrzyklad=Opis\r\n", "Przyklad", {}, ""},
      {"an empty value is listed under its key",
       "[baza]\r\nGMINA=\r\nMIASTO=Miasto Tolvika\r\n", "GMINA",
       {"GMINA=GMINA", "Miasto Tolvika=MIASTO"}, "GMINA"},
      {"equal descriptions keep their own identifiers",
       "[baza]\r\nA1=Obręb\r\nA2=Obręb\r\n", "A2", {"Obręb=A1", "Obręb=A2"}, "A2"},
      {"order by description, not by key",
       "[baza]\r\nA=Żuławy\r\nB=Brzeg\r\nC=celina\r\n", "C",
       {"Brzeg=B", "celina=C", "Żuławy=A"}, "C"},
      {"the last set has vanished", "[baza]\r\nA=Jeden\r\nB=Dwa\r\n", "Usunięta", {"Dwa=B", "Jeden=A"}, ""},
      {"letter case of the identifier counts", "[baza]\r\nA=Jeden\r\nB=Dwa\r\n", "b", {"Dwa=B", "Jeden=A"}, ""},
      {"nothing opened yet", "[baza]\r\nA=Jeden\r\n", "", {"Jeden=A"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = folder / "baza.ini";
    if (c.bazaIni)
      folder.Put("baza.ini", Utf8ToCp1250(*c.bazaIni));
    else
      std::remove(ini.c_str());
    TLayerStore store(ini);
    auto dialog = MakeForm<TChBaseDlg>(store);
    EXPECT_EQ(dialog->Caption(), "Wybór bazy");
    EXPECT_EQ(Listed(*dialog), c.listed);
    EXPECT_EQ(dialog->Baza->ItemIndex(), -1);
    dialog->SelectBaseId(c.last);
    EXPECT_EQ(dialog->BaseId(), c.selected);
    std::string id = "x";
    dialog->GetBaseId(id);
    EXPECT_EQ(id, c.selected);

    // OK closes only with a set selected; Anuluj always.
    TScriptedResponder responder(Fail);
    bool stayedOpen = false;
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TChBaseDlg&>(form);
      d.OKBtn->Click();
      stayedOpen = d.ModalResult() == mrNone;
      if (stayedOpen) d.CancelBtn->Click();
    });
    const int result = dialog->ShowModal();
    EXPECT_EQ(stayedOpen, std::string(c.selected).empty());
    EXPECT_EQ(result, stayedOpen ? mrCancel : mrOk);
    EXPECT_EQ(responder.Pending(), 0);
  }
}

// From the keyboard: the list has the focus, Tab goes in reading order
// (each button stands on the row of the control before it); Enter is OK (kept open without a selection),
// Escape is Anuluj; "Nowe okno" is read after the dialog closed.
TEST(DbChooser, KeyboardOrderEnterAndEscape) {
  ScratchFolder folder;
  TLayerStore store(folder.Put("baza.ini", "[baza]\r\nA=Jeden\r\nB=Dwa\r\n"));
  auto dialog = MakeForm<TChBaseDlg>(store);
  EXPECT_EQ(dialog->BorderStyle(), TFormBorderStyle::Dialog);
  EXPECT_FALSE(dialog->NewWindow());
  // "Nowe okno" has a letter of its own.
  EXPECT_EQ(Accelerator(dialog->NewWindowCB->Caption()), "n");
  EXPECT_EQ(ControlAcceleratorClashes(*dialog), std::vector<std::string>{});

  TScriptedResponder responder(Fail);
  std::vector<std::string> order;
  bool enterKeptOpen = false;
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TChBaseDlg&>(form);
    order.push_back(Focused(d));
    for (int i = 0; i < 5; ++i) {
      d.ActiveControl()->SendKey(VK_TAB);
      order.push_back(Focused(d));
    }
    // Enter without a selection.
    d.Baza->SetFocus();
    d.Baza->SendKey(VK_RETURN);
    enterKeptOpen = d.ModalResult() == mrNone;
    d.Baza->SetItemIndex(1);
    d.NewWindowCB->SetChecked(true);
    d.Baza->SendKey(VK_RETURN);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(order, (std::vector<std::string>{"Baza", "OKBtn", "NewWindowCB", "CancelBtn", "BitBtn1", "Baza"}));
  EXPECT_TRUE(enterKeptOpen);
  EXPECT_EQ(dialog->BaseId(), "A");
  EXPECT_TRUE(dialog->NewWindow());

  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TChBaseDlg&>(form);
    d.Baza->SetItemIndex(0);
    d.Baza->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

}  // namespace
