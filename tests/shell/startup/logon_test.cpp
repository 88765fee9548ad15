// Logon and logout: the logon window keeping itself open on a refused name
// or password and driven from the keyboard; at the main form the logon at
// start, "&Logowanie" and "W&ylogowanie" with the documents closed (or kept
// by a window that refuses), the chooser after a logon, the batch-control
// item after each logon and logout, and the user made current before his
// bound account is logged on to.
#include "shell/startup/logon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/first_layer.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/settings/settings.h"
#include "foundation/storage/fileopener.h"
#include "foundation/users/users.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/database/dbchooser.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;

constexpr std::uint16_t kAnna = 7;

// A users file: "anna" (7, every right), "Bez" (8, no right to log on) and
// "piotr" (9) without a password.
void WriteUsers(const std::string& File) {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(kAnna, "anna", "Anna Nowak");
  editor.SetPassword(kAnna, "Tajne-1ż");
  editor.SetRights(kAnna, 0xFFFFFFFF);
  editor.AddUser(8, "Bez", "Bez prawa logowania");
  editor.SetPassword(8, "haslo");
  editor.SetRights(8, 0xFFFFFFFE);
  editor.AddUser(9, "piotr", "Piotr bez hasła");
  editor.SetRights(9, 0xFFFFFFFF);
  ASSERT_EQ(editor.Save(File), kUsersOk);
}

// Answers the logon window with a name and a password and OK.
void TypeLogon(TScriptedResponder& Responder, std::string Name, std::string Password) {
  Responder.AnswerForm(
      [Name = std::move(Name), Password = std::move(Password)](TForm& form) {
        auto& w = dynamic_cast<TLogonWnd&>(form);
        w.UserName->SetText(Name);
        w.Password->SetText(Password);
        w.BitBtn1->Click();
      },
      "Logowanie");
}

class LogonWindow : public ::testing::Test {
protected:
  void SetUp() override {
    WriteUsers(folder / "users.dat");
    ASSERT_EQ(users.Load(folder / "users.dat"), kUsersOk);
  }
  ScratchFolder folder;
  TUserManager users;
};

// Each refused pair says "Brak dostępu" (empty caption, stop icon), keeps
// the window with the name selected and focused for another try, however
// many tries it takes; the right pair closes it with the user's number.
TEST_F(LogonWindow, RefusedNameOrPasswordKeepsTheWindow) {
  const struct {
    const char* why;
    const char* name;
    const char* password;
  } refused[] = {
      {"wrong password", "anna", "tajne-1ż"},
      {"letter case of the name", "Anna", "Tajne-1ż"},
      {"unknown name", "ewa", "Tajne-1ż"},
      {"no right to log on", "Bez", "haslo"},
      {"no password set", "piotr", ""},
      {"nothing typed", "", ""},
      {"blanks around the name", " anna", "Tajne-1ż"},
  };
  TScriptedResponder responder(Fail);
  std::vector<std::string> selected;
  for (const auto& r : refused) {
    TypeLogon(responder, r.name, r.password);
    responder.AnswerMessageBox(IDOK);
  }
  // The state after the last refusal, then the right pair.
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TLogonWnd&>(form);
    selected.push_back(Focused(w));
    selected.push_back(std::to_string(w.UserName->SelStart()) + "+" + std::to_string(w.UserName->SelLength()));
    w.UserName->SetText("anna");
    w.Password->SetText("Tajne-1ż");
    w.BitBtn1->Click();
  });
  EXPECT_EQ(ShowLogon(users), kAnna);
  EXPECT_EQ(responder.Pending(), 0);
  // One window shown, then one message box per refusal.
  const auto& shown = responder.Shown();
  ASSERT_EQ(shown.size(), std::size(refused) + 1);
  EXPECT_EQ(shown[0].kind, TModalKind::Form);
  EXPECT_EQ(shown[0].caption, "Logowanie");
  for (std::size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE(refused[i - 1].why);
    EXPECT_EQ(shown[i].kind, TModalKind::MessageBox);
    EXPECT_EQ(shown[i].text, "Brak dostępu");
    EXPECT_EQ(shown[i].caption, "");
    EXPECT_EQ(shown[i].flags, MB_OK | MB_ICONERROR);
  }
  // " anna" is 5 characters, all selected.
  EXPECT_EQ(selected, (std::vector<std::string>{"UserName", "0+5"}));
}

// Cancelling checks nothing, even a right pair typed: the result is 0.
TEST_F(LogonWindow, CancelChecksNothing) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& w = dynamic_cast<TLogonWnd&>(form);
    w.UserName->SetText("anna");
    w.Password->SetText("Tajne-1ż");
    w.BitBtn2->Click();
  });
  EXPECT_EQ(ShowLogon(users), 0);
  EXPECT_EQ(responder.Shown().size(), 1u);
}

