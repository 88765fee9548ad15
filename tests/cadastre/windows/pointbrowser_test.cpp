// The point browser: the columns and the rows read through the points
// service, paging by the navigator, the navigator's buttons by the base's
// rights, the search (past the last key, an empty base, cancelled), serial
// entry through Insert, the edit moving the list to a new number, a failed
// write told with the row unchanged, a lock the lock service cannot take
// told with its code, and the deletes (a linked point refused
// before any question, a point linked by someone else after it was listed
// refused inside the guard, the confirmation).
#include "cadastre/windows/pointbrowser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/edits/numedit.h"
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
namespace pointbrowser_test {

using namespace platform;

// Runs Meanwhile when the delete question is asked, as another workstation
// would while the user reads it, then answers as scripted.
class QuestionResponder : public TScriptedResponder {
 public:
  explicit QuestionResponder(std::function<void()> Meanwhile) : TScriptedResponder(Fail), meanwhile_(std::move(Meanwhile)) {}
  std::optional<TAnswer> Take(TModalKind Kind, const std::string& Caption, const std::string& Text) override {
    if (Text == TPointGBrowserManager::kDeleteQuestion && meanwhile_) {
      meanwhile_();
      meanwhile_ = nullptr;
    }
    return TScriptedResponder::Take(Kind, Caption, Text);
  }

 private:
  std::function<void()> meanwhile_;
};

class PointBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    PointSerialMemory() = TPointSerialMemory{};
    base = MakeSmallBase(dir.Path(), 7);
    ASSERT_EQ(base->Error, 0);
  }
  void TearDown() override { PointSerialMemory() = TPointSerialMemory{}; }

  // Points 1-1 .. 1-Count at (5467000 + i, 4637000 + i / 1000).
  void PutPoints(int Count) {
    for (int i = 1; i <= Count; ++i)
      recNos.push_back(PutSmallPoint(*base, "1-" + std::to_string(i), 5467000 + i, 4637000 + i / 1000.0,
                                     static_cast<std::uint8_t>(i % 7)));
  }
  std::unique_ptr<TPointViewer> Window(std::uint32_t Operat = 0) {
    TPointBrowserContext context;
    context.Options.Decimals = 3;
    context.Factor = 1000;
    context.ActiveOperat = [Operat] { return Operat; };
    context.Redraw = [this] { ++redraws; };
    return MakeForm<TPointViewer>(*base, nullptr, context);
  }
  static std::vector<std::string> Column(const TViewer& Grid, int Col) {
    std::vector<std::string> cells;
    for (int r = 1; r < Grid.RowCount(); ++r)
      if (!Grid.Cells(Col, r).empty()) cells.push_back(Grid.Cells(Col, r));
    return cells;
  }
  bool Active(const std::string& Number) {
    TPointGClass point;
    return TPointsService(*base).FindPointEx(Number, point, true) && point.Rec.Archive == RecordActive;
  }
  // The edit window's number and X replaced, then OK.
  static std::function<void(TForm&)> Edit(const std::string& Number, const std::string& X = {}) {
    return [Number, X](TForm& form) {
      auto& d = dynamic_cast<TEditPoint&>(form);
      d.PointNumber->SetText(Number);
      if (!X.empty()) d.Wpx->SetText(X);
      d.OkBtn->Click();
    };
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::vector<std::int32_t> recNos;
  int redraws = 0;
};

