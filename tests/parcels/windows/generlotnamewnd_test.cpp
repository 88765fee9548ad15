// The window of numbers for new parcels: the prefixes of the three
// generation types, typed rows kept when the type changes, inserted rows
// taking the current prefix, the checks of OK in order (each failure with
// its row made current and the window left open), the numbers the editor
// holds (deleted ones free, live new ones taken), the land-use codes, the
// type shared between windows, and the keyboard.
#include "parcels/windows/generlotnamewnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "controls/grid/datagrid.h"
#include "controls/grid/gridedit.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

namespace generlotnamewnd_test {

using namespace platform;

// A code is the key joined to one item of its list: R with IIIa gives RIIIa. In the OK cases that
// use this text, "2-7/RI" passes, "2-8/XX" is refused, and "2-7/riiia" passes in any letter case
// but reaches the caller rewritten as "2-7/RIIIa".
const char kCodesFile[] = "[Kontury klasyfikacyjne]\r\nR=I,II,IIIa\r\n";

// The last generation type is static in the window class, so it outlives every window and fixture.
// It is set to 0 both before and after a test; otherwise the rows a window opens with would depend
// on which test ran earlier.
class GenerLotNameWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    TGenerLotNameWnd::SetLastGenerType(0);
  }
  void TearDown() override { TGenerLotNameWnd::SetLastGenerType(0); }

  // Row 0 is the heading, so reading starts at 1: a fresh window with RowCount 3 gives two
  // strings.
  static std::vector<std::string> Rows(TGenerLotNameWnd& w) {
    std::vector<std::string> rows;
    for (int r = 1; r < w.Grid->RowCount(); ++r) rows.push_back(w.Grid->Cells(0, r));
    return rows;
  }
  // The row count is set first so that the cells exist; rows[i] then lands in grid row i + 1.
  // Cells written from code do not count as typing, so a later change of the type would overwrite
  // them.
  static void SetRows(TGenerLotNameWnd& w, const std::vector<std::string>& rows) {
    w.Grid->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) w.Grid->SetCells(0, static_cast<int>(i) + 1, rows[i]);
  }
  // Holds the group's lock until the parcel is in the list, which takes ownership of it. The
  // parcel goes to the end, behind a loaded one of the same number, and one of the OK cases
  // depends on that order.
  static void PutLot(TLotsScene& s, const std::string& Number, std::uint8_t State) {
    std::unique_lock lock(s.Group->Lock());
    s.Group->LoadedLots()->Add(std::make_unique<TMLot>(Number, State, 0, 0, 0, 0, 0, 0));
  }
};

TEST_F(GenerLotNameWndTest, PrefixesOfTheThreeTypes) {
  struct Case {
    const char* number;
    std::vector<std::string> prefixes;  // types 0, 1, 2
  };
  // Type 1 cuts after the first dash and type 2 after the first slash, so "12-3-4/5/6" gives "12-"
  // and "12-3-4/". A missing separator is still added: "7/3" has no dash and gives a bare "-", and
  // "12-345" has no slash and gives "12-345/".
  const Case cases[] = {
      {"7/3", {"", "-", "7/"}},
      {"12-345/2", {"", "12-", "12-345/"}},
      {"12-345", {"", "12-", "12-345/"}},
      {"12-3-4/5/6", {"", "12-", "12-3-4/"}},
  };
  TLotsScene s;
  for (const Case& c : cases) {
    for (int type = 0; type < 3; ++type) {
      SCOPED_TRACE(std::string(c.number) + " type " + std::to_string(type));
      // The rule is tested by itself before the window that applies it, so a failure shows whether
      // the prefix or the filling of the rows is wrong.
      EXPECT_EQ(TGenerLotNameWnd::PrefixOf(type, c.number), c.prefixes[type]);
      // A window opened with that type fills both rows with it.
      TGenerLotNameWnd::SetLastGenerType(type);
      std::vector<std::string> numbers;
      auto w = MakeForm<TGenerLotNameWnd>(*s.Group, c.number, numbers);
      EXPECT_EQ(w->GenerType->ItemIndex(), type);
      EXPECT_EQ(Rows(*w), (std::vector<std::string>{c.prefixes[type], c.prefixes[type]}));
    }
  }
}

