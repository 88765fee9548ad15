// The "Blokada" window: the caller's message, one holder entry per run of
// one holder's conflicts (named by the user manager, special ids included),
// kept sorted with the first selected; the lock reports of the parcels group
// open it; its keyboard.
#include "parcels/windows/lockwnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

namespace lockwnd_test {

using namespace platform;

constexpr std::uint16_t kZofia = 7;
constexpr std::uint16_t kAdam = 8;

// What the window showed when it was up.
struct TSeen {
  std::string Caption;
  std::string Info;
  std::string Label;
  bool DropDownList = false;
  std::vector<std::string> Users;
  int Selected = -2;
  std::string Text;
};

class LockWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    TUsersFileEditor editor;
    editor.New();
    // Added in the order opposite to the sorted one.
    editor.AddUser(kZofia, "zofia", "Zofia Zielińska");
    editor.AddUser(kAdam, "adam", "Adam Nowak");
    ASSERT_EQ(editor.Save(dir.Path() + "/users.dat"), kUsersOk);
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(dir.Path() + "/users.dat"), kUsersOk);
  }
  void TearDown() override {
    UserManager().Clear();
    UserManager().Loaded = false;
  }

  // One conflict per holder given, at the positions 0, 1, ...
  static void Fill(TObjList& List, const std::vector<std::uint16_t>& Holders) {
    for (std::size_t i = 0; i < Holders.size(); ++i)
      List.Add(std::make_unique<TErrorElem>(static_cast<std::int32_t>(i), Holders[i]));
  }

  static void Look(TForm& Form, TSeen& Seen) {
    auto& w = dynamic_cast<TLockWindow&>(Form);
    Seen.Caption = w.Caption();
    Seen.Info = w.Info->Caption();
    Seen.Label = w.Label1->Caption();
    Seen.DropDownList = w.Users->Style() == TComboBoxStyle::DropDownList;
    Seen.Users = w.Users->Items().ToVector();
    Seen.Selected = w.Users->ItemIndex();
    Seen.Text = w.Users->Text();
  }

  ScratchFolder dir;
};

// ShowLockWindow shows it modally; the holders as the combo box lists them.
TEST_F(LockWindowTest, ListsOneEntryPerRunOfAHolder) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> holders;  // in the lock manager's order
    std::vector<std::string> users;      // as listed (sorted)
    int selected;
  };
  const Case cases[] = {
      {"one holder of many names", {kZofia, kZofia, kZofia}, {"Zofia Zielińska"}, 0},
      {"two runs in slot order", {kZofia, kZofia, kAdam, kAdam}, {"Adam Nowak", "Zofia Zielińska"}, 0},
      // A holder met again after another stands twice.
      {"alternating holders", {kZofia, kAdam, kZofia}, {"Adam Nowak", "Zofia Zielińska", "Zofia Zielińska"}, 0},
      {"special ids", {0xFFFF, 0, 0xFFFE}, {"Konwerter", "Użytkownik nieznany", "Użytkownik pierwotny"}, 0},
      // The first element's holder is never taken for a previous one.
      {"user 0 first", {0, 0, kAdam}, {"Adam Nowak", "Użytkownik nieznany"}, 0},
      {"no conflicts", {}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedResponder responder(Fail);
    TSeen seen;
    responder.AnswerForm(
        [&](TForm& f) {
          Look(f, seen);
          f.Get<TBitBtn>("BitBtn1").Click();
        },
        "Blokada");
    TObjList conflicts;
    Fill(conflicts, c.holders);
    ShowLockWindow("Nie można modyfikować tej działki", conflicts);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(seen.Info, "Nie można modyfikować tej działki") << "the message shows also without holders";
    EXPECT_EQ(seen.Label, "Blokadę założyli następujący użytkownicy:");
    EXPECT_TRUE(seen.DropDownList);
    EXPECT_EQ(seen.Users, c.users);
    EXPECT_EQ(seen.Selected, c.selected);
    EXPECT_EQ(seen.Text, c.users.empty() ? std::string() : c.users[0]);
  }
}

// The installed parcel operations turn every lock report of the parcels
// group and the browsers into this window, with the holders of the report.
TEST_F(LockWindowTest, TheLockReportsOpenIt) {
  TScriptedResponder responder(Fail);
  TSeen seen;
  responder.AnswerForm(
      [&](TForm& f) {
        Look(f, seen);
        f.Get<TBitBtn>("BitBtn1").Click();
      },
      "Blokada");
  TObjList conflicts;
  Fill(conflicts, {kAdam, kAdam});
  TLotsDB::ReportLocks("2 punktów było już wcześniej zablokowane", {"1-2", "1-4"}, conflicts);
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(responder.Shown().size(), 1u) << "the window instead of the box";
  EXPECT_EQ(responder.Shown()[0].kind, TModalKind::Form);
  EXPECT_EQ(seen.Info, "2 punktów było już wcześniej zablokowane");
  EXPECT_EQ(seen.Users, std::vector<std::string>{"Adam Nowak"});
}

// OK has the focus; Tab goes to the holders and back; Enter and Escape
// close the window from either.
TEST_F(LockWindowTest, KeyboardClosesItFromEveryControl) {
  TObjList conflicts;
  Fill(conflicts, {kZofia, kAdam});
  {
    auto w = MakeForm<TLockWindow>("Nie można modyfikować tego punktu", conflicts);
    TScriptedResponder responder(Fail);
    std::vector<std::string> order;
    std::string first;
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      order = TabThrough(f, 2);
      f.Get<TBitBtn>("BitBtn1").Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(first, "BitBtn1");
    EXPECT_EQ(order, (std::vector<std::string>{"Users", "BitBtn1"}));
  }
  const struct {
    const char* name;
    const char* from;
    std::uint16_t key;
  } keys[] = {{"Enter on OK", "BitBtn1", VK_RETURN},
              {"Escape on OK", "BitBtn1", VK_ESCAPE},
              {"Enter on the holders", "Users", VK_RETURN},
              {"Escape on the holders", "Users", VK_ESCAPE}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    auto w = MakeForm<TLockWindow>("Nie można modyfikować tego punktu", conflicts);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& f) {
      auto& from = f.Get<TWinControl>(k.from);
      from.SetFocus();
      from.SendKey(k.key);
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(w->Users->ItemIndex(), 0) << "the keys leave the holders as they were";
  }
}

}  // namespace lockwnd_test