// The titles, the first page in key order with the coordinates at the
// document's decimals, the feature and the stabilisation; the navigator's
// moves page by page to the last point and back.
TEST_F(PointBrowserTest, RowsAndPagingThroughTheNavigator) {
  PutPoints(25);
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Przeglądarka punktów");
  EXPECT_EQ(w->HelpContext(), 322);
  const TViewer& g = *w->Browser;
  EXPECT_EQ(g.RowCount(), 11);
  std::vector<std::string> titles;
  for (int c = 0; c < g.ColCount(); ++c) titles.push_back(g.Cells(c, 0));
  EXPECT_EQ(titles, (std::vector<std::string>{"Punkty", "Współrzędna X", "Współrzędna Y", "Cecha", "Stab"}));

  // Every point, in key order as the service walks them.
  TPointsService service(*base);
  std::vector<std::string> all;
  TPointGClass p;
  ASSERT_TRUE(service.FirstPoint(p));
  all.push_back(p.Rec.Number);
  while (service.StepPoint(all.back(), 1, p)) all.push_back(p.Rec.Number);
  ASSERT_EQ(all.size(), 25u);

  EXPECT_EQ(Column(g, 0), std::vector<std::string>(all.begin(), all.begin() + 10));
  TPointGClass first;
  ASSERT_TRUE(service.FindPointEx(all[0], first, true));
  EXPECT_EQ(g.Cells(1, 1), RealToStr(first.Rec.X, 3));
  EXPECT_EQ(g.Cells(2, 1), RealToStr(first.Rec.Y, 3));
  EXPECT_EQ(g.Cells(3, 1), std::to_string(first.Rec.Feature));
  EXPECT_EQ(g.Cells(4, 1), "nie");

  TNavigator& nav = *w->Navigator;
  nav.Button(nbPageDown)->Click();
  EXPECT_EQ(Column(g, 0), std::vector<std::string>(all.begin() + 10, all.begin() + 20));
  nav.Button(nbLast)->Click();
  EXPECT_EQ(Column(g, 0), std::vector<std::string>(all.begin() + 15, all.end()));
  EXPECT_EQ(g.Cells(0, g.Row()), all.back());
  nav.Button(nbLineDown)->Click();
  EXPECT_EQ(g.Cells(0, g.Row()), all.back());
  nav.Button(nbFirst)->Click();
  EXPECT_EQ(Column(g, 0), std::vector<std::string>(all.begin(), all.begin() + 10));
  EXPECT_EQ(g.Row(), 1);
  nav.Button(nbLineUp)->Click();
  EXPECT_EQ(g.Row(), 1);
}

// The navigator: the hints and tags of its twelve actions; insert, delete
// and edit only for a base that may be written by a user with the right
// 256, whatever the other rights; the others always.
TEST_F(PointBrowserTest, NavigatorButtonsFollowTheRights) {
  PutPoints(3);
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(7, "czytelnik", "Czytelnik");
  editor.AddUser(8, "geodeta", "Geodeta");
  editor.SetRights(7, 0x1000 | 0x400);
  editor.SetRights(8, kRightModifyBase);
  ASSERT_EQ(editor.Save(dir / "users.dat"), kUsersOk);
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(dir / "users.dat"), kUsersOk);
  const struct {
    std::uint16_t user;
    bool readOnlyBase;
    bool changes;
  } cases[] = {{7, false, false}, {8, false, true}, {8, true, false}, {99, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + (c.readOnlyBase ? " read-only" : ""));
    base->ClientId = c.user;
    base->ReadOnly = c.readOnlyBase;
    auto w = Window();
    EXPECT_EQ(w->Manager()->ReadOnly, !c.changes);
    for (int a = 0; a < kNavigatorActions; ++a) {
      SCOPED_TRACE(a);
      const bool change = a == nbInsert || a == nbDelete || a == nbEdit;
      TSpeedButton* b = w->Navigator->Button(a);
      ASSERT_EQ(b != nullptr, !change || c.changes);
      if (b == nullptr) continue;
      EXPECT_EQ(b->Hint(), kNavigatorHints[static_cast<std::size_t>(a)]);
      EXPECT_EQ(b->Tag(), a);
    }
    // The keys do nothing on a read-only list: no window opens.
    if (!c.changes) {
      TScriptedResponder responder(Fail);
      w->Browser->PressKey(VK_INSERT);
      w->Browser->PressKey(VK_DELETE);
      w->Browser->PressKey(VK_RETURN);
      EXPECT_TRUE(responder.Shown().empty());
    }
  }
  base->ClientId = 7;
  base->ReadOnly = false;
  UserManager().Clear();
  UserManager().Loaded = false;
}

