// The reservation windows on a store of a scratch base: the job dialog's
// KERG check in the three modes against the tests' documentation-centre
// library (answering from its list) and without it, the search dialog and
// the reservation dialog with their refusals, the jobs window (its
// controls, the navigator by the base's rights, the suspension caption,
// the documentation centre's information, the printout hooks), the list of
// all reserved numbers and the points window of a job.
#include "parcels/reservations/reswnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/operats/halmera.h"
#include "cadbase/services/reservationstore.h"
#include "cadastre/view/example_window.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "parcels/reservations/resbrowsers.h"
#include "parcels/reservations/resdialogs.h"
#include "parcels/reservations/resprintsetup.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/navigator.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace reswnd_test {

using namespace platform;

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;

// The KERG number of the tests, as the library's list and log write it
// (the prefix as stored, right-aligned in 4).
const char kKnown[] = "K   AB 12 2001 3";

// The KERG number text of that job.
std::string AbText() {
  TResJobRecord job;
  job.Sek = "  AB";
  job.Nr = 12;
  job.Year = 2001;
  job.Lp = 3;
  return TReservationStore::FormatKERG(job);
}

// The texts of the message boxes shown.
std::vector<std::string> Messages(const TScriptedResponder& R) {
  std::vector<std::string> texts;
  for (const TShownModal& m : R.Shown())
    if (m.kind == TModalKind::MessageBox) texts.push_back(m.text);
  return texts;
}

class ResWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    InstallReservationWindows();
    base = MakeSmallBase(dir.Path(), 7, false);
    ASSERT_EQ(base->Error, 0);
    store = OpenStore(false);
    ASSERT_TRUE(store->IsOpen());
  }

  // A store on the base; the reservation files are made when missing.
  std::unique_ptr<TReservationStore> OpenStore(bool ReadOnly) {
    auto s = std::make_unique<TReservationStore>(
        dir.Path(), *base, true, ReadOnly,
        [](const std::string&, const std::string&, unsigned) { return IDYES; });
    s->OpenFiles(true);
    return s;
  }

  TResWndContext Context(int Mode = 0, bool WithLibrary = true) const {
    TResWndContext c;
    c.DataDir = dir.Path();
    c.KergCheck = Mode;
    c.LibraryFolder = WithLibrary ? TEST_HALMERA_DIR : dir / "nolibrary";
    c.PrintSettings = const_cast<TResPrnConfig*>(&print);
    return c;
  }

  std::unique_ptr<TReservationWnd> Window(int Mode = 0, bool WithLibrary = true) {
    return MakeForm<TReservationWnd>(*store, Context(Mode, WithLibrary));
  }

  std::vector<std::string> LibraryCalls() const {
    std::vector<std::string> lines;
    std::ifstream in(dir / "halmera.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void KnownToLibrary(const std::string& Lines) const { dir.Put("halmera.lst", Lines); }

  // A job dialog answer: the KERG number and the remarks typed, then OK
  // (or "Anuluj").
  static std::function<void(TForm&)> TypeJob(const std::string& Sek, const std::string& Nr, const std::string& Year,
                                             const std::string& Lp, const std::string& Remarks = {},
                                             bool Cancel = false) {
    return [=](TForm& F) {
      auto& w = dynamic_cast<TEditResWnd&>(F);
      w.Sek->SetText(Sek);
      w.Nr->SetText(Nr);
      w.Year->SetText(Year);
      w.Lp->SetText(Lp);
      w.Description->SetText(Remarks);
      (Cancel ? w.CancelBtn : w.OkBtn)->Click();
    };
  }

  // Adds job "AB-12/2001 3" (or as given) through the window's Insert.
  static void AddJob(TReservationWnd& W, TScriptedResponder& Responder, const std::string& Sek = "AB",
                     const std::string& Nr = "12") {
    Responder.AnswerForm(TypeJob(Sek, Nr, "2001", "3", "opis"), TEditResWnd::kCaption);
    W.Navigator->Run(nbInsert);
  }

  static std::vector<std::string> Column(const TViewer& Grid, int Col) {
    std::vector<std::string> cells;
    for (int r = 1; r < Grid.RowCount(); ++r)
      if (!Grid.Cells(Col, r).empty()) cells.push_back(Grid.Cells(Col, r));
    return cells;
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TReservationStore> store;
  TResPrnConfig print;
};

// --- The job dialog ------------------------------------------------------------------

// On OK the typed number is checked by the mode: 0 never asks the library,
// also when it is loaded; 1 lets the user take a number the centre does
// not know; 2 keeps the window until a known one; without the library
// (modes 1 and 2) the user is asked whether to take it, and "Tak" takes it
// without any call.
TEST_F(ResWndTest, KergCheckByMode) {
  KnownToLibrary(std::string(kKnown) + "\n");
  const std::string unknownQuestion =
      "Nie znaleziono podanego numeru KERG w programie Halmera\r\nZaakceptować wpisany numer KERGu ?";
  const std::string noLibraryQuestion =
      "Nie znaleziono właściwej biblioteki: halmera.dll\r\nZaakceptować wpisany numer KERGu ?";
  const std::string unknownStop = "Nie znaleziono podanego numeru KERG w programie Halmera";
  struct Step {
    std::string nr;        // the job number typed
    std::string message;   // empty: none
    unsigned flags;
    int answer;
  };
  struct Case {
    const char* name;
    int mode;
    bool library;
    std::vector<Step> steps;  // the last one closes the window
    std::uint16_t stored;     // Nr of the record after OK
  } cases[] = {
      {"mode 0 asks nothing", 0, true, {{"99", "", 0, 0}}, 99},
      {"mode 0 without the library", 0, false, {{"99", "", 0, 0}}, 99},
      {"mode 1, known", 1, true, {{"12", "", 0, 0}}, 12},
      {"mode 1, unknown, no then yes", 1, true,
       {{"99", unknownQuestion, kQuestion, IDNO}, {"99", unknownQuestion, kQuestion, IDYES}}, 99},
      {"mode 2, known", 2, true, {{"12", "", 0, 0}}, 12},
      {"mode 2, unknown until known", 2, true, {{"99", unknownStop, kStop, IDOK}, {"12", "", 0, 0}}, 12},
      {"mode 1 without the library", 1, false,
       {{"99", noLibraryQuestion, kQuestion, IDNO}, {"99", noLibraryQuestion, kQuestion, IDYES}}, 99},
      {"mode 2 without the library", 2, false, {{"99", noLibraryQuestion, kQuestion, IDYES}}, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "halmera.log");
    std::unique_ptr<THalmeraLibrary> library = c.library ? THalmeraLibrary::Load(TEST_HALMERA_DIR) : nullptr;
    if (c.library) {
      ASSERT_NE(library, nullptr);
    }
    TResJobRecord record;
    auto w = MakeForm<TEditResWnd>(record, library.get(), Context(c.mode, c.library));
    TScriptedResponder responder(Fail);
    for (const Step& s : c.steps) {
      responder.AnswerForm(TypeJob("AB", s.nr, "2001", "3"));
      if (!s.message.empty()) responder.AnswerMessageBox(s.answer);
    }
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(record.Sek, "  AB");
    EXPECT_EQ(record.Nr, c.stored);
    EXPECT_EQ(record.Year, 2001);
    EXPECT_EQ(record.Lp, 3);
    std::vector<std::string> expected;
    for (const Step& s : c.steps)
      if (!s.message.empty()) expected.push_back(s.message);
    EXPECT_EQ(Messages(responder), expected);
    std::size_t m = 0;
    for (const TShownModal& shown : responder.Shown()) {
      if (shown.kind != TModalKind::MessageBox) continue;
      EXPECT_EQ(shown.caption, "");
      EXPECT_EQ(shown.flags, c.steps[m++].flags);
    }
    // The library is asked once per OK in modes 1 and 2, with the prefix as
    // stored.
    std::vector<std::string> calls;
    if (c.mode != 0 && c.library)
      for (const Step& s : c.steps) calls.push_back("sprawdz_kerg   AB " + s.nr + " 2001 3");
    EXPECT_EQ(LibraryCalls(), calls);
  }
}

// Mode 2 in the jobs window: a number the centre does not know cannot be
// taken with OK; "Anuluj" then closes the dialog and no job is added. A
// known number is added.
TEST_F(ResWndTest, StrictModeCancelAddsNoJob) {
  KnownToLibrary(std::string(kKnown) + "\n");
  auto w = Window(2);
  TScriptedResponder responder(Fail);
  responder.AnswerForm(TypeJob("AB", "99", "2001", "3"));
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& F) { dynamic_cast<TEditResWnd&>(F).CancelBtn->Click(); });
  w->Navigator->Run(nbInsert);
  EXPECT_EQ(Messages(responder),
            std::vector<std::string>{"Nie znaleziono podanego numeru KERG w programie Halmera"});
  EXPECT_TRUE(Column(*w->Browser, 0).empty());

  AddJob(*w, responder);
  EXPECT_EQ(Column(*w->Browser, 0), std::vector<std::string>{AbText()});
}

