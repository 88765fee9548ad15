// The point windows over a base whose reservation files exist but cannot be
// opened (an index missing and a user without the right to make it): adding
// a point refuses every number with the message that the reservations
// cannot be checked, and "Ustal numer" stops instead of stepping on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cadastre/windows/pointwnd.h"
#include "cadastre/windows/typed_point.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "controls/edits/numedit.h"
#include "foundation/storage/bytes.h"
#include "foundation/users/users.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace pointwnd_reservation_test {

using namespace platform;

// One zeroed record used as the whole file: -1 as a 32-bit value at offset 0 and the record size
// as a 16-bit value at offset 12, so RecSize must be at least 14.
Bytes EmptyDataFile(std::uint16_t RecSize) {
  Bytes b(RecSize, 0);
  PutI32(b.data(), -1);
  PutU16(b.data() + 12, RecSize);
  return b;
}

class PointWndReservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // With no users loaded every id passes the rights checks, so a real list is needed for user 8
    // to be refused.
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(8, "czytelnik", "Czytelnik");
    editor.SetRights(8, 0x1000);
    ASSERT_EQ(editor.Save(dir / "users.dat"), kUsersOk);
    // Loading appends to the shared user list, so whatever an earlier test left goes first.
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(dir / "users.dat"), kUsersOk);
    // Only the .dat files are written; with no index beside them, opening has to make one, which
    // user 8 may not do.
    WriteBytes(dir / "RezKERG.dat", EmptyDataFile(kResJobRecSize));
    WriteBytes(dir / "RezPunkt.dat", EmptyDataFile(kResPointRecSize));
    base = MakeSmallBase(dir.Path(), 8, false);
    ASSERT_EQ(base->Error, 0);
    // The store's own messages go to storeMessages through this callback, apart from the boxes a
    // test's responder records.
    auto store = std::make_unique<TReservationStore>(
        dir.Path(), *base, true, false, [this](const std::string& Text, const std::string&, unsigned) {
          storeMessages.push_back(Text);
          return IDOK;
        });
    store->OpenFiles(false);
    ASSERT_TRUE(store->Failed());
    base->Reservations = std::move(store);
    service = std::make_unique<TPointsService>(*base);
  }
  // The user list outlives the fixture; left filled, it would apply its rights to later tests.
  void TearDown() override {
    UserManager().Clear();
    UserManager().Loaded = false;
  }

  // Members are destroyed in reverse order: the service goes before the base it was built on, and
  // the base before its folder.
  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TPointsService> service;
  std::vector<std::string> storeMessages;
};

TEST_F(PointWndReservationTest, AddingAPointIsRefusedWhenReservationsCannotBeChecked) {
  EXPECT_EQ(storeMessages, std::vector<std::string>{kResNoRightText});
  TScriptedResponder responder(Fail);
  EXPECT_FALSE(AddTypedPoint(*service, "1-2", responder));
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text,
            "Nie można otworzyć plików rezerwacji numerów punktów. Numer nie może zostać sprawdzony");
  EXPECT_EQ(responder.Shown()[1].caption, "Rezerwacja");
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
  // The refusal must also leave nothing stored under the number.
  TPointGClass found;
  EXPECT_FALSE(service->FindPointEx("1-2", found, true));
}

TEST_F(PointWndReservationTest, SettingTheNumberStopsWhenReservationsCannotBeChecked) {
  TPointRecord rec;
  auto w = MakeForm<TEditPoint>(rec, *service, false, true, TEditPointOptions{});
  w->PointNumber->SetText("12-");
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  w->GenerateName->Click();
  // The base has no points, so a working check would have turned "12-" into "12-1".
  EXPECT_EQ(w->PointNumber->Text(), "12-");
  // The button is clicked without showing the window modally, so the box is entry 0; a search that
  // went on to 12-2 would show more than one.
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text,
            "Nie można otworzyć plików rezerwacji numerów punktów. Numer nie może zostać sprawdzony");
  EXPECT_EQ(responder.Shown()[0].caption, "Rezerwacja");
}

}  // namespace pointwnd_reservation_test