// The search: a number past the last key shows the last point first; a
// cancelled window changes nothing; in an empty base nothing is found.
TEST_F(PointBrowserTest, SearchPastTheEndCancelledAndInAnEmptyBase) {
  {
    auto empty = Window();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& form) {
      auto& d = dynamic_cast<TPointNameWnd&>(form);
      d.Point->SetText("1-5");
      d.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    empty->Navigator->Button(nbSearch)->Click();
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Elementu nie znaleziono");
  }
  PutPoints(12);
  auto w = Window();
  TPointGClass last;
  ASSERT_TRUE(TPointsService(*base).LastPoint(last));
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TPointNameWnd&>(form);
    d.Point->SetText("9-999");
    d.OkBtn->Click();
  });
  w->Navigator->Button(nbSearch)->Click();
  EXPECT_EQ(w->Browser->Cells(0, 1), last.Rec.Number);
  const std::string shown = w->Browser->Cells(0, 1);
  responder.AnswerForm(mrCancel);
  w->Navigator->Button(nbSearch)->Click();
  EXPECT_EQ(w->Browser->Cells(0, 1), shown);
  EXPECT_EQ(responder.Shown().size(), 2u);
}

// Insert with serial entry: each confirmed point opens the adding window
// again until it is cancelled; the list starts at the last point added.
TEST_F(PointBrowserTest, InsertRepeatsWhileSerialEntryIsTicked) {
  PutPoints(2);
  auto w = Window(4);
  TScriptedResponder responder(Fail);
  auto add = [](const std::string& Number, bool Next) {
    return [Number, Next](TForm& form) {
      auto& d = dynamic_cast<TEditPoint&>(form);
      d.PointNumber->SetText(Number);
      d.Wpx->SetText("5467100");
      d.Wpy->SetText("4637100");
      d.AddNext->SetChecked(Next);
      d.OkBtn->Click();
    };
  };
  responder.AnswerForm(add("2-1", true), "Dodawanie punktu");
  responder.AnswerForm(add("2-2", true), "Dodawanie punktu");
  responder.AnswerForm(mrCancel);
  w->Navigator->Button(nbInsert)->Click();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(Active("2-1"));
  EXPECT_TRUE(Active("2-2"));
  TPointGClass added;
  ASSERT_TRUE(TPointsService(*base).FindPointEx("2-2", added, true));
  EXPECT_EQ(added.Rec.Document, 4u);
  // Not ticked: one window only.
  responder.AnswerForm(add("2-3", false), "Dodawanie punktu");
  w->Browser->PressKey(VK_INSERT);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(Active("2-3"));
  EXPECT_EQ(w->Browser->Cells(0, 1), "2-3");
}

// A new number moves the list to the point; a write that fails is told,
// the edit window opens again, and the row and the base stay as they were.
TEST_F(PointBrowserTest, EditMovesToTheNewNumberAndAFailedWriteIsTold) {
  PutPoints(12);
  auto w = Window();
  const std::string firstNumber = w->Browser->Cells(0, 1);
  const std::string firstX = w->Browser->Cells(1, 1);
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(Edit(firstNumber, "5460000"), "Edycja punktu");
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm(mrCancel);
    {
      FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Punkty.dat"});
      w->Navigator->Button(nbEdit)->Click();
    }
    ASSERT_EQ(responder.Shown().size(), 3u);
    EXPECT_EQ(responder.Shown()[1].text, "Nieudana operacja dyskowa");
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[1].flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(w->Browser->Cells(0, 1), firstNumber);
    EXPECT_EQ(w->Browser->Cells(1, 1), firstX);
    TPointGClass kept;
    ASSERT_TRUE(TPointsService(*base).FindPointEx(firstNumber, kept, true));
    EXPECT_EQ(RealToStr(kept.Rec.X, 3), firstX);
  }
  TScriptedResponder responder(Fail);
  responder.AnswerForm(Edit("7-1"), "Edycja punktu");
  w->Browser->PressKey(VK_RETURN);
  EXPECT_EQ(w->Browser->Cells(0, 1), "7-1");
  EXPECT_EQ(w->Browser->Row(), 1);
  EXPECT_FALSE(Active(firstNumber));
  EXPECT_TRUE(Active("7-1"));
  // The number lock of the edit is given back.
  TObjList conflicts;
  std::vector<std::int32_t> own;
  TPointsService service(*base);
  EXPECT_TRUE(service.LockPointName(firstNumber, conflicts, &own));
  EXPECT_TRUE(own.empty());
  EXPECT_TRUE(service.UnlockPointName(firstNumber));
  // No redraw without a loaded copy of the point.
  w.reset();
  EXPECT_EQ(redraws, 0);
}