// An existing job shows its prefix right-aligned in 4 characters and its
// numbers right-aligned; a blank one zeros; OK without a change gives the
// record back as it was, remarks cut to 47 characters.
TEST_F(ResWndTest, JobDialogShowsTheRecordRightAligned) {
  TResJobRecord job{0, "  AB", 12, 2001, 3, 7, "opis"};
  auto w = MakeForm<TEditResWnd>(job, nullptr, Context());
  EXPECT_EQ(w->Caption(), "Utworzenie nowej rezerwacji");
  EXPECT_EQ(w->Sek->EditText(), "  AB");
  EXPECT_EQ(w->Nr->EditText(), "  12");
  EXPECT_EQ(w->Year->EditText(), "2001");
  EXPECT_EQ(w->Lp->EditText(), "  3");
  EXPECT_EQ(w->Description->Text(), "opis");
  EXPECT_TRUE(w->OkBtn->Default());
  EXPECT_TRUE(w->CancelBtn->Cancel());
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());

  // Shown: the focus on the prefix, Tab in screen order, Enter is OK.
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 7);
    dynamic_cast<TEditResWnd&>(F).Description->SendKey(VK_RETURN);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(first, "Sek");
  EXPECT_EQ(tabs, (std::vector<std::string>{"Nr", "Year", "Lp", "Description", "OkBtn", "CancelBtn", "Sek"}));
  EXPECT_EQ(job, (TResJobRecord{0, "  AB", 12, 2001, 3, 7, "opis"}));

  TResJobRecord blank;
  auto b = MakeForm<TEditResWnd>(blank, nullptr, Context());
  EXPECT_EQ(b->Sek->EditText(), "    ");
  EXPECT_EQ(b->Nr->EditText(), "   0");
  EXPECT_EQ(b->Year->EditText(), "   0");
  EXPECT_EQ(b->Lp->EditText(), "  0");
  std::string remarks;
  for (int i = 0; i < 50; ++i) remarks += "ś";
  responder.AnswerForm(TypeJob("XYZ", "1", "2", "3", remarks));
  EXPECT_EQ(b->ShowModal(), mrOk);
  std::string cut;
  for (int i = 0; i < 47; ++i) cut += "ś";
  EXPECT_EQ(blank.Description, cut);
  EXPECT_EQ(blank.Sek, " XYZ");
}

// A number field that holds no integer: "Niepoprawny format jednej z liczb"
// (no caption, stop icon), the dialog stays with the user's input; the
// search dialog starts with an empty prefix and zeros and fills the record
// once the numbers are right.
TEST_F(ResWndTest, NonIntegerNumbersAreRefused) {
  TResJobRecord found;
  auto w = MakeForm<TFindKERG>(found);
  EXPECT_EQ(w->Caption(), "Szukaj rezerwacji");
  EXPECT_EQ(w->Sek->Text(), "");
  EXPECT_EQ(w->Nr->EditText(), "   0");
  EXPECT_EQ(w->Year->EditText(), "   0");
  EXPECT_EQ(w->Lp->EditText(), "  0");
  EXPECT_EQ(Focused(*w), "Sek");
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& F) {
    auto& f = dynamic_cast<TFindKERG&>(F);
    f.Sek->SetText("AB");
    f.Nr->SetText("");
    f.OkBtn->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& F) {
    auto& f = dynamic_cast<TFindKERG&>(F);
    EXPECT_EQ(f.Sek->Text(), "AB");
    f.Nr->SetText("12");
    f.Year->SetText("2001");
    f.Lp->SetText("3");
    f.OkBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Niepoprawny format jednej z liczb");
  EXPECT_EQ(responder.Shown()[1].caption, "");
  EXPECT_EQ(responder.Shown()[1].flags, kStop);
  EXPECT_EQ(found.Sek, "  AB");
  EXPECT_EQ(found.Nr, 12);
  EXPECT_EQ(found.Year, 2001);
  EXPECT_EQ(found.Lp, 3);

  // The job dialog refuses the same way, before any check.
  TResJobRecord job;
  auto e = MakeForm<TEditResWnd>(job, nullptr, Context(2));
  responder.AnswerForm(TypeJob("AB", "12", "", "3"));
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& F) { dynamic_cast<TEditResWnd&>(F).CancelBtn->Click(); });
  EXPECT_EQ(e->ShowModal(), mrCancel);
  EXPECT_EQ(Messages(responder).back(), "Niepoprawny format jednej z liczb");
}

