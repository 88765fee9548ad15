// The parcel browser: three columns without a projection zone and four with
// one, the area cells blank once "Obliczać powierznie" is unticked, the
// navigator's buttons by the rights (delete needing 4096, no insert), a new
// number leaving the list where it was, a failed write told with the row
// unchanged, and the delete with its confirmation.
#include "cadastre/windows/lotbrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cadastre/windows/pointbrowser.h"
#include "cadastre/windows/pointwnd.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/navigator.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotbrowser_test {

using namespace platform;

class LotBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    base = MakeSmallBase(dir.Path(), 7);
    ASSERT_EQ(base->Error, 0);
    // Parcels 1-1 .. 1-12, squares of 10 m by 10 m side by side.
    for (int i = 0; i < 12; ++i) {
      const double x = 5467000;
      const double y = 4637000 + 10.0 * i;
      const std::string p = "9-" + std::to_string(4 * i + 1);
      const auto a = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-" + std::to_string(4 * i + 1), x, y));
      const auto b = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-" + std::to_string(4 * i + 2), x + 10, y));
      const auto c =
          static_cast<std::uint32_t>(PutSmallPoint(*base, "9-" + std::to_string(4 * i + 3), x + 10, y + 10));
      const auto d = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-" + std::to_string(4 * i + 4), x, y + 10));
      PutSmallLot(*base, "1-" + std::to_string(i + 1), {a, b, c, d, a});
    }
  }

  std::unique_ptr<TLotViewer> Window(std::int32_t Zone = 0) {
    TLotBrowserContext context;
    context.Decimals = 2;
    context.Zone = Zone;
    if (Zone != 0) return MakeForm<TLotViewerC>(*base, nullptr, context);
    return MakeForm<TLotViewer>(*base, nullptr, context);
  }
  static std::vector<std::string> Row(const TViewer& Grid, int R) {
    std::vector<std::string> cells;
    for (int c = 0; c < Grid.ColCount(); ++c) cells.push_back(Grid.Cells(c, R));
    return cells;
  }
  bool Active(const std::string& Number) {
    TLotClass lot;
    return TLotsService(*base).FindLotEx(Number, lot, true) && lot.Rec.Archive == RecordActive;
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
};

// Three columns without a zone, four with one; the areas at the
// document's decimals and the ring's points without the closing repeat;
// unticking the box blanks the area cells at once.
TEST_F(LotBrowserTest, ColumnsByZoneAndAreasSwitchedOff) {
  TLotClass first;
  ASSERT_TRUE(TLotsService(*base).FirstLot(first));
  {
    auto w = Window();
    EXPECT_EQ(w->Caption(), "Przeglądarka działek");
    EXPECT_EQ(w->HelpContext(), 332);
    EXPECT_EQ(Row(*w->Browser, 0), (std::vector<std::string>{"Działki", "Pole powierzchni", "Ilość pkt."}));
    EXPECT_EQ(Row(*w->Browser, 1), (std::vector<std::string>{first.Rec.Number, RealToStr(100.0, 2), "4"}));
    w->CalculateArea->Click();
    EXPECT_FALSE(w->Manager()->ShowAreas);
    EXPECT_EQ(Row(*w->Browser, 1), (std::vector<std::string>{first.Rec.Number, " ", "4"}));
  }
  auto w = Window(2);
  EXPECT_EQ(Row(*w->Browser, 0),
            (std::vector<std::string>{"Działki", "Pole powierzchni", "Pole z poprawką", "Ilość pkt."}));
  const auto row = Row(*w->Browser, 1);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[1], RealToStr(100.0, 2));
  EXPECT_FALSE(row[2].empty());
  EXPECT_NE(row[2], " ");
  EXPECT_EQ(row[3], "4");
  w->CalculateArea->Click();
  EXPECT_EQ(Row(*w->Browser, 1), (std::vector<std::string>{first.Rec.Number, " ", " ", "4"}));
}

