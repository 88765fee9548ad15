// The renumbering of a precinct as the command runs it: its window (start
// state, an empty precinct kept in the window, the keyboard), the refusals
// before the window (read-only base, the two rights), runs that move points
// and parcels and ask where the target precinct is in use, runs that end
// with nothing changed (the precinct to itself, a number taken, only
// parcels ticked and none there, a precinct text too long), a failed write
// that says where the renumbering stopped, and with a second workstation
// (the helper program maintpeer): a point it holds opens the lock window, a
// number it reserved stops the run, a text too long is refused while it
// holds the guard, and its reserving numbers meanwhile ends, as the run
// does, without either waiting for the other for ever.
#include "parcels/maintenance/renumbercmd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "common/accelerators.h"
#include "common/form_focus.h"
#include "common/peer_process.h"
#include "parcels/maintenance/pointmaint_fixture.h"
#include "parcels/windows/lockwnd.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/help.h"
#include "platform/gui/controls/controls_std.h"

namespace renumbercmd_test {

using namespace platform;
using pointmaint_fixture::TLockNotingResponder;

// --- The window --------------------------------------------------------------------------------

class ChangeNamesWndTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(ChangeNamesWndTest, StartStateAndKeyboard) {
  auto w = MakeForm<TChangeNamesWnd>();
  EXPECT_EQ(w->Caption(), "Zmiana numerów działek i punktów");
  EXPECT_EQ(w->HelpContext(), 3316);
  EXPECT_EQ(w->ChangeBox->Caption(), "Zmieniaj numery ");
  EXPECT_TRUE(w->ChangeLotNumb->Checked());
  EXPECT_TRUE(w->ChangePointNumb->Checked());
  EXPECT_EQ(w->PrevNumb->Text(), "");
  EXPECT_EQ(w->NewNumb->Text(), "");
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());

  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 7);
    w->HelpBtn->SetFocus();
    w->HelpBtn->SendKey(VK_SPACE);
    w->PrevNumb->SetText("5");
    w->NewNumb->SetText("6");
    w->NewNumb->SetFocus();
    w->NewNumb->SendKey(VK_RETURN);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "PrevNumb");
  EXPECT_EQ(tabs, (std::vector<std::string>{"NewNumb", "ChangeLotNumb", "ChangePointNumb", "OkBtn", "CancelBtn",
                                            "HelpBtn", "PrevNumb"}));
  EXPECT_EQ(topics, std::vector<int>{3316});

  auto e = MakeForm<TChangeNamesWnd>();
  responder.AnswerForm([](TForm& F) { F.ActiveControl()->SendKey(VK_ESCAPE); });
  EXPECT_EQ(e->ShowModal(), mrCancel);
}