// A job's KERG number has its prefix: a blank one ("", or blanks only) is
// refused with the dialog's message before any check, the focus goes to
// the prefix and the typed numbers stay; with a prefix typed the job is
// taken. The search dialog may still look for a number without one.
TEST_F(ResWndTest, AJobWithoutAPrefixIsRefused) {
  for (const std::string blank : {"", "   "}) {
    SCOPED_TRACE("\"" + blank + "\"");
    TResJobRecord job;
    auto e = MakeForm<TEditResWnd>(job, nullptr, Context(2));
    TScriptedResponder responder(Fail);
    responder.AnswerForm(TypeJob(blank, "12", "2026", "3"));
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([](TForm& F) {
      auto& d = dynamic_cast<TEditResWnd&>(F);
      EXPECT_EQ(Focused(d), "Sek");
      EXPECT_EQ(d.Nr->Text(), "12");
      EXPECT_EQ(d.Year->Text(), "2026");
      d.CancelBtn->Click();
    });
    EXPECT_EQ(e->ShowModal(), mrCancel);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Niepoprawny format jednej z liczb");
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, kStop);
  }
  TResJobRecord job;
  auto e = MakeForm<TEditResWnd>(job, nullptr, Context(0));
  TScriptedResponder responder(Fail);
  responder.AnswerForm(TypeJob("K", "12", "2026", "3"));
  EXPECT_EQ(e->ShowModal(), mrOk);
  EXPECT_EQ(job.Sek, "   K");

  TResJobRecord found;
  auto f = MakeForm<TFindKERG>(found);
  responder.AnswerForm([](TForm& F) {
    auto& d = dynamic_cast<TFindKERG&>(F);
    d.Nr->SetText("12");
    d.Year->SetText("2026");
    d.Lp->SetText("3");
    d.OkBtn->Click();
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(found.Nr, 12);
}

// --- The reservation dialog ----------------------------------------------------------

// The count and the number on OK: a count that is no integer, a number
// the point format refuses, a "?" that is not last or not after "-" are
// refused with the focus on the field; a pattern with the count 0 closes
// as cancelled; a number with any count, and a pattern with a count, are
// taken.
TEST_F(ResWndTest, ReservationDialogChecksNumberAndCount) {
  struct Case {
    const char* name;
    std::string number, count;
    TModalResult result;
    std::string message;  // empty: none
    std::string focus;
  } cases[] = {
      {"number, count 0", "12-5", "0", mrOk, "", ""},
      {"number, negative count", "12-5", "-1", mrOk, "", ""},
      {"pattern with a count", "12-?", "5", mrOk, "", ""},
      {"pattern, count 0", "12-?", "0", mrCancel, "", ""},
      {"count not an integer", "12-5", "x", mrCancel, "Niepoprawny format liczby", "Count"},
      {"empty count", "12-5", "", mrCancel, "Niepoprawny format liczby", "Count"},
      {"? not last", "12-?5", "1", mrCancel, "Niepoprawny format numeru punktu", "Name"},
      {"? without -", "12?", "1", mrCancel, "Niepoprawny format numeru punktu", "Name"},
      {"two ?", "12-??", "0", mrCancel, "Niepoprawny format numeru punktu", "Name"},
      {"bad number", "1.2.3", "0", mrCancel, "Niepoprawny format numeru punktu", "Name"},
      {"empty number", "", "1", mrCancel, "Niepoprawny format numeru punktu", "Name"},
      {"bad pattern", "1.2.3-?", "1", mrCancel, "Niepoprawny format numeru punktu", "Name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TAddPointsResWnd>(kDefaultPointNumberFormat);
    EXPECT_EQ(w->Caption(), "Rezerwacja punktów");
    EXPECT_EQ(w->Count->Text(), "0");
    EXPECT_EQ(Focused(*w), "Name");
    TScriptedResponder responder(Fail);
    std::string focusAfter;
    responder.AnswerForm([&c](TForm& F) {
      auto& d = dynamic_cast<TAddPointsResWnd&>(F);
      d.Name->SetText(c.number);
      d.Count->SetText(c.count);
      d.OkBtn->Click();
    });
    if (!c.message.empty()) {
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([&focusAfter](TForm& F) {
        focusAfter = Focused(F);
        dynamic_cast<TAddPointsResWnd&>(F).CancelBtn->Click();
      });
    }
    EXPECT_EQ(w->ShowModal(), c.result);
    if (c.message.empty()) {
      EXPECT_TRUE(Messages(responder).empty());
    } else {
      EXPECT_EQ(Messages(responder), std::vector<std::string>{c.message});
      EXPECT_EQ(responder.Shown()[1].caption, "");
      EXPECT_EQ(responder.Shown()[1].flags, kStop);
      EXPECT_EQ(focusAfter, c.focus);
    }
    if (c.result == mrOk) {
      EXPECT_EQ(w->Number(), c.number);
      EXPECT_EQ(w->CountValue(), std::stoi(c.count));
    }
  }
}

// --- The jobs window -----------------------------------------------------------------

// The window as it opens: caption, help topic, the grid's columns, the
// buttons with their hints, the confirmation ticked, the navigator of a
// writable base, the focus on the grid and Tab in screen order.
TEST_F(ResWndTest, JobsWindowControls) {
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Obsługa rezerwacji punktów granicznych");
  EXPECT_EQ(w->HelpContext(), 323);
  EXPECT_EQ(w->BorderStyle(), TFormBorderStyle::Dialog);
  EXPECT_EQ(w->Position(), TPosition::ScreenCenter);
  EXPECT_EQ(w->Txt->Caption(), "");
  EXPECT_EQ(w->Txt->Alignment(), TAlignment::Center);
  const TViewer& g = *w->Browser;
  EXPECT_EQ(g.ColCount(), 3);
  EXPECT_EQ(g.RowCount(), 11);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.ColWidths(0), 152);
  EXPECT_EQ(g.ColWidths(1), 58);
  EXPECT_EQ(g.ColWidths(2), 404);
  EXPECT_EQ(g.RightText, 3u);
  EXPECT_EQ(g.Cells(0, 0), "Numer KERG");
  struct Hint {
    TSpeedButton* button;
    const char* hint;
  } hints[] = {
      {w->Points, "Wyświetl listę punktów dla wybranego KERG-u"},
      {w->UnReserve, "Odblokuj tymczasowo (lub zablokuj odblokowane) punkty w wybranym KERG-u"},
      {w->Print, "Drukuj listę punktów zarezerwowanych dla aktualnego KERG-u"},
      {w->PrintSetup, "Zmień ustawienia drukowania"},
      {w->Info, "Pokaż informację o KERG-u"},
  };
  for (const Hint& h : hints) {
    EXPECT_EQ(h.button->Hint(), h.hint);
    EXPECT_EQ(h.button->Parent(), w->Panel1);
  }
  EXPECT_TRUE(w->Info->Enabled());
  EXPECT_EQ(w->Confirmation->Caption(), "Pytaj o potwierdzenie usunięcia");
  EXPECT_TRUE(w->Confirmation->Checked());
  EXPECT_TRUE(w->Manager()->Confirm);
  EXPECT_EQ(w->BitBtn1->Caption(), "OK");
  EXPECT_EQ(w->BitBtn2->Caption(), "Pomoc");
  EXPECT_EQ(w->List->Caption(), "&Lista zarezerwowanych punktów");
  EXPECT_TRUE(w->BitBtn1->Cancel());
  EXPECT_EQ(w->BitBtn1->ModalResult(), mrOk);
  EXPECT_EQ(w->Navigator->Actions(), 0x0FFFu);
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  // Shown: the focus on the grid, Tab in screen order, "Pomoc" asks for
  // topic 323, Escape closes.
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 5);
    w->BitBtn2->SetFocus();
    w->BitBtn2->SendKey(VK_SPACE);
    F.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "Browser");
  EXPECT_EQ(tabs, (std::vector<std::string>{"Confirmation", "List", "BitBtn1", "BitBtn2", "Browser"}));
  EXPECT_EQ(topics, std::vector<int>{323});

  // Unticked, a delete asks nothing.
  AddJob(*w, responder);
  w->Confirmation->SetChecked(false);
  EXPECT_FALSE(w->Manager()->Confirm);
  w->Browser->SetRow(1);
  w->Navigator->Run(nbDelete);
  EXPECT_TRUE(Column(*w->Browser, 0).empty());
  EXPECT_TRUE(Messages(responder).empty());
}