// An edit whose number the lock service cannot lock (here: the base has no
// lock manager, the service's file error) is refused in words with the
// service's code, not with an empty box, and opens no edit window.
TEST_F(PointBrowserTest, AnEditTheLockServiceRefusesIsToldWithItsCode) {
  PutPoints(3);
  auto w = Window();
  const std::string firstNumber = w->Browser->Cells(0, 1);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  std::unique_ptr<TLockManager> manager = std::move(base->LockManager);
  w->Navigator->Button(nbEdit)->Click();
  base->LockManager = std::move(manager);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text,
            "Nie udało się założyć blokady w bazie (błąd usługi blokad nr " + std::to_string(kLockErrFile) + ")");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(w->Browser->Cells(0, 1), firstNumber);
}

// Deletes: a point of a parcel is refused before any question; a point a
// parcel was put on after the list was read is refused after the question,
// inside the guard, and stays; a free point goes after "Usunąć punkt ?"
// (or without it when the confirmation is unticked); No keeps it.
TEST_F(PointBrowserTest, DeletesAndTheLinkCountReadAgain) {
  PutPoints(6);
  PutSmallLot(*base, "1-1/1", {static_cast<std::uint32_t>(recNos[0]), static_cast<std::uint32_t>(recNos[1]),
                               static_cast<std::uint32_t>(recNos[2]), static_cast<std::uint32_t>(recNos[0])});
  auto w = Window();
  TViewer& g = *w->Browser;
  auto select = [&g](const std::string& Number) {
    for (int r = 1; r < g.RowCount(); ++r)
      if (g.Cells(0, r) == Number) {
        g.UserSelectCell(0, r);
        return true;
      }
    return false;
  };
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    ASSERT_TRUE(select("1-2"));
    w->Navigator->Button(nbDelete)->Click();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, TPointGBrowserManager::kLinkedPoint);
    EXPECT_TRUE(Active("1-2"));
  }
  {
    // Read without links; another writer puts a parcel on it while the
    // question is open.
    ASSERT_TRUE(select("1-4"));
    QuestionResponder responder([&] {
      PutSmallLot(*base, "1-4/1", {static_cast<std::uint32_t>(recNos[3]), static_cast<std::uint32_t>(recNos[4]),
                                   static_cast<std::uint32_t>(recNos[5]), static_cast<std::uint32_t>(recNos[3])});
    });
    responder.AnswerMessageBox(IDYES);
    responder.AnswerMessageBox(IDOK);
    w->Navigator->Button(nbDelete)->Click();
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[0].text, "Usunąć punkt ?");
    EXPECT_EQ(responder.Shown()[1].text, TPointGBrowserManager::kLinkedPoint);
    EXPECT_TRUE(Active("1-4"));
  }
  const std::string free = "4-1";
  PutSmallPoint(*base, "3-1", 1, 1);
  PutSmallPoint(*base, "3-2", 2, 2);
  PutSmallPoint(*base, free, 3, 3);
  w->Navigator->Button(nbRefresh)->Click();
  w->Navigator->Button(nbLast)->Click();
  {
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(select("3-1"));
    responder.AnswerMessageBox(IDNO);
    w->Navigator->Button(nbDelete)->Click();
    EXPECT_TRUE(Active("3-1"));
    responder.AnswerMessageBox(IDYES);
    ASSERT_TRUE(select("3-1"));
    w->Navigator->Button(nbDelete)->Click();
    EXPECT_FALSE(Active("3-1"));
    EXPECT_EQ(responder.Shown().size(), 2u);
    w->Confirmation->Click();
    EXPECT_FALSE(w->Manager()->Confirm);
    ASSERT_TRUE(select("3-2"));
    g.PressKey(VK_DELETE);
    EXPECT_FALSE(Active("3-2"));
    EXPECT_EQ(responder.Shown().size(), 2u);
  }
  // A failed write of the delete is told and the point stays.
  ASSERT_TRUE(select(free));
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  {
    FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Punkty.dat"});
    w->Navigator->Button(nbDelete)->Click();
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nieudana operacja dyskowa");
  EXPECT_TRUE(Active(free));
}

}  // namespace pointbrowser_test