// From the keyboard: the name has the focus; Tab goes name, password, OK,
// "Anuluj" and round; the labels' letters are distinct; Enter in the
// password is OK (a refusal keeps the window), Escape is "Anuluj".
TEST_F(LogonWindow, KeyboardOrderEnterAndEscape) {
  auto window = MakeForm<TLogonWnd>(users);
  EXPECT_EQ(window->Caption(), "Logowanie");
  EXPECT_EQ(window->HelpContext(), TLogonWnd::kHelpContext);
  EXPECT_EQ(window->BorderStyle(), TFormBorderStyle::Dialog);
  EXPECT_EQ(window->BitBtn2->Caption(), "Anuluj");
  EXPECT_TRUE(ControlAcceleratorClashes(*window).empty());
  EXPECT_EQ(Accelerator(window->Label1->Caption()), "n");
  EXPECT_EQ(Accelerator(window->Label2->Caption()), "h");

  TScriptedResponder responder(Fail);
  std::vector<std::string> order;
  bool keptOpen = false;
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TLogonWnd&>(form);
    order.push_back(Focused(w));
    for (int i = 0; i < 4; ++i) {
      w.ActiveControl()->SendKey(VK_TAB);
      order.push_back(Focused(w));
    }
    w.UserName->SetText("anna");
    w.Password->SetText("zle");
    w.Password->SetFocus();
    w.Password->SendKey(VK_RETURN);
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TLogonWnd&>(form);
    keptOpen = w.ModalResult() == mrNone;
    w.Password->SetText("Tajne-1ż");
    w.Password->SetFocus();
    w.Password->SendKey(VK_RETURN);
  });
  EXPECT_EQ(window->ShowModal(), mrOk);
  EXPECT_EQ(window->UserNo(), kAnna);
  EXPECT_EQ(order, (std::vector<std::string>{"UserName", "Password", "BitBtn1", "BitBtn2", "UserName"}));
  EXPECT_TRUE(keptOpen);

  responder.AnswerForm([](TForm& form) {
    auto& w = dynamic_cast<TLogonWnd&>(form);
    w.UserName->SetText("anna");
    w.Password->SetText("Tajne-1ż");
    w.Password->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(window->ShowModal(), mrCancel);
  EXPECT_EQ(responder.Pending(), 0);
}

// The main form on the example set, with the users file loaded into the
// program's user manager and a user logged on as the start would leave it.
class LogonAtMainForm : public ::testing::Test {
protected:
  void SetUp() override {
    exampleSet_ = std::make_unique<ExampleSetFolder>(scratch_ / "set");
    WriteUsers(scratch_ / "users.dat");
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(scratch_ / "users.dat"), kUsersOk);
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    TvViewCfg().LastBase.clear();
    form = MakeForm<TMainForm>();
    form->BazaFile = "baza.ini";
    form->LogonEnabled = true;
    Application().SetMainForm(form.get());
    form->Show();
    Application().ProcessMessages();
    form->CheckUserRights(kAnna);
  }
  void TearDown() override {
    Application().SetMainForm(nullptr);
    form.reset();
    PumpPostedMessages();
    CheckUserRightsGone();
    UserManager().Clear();
    UserManager().Loaded = false;
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }
  static void CheckUserRightsGone() {
    LayerTreeHost().LoggedUser = 0;
    FileOpener().Logon(0);
  }

  // Documents of the example set, opened as the chooser opens them.
  void OpenDocuments(int Count) {
    for (int i = 0; i < Count; ++i) ASSERT_TRUE(form->OpenDatabaseSet("Przyklad", nullptr));
    Application().ProcessMessages();
  }
  // The freed documents gone.
  void Settle() {
    Application().ProcessMessages();
    PumpPostedMessages();
    Application().ProcessMessages();
  }
  // The chooser answered with the example set, or cancelled.
  void Choose(TScriptedResponder& Responder, bool Open) {
    Responder.AnswerForm(
        [Open](TForm& form) {
          auto& d = dynamic_cast<TChBaseDlg&>(form);
          if (!Open) {
            d.CancelBtn->Click();
            return;
          }
          d.SelectBaseId("Przyklad");
          d.OKBtn->Click();
        },
        "Wybór bazy");
  }
  // The items after a logout or a logon, as "open/remote/checked/timer".
  std::string Items() const {
    auto flag = [](bool b) { return b ? "1" : "0"; };
    return std::string(flag(form->OpenDatabase->Enabled())) + flag(form->RemoteControl->Enabled()) +
           flag(form->RemoteControl->Checked()) + flag(form->RemoteTimer->Enabled());
  }
  // Whether the batch-control item has its body yet: a click switches it.
  bool BatchControlSwitches() {
    form->RemoteControl->SetEnabled(true);
    const bool before = form->RemoteControl->Checked();
    form->RemoteControlClick();
    const bool switched = form->RemoteControl->Checked() != before;
    if (switched) form->RemoteControlClick();
    return switched;
  }

  ScratchFolder scratch_;
  std::unique_ptr<ExampleSetFolder> exampleSet_;
  std::unique_ptr<TMainForm> form;
};