// Edit with the right 256, delete only with 4096 besides; a read-only base
// none; never an insert.
TEST_F(LotBrowserTest, NavigatorButtonsFollowTheRights) {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(7, "czytelnik", "Czytelnik");
  editor.AddUser(8, "geodeta", "Geodeta");
  editor.AddUser(9, "kierownik", "Kierownik");
  editor.SetRights(7, kRightDeleteLots);
  editor.SetRights(8, kRightModifyBase);
  editor.SetRights(9, kRightModifyBase | kRightDeleteLots);
  ASSERT_EQ(editor.Save(dir / "users.dat"), kUsersOk);
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(dir / "users.dat"), kUsersOk);
  const struct {
    std::uint16_t user;
    bool readOnlyBase;
    bool edit, del;
  } cases[] = {{7, false, false, false}, {8, false, true, false}, {9, false, true, true}, {9, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + (c.readOnlyBase ? " read-only" : ""));
    base->ClientId = c.user;
    base->ReadOnly = c.readOnlyBase;
    auto w = Window();
    EXPECT_EQ(w->Navigator->Button(nbInsert), nullptr);
    EXPECT_EQ(w->Navigator->Button(nbEdit) != nullptr, c.edit);
    EXPECT_EQ(w->Navigator->Button(nbDelete) != nullptr, c.del);
    for (int a : {nbFirst, nbPageUp, nbLineUp, nbLineDown, nbPageDown, nbLast, nbSearch, nbInfo, nbRefresh})
      EXPECT_NE(w->Navigator->Button(a), nullptr) << a;
    if (!c.del) {
      TScriptedResponder responder(Fail);
      w->Browser->PressKey(VK_DELETE);
      EXPECT_TRUE(responder.Shown().empty());
      EXPECT_TRUE(Active(w->Browser->Cells(0, 1)));
    }
  }
  base->ClientId = 7;
  base->ReadOnly = false;
  UserManager().Clear();
  UserManager().Loaded = false;
}

// A new number leaves the list where it was (the renamed parcel may leave
// the page); a failed write is told, the edit window opens again and the
// parcel keeps its number.
TEST_F(LotBrowserTest, EditKeepsThePlaceAndAFailedWriteIsTold) {
  auto w = Window();
  TViewer& g = *w->Browser;
  g.UserSelectCell(0, 3);
  const std::string top = g.Cells(0, 1);
  const std::string old = g.Cells(0, 3);
  auto rename = [](const std::string& Number) {
    return [Number](TForm& form) {
      auto& d = dynamic_cast<TEditLot&>(form);
      d.Number->SetText(Number);
      d.OkBtn->Click();
    };
  };
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(rename("5-1"), "Edycja działki");
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm(mrCancel);
    {
      FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Dzialki.dat"});
      w->Navigator->Button(nbEdit)->Click();
    }
    ASSERT_EQ(responder.Shown().size(), 3u);
    EXPECT_EQ(responder.Shown()[1].text, "Nieudana operacja dyskowa");
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_EQ(g.Cells(0, 3), old);
    EXPECT_TRUE(Active(old));
    EXPECT_FALSE(Active("5-1"));
  }
  TScriptedResponder responder(Fail);
  responder.AnswerForm(rename("5-1"), "Edycja działki");
  g.UserSelectCell(0, 3);
  g.PressKey(VK_RETURN);
  EXPECT_EQ(g.Cells(0, 1), top);
  EXPECT_FALSE(Active(old));
  EXPECT_TRUE(Active("5-1"));
  // The name lock of the edit was given back.
  TObjList conflicts;
  TLotsService service(*base);
  EXPECT_TRUE(service.LockLotName(old, conflicts));
  EXPECT_TRUE(service.UnlockLotName(old));
}

// The delete asks "Usunąć działkę ?" while the box is ticked; No keeps the
// parcel, Yes archives it; unticked, it goes at once; a failed write is
// told and the parcel stays.
TEST_F(LotBrowserTest, DeleteWithAndWithoutTheQuestion) {
  auto w = Window();
  TViewer& g = *w->Browser;
  const std::string first = g.Cells(0, 1);
  const std::string second = g.Cells(0, 2);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDNO);
  g.UserSelectCell(0, 1);
  w->Navigator->Button(nbDelete)->Click();
  EXPECT_TRUE(Active(first));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Usunąć działkę ?");
  responder.AnswerMessageBox(IDYES);
  w->Navigator->Button(nbDelete)->Click();
  EXPECT_FALSE(Active(first));
  EXPECT_EQ(g.Cells(0, 1), second);
  w->Confirmation->Click();
  g.UserSelectCell(0, 1);
  g.PressKey(VK_DELETE);
  EXPECT_FALSE(Active(second));
  EXPECT_EQ(responder.Shown().size(), 2u);
  // A write that fails is told; the parcel and the row stay.
  const std::string third = g.Cells(0, 1);
  responder.AnswerMessageBox(IDOK);
  g.UserSelectCell(0, 1);
  {
    FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Dzialki.dat"});
    g.PressKey(VK_DELETE);
  }
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[2].text, "Nieudana operacja dyskowa");
  EXPECT_EQ(responder.Shown()[2].caption, "Błąd");
  EXPECT_TRUE(Active(third));
  EXPECT_EQ(g.Cells(0, 1), third);
}

}  // namespace lotbrowser_test