// A base that can be read only: no insert, delete or edit in the jobs
// window, none of insert and delete in a job's points window; the keys do
// nothing either.
TEST_F(ResWndTest, ReadOnlyBaseHasNoChangeButtons) {
  {
    auto w = Window();
    TScriptedResponder responder(Fail);
    AddJob(*w, responder);
  }
  store.reset();
  store = OpenStore(true);
  ASSERT_TRUE(store->IsOpen());
  auto w = Window();
  for (int action : {nbInsert, nbDelete, nbEdit}) EXPECT_EQ(w->Navigator->Button(action), nullptr) << action;
  for (int action : {nbFirst, nbPageUp, nbLineUp, nbLineDown, nbPageDown, nbLast, nbSearch, nbInfo, nbRefresh})
    EXPECT_NE(w->Navigator->Button(action), nullptr) << action;
  TScriptedResponder responder(Fail);
  w->Browser->SetRow(1);
  w->Browser->SendKey(VK_INSERT);
  w->Browser->SendKey(VK_DELETE);
  w->Browser->SendKey(VK_RETURN);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(Column(*w->Browser, 0).size(), 1u);

  std::uint32_t pointActions = 0;
  responder.AnswerForm(
      [&pointActions](TForm& F) {
        auto& p = dynamic_cast<TReservedKERGPoints&>(F);
        pointActions = p.Navigator->Actions();
        p.OkBtn->Click();
      },
      TReservedKERGPoints::kCaption);
  w->Points->Click();
  EXPECT_EQ(pointActions, (1u << nbFirst) | (1u << nbPageUp) | (1u << nbLineUp) | (1u << nbLineDown) |
                              (1u << nbPageDown) | (1u << nbLast) | (1u << nbRefresh));
}