// OK with either precinct empty (or only blanks): the message, the focus on
// that edit, the window open; both given, it closes.
TEST_F(ChangeNamesWndTest, AnEmptyPrecinctKeepsTheWindowOpen) {
  struct Case {
    const char* Prev;
    const char* New;
    const char* Focus;
  };
  for (const Case c : {Case{"", "6", "PrevNumb"}, Case{"5", "", "NewNumb"}, Case{"  ", "6", "PrevNumb"},
                       Case{"", "", "PrevNumb"}}) {
    SCOPED_TRACE(std::string(c.Prev) + "|" + c.New);
    auto w = MakeForm<TChangeNamesWnd>();
    TScriptedResponder responder(Fail);
    std::string focused;
    responder.AnswerForm([&](TForm&) {
      w->PrevNumb->SetText(c.Prev);
      w->NewNumb->SetText(c.New);
      w->OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& F) {
      focused = Focused(F);
      w->PrevNumb->SetText("5");
      w->NewNumb->SetText("6");
      w->OkBtn->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    // The form, the message (the form going on after it is not shown anew).
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Nie podano jednego z numerów obrębów");
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(focused, c.Focus);
  }
}

// --- The command on a small base ------------------------------------------------------------------

class RenumberCmdTest : public pointmaint_fixture::PointMaintBaseTest {
 protected:
  // Precinct 5: points 5-1 .. 5-4, parcels 5-1 (5-1 5-2 5-3) and 5-2 (5-2 5-3
  // 5-4); precinct 6: the point 6-9 alone.
  void Populate() {
    const std::int32_t a = Point("5-1", 100, 100);
    const std::int32_t b = Point("5-2", 110, 100);
    const std::int32_t c = Point("5-3", 110, 110);
    const std::int32_t d = Point("5-4", 100, 110);
    Point("6-9", 200, 200);
    Lot("5-1", {a, b, c});
    Lot("5-2", {b, c, d});
  }

  TRenumberRun Run(const std::string& From, const std::string& To, bool Points = true, bool Lots = true) {
    return RenumberPrecincts(*base, TRenumberRequest{From, To, Points, Lots});
  }

  static constexpr char kBefore[] = "L 5-1 [5-1 5-2 5-3] L 5-2 [5-2 5-3 5-4] | 5-1 5-2 5-3 5-4 6-9";
};

// Precinct 6 has a point but none of the numbers: asked once ("Tak"), then
// every parcel and point is moved, rings naming the new numbers.
TEST_F(RenumberCmdTest, MovesThePrecinctAfterOneQuestion) {
  Populate();
  ASSERT_EQ(Listing(), kBefore);
  TLockNotingResponder responder([this] { return LocksFree(); });
  responder.AnswerMessageBox(IDYES);
  const TRenumberRun run = Run("5", "6");
  EXPECT_TRUE(run.Ran);
  EXPECT_EQ(run.Result, TRenumberResult::Done);
  EXPECT_EQ(responder.Messages(),
            std::vector<std::string>{"W obrębie: 6 istnieją już jakieś punkty. Kontynuować ?"});
  EXPECT_EQ(responder.Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(Listing(), "L 6-1 [6-1 6-2 6-3] L 6-2 [6-2 6-3 6-4] | 6-1 6-2 6-3 6-4 6-9");
  EXPECT_TRUE(LocksFree());
}

// The runs that end with nothing written, each with its message.
TEST_F(RenumberCmdTest, RunsThatChangeNothing) {
  struct Case {
    const char* What;
    const char* From;
    const char* To;
    bool Points, Lots;
    std::vector<int> Answers;
    std::vector<std::string> Messages;
    bool Ran;
  };
  const std::string pointsTaken =
      "W obrębie: 5 istnieją punkty o takich samych numerach (lub są zarezerwowane) jak w obrębie: 5";
  const std::vector<Case> cases{
      {"the precinct to itself", "5", "5", true, true, {IDYES, IDYES, IDOK},
       {"W obrębie: 5 istnieją już jakieś punkty. Kontynuować ?",
        "W obrębie: 5 istnieją już jakieś działki. Kontynuować ?", pointsTaken},
       true},
      {"parcels to themselves", "5", "5", false, true, {IDYES, IDOK},
       {"W obrębie: 5 istnieją już jakieś działki. Kontynuować ?",
        "W obrębie: 5 istnieją działki o takich samych numerach jak w obrębie: 5"},
       true},
      {"the question answered Nie", "5", "6", true, true, {IDNO},
       {"W obrębie: 6 istnieją już jakieś punkty. Kontynuować ?"}, false},
      {"only parcels, none in the precinct", "6", "7", false, true, {}, {}, true},
      {"an empty precinct", "8", "9", true, true, {}, {}, true},
      {"a precinct too long for the number", "12345", "6", true, true, {IDOK},
       {"Niepoprawna postać jednego z numerów obrębów"}, false},
      {"a target too long for the number", "5", "6.12345", true, false, {IDOK},
       {"Niepoprawna postać jednego z numerów obrębów"}, false},
      {"a letter the number cannot hold", "5", "6+", false, true, {IDOK},
       {"Niepoprawna postać jednego z numerów obrębów"}, false},
  };
  Populate();
  const std::string before = AllFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TLockNotingResponder responder([this] { return LocksFree(); });
    for (int answer : c.Answers) responder.AnswerMessageBox(answer);
    const TRenumberRun run = Run(c.From, c.To, c.Points, c.Lots);
    EXPECT_EQ(run.Ran, c.Ran);
    EXPECT_EQ(responder.Messages(), c.Messages);
    for (bool free : responder.FreeWhenShown) EXPECT_TRUE(free);
    EXPECT_EQ(AllFiles(), before);
  }
}

// Only parcels ticked: the points keep their numbers, the rings name them.
TEST_F(RenumberCmdTest, ParcelsAloneKeepTheirPoints) {
  Populate();
  TScriptedResponder responder(Fail);
  const TRenumberRun run = Run("5", "7", false, true);
  EXPECT_EQ(run.Result, TRenumberResult::Done);
  EXPECT_EQ(Listing(), "L 7-1 [5-1 5-2 5-3] L 7-2 [5-2 5-3 5-4] | 5-1 5-2 5-3 5-4 6-9");
}

// A write that fails in the middle of the parcels' pass: the message, after
// every lock is released, names the last parcel renumbered and says the
// points were not; running the command again finishes the precinct.
TEST_F(RenumberCmdTest, AFailedWriteSaysWhereTheRenumberingStopped) {
  bool seen = false;
  for (std::uint32_t nth = 1; nth < 40 && !seen; ++nth) {
    SCOPED_TRACE(nth);
    OpenBase(dir / ("run" + std::to_string(nth)));
    Populate();
    TLockNotingResponder responder([this] { return LocksFree(); });
    responder.AnswerMessageBox(IDYES);
    responder.AnswerMessageBox(IDOK);
    TRenumberRun run;
    {
      FaultScope fault({FaultOp::Write, nth, false, RingFileName});
      run = Run("5", "6");
    }
    if (run.Result != TRenumberResult::WriteFailed) {
      // Past the writes of the run: the fault never struck.
      responder.AnswerCancel();
      break;
    }
    if (run.Stop.LotsDone || run.Stop.LastLotFrom.empty()) continue;
    seen = true;
    EXPECT_EQ(run.Stop.LastLotFrom, "5-1");
    EXPECT_EQ(run.Stop.LastLotTo, "6-1");
    ASSERT_EQ(responder.Messages().size(), 2u);
    EXPECT_EQ(responder.Messages()[1],
              "Zmiana numerów została przerwana z powodu błędu zapisu w bazie (kod " + std::to_string(run.Error) +
                  ").\nOstatnia działka z nowym numerem: 5-1 (teraz 6-1).\nNumery punktów nie zostały "
                  "zmienione.\nZmianę można dokończyć, uruchamiając ją ponownie dla obrębów 5 i 6, albo sprawdzić "
                  "bazę poleceniem \"Kontrola danych\".");
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_TRUE(responder.FreeWhenShown[1]);
    EXPECT_EQ(Listing(), "L 5-2 [5-2 5-3 5-4] L 6-1 [5-1 5-2 5-3] | 5-1 5-2 5-3 5-4 6-9");

    // The same command again finishes it.
    TScriptedResponder again(Fail);
    again.AnswerMessageBox(IDYES);
    again.AnswerMessageBox(IDYES);
    EXPECT_EQ(Run("5", "6").Result, TRenumberResult::Done);
    EXPECT_EQ(Listing(), "L 6-1 [6-1 6-2 6-3] L 6-2 [6-2 6-3 6-4] | 6-1 6-2 6-3 6-4 6-9");
  }
  EXPECT_TRUE(seen) << "no write of the ring file stopped the parcels' pass after its first parcel";
}

// The stop texts of the two passes and of the end of the transaction.
TEST(RenumberStoppedText, NamesWhatWasDone) {
  const TRenumberRequest both{"5", "6", true, true};
  struct Case {
    TRenumberStop Stop;
    std::string Middle;
  };
  const std::vector<Case> cases{
      {{"", "", "", "", false, false}, "\nŻadna działka nie otrzymała nowego numeru.\nNumery punktów nie zostały zmienione."},
      {{"5-1", "6-1", "5-3", "6-3", true, false},
       "\nWszystkie działki otrzymały nowe numery.\nOstatni punkt z nowym numerem: 5-3 (teraz 6-3)."},
      {{"", "", "", "", true, false}, "\nŻaden punkt nie otrzymał nowego numeru."},
      {{"5-2", "6-2", "5-4", "6-4", true, true},
       "\nWszystkie numery zostały przetworzone (ostatnia działka: 5-2, teraz 6-2; ostatni punkt: 5-4, "
       "teraz 6-4), lecz zakończenie zapisu nie powiodło się: część zmian mogła nie trafić do bazy."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenumberStoppedText(both, c.Stop, 101),
              "Zmiana numerów została przerwana z powodu błędu zapisu w bazie (kod 101)." + c.Middle +
                  "\nZmianę można dokończyć, uruchamiając ją ponownie dla obrębów 5 i 6, albo sprawdzić bazę "
                  "poleceniem \"Kontrola danych\".");
  }
}

// --- With a second workstation ----------------------------------------------------------------------

class RenumberPeerTest : public RenumberCmdTest {
 protected:
  void SetUp() override {
    RenumberCmdTest::SetUp();
    Populate();
    ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0 1");
  }
  PeerProcess peer{HELPER_MAINTPEER};
};

// A point of the old precinct held by the other workstation: the lock window
// with the points' message and that workstation as the holder, shown with
// every lock released; nothing written.
TEST_F(RenumberPeerTest, APointHeldElsewhereChangesNothing) {
  ASSERT_EQ(peer.Ask("lockpoint 5-3"), "ok 1");
  const std::string before = AllFiles();
  TLockNotingResponder responder([this] { return LocksFree(); });
  responder.AnswerMessageBox(IDYES);
  std::string info;
  int holders = 0;
  responder.AnswerForm(
      [&](TForm& F) {
        auto& w = dynamic_cast<TLockWindow&>(F);
        info = w.Info->Caption();
        holders = w.Users->Items().Count();
        w.BitBtn1->Click();
      },
      "Blokada");
  const TRenumberRun run = Run("5", "6");
  EXPECT_EQ(run.Result, TRenumberResult::PointsLocked);
  EXPECT_EQ(info, "Część punktów jest zablokowanych. Zmiana numerów nie jest możliwa");
  EXPECT_EQ(holders, 1);
  ASSERT_EQ(responder.FreeWhenShown.size(), 2u);
  EXPECT_TRUE(responder.FreeWhenShown[1]);
  EXPECT_EQ(AllFiles(), before);
  EXPECT_EQ(peer.Ask("unlockpoint 5-3"), "ok 1");
}

// A number of the target precinct reserved for the other workstation's
// survey job stops the run before any parcel is renumbered.
TEST_F(RenumberPeerTest, ANumberReservedElsewhereChangesNothing) {
  ASSERT_EQ(peer.Ask("reserve 7-3"), "ok 1");
  const std::string before = AllFiles();
  TLockNotingResponder responder([this] { return LocksFree(); });
  responder.AnswerMessageBox(IDOK);
  const TRenumberRun run = Run("5", "7");
  EXPECT_EQ(run.Result, TRenumberResult::PointNumberTaken);
  EXPECT_EQ(responder.Messages(),
            std::vector<std::string>{
                "W obrębie: 7 istnieją punkty o takich samych numerach (lub są zarezerwowane) jak w obrębie: 5"});
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_TRUE(responder.FreeWhenShown[0]);
  EXPECT_EQ(AllFiles(), before);
}

// While the other workstation holds the guard, a precinct text too long is
// refused at once: the command never asks for a lock.
TEST_F(RenumberPeerTest, APrecinctTooLongIsRefusedBeforeLocking) {
  ASSERT_EQ(peer.Ask("holdguard"), "held 1");
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  ::alarm(60);
  const auto start = std::chrono::steady_clock::now();
  const TRenumberRun run = Run("123456", "6");
  const auto took = std::chrono::steady_clock::now() - start;
  ::alarm(0);
  EXPECT_FALSE(run.Ran);
  EXPECT_LT(took, std::chrono::seconds(10));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Niepoprawna postać jednego z numerów obrębów");
  EXPECT_EQ(peer.Ask("releaseguard"), "released 1");
}

// The other workstation reserves numbers as every reserving workstation
// does (the base's read transaction, then the reservation files' write
// locks) and is met half-way: it holds the base's read transaction when the
// renumbering starts. The renumbering takes the guard and waits for the
// base; the other workstation then takes the reservation files and goes
// on. Both end: the renumbering done, the numbers reserved. (Taking the
// reservation files first, the renumbering would hold what the other needs
// while waiting for what it holds, for ever.)
TEST_F(RenumberPeerTest, ReservingElsewhereMeanwhileEndsForBoth) {
  peer.Send("reserveloop 8 5 1500");
  ASSERT_EQ(peer.Read(), "holding");
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  ::alarm(120);
  const TRenumberRun run = Run("5", "6");
  const std::string answer = peer.Read(90000);
  ::alarm(0);
  EXPECT_EQ(answer, "ok 5") << "the other workstation never got its reservation locks";
  EXPECT_EQ(run.Result, TRenumberResult::Done);
  EXPECT_EQ(Listing(), "L 6-1 [6-1 6-2 6-3] L 6-2 [6-2 6-3 6-4] | 6-1 6-2 6-3 6-4 6-9");
}

}  // namespace renumbercmd_test