TEST_F(GenerLotNameWndTest, ShowsItsTextsAndTheCutNumber) {
  TLotsScene s;
  std::vector<std::string> numbers;
  auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "12-345/2", numbers);
  EXPECT_EQ(w->Caption(), "Generacja numerów działki po podziale");
  EXPECT_EQ(w->Label1->Caption(), "Dzielona działka:");
  EXPECT_EQ(w->Lab->Caption(), "12-345/2");
  EXPECT_TRUE(w->Lab->Font().Bold);
  EXPECT_EQ(w->GenerType->Caption(), "&Generuj automatycznie");
  EXPECT_EQ(w->GenerType->Items().ToVector(),
            (std::vector<std::string>{"nic", "obręb", "obręb z licznikiem działki"}));
  EXPECT_EQ(w->Grid->Columns().Items(0).Title().Caption(), "Nowe numery działek");
  EXPECT_EQ(w->Grid->FixedRows(), 1);
  EXPECT_EQ(w->Grid->RowCount(), 3);
  EXPECT_EQ(w->Add->Hint(), "Dodaj nowy numer działki (Ctrl-Ins)");
  EXPECT_EQ(w->Delete->Hint(), "Usuń wybrany numer (Ctrl-Del)");
  EXPECT_EQ(w->BitBtn1->Caption(), "OK");
  EXPECT_EQ(w->BitBtn2->Caption(), "Anuluj");
  // The cut counts code-page characters: 30 Polish letters keep 25 whole.
  std::string longNumber;
  // The letter takes two bytes in UTF-8, so a cut at 25 bytes would keep 12 letters and split the
  // 13th. The expected text has 25 letters, which is 50 bytes.
  for (int i = 0; i < 30; ++i) longNumber += "ś";
  auto cut = MakeForm<TGenerLotNameWnd>(*s.Group, longNumber, numbers);
  std::string expected;
  for (int i = 0; i < 25; ++i) expected += "ś";
  EXPECT_EQ(cut->Lab->Caption(), expected);
  // The stored number is cut as well, not just the label.
  EXPECT_EQ(cut->DividedLotName, expected);
}

TEST_F(GenerLotNameWndTest, TypedRowsStayAndInsertedRowsTakeTheCurrentPrefix) {
  TLotsScene s;
  std::vector<std::string> numbers;
  auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "12-345/2", numbers);
  // Before typing, the type rewrites every row, typed over or not.
  w->GenerType->UserSelect(1);
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"12-", "12-"}));
  // A change made from code leaves Typed false, so the next choice of type replaces this text too.
  w->Grid->SetCells(0, 2, "zmienione w kodzie");
  w->GenerType->UserSelect(2);
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"12-345/", "12-345/"}));
  EXPECT_FALSE(w->Typed);

  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    w->Grid->SetRow(1);
    // The first character replaces the cell's text instead of extending it: "12-345/" becomes "9".
    // Enter then commits the cell, and Typed is expected to be true from there on.
    w->Grid->SendChar(U'9');
    w->Grid->SendKey(VK_RETURN);
    EXPECT_TRUE(w->Typed);
    w->GenerType->UserSelect(1);
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"9", "12-345/"})) << "typed: the rows stay";
    // The button and Ctrl+Ins insert at the current row, Ctrl+Del deletes it.
    w->Grid->SetRow(2);
    // The new row takes the place of the current one and pushes it down: "12-" becomes row 2 and
    // "12-345/" moves to row 3.
    w->Add->Click();
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"9", "12-", "12-345/"}));
    // Type 0 has an empty prefix, so the row inserted next is blank while the rows already there
    // keep their text.
    w->GenerType->UserSelect(0);
    w->Grid->SetRow(1);
    w->Grid->SendKey(VK_INSERT, ssCtrl);
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"", "9", "12-", "12-345/"}));
    w->Grid->SetRow(4);
    w->Grid->SendKey(VK_DELETE, ssCtrl);
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"", "9", "12-"}));
    w->Grid->SetRow(1);
    w->Delete->Click();
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"9", "12-"}));
    // Down on the last row appends one with the current prefix.
    w->GenerType->UserSelect(2);
    w->Grid->SetRow(2);
    w->Grid->SendKey(VK_DOWN);
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"9", "12-", "12-345/"}));
    // The script has to close the window itself, or ShowModal below would not return.
    w->BitBtn2->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
}