// The points window of a job: its count, its navigator with insert and
// delete on a writable base; numbers reserved there change the count shown.
TEST_F(ResWndTest, PointsWindowOfAJob) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  AddJob(*w, responder);
  w->Browser->SetRow(1);
  responder.AnswerForm(
      [&responder](TForm& F) {
        auto& p = dynamic_cast<TReservedKERGPoints&>(F);
        EXPECT_EQ(p.Count->Caption(), "Liczba punktów: 0");
        EXPECT_EQ(p.Browser->ColCount(), 1);
        EXPECT_EQ(p.Browser->ColWidths(0), 261);
        EXPECT_EQ(p.Browser->RowCount(), 11);
        EXPECT_EQ(p.Navigator->Actions(), (1u << nbFirst) | (1u << nbPageUp) | (1u << nbLineUp) |
                                              (1u << nbLineDown) | (1u << nbPageDown) | (1u << nbLast) |
                                              (1u << nbRefresh) | (1u << nbInsert) | (1u << nbDelete));
        EXPECT_EQ(Focused(p), "Browser");
        responder.AnswerForm([](TForm& A) {
          auto& d = dynamic_cast<TAddPointsResWnd&>(A);
          d.Name->SetText("12-10");
          d.Count->SetText("3");
          d.OkBtn->Click();
        });
        p.Navigator->Run(nbInsert);
        EXPECT_EQ(p.Count->Caption(), "Liczba punktów: 3");
        EXPECT_EQ(Column(*p.Browser, 0), (std::vector<std::string>{"12-10", "12-11", "12-12"}));
        p.OkBtn->Click();
      },
      TReservedKERGPoints::kCaption);
  w->Points->Click();
  EXPECT_EQ(Column(*w->Browser, 1), std::vector<std::string>{"3"});
}

