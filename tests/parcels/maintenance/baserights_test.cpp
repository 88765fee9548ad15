// The refusals before a command changes the base in bulk, one check for the
// renumbering, the point maintenance, the data control and the archive
// deletion: the read-only base under the command's caption, then each
// missing right, in that order, each text as the user reads it.
#include "parcels/maintenance/baserights.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/users/users.h"
#include "parcels/maintenance/pointmaint.h"
#include "parcels/maintenance/pointmaint_fixture.h"
#include "parcels/maintenance/renumbercmd.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace baserights_test {

using namespace platform;

// Checks MayChangeBase against a table of refusals and permissions. Each row rewrites the users
// file, reloads the shared user manager from it and sets the base's read-only flag, then compares
// the returned answer and the message box with the row. The manager and the flag outlive a row, so
// both are set anew before each call and put back in TearDown.
class BaseRightsTest : public pointmaint_fixture::PointMaintBaseTest {
 protected:
  // The users file of the test: user 7, who opened the base, with Rights.
  void SetRights(std::uint32_t Rights) {
    TUsersFileEditor editor;
    // Starting from an empty editor leaves user 7 as the sole entry, so rights from an earlier row
    // cannot linger.
    editor.New();
    editor.AddUser(7, "zofia", "Zofia Zielińska");
    editor.SetRights(7, Rights);
    ASSERT_EQ(editor.Save(users_ / "users.dat"), kUsersOk);
    // The manager answers from what it has loaded, so the saved file counts only after this
    // reload.
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(users_ / "users.dat"), kUsersOk);
  }
  void TearDown() override {
    // Reset through base before the parent's TearDown, which runs last.
    base->ReadOnly = false;
    UserManager().Clear();
    UserManager().Loaded = false;
    PointMaintBaseTest::TearDown();
  }

 private:
  ScratchFolder users_;
};

TEST_F(BaseRightsTest, RefusalsInTheirOrderWithTheCommandsCaption) {
  constexpr std::uint32_t kModify = 0x0100;
  constexpr std::uint32_t kSpecial = 0x1000;
  struct Case {
    const char* What;
    const char* ReadOnlyCaption;
    TBaseRights Needed;
    bool ReadOnly;
    std::uint32_t Rights;
    const char* Text;  // null: allowed
    const char* Caption;
  };
  // The read-only row holds both rights (0x0100 | 0x1000 = 0x1100), so its refusal can come from
  // the flag alone. Missing rights are told with an empty caption.
  const Case cases[] = {
      {"renumbering, read-only with every right", kRenumberReadOnlyCaption, TBaseRights::ModifyAndSpecial, true,
       kModify | kSpecial, "Baza otwarta tylko do odczytu", "Nie można zmieniać numerów"},
      {"renumbering, the special right alone", kRenumberReadOnlyCaption, TBaseRights::ModifyAndSpecial, false,
       kSpecial, "Użytkownik nie posiada prawa modyfikacji bazy działek", ""},
      {"renumbering, the right to modify alone", kRenumberReadOnlyCaption, TBaseRights::ModifyAndSpecial, false,
       kModify, "Użytkownik nie posiada praw specjalnych dla bazy działek", ""},
      {"renumbering, both rights", kRenumberReadOnlyCaption, TBaseRights::ModifyAndSpecial, false,
       kModify | kSpecial, nullptr, nullptr},
      {"unification, read-only", kUnificationReadOnlyCaption, TBaseRights::Modify, true, kModify,
       "Baza otwarta tylko do odczytu", "Nie można dokonać unifikacji punktów"},
      {"isolated points, no right", kDeletePointsReadOnlyCaption, TBaseRights::Modify, false, kSpecial,
       "Użytkownik nie posiada prawa modyfikacji bazy działek", ""},
      {"isolated points, no special right needed", kDeletePointsReadOnlyCaption, TBaseRights::Modify, false,
       kModify, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetRights(c.Rights);
    base->ReadOnly = c.ReadOnly;
    // A fresh responder for each row keeps Shown() to that row's boxes.
    TScriptedResponder responder(Fail);
    // An answer is queued only where a refusal is expected; an allowed row must ask nothing.
    if (c.Text != nullptr) responder.AnswerMessageBox(IDOK);
    EXPECT_EQ(MayChangeBase(*base, c.ReadOnlyCaption, c.Needed), c.Text == nullptr);
    if (c.Text == nullptr) {
      EXPECT_TRUE(responder.Shown().empty());
      // An allowed row has null Text and Caption, which must not reach the string comparisons
      // below.
      continue;
    }
    // Stops the test before Shown()[0] is read from an empty list.
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, c.Text);
    EXPECT_EQ(responder.Shown()[0].caption, c.Caption);
    EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONERROR);
  }
}

}  // namespace baserights_test