// One press of OK: prepare runs on a fresh scene before the window is made. failingRow is a grid
// row, so the first entry of rows is row 1. After a refusal, numbers holds the rows that passed
// before the failing one.
struct OkCase {
  const char* name;
  std::vector<std::string> rows;
  std::function<void(TLotsScene&)> prepare;  // the base and the editor's parcels
  std::string message;                       // empty: every row passes
  int failingRow = 0;
  std::vector<std::string> numbers;  // the caller's list afterwards
  std::map<std::string, std::string> files = {};
};

TEST_F(GenerLotNameWndTest, OkChecksEveryRowAndStopsAtTheFirstFailure) {
  // Nothing is loaded here, so the refusal of "2-1" has to come from the base itself and not from
  // the editor's list.
  const auto none = [](TLotsScene&) {};
  const auto loaded = [](TLotsScene& s) { s.LoadAll(); };
  const OkCase cases[] = {
      {"new numbers pass", {"2-7", "2-8"}, none, "", 0, {"2-7", "2-8"}},
      {"an empty row", {"2-7", "", "2-8"}, none, "Zły format numeru działki: ", 2, {"2-7"}},
      {"a number outside the format", {"1.2.3"}, none, "Zły format numeru działki: 1.2.3", 1, {}},
      {"a repeated row", {"2-7", "2-8", "2-7"}, none, "Działka: 2-7 występuje na liście wielokrotnie", 3,
       {"2-7", "2-8"}},
      {"in the base, not loaded", {"2-7", "2-1"}, none, "Działka: 2-1 już istnieje", 2, {"2-7"}},
      {"in the base, loaded and untouched", {"2-1"}, loaded, "Działka: 2-1 już istnieje", 1, {}},
      {"in the base, locked for editing", {"2-1"},
       [](TLotsScene& s) {
         s.LoadAll();
         // State 1 keeps the number taken, just as for a loaded parcel nobody has touched.
         s.Lot("2-1")->State = 1;
       },
       "Działka: 2-1 już istnieje", 1, {}},
      {"in the base, deleted in the editor", {"2-2", "2-7"},
       [](TLotsScene& s) {
         s.LoadAll();
         // State 3 frees the number although the base still has the parcel, so the editor's state
         // outweighs the base.
         s.Lot("2-2")->State = 3;
       },
       "", 0, {"2-2", "2-7"}},
      // A parcel deleted in the editor and a new one given its number: the
      // new one, last in the list, holds it.
      {"deleted, then given to a new parcel", {"2-2"},
       [](TLotsScene& s) {
         s.LoadAll();
         s.Lot("2-2")->State = 3;
         // The list now has "2-2" twice, first with state 3 and then with state 2. A search that
         // stopped at the first match would call the number free.
         PutLot(s, "2-2", 2);
       },
       "Działka: 2-2 już istnieje", 1, {}},
      {"carried by a new parcel of the edit set", {"2-8", "2-7"},
       [](TLotsScene& s) {
         s.LoadAll();
         // "2-7" is not in the base, as the first case shows, so this refusal can come from
         // nothing but the parcel just added.
         PutLot(s, "2-7", 2);
       },
       "Działka: 2-7 już istnieje", 2, {"2-8"}},
      {"carried by a discarded new parcel", {"2-7"},
       [](TLotsScene& s) {
         s.LoadAll();
         // The same parcel with state 4 instead of 2 no longer holds its number.
         PutLot(s, "2-7", 4);
       },
       "", 0, {"2-7"}},
      {"any denominator without a land-use code file", {"2-7/XX"}, none, "", 0, {"2-7/XX"}},
      {"a land-use code not in the file", {"2-7/RI", "2-8/XX"}, none,
       "Niedozwolony mianownik dla numeru konturu: 2-8/XX", 2, {"2-7/RI"}, {{"Kody_U.ini", kCodesFile}}},
      {"a land-use code as the file writes it", {"2-7/riiia", "2-9"}, none, "", 0, {"2-7/RIIIa", "2-9"},
       {{"Kody_U.ini", kCodesFile}}},
  };
  for (const OkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for every case keeps the states changed by prepare from reaching the next one.
    TLotsScene s(kLotsMain, c.files);
    c.prepare(s);
    // The old entry must be gone afterwards, even when the first row fails and the expected list
    // is empty.
    std::vector<std::string> numbers{"stale"};
    auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "2-1", numbers);
    TScriptedResponder responder(Fail);
    TModalResult after = mrNone;
    std::string focused;
    int row = 0;
    responder.AnswerForm([&](TForm&) {
      SetRows(*w, c.rows);
      w->Grid->SetRow(1);
      // Focus is moved off the grid and the current row set to 1, so finding "Grid" focused on row
      // 2 or 3 later proves that the refusal moved them.
      w->BitBtn2->SetFocus();
      w->BitBtn1->Click();
    });
    if (!c.message.empty()) {
      responder.AnswerMessageBox(IDOK);
      // This second answer runs in the same window once the message box is closed. It records the
      // state the refusal left, then closes with "Anuluj".
      responder.AnswerForm([&](TForm& f) {
        after = f.ModalResult();
        focused = Focused(f);
        row = w->Grid->Row();
        w->BitBtn2->Click();
      });
    }
    const TModalResult result = w->ShowModal();
    // Holds for both endings: cancelling after a refused OK does not bring the old list back, so
    // the rows that had passed remain.
    EXPECT_EQ(numbers, c.numbers);
    if (c.message.empty()) {
      EXPECT_EQ(result, mrOk);
      EXPECT_TRUE(responder.Shown().size() == 1) << "no box";
      continue;
    }
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(after, mrNone) << "the window stays open";
    EXPECT_EQ(focused, "Grid");
    EXPECT_EQ(row, c.failingRow);
    EXPECT_EQ(Rows(*w), c.rows) << "the user's rows are kept";
    // The window and its message box make two entries; the return to the open window adds none.
    ASSERT_EQ(responder.Shown().size(), 2u);
    const TShownModal& box = responder.Shown()[1];
    EXPECT_EQ(box.kind, TModalKind::MessageBox);
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, Application().Title());
    // The mask keeps the icon bits of the flags and ignores those for the buttons.
    EXPECT_EQ(box.flags & 0xF0u, static_cast<unsigned>(MB_ICONERROR));
  }
}