// Enter on a job opens the job dialog as "Modyfikacja rezerwacji" with the
// job's number right-aligned; the changed remarks show in the list, and
// the strict check of the window's document applies to the edit too.
TEST_F(ResWndTest, EditingAJobInTheWindow) {
  KnownToLibrary(std::string(kKnown) + "\n");
  auto w = Window(2);
  TScriptedResponder responder(Fail);
  AddJob(*w, responder);
  w->Browser->SetRow(1);
  responder.AnswerForm(
      [](TForm& F) {
        auto& d = dynamic_cast<TEditResWnd&>(F);
        EXPECT_EQ(d.Sek->EditText(), "  AB");
        EXPECT_EQ(d.Nr->EditText(), "  12");
        EXPECT_EQ(d.Year->EditText(), "2001");
        EXPECT_EQ(d.Lp->EditText(), "  3");
        EXPECT_EQ(d.Description->Text(), "opis");
        d.Description->SetText("nowy opis");
        d.Nr->SetText("13");
        d.OkBtn->Click();
      },
      "Modyfikacja rezerwacji");
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& F) {
    auto& d = dynamic_cast<TEditResWnd&>(F);
    d.Nr->SetText("12");
    d.OkBtn->Click();
  });
  w->Browser->SendKey(VK_RETURN);
  EXPECT_EQ(Messages(responder), std::vector<std::string>{"Nie znaleziono podanego numeru KERG w programie Halmera"});
  EXPECT_EQ(Column(*w->Browser, 0), std::vector<std::string>{AbText()});
  EXPECT_EQ(Column(*w->Browser, 2), std::vector<std::string>{"nowy opis"});
}

// The suspension caption: set by "Odblokuj" from the selected job, kept
// by the store for the next window, cleared by a second click and by the
// deletion of the suspended job.
TEST_F(ResWndTest, SuspensionCaptionFollowsTheStore) {
  const std::string text = "Chwilowe wstrzymanie blokady: " + AbText();
  {
    auto w = Window();
    TScriptedResponder responder(Fail);
    AddJob(*w, responder);
    AddJob(*w, responder, "CD", "7");
    w->Manager()->First();
    w->Browser->SetRow(1);
    w->UnReserve->Click();
    EXPECT_EQ(w->Txt->Caption(), text);
    EXPECT_NE(store->SuspendedJob(), 0);
  }
  auto w = Window();
  EXPECT_EQ(w->Txt->Caption(), text);
  w->Browser->SetRow(1);
  w->UnReserve->Click();
  EXPECT_EQ(w->Txt->Caption(), "");
  EXPECT_EQ(store->SuspendedJob(), 0);

  // Deleting the suspended job (after the question) empties the caption;
  // deleting another one leaves it.
  w->UnReserve->Click();
  ASSERT_EQ(w->Txt->Caption(), text);
  TScriptedResponder responder(Fail);
  w->Browser->SetRow(2);
  responder.AnswerMessageBox(IDYES);
  w->Navigator->Run(nbDelete);
  EXPECT_EQ(w->Txt->Caption(), text);
  w->Browser->SetRow(1);
  responder.AnswerMessageBox(IDYES);
  w->Navigator->Run(nbDelete);
  EXPECT_EQ(Messages(responder), (std::vector<std::string>{"Usunąć rezerwację ?", "Usunąć rezerwację ?"}));
  EXPECT_EQ(w->Txt->Caption(), "");
  EXPECT_EQ(store->SuspendedJob(), 0);
  EXPECT_TRUE(Column(*w->Browser, 0).empty());
}