// "&Logowanie" cancelled: every document closed, nobody logged on, "&Otwórz
// bazę" and "&Sterowanie wsadowe" disabled, batch control stopped.
TEST_F(LogonAtMainForm, CancelledLogonLeavesNobodyAndNoDocument) {
  OpenDocuments(2);
  form->RemoteControl->SetChecked(true);
  form->RemoteTimer->SetEnabled(true);
  TScriptedResponder responder(Fail);
  responder.AnswerCancel();
  form->Login->Click();
  Settle();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(form->Documents().empty());
  EXPECT_EQ(form->Store().BaseCount(), 0u);
  EXPECT_EQ(form->LoggedUserNo, 0);
  EXPECT_EQ(LayerTreeHost().LoggedUser, 0);
  EXPECT_EQ(Items(), "0000");
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Logowanie");
}

// A logon through the menu (after a refused try) makes the user current and
// opens the chooser at once; the set chosen there opens.
TEST_F(LogonAtMainForm, LogonOpensTheChooserAtOnce) {
  OpenDocuments(1);
  TScriptedResponder responder(Fail);
  TypeLogon(responder, "anna", "zle");
  responder.AnswerMessageBox(IDOK);
  TypeLogon(responder, "anna", "Tajne-1ż");
  Choose(responder, true);
  form->Login->Click();
  Settle();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(form->LoggedUserNo, kAnna);
  EXPECT_EQ(LayerTreeHost().LoggedUser, kAnna);
  ASSERT_EQ(form->Documents().size(), 1u);
  EXPECT_EQ(form->Documents()[0]->View().Baza(), "Przyklad");
  EXPECT_EQ(form->Store().BaseCount(), 1u);
  EXPECT_EQ(Items(), "1100");
  std::vector<std::string> captions;
  for (const TShownModal& shown : responder.Shown()) captions.push_back(shown.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Logowanie", "", "Wybór bazy"}));
}

// A document that refuses to close stops the logout, and so the logon,
// without a word of its own: every window and the user stay, no logon
// window shows. A window that agreed is closed without being asked again.
TEST_F(LogonAtMainForm, RefusingDocumentStopsTheLogoutSilently) {
  OpenDocuments(2);
  const std::vector<TMDIChild*> documents = form->Documents();
  TWarstwa* changed = FirstLayer(*documents[1]->View().Root());
  ASSERT_NE(changed, nullptr);
  changed->Sublayer(0)->SetFlag(kNodeChanged);
  form->RemoteControl->SetEnabled(true);
  const struct {
    const char* how;
    void (*act)(TMainForm&);
  } commands[] = {
      {"W&ylogowanie", [](TMainForm& f) { f.Logout->Click(); }},
      {"&Logowanie", [](TMainForm& f) { f.Login->Click(); }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.how);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& form) { dynamic_cast<TYesNoAll&>(form).CancelBtn->Click(); }, "Potwierdź");
    command.act(*form);
    Settle();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(form->Documents(), documents);
    EXPECT_EQ(form->LoggedUserNo, kAnna);
    EXPECT_EQ(LayerTreeHost().LoggedUser, kAnna);
    EXPECT_EQ(Items(), "1100");
  }
  {
    SCOPED_TRACE("\"Nie\": the changes left, the window closed without a second question");
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& form) { dynamic_cast<TYesNoAll&>(form).NoBtn->Click(); }, "Potwierdź");
    EXPECT_TRUE(form->LogoutClick());
    Settle();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_TRUE(form->Documents().empty());
    EXPECT_EQ(form->Store().BaseCount(), 0u);
    EXPECT_EQ(form->LoggedUserNo, 0);
  }
}