// "Anuluj" tests nothing and leaves the caller's list; a failed OK is
// cleared again at the next OK.
TEST_F(GenerLotNameWndTest, AnulujLeavesTheListAndOkAfterAFailureStartsAgain) {
  TLotsScene s;
  std::vector<std::string> numbers{"2-5"};
  {
    auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "2-1", numbers);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      // Two empty rows would be refused by OK, so a close without a message box shows that the
      // checks were not run.
      SetRows(*w, {"", ""});
      w->BitBtn2->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(numbers, (std::vector<std::string>{"2-5"}));
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "2-1", numbers);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    SetRows(*w, {"2-7", "2-7"});
    w->BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm&) {
    // The first "2-7" passed and stays in the list, while its repetition in row 2 was refused.
    EXPECT_EQ(numbers, (std::vector<std::string>{"2-7"}));
    w->Grid->SetCells(0, 2, "2-8");
    // If the list were not emptied first, the "2-7" left by the refused attempt would be there
    // twice or be taken for a repetition.
    w->BitBtn1->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(numbers, (std::vector<std::string>{"2-7", "2-8"}));
}

TEST_F(GenerLotNameWndTest, TheTypeOfAnAcceptedWindowIsPreselectedInTheNext) {
  TLotsScene s;
  std::vector<std::string> numbers;
  // Opens one window, chooses type and ends it with OK or "Anuluj". The result is the type
  // preselected on opening, read before the choice, so each call reports what the previous windows
  // left behind.
  const auto run = [&](int type, bool ok, const std::vector<std::string>& rows) {
    auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "2-1/3", numbers);
    const int shown = w->GenerType->ItemIndex();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w->GenerType->UserSelect(type);
      // The rows are written after the type is chosen, because choosing it rewrites rows that
      // nobody has typed in.
      SetRows(*w, rows);
      (ok ? w->BitBtn1 : w->BitBtn2)->Click();
    });
    if (ok && rows[0].empty()) {
      // A refused OK, then "Anuluj".
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([&](TForm&) { w->BitBtn2->Click(); });
    }
    w->ShowModal();
    return shown;
  };
  // The order of these calls matters. Type 2 is accepted first and stays through a cancelled and a
  // refused window; type 0 is then accepted, and the last call sees it.
  EXPECT_EQ(run(2, true, {"2-7"}), 0) << "nic at the start";
  EXPECT_EQ(TGenerLotNameWnd::LastGenerType(), 2);
  EXPECT_EQ(run(1, false, {"2-8"}), 2);
  EXPECT_EQ(run(1, true, {""}), 2) << "Anuluj did not change it";
  EXPECT_EQ(run(0, true, {"2-9"}), 2) << "a refused OK did not change it";
  EXPECT_EQ(run(1, false, {"2-9"}), 0);
}