// "Info" asks the library to show the selected job, with the interface
// directory and the prefix as stored; without the library it is disabled.
// "Drukuj" prints the selected job with the window's settings; "Ustawienia"
// opens the print settings on them.
TEST_F(ResWndTest, InfoAndPrintButtons) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  AddJob(*w, responder);
  w->Browser->SetRow(1);
  w->Info->Click();
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"pokaz_kerg   AB 12 2001 3"});

  std::vector<std::string> printed;
  w->Manager()->Dialogs.PrintJob = [&](TReservationStore& Store, const TResJobRecord& Job, TResPrnConfig& Settings,
                                       platform::TPrinter&) {
    EXPECT_EQ(&Store, store.get());
    EXPECT_EQ(&Settings, &print);
    printed.push_back(TReservationStore::FormatKERG(Job));
    return TResPrintResult{};
  };
  w->Print->Click();
  EXPECT_EQ(printed, std::vector<std::string>{AbText()});
  responder.AnswerForm(
      [](TForm& F) {
        auto& s = dynamic_cast<TResPrintSetup&>(F);
        s.Title->SetText("Nowy tytuł");
        s.OkBtn->Click();
      },
      "Ustawienia drukowania");
  w->PrintSetup->Click();
  EXPECT_EQ(print.Title, "Nowy tytuł");

  auto bare = Window(0, false);
  EXPECT_FALSE(bare->Info->Enabled());
}

// "Lista zarezerwowanych punktów": every reserved number with its job,
// the KERG number centred, moves, search and refresh only.
TEST_F(ResWndTest, ListOfAllReservedNumbers) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& F) {
        auto& l = dynamic_cast<TReservedPointsWnd&>(F);
        EXPECT_EQ(l.Browser->ColCount(), 3);
        EXPECT_EQ(l.Browser->ColWidths(0), 132);
        EXPECT_EQ(l.Browser->ColWidths(1), 155);
        EXPECT_EQ(l.Browser->ColWidths(2), 371);
        EXPECT_EQ(l.Browser->RowCount(), 11);
        EXPECT_EQ(l.Browser->CenterText, 2u);
        EXPECT_EQ(l.Navigator->Actions(), (1u << nbFirst) | (1u << nbPageUp) | (1u << nbLineUp) |
                                              (1u << nbLineDown) | (1u << nbPageDown) | (1u << nbLast) |
                                              (1u << nbSearch) | (1u << nbRefresh));
        EXPECT_TRUE(l.OkBtn->Default());
        EXPECT_TRUE(l.OkBtn->Cancel());
        l.OkBtn->Click();
      },
      TReservedPointsWnd::kCaption);
  w->List->Click();
  EXPECT_EQ(responder.Pending(), 0);
}

// --- The command ------------------------------------------------------------------------

class ResCommandTest : public ExampleWindowTest {
 protected:
  void SetUp() override {
    ExampleWindowTest::SetUp();
    InstallReservationWindows();
  }
};

// "&Rezerwacja punktów" of the example set's view: the main base has no
// reservation files; refusing to make them shows nothing; agreeing makes
// them and shows the jobs window modally with the view's interface
// directory, its KERG check mode and the main form's print settings; the
// next time the window opens at once.
TEST_F(ResCommandTest, CommandOpensTheFilesThenTheWindow) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  const std::string baseDir = view.MainGroup()->Base().Directory;
  view.Settings().KergCheck = 2;
  const std::string question =
      "Brak plików koniecznych do obsługi rezerwacji numerów punktów. Utworzyć te pliki ?";
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    view.ShowReservations();
    EXPECT_EQ(Messages(responder), std::vector<std::string>{question});
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_FALSE(platform::FileExists(baseDir + "RezKERG.dat"));
  }
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  std::string dataDir;
  int mode = -1;
  TResPrnConfig* settings = nullptr;
  responder.AnswerForm(
      [&](TForm& F) {
        auto& w = dynamic_cast<TReservationWnd&>(F);
        dataDir = w.Context().DataDir;
        mode = w.Context().KergCheck;
        settings = &w.PrintSettings();
        w.BitBtn1->Click();
      },
      TReservationWnd::kCaption);
  view.ShowReservations();
  EXPECT_EQ(Messages(responder), std::vector<std::string>{question});
  EXPECT_TRUE(platform::FileExists(baseDir + "RezKERG.dat"));
  EXPECT_TRUE(platform::FileExists(baseDir + "RezPunkt.dat"));
  EXPECT_EQ(dataDir, view.InterfaceDir());
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(settings, &frame->Settings.ResPrn());

  responder.AnswerForm([](TForm& F) { dynamic_cast<TReservationWnd&>(F).BitBtn1->Click(); },
                       TReservationWnd::kCaption);
  view.ShowReservations();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(Messages(responder).size(), 1u);
}

}  // namespace reswnd_test