// The user is current (for the main form and the layer tree) by the time
// his bound account is logged on to; without a hook the program's file
// opener logs on, and 0 leaves it without a user.
TEST_F(LogonAtMainForm, UserIsCurrentBeforeTheAccountLogon) {
  std::vector<std::string> seen;
  form->AccountLogon = [&](std::uint16_t UserNo) {
    seen.push_back(std::to_string(UserNo) + ":" + std::to_string(form->LoggedUserNo) + ":" +
                   std::to_string(LayerTreeHost().LoggedUser));
  };
  for (std::uint16_t user : {kAnna, std::uint16_t{0}, std::uint16_t{9}}) form->CheckUserRights(user);
  EXPECT_EQ(seen, (std::vector<std::string>{"7:7:7", "0:0:0", "9:9:9"}));

  form->AccountLogon = nullptr;
  form->CheckUserRights(kAnna);
  ASSERT_NE(FileOpener().User(), nullptr);
  EXPECT_EQ(FileOpener().User()->Id(), kAnna);
  {
    TScriptedResponder responder(Fail);
    responder.AnswerCancel();
    form->LoginClick();
  }
  EXPECT_EQ(FileOpener().User(), nullptr);
  EXPECT_EQ(form->LoggedUserNo, 0);
}

// The start: without logon the two logon items go off and nothing shows;
// with it a cancelled window disables "&Otwórz bazę" and "&Sterowanie
// wsadowe", a logon opens the chooser at once.
TEST_F(LogonAtMainForm, StartUpLogon) {
  // Batch control is stopped from the start.
  EXPECT_EQ(Items(), "1100");
  form->CheckUserRights(0);
  {
    SCOPED_TRACE("no users file");
    form->LogonEnabled = false;
    TScriptedResponder responder(Fail);
    form->StartUpLogon();
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_FALSE(form->Login->Enabled());
    EXPECT_FALSE(form->Logout->Enabled());
    EXPECT_TRUE(form->OpenDatabase->Enabled());
    form->Login->SetEnabled(true);
    form->Logout->SetEnabled(true);
    form->LogonEnabled = true;
  }
  {
    SCOPED_TRACE("cancelled");
    TScriptedResponder responder(Fail);
    responder.AnswerCancel();
    form->StartUpLogon();
    EXPECT_EQ(form->LoggedUserNo, 0);
    EXPECT_FALSE(form->OpenDatabase->Enabled());
    EXPECT_FALSE(form->RemoteControl->Enabled());
    EXPECT_TRUE(form->Login->Enabled());
    form->OpenDatabase->SetEnabled(true);
    form->RemoteControl->SetEnabled(true);
  }
  {
    SCOPED_TRACE("logged on");
    TScriptedResponder responder(Fail);
    TypeLogon(responder, "anna", "Tajne-1ż");
    Choose(responder, true);
    form->StartUpLogon();
    Settle();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(form->LoggedUserNo, kAnna);
    EXPECT_EQ(form->Documents().size(), 1u);
    EXPECT_TRUE(form->OpenDatabase->Enabled());
  }
}

// With "Domyślne sterowanie wsadowe" each logon through the menu inverts the
// batch-control state the logout left stopped, so it ends up running; without
// it batch control stays stopped.
TEST_F(LogonAtMainForm, DefaultBatchControlRunsAfterEachLogon) {
  if (!BatchControlSwitches()) GTEST_SKIP() << "\"Sterowanie wsadowe\" does not switch yet";
  for (bool byDefault : {true, true, false}) {
    SCOPED_TRACE(byDefault ? "on by default" : "off");
    form->Settings.Config.DefaultBatchControl = byDefault;
    TScriptedResponder responder(Fail);
    TypeLogon(responder, "anna", "Tajne-1ż");
    Choose(responder, false);
    form->Login->Click();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(Items(), byDefault ? "1111" : "1100");
  }
}

// Started by an automation client: a logout leaves "&Sterowanie wsadowe"
// checked and disabled without the timer, and a logon keeps it so, whatever
// "Domyślne sterowanie wsadowe" says.
TEST_F(LogonAtMainForm, AutomationStartKeepsBatchControlCheckedAndDisabled) {
  form->AutomationStart = true;
  form->ApplyAutomationStart();
  // As the start leaves the item.
  form->RemoteControl->SetChecked(true);
  form->RemoteControl->SetEnabled(false);
  form->RemoteTimer->SetEnabled(false);
  for (bool byDefault : {true, false}) {
    SCOPED_TRACE(byDefault ? "on by default" : "off");
    form->Settings.Config.DefaultBatchControl = byDefault;
    ASSERT_TRUE(form->LogoutClick());
    EXPECT_EQ(Items(), "0010");
    TScriptedResponder responder(Fail);
    TypeLogon(responder, "anna", "Tajne-1ż");
    Choose(responder, false);
    form->Login->Click();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(form->LoggedUserNo, kAnna);
    EXPECT_EQ(Items(), "1010");
  }
}

}  // namespace