TEST_F(GenerLotNameWndTest, KeyboardTabOrderEnterAndEscape) {
  TLotsScene s;
  std::vector<std::string> numbers;
  {
    auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "2-1", numbers);
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      // Four steps make the full circle from the grid back to the grid.
      order = TabThrough(f, 4);
      w->BitBtn2->Click();
    });
    w->ShowModal();
    EXPECT_EQ(first, "Grid");
    EXPECT_EQ(order, (std::vector<std::string>{"BitBtn1", "BitBtn2", "GenerType", "Grid"}));
    EXPECT_EQ(Rows(*w).size(), 2u) << "Tab out of the grid appends no row";
  }
  struct Case {
    const char* name;
    std::function<void(TGenerLotNameWnd&)> act;
    TModalResult result;
    std::string number = "2-7";  // what OK gives the caller
  };
  const Case cases[] = {
      {"Enter on the type", [](TGenerLotNameWnd& w) { w.GenerType->SendKey(VK_RETURN); }, mrOk},
      {"Enter on OK", [](TGenerLotNameWnd& w) { w.BitBtn1->SendKey(VK_RETURN); }, mrOk},
      {"Enter on the grid", [](TGenerLotNameWnd& w) { w.Grid->SendKey(VK_RETURN); }, mrOk},
      {"Enter while a cell is edited",
       [](TGenerLotNameWnd& w) {
         w.Grid->SetRow(1);
         w.Grid->SetFocus();
         // The character opens the cell with "2" in place of "2-7", and the editor adds "-9". A
         // single Enter then has to commit the cell and press OK; if OK came first, the caller
         // would get the old "2-7".
         w.Grid->SendChar(U'2');
         w.Grid->InplaceEditor().SendText("-9");
         w.Grid->InplaceEditor().SendKey(VK_RETURN);
       },
       mrOk, "2-9"},
      {"Escape on the grid", [](TGenerLotNameWnd& w) { w.Grid->SendKey(VK_ESCAPE); }, mrCancel},
      {"Escape on the type", [](TGenerLotNameWnd& w) { w.GenerType->SendKey(VK_ESCAPE); }, mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TGenerLotNameWnd>(*s.Group, "2-1", numbers);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      // One valid row lets OK pass, so the result depends on the key alone.
      SetRows(*w, {"2-7"});
      c.act(*w);
    });
    EXPECT_EQ(w->ShowModal(), c.result);
    if (c.result == mrOk) {
      EXPECT_EQ(numbers, std::vector<std::string>{c.number});
    }
  }
}

}  // namespace generlotnamewnd_test
