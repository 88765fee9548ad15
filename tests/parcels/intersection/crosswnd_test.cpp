// The windows of the base intersection: the base list with its two choosers
// (the margin check, the empty-area name, the remembered directory, the
// object code and database, Delete in the list, the object choice hidden
// without an objects container), the launcher through the installed hooks
// (cancel and an empty list end before the parcel choice; databases opened
// meanwhile are closed again), and the intersection window (the correction
// by the zone, the number checks, the buttons during a run, abort, the two
// remembered file directories, help and keyboard).
#include "parcels/intersection/crosswnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/load/selwindow.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "controls/progressbar.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"

namespace crosswnd_test {

using namespace platform;

// Compared for equality with the flags of a shown box, so a box with more buttons or another icon
// fails the test even if its text is right.
constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;

// --- An objects container of the test's databases ---------------------------------------

class FakeObjectsDatabase : public TCrossObjectsDatabase {
 public:
  // Codes and types are kept in the order given, unsorted and with any repeats, so sorting and
  // merging seen in a chooser's lists is the chooser's own work. Types may be left out where a
  // test needs none.
  FakeObjectsDatabase(std::string Name, std::vector<std::string> Codes, std::vector<std::string> Types = {})
      : name_(std::move(Name)), codes_(std::move(Codes)), types_(std::move(Types)) {}
  std::string Name() const override { return name_; }
  std::vector<std::string> Codes() const override { return codes_; }
  std::vector<std::string> BaseTypes() const override { return types_; }
  // Never calls the callback: a run over this database would receive no object. The tests here
  // only choose a database and do not read from it.
  void SelectObjects(const std::string&, const std::string&, const std::string&,
                     const std::function<bool(const TCrossObject&)>&) override {}

 private:
  std::string name_;
  std::vector<std::string> codes_;
  std::vector<std::string> types_;
};

// Open is the state that the databases depend on, while Opened and Closed count calls. Tests set
// Open directly to stage a container that was open or closed before the command, which leaves the
// counts untouched.
class FakeObjects : public TCrossObjects {
 public:
  bool DatabasesOpen() const override { return Open; }
  // Counts the attempt before its outcome is known, so a refused opening is counted too. Open
  // takes the value of CanOpen, which also means that a call with CanOpen false leaves the
  // container closed.
  bool OpenDatabases() override {
    ++Opened;
    Open = CanOpen;
    return Open;
  }
  // Each call is counted, even on a container that is closed already, so a count of 1 proves that
  // it was closed exactly once.
  void CloseDatabases() override {
    ++Closed;
    Open = false;
  }
  // Gives plain pointers into Held, which keeps the ownership; they stay good as long as Held
  // keeps its elements. While the container is closed the result is empty, so a caller has to open
  // it first.
  std::vector<TCrossObjectsDatabase*> Databases() const override {
    std::vector<TCrossObjectsDatabase*> all;
    if (!Open) return all;
    for (const auto& d : Held) all.push_back(d.get());
    return all;
  }
  std::vector<std::unique_ptr<FakeObjectsDatabase>> Held;
  bool Open = false;
  bool CanOpen = true;
  int Opened = 0;
  int Closed = 0;
};

// The provider of Objects for every group while it lives.
struct ObjectsProvided {
  // The installed function keeps a reference to Objects and ignores which group asks. Objects must
  // therefore outlive this guard: declare it first, so that it is destroyed last.
  explicit ObjectsProvided(FakeObjects& Objects) {
    SetCrossObjectsProvider([&Objects](TLotsDB&) { return &Objects; });
  }
  // Installs an empty function instead of bringing back an earlier provider, so these guards do
  // not nest.
  ~ObjectsProvided() { SetCrossObjectsProvider({}); }
};

// The group of the small scene with its view in Zone.
std::unique_ptr<TLotsScene> SceneInZone(std::int32_t Zone) {
  // The scene calls this function while it is being built, so the zone is set on the view before
  // the group is made with it. The static_cast relies on the scene handing over a TFakeLotsView; a
  // scene with another view class would break it without any message.
  return std::make_unique<TLotsScene>([Zone](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
    static_cast<TFakeLotsView&>(View).Zone = Zone;
    return std::make_unique<TLotsDB>(std::move(Base), kLotsMain, "", "ID", View, Config, "Główna baza", "");
  });
}

// The remembered directories, the objects provider and the window hooks are shared by the whole
// process rather than held by a form, so each test has to start and end with them cleared or its
// result depends on the tests run before it.
class CrossWndTest : public ::testing::Test {
 protected:
  // The application is set up before any form is made. The directories and the provider are
  // cleared here as well as in TearDown, since tests outside this fixture may have left values
  // behind.
  void SetUp() override {
    EnsureApplication();
    ResetCrossDirectories();
    SetCrossObjectsProvider({});
  }
  // Tests install the window hooks and do not take them out themselves; without this, a later test
  // in the same process would still open the real windows.
  void TearDown() override {
    ResetCrossDirectories();
    SetCrossObjectsProvider({});
    TLotsDB::SetCrossWindows({});
  }
};

// The message box shown at Index: "Niepoprawna wartość", empty caption,
// stop icon.
void ExpectBadValueBox(const TScriptedResponder& Responder, std::size_t Index) {
  // Index counts every modal shown, forms included: with the form itself at 0, the first box over
  // it is at 1. A failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_GT(Responder.Shown().size(), Index);
  const TShownModal& box = Responder.Shown()[Index];
  EXPECT_EQ(box.kind, TModalKind::MessageBox);
  EXPECT_EQ(box.text, "Niepoprawna wartość");
  EXPECT_EQ(box.caption, "");
  EXPECT_EQ(box.flags, kStopBox);
}

// --- "Wybór innej bazy działek" ----------------------------------------------------------

TEST_F(CrossWndTest, LotChooserRefusesAMarginThatIsNoValidNumber) {
  struct Case {
    const char* name;
    std::string margin;
    bool refused;
  };
  // The decimal sign is a point, so "0,5" is refused while "2.5" passes. Zero is a valid margin,
  // negative and infinite ones are not, and blanks before the number do no harm.
  const Case cases[] = {
      {"letters", "abc", true},     {"empty", "", true},          {"a comma", "0,5", true},
      {"negative", "-1", true},     {"not finite", "inf", true},  {"zero", "0", false},
      {"a fraction", "2.5", false}, {"blanks before", " 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeForm<TComputeLot>();
    TScriptedResponder responder(Fail);
    std::string focused;
    int selected = -1;
    responder.AnswerForm([&](TForm&) {
      w->Path->SetText("/dane/kontury");
      w->Marg->SetText(c.margin);
      // The focus is put on another edit first; otherwise finding it on Marg after the refusal
      // would prove nothing.
      w->Path->SetFocus();
      w->OkBtn->Click();
    });
    if (c.refused) {
      // A refusal keeps the same modal form open, so the answers are used in the order form, box,
      // form again. The form counts once among the shown modals, which is why two are expected
      // below and not three.
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([&](TForm& f) {
        focused = Focused(f);
        // The selection must cover the whole refused text: 3 for "abc", 0 for the empty margin.
        // The starting value of -1 shows up if this answer never ran.
        selected = w->Marg->SelLength();
        // Corrects the margin so that the second OK can close the form; the comparison with
        // MakeBase below then sees 1.5 in the refused cases.
        w->Marg->SetText("1.5");
        w->OkBtn->Click();
      });
    }
    EXPECT_EQ(w->ShowModal(), mrOk);
    if (c.refused) {
      ASSERT_EQ(responder.Shown().size(), 2u);
      ExpectBadValueBox(responder, 1);
      EXPECT_EQ(focused, "Marg");
      EXPECT_EQ(selected, static_cast<int>(c.margin.size())) << "the margin's text selected";
    } else {
      EXPECT_EQ(responder.Shown().size(), 1u);
    }
    double margin = -1;
    // The edit's text is read once more through the shared parser, and the descriptor must carry
    // the same number. Starting from -1, a value no valid margin can have, shows whether the
    // parser wrote its result.
    ASSERT_TRUE(CrossMarginValue(w->Marg->Text(), margin));
    EXPECT_DOUBLE_EQ(w->MakeBase()->Marg, margin);
  }
  // Cancelled, the margin is not looked at.
  auto w = MakeForm<TComputeLot>();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    w->Marg->SetText("abc");
    // Only the form itself may be shown here: a box about "abc" would have no answer queued and
    // would fail the test.
    w->CancelBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(CrossWndTest, LotChooserMakesItsDescriptor) {
  struct Case {
    const char* name;
    std::string empty;
    std::string stored;
  };
  // Each blank becomes its own underscore, so two blanks give two and a trailing one is kept. The
  // cut counts letters and not bytes: five times "żółć_" is 25 letters but 45 bytes in UTF-8, and
  // a cut by bytes would stop earlier and could split a letter.
  const Case cases[] = {
      {"blanks become underscores", "Brak  danych ", "Brak__danych_"},
      {"plain", "Pusto", "Pusto"},
      {"cut to 25 characters", "ab cd ef gh ij kl mn op qr st", "ab_cd_ef_gh_ij_kl_mn_op_q"},
      {"Polish letters count one each", "żółć żółć żółć żółć żółć żółć", "żółć_żółć_żółć_żółć_żółć_"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CrossEmptyName(c.empty), c.stored);
    auto w = MakeForm<TComputeLot>();
    w->Path->SetText("/dane/kontury");
    w->Empty->SetText(c.empty);
    w->Marg->SetText("0.25");
    w->Decode->SetChecked(true);
    const std::unique_ptr<TLRekBaz> base = w->MakeBase();
    EXPECT_EQ(base->Path, "/dane/kontury");
    EXPECT_EQ(base->Text, "/dane/kontury");
    // Compared with what the edit holds and not with what was put into it, as the edit may keep
    // less of a long text. The next check then only asks that the stored name is no longer, in
    // bytes, than the expected one.
    EXPECT_EQ(base->Empty, CrossEmptyName(w->Empty->Text()));
    EXPECT_LE(base->Empty.size(), c.stored.size());
    EXPECT_DOUBLE_EQ(base->Marg, 0.25);
    EXPECT_TRUE(base->Decode);
  }
}

TEST_F(CrossWndTest, LotChooserControlsAndTheDirectoryKeptForTheRun) {
  {
    // The first chooser lives in this block only. It is gone before the second one is made, so the
    // directory found there cannot come from the form and must have been kept outside it.
    auto w = MakeForm<TComputeLot>();
    EXPECT_EQ(w->Caption(), "Wybór innej bazy działek");
    EXPECT_EQ(w->PathLabel->Caption(), "&Katalog z danymi do przecięcia:");
    EXPECT_EQ(w->Button1->Caption(), "&Przeglądaj");
    EXPECT_EQ(w->Decode->Caption(), "Przenosić tylko &mianowniki");
    EXPECT_FALSE(w->Decode->Checked());
    EXPECT_EQ(w->EmptyLabel->Caption(), "&Oznaczenie obszaru pustego:");
    EXPECT_EQ(w->MargLabel->Caption(), "&Zakres poszukiwań [m]:");
    EXPECT_EQ(w->Marg->Text(), "0");
    EXPECT_EQ(w->OkBtn->Caption(), "OK");
    EXPECT_EQ(w->CancelBtn->Caption(), "Anuluj");
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    EXPECT_EQ(w->OpenDialog->InitialDir(), "");
    EXPECT_NE(w->OpenDialog->Options() & ofPathMustExist, 0u);
    TScriptedResponder responder(Fail);
    // "?" is no value the dialog would give, so an empty starting directory can be told from an
    // answer that never ran.
    std::string start = "?", name;
    responder.AnswerDialog([&](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      start = open.InitialDir();
      name = open.FileName();
      // The user picks a file, but only its folder is taken: "/dane/kontury/Dzialki.dat" puts
      // "/dane/kontury" into Path.
      open.SetFileName("/dane/kontury/Dzialki.dat");
      return true;
    });
    w->Button1->Click();
    EXPECT_EQ(start, "");
    EXPECT_EQ(name, "*.*");
    EXPECT_EQ(w->Path->Text(), "/dane/kontury");
    EXPECT_EQ(responder.Shown().at(0).caption, "Wybór innej bazy działek");
  }
  EXPECT_EQ(CrossLotDirectory(), "/dane/kontury");
  auto w = MakeForm<TComputeLot>();
  EXPECT_EQ(w->OpenDialog->InitialDir(), "/dane/kontury") << "the next chooser starts there";
  TScriptedResponder responder(Fail);
  std::string start;
  responder.AnswerDialog([&](TCommonDialog& d) {
    start = dynamic_cast<TOpenDialog&>(d).InitialDir();
    return false;
  });
  // A path typed by hand is not remembered: the dialog still starts in the directory of the last
  // accepted choice, and not in "/inne".
  w->Path->SetText("/inne");
  w->Button1->Click();
  EXPECT_EQ(start, "/dane/kontury");
  EXPECT_EQ(w->Path->Text(), "/inne") << "a cancelled dialog changes nothing";
  EXPECT_EQ(CrossLotDirectory(), "/dane/kontury");
}

// --- "Wybór wg kodu obiektu" ---------------------------------------------------------------

// Two databases that both hold BUD.
FakeObjects TwoDatabases() {
  // Returned by value: the vector moves, but the databases stay where they are on the heap, so
  // pointers to them remain good in the caller. Open is set without OpenDatabases, so Opened is
  // still 0.
  FakeObjects objects;
  objects.Held.push_back(std::make_unique<FakeObjectsDatabase>("BAZA1", std::vector<std::string>{"BUD", "DROGA"},
                                                              std::vector<std::string>{"KOM", "BUD"}));
  objects.Held.push_back(std::make_unique<FakeObjectsDatabase>("BAZA2", std::vector<std::string>{"BUD", "RZEKA"},
                                                              std::vector<std::string>{"WOD", "BUD"}));
  objects.Open = true;
  return objects;
}

TEST_F(CrossWndTest, ObjectChooserListsTheCodesAndTakesThemInUpperCase) {
  FakeObjects objects = TwoDatabases();
  // The chooser works on the container it is given, so objects is declared before the form and
  // outlives it.
  auto w = MakeForm<TComputeObj>(objects);
  EXPECT_EQ(w->Caption(), "Wybór wg kodu obiektu");
  EXPECT_EQ(w->Names->Items().ToVector(), (std::vector<std::string>{"BAZA1", "BAZA2"}));
  EXPECT_EQ(w->Names->Text(), "");
  EXPECT_EQ(w->Codes->Items().ToVector(), (std::vector<std::string>{"BUD", "DROGA", "RZEKA"})) << "BUD once";
  // The types arrive as KOM, BUD and WOD, BUD; the list shows them merged and sorted, with the
  // shared one once. The codes above are treated alike, and both lists cover all databases as long
  // as no name is chosen.
  EXPECT_EQ(w->Types->Items().ToVector(), (std::vector<std::string>{"BUD", "KOM", "WOD"})) << "BUD once";
  EXPECT_EQ(w->Marg->Text(), "0");
  EXPECT_EQ(w->ExitKind->Caption(), "Wyjście");
  EXPECT_EQ(w->ExitKind->Columns(), 2);
  EXPECT_EQ(w->ExitKind->Items().ToVector(),
            (std::vector<std::string>{"Identyfikator", "Atrybut 1", "Atrybut 2", "Atrybut 3"}));
  EXPECT_EQ(w->ExitKind->ItemIndex(), 0);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});

  // A name typed in another letter case takes the listed spelling and
  // narrows the codes to its database.
  w->Names->SetFocus();
  w->Names->SendText("baza2");
  EXPECT_EQ(w->Names->Text(), "BAZA2");
  EXPECT_EQ(w->Codes->Items().ToVector(), (std::vector<std::string>{"BUD", "RZEKA"}));
  EXPECT_EQ(w->Types->Items().ToVector(), (std::vector<std::string>{"BUD", "WOD"}));
  w->Codes->SetText("rzeka");
  // Four lower-case letters go in and the descriptor holds "ABC": the type is put in upper case
  // and cut to three characters.
  w->Types->SetText("abcd");
  w->ID->SetText("ID*");
  w->Empty->SetText("bez obiektu");
  w->Marg->SetText("1.5");
  // Index 2 is "Atrybut 2", since index 0 is the identifier; ExitKind in the descriptor is this
  // index unchanged.
  w->ExitKind->SetItemIndex(2);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) { w->OkBtn->Click(); });
  EXPECT_EQ(w->ShowModal(), mrOk);
  const std::unique_ptr<TORekBaz> base = w->MakeBase();
  EXPECT_EQ(base->Code, "RZEKA");
  // Compared by address, so it has to be the container's own database and not merely one of the
  // same name.
  EXPECT_EQ(base->Database, objects.Held[1].get());
  EXPECT_EQ(base->ObjType, "ABC");
  EXPECT_EQ(base->Ident, "ID*");
  EXPECT_EQ(base->Empty, "bez_obiektu");
  EXPECT_DOUBLE_EQ(base->Marg, 1.5);
  EXPECT_EQ(base->ExitKind, 2);
  // The list's text is the database name, a colon, then code, type and identifier with one blank
  // between them. Parts left empty keep their blanks, as the "BAZA1: DROGA  " of a later test
  // shows.
  EXPECT_EQ(base->Text, "BAZA2: RZEKA ABC ID*");
}

TEST_F(CrossWndTest, ObjectChooserKeepsOpenOnAWrongChoice) {
  struct Case {
    const char* name;
    std::string database, code, margin;
    std::vector<std::string> messages;  // in order
    std::string focused;
    // A function and not a pointer, because each case builds its own container and its databases
    // do not exist yet when the table is written. Null marks the cases that are refused.
    TCrossObjectsDatabase* (*expected)(FakeObjects&);
  };
  // The return type is spelled out because the lambda must convert to the function pointer in
  // Case, and get() alone would give the derived pointer type.
  const auto first = [](FakeObjects& o) -> TCrossObjectsDatabase* { return o.Held[0].get(); };
  const auto second = [](FakeObjects& o) -> TCrossObjectsDatabase* { return o.Held[1].get(); };
  const std::string ambiguous =
      "Wybrany kod obiektu występuje w kilku bazach. Żeby można było go wybrać określ najpierw nazwę bazy";
  const std::string noCode = "Należy określić poprawną nazwę bazy lub kod obiektu";
  // A code found in one database is enough to tell which one is meant, and a listed name is enough
  // even if its code is not listed. A code held by two databases needs the name. The margin is
  // checked first but does not end the checks: with both wrong there are two boxes, and the focus
  // ends on Codes, where the last one puts it.
  const Case cases[] = {
      {"a code of one database, lower case", "", "droga", "0", {}, "", first},
      {"a code of two databases without a name", "", "BUD", "0", {ambiguous}, "Codes", nullptr},
      {"a code of two databases with a name", "BAZA2", "bud", "0", {}, "", second},
      {"a listed name, a code not listed", "BAZA1", "XYZ", "0", {}, "", first},
      {"neither listed", "", "XYZ", "0", {noCode}, "Codes", nullptr},
      {"a bad margin", "", "DROGA", "x", {"Niepoprawna wartość"}, "Marg", nullptr},
      {"a bad margin and neither listed", "", "XYZ", "x", {"Niepoprawna wartość", noCode}, "Codes", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeObjects objects = TwoDatabases();
    auto w = MakeForm<TComputeObj>(objects);
    TScriptedResponder responder(Fail);
    std::string focused;
    responder.AnswerForm([&](TForm&) {
      w->Names->SetText(c.database);
      w->Codes->SetText(c.code);
      w->Marg->SetText(c.margin);
      w->OkBtn->Click();
    });
    // Exactly as many box answers as messages expected: one box too many has no answer and fails
    // the test.
    for (std::size_t i = 0; i < c.messages.size(); ++i) responder.AnswerMessageBox(IDOK);
    // After a refusal the form is still open and asks for another answer, which cancels it. An
    // accepted choice closes the form at once, and an extra answer would stay unused.
    if (!c.messages.empty())
      responder.AnswerForm([&](TForm& f) {
        focused = Focused(f);
        w->CancelBtn->Click();
      });
    const TModalResult result = w->ShowModal();
    EXPECT_EQ(result, c.messages.empty() ? mrOk : mrCancel);
    std::vector<std::string> messages;
    // The form is among the shown modals too, so only the message boxes are gathered, in the order
    // they came up.
    for (const TShownModal& shown : responder.Shown())
      if (shown.kind == TModalKind::MessageBox) {
        messages.push_back(shown.text);
        EXPECT_EQ(shown.caption, "");
        EXPECT_EQ(shown.flags, kStopBox);
      }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(focused, c.focused);
    // A descriptor is made only after an accepted choice; a refused one has settled no database.
    if (c.expected != nullptr) {
      const std::unique_ptr<TORekBaz> base = w->MakeBase();
      EXPECT_EQ(base->Database, c.expected(objects));
      EXPECT_EQ(base->Code, UpperCase(c.code));
    }
  }
}

// --- "Obliczanie przecięcia" ---------------------------------------------------------------

// Answers the lot chooser with Path and Empty.
void ChooseLotBase(TScriptedResponder& Responder, const std::string& Path, const std::string& Empty = "") {
  // Only queues the answer; the chooser opens later, at a click. Path and Empty are captured by
  // value because the answer runs after this function has returned. The margin keeps its default
  // "0", which the chooser accepts, and the caption makes sure that no other form takes the
  // answer.
  Responder.AnswerForm(
      [Path, Empty](TForm& f) {
        auto& w = dynamic_cast<TComputeLot&>(f);
        w.Path->SetText(Path);
        w.Empty->SetText(Empty);
        w.OkBtn->Click();
      },
      "Wybór innej bazy działek");
}

TEST_F(CrossWndTest, BaseListAddsAndDeletes) {
  TLotsScene s;
  auto w = MakeForm<TComputeBase>(*s.Group);
  EXPECT_EQ(w->Caption(), "Obliczanie przecięcia");
  EXPECT_EQ(w->HelpContext(), 33121);
  EXPECT_EQ(w->Button1->Caption(), "Wybór innej &bazy działek");
  EXPECT_EQ(w->Button2->Caption(), "Wybór wg &kodu obiektu");
  EXPECT_FALSE(w->Button2->Visible()) << "no objects container";
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  {
    TScriptedResponder responder(Fail);
    ChooseLotBase(responder, "/dane/a", "nie ma");
    ChooseLotBase(responder, "/dane/b");
    // The third of the four clicks is cancelled and must add nothing, so three bases are listed.
    responder.AnswerCancel();
    ChooseLotBase(responder, "/dane/c");
    for (int i = 0; i < 4; ++i) w->Button1->Click();
  }
  EXPECT_EQ(w->List->Items().ToVector(), (std::vector<std::string>{"/dane/a", "/dane/b", "/dane/c"}));

  // Delete without a selection does nothing; with one it takes that base.
  std::uint16_t key = VK_DELETE;
  w->List->SetItemIndex(-1);
  // Called directly and not through the control, to reach the handler with no item selected.
  w->ListKeyDown(key);
  EXPECT_EQ(w->List->Items().Count(), 3);
  // Index 1 is "/dane/b". Its descriptor must go together with its text, which the two bases taken
  // below confirm.
  w->List->SetItemIndex(1);
  w->List->SendKey(VK_DELETE);
  EXPECT_EQ(w->List->Items().ToVector(), (std::vector<std::string>{"/dane/a", "/dane/c"}));
  key = VK_INSERT;
  w->ListKeyDown(key);
  EXPECT_EQ(w->List->Items().Count(), 2) << "other keys do nothing";

  // Hands the descriptors over to the caller and empties the list, so a second call would give
  // nothing. Their order is that of the list.
  TLotsDB::TCrossBaseList bases = w->TakeBases();
  ASSERT_EQ(bases.size(), 2u);
  const auto* a = dynamic_cast<const TLRekBaz*>(bases[0].get());
  const auto* c = dynamic_cast<const TLRekBaz*>(bases[1].get());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a->Path, "/dane/a");
  EXPECT_EQ(a->Empty, "nie_ma");
  EXPECT_EQ(c->Path, "/dane/c");
  EXPECT_EQ(w->List->Items().Count(), 0);
}

TEST_F(CrossWndTest, BaseListTakesAtMostSevenBases) {
  TLotsScene s;
  auto w = MakeForm<TComputeBase>(*s.Group);
  TScriptedResponder responder(Fail);
  std::string focused;
  responder.AnswerForm([&](TForm&) {
    // Answers the choosers opened from within the outer form's answer. They are recorded here and
    // not in the outer responder, so there the box still follows right after the form, at index 1.
    TScriptedResponder inner(Fail);
    for (int i = 1; i <= 8; ++i) ChooseLotBase(inner, "/dane/" + std::to_string(i));
    // Adding an eighth base is allowed; the limit is checked only at OK.
    for (int i = 1; i <= 8; ++i) w->Button1->Click();
    w->OkBtn->Click();
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& f) {
    focused = Focused(f);
    // Deleting one of the eight leaves seven, the largest number accepted, and the same OK then
    // closes the form.
    w->List->SetItemIndex(0);
    w->List->SendKey(VK_DELETE);
    w->OkBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  ExpectBadValueBox(responder, 1);
  EXPECT_EQ(focused, "List");
  EXPECT_EQ(w->TakeBases().size(), 7u);
}

TEST_F(CrossWndTest, ObjectChoiceOpensTheDatabasesAndTheLauncherClosesThemAgain) {
  TLotsScene s;
  FakeObjects objects = TwoDatabases();
  // Closed before the command, so the object choice has to open the databases and the launcher is
  // the one that must close them.
  objects.Open = false;
  ObjectsProvided provided(objects);
  // Connects the group's command to the real windows; CrossCompute below shows them through these
  // hooks.
  TLotsDB::SetCrossWindows(CrossWindowHooks());
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TComputeBase&>(f);
        EXPECT_TRUE(w.Button2->Visible());
        TScriptedResponder inner(Fail);
        inner.AnswerForm(
            [](TForm& o) {
              auto& chooser = dynamic_cast<TComputeObj&>(o);
              // "droga" is in BAZA1 only, but the name is given too; the list then shows the code
              // in upper case.
              chooser.Names->SetText("BAZA1");
              chooser.Codes->SetText("droga");
              chooser.OkBtn->Click();
            },
            "Wybór wg kodu obiektu");
        w.Button2->Click();
        // The two trailing blanks stand for the empty type and the empty identifier.
        EXPECT_EQ(w.List->Items().ToVector(), std::vector<std::string>{"BAZA1: DROGA  "});
        // Cancelled here: the command ends before the parcel choice.
        w.CancelBtn->Click();
      },
      "Obliczanie przecięcia");
  s.Group->CrossCompute();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(objects.Opened, 1);
  EXPECT_EQ(objects.Closed, 1) << "closed before the command, closed after it";

  // Open before the command, they stay open.
  objects.Open = true;
  // The first command left the count at 1. It is cleared so that 0 afterwards means that this
  // command closed nothing.
  objects.Closed = 0;
  // Takes over the answers from the first responder, which is still in scope but has none left.
  TScriptedResponder again(Fail);
  again.AnswerCancel();
  s.Group->CrossCompute();
  EXPECT_EQ(objects.Closed, 0);
  EXPECT_TRUE(objects.Open);
}

TEST_F(CrossWndTest, CancelOrAnEmptyListEndsBeforeTheParcelChoice) {
  TLotsDB::SetCrossWindows(CrossWindowHooks());
  const struct {
    // Each case is one way of leaving the base list with nothing to compute. The last one shows
    // that the list's content at OK counts, not whether a base was ever added.
    const char* name;
    std::function<void(TComputeBase&)> close;
  } cases[] = {
      {"Anuluj", [](TComputeBase& w) { w.CancelBtn->Click(); }},
      {"Escape", [](TComputeBase& w) { w.Button1->SendKey(VK_ESCAPE); }},
      {"OK with an empty list", [](TComputeBase& w) { w.OkBtn->Click(); }},
      {"a base added, then deleted, OK",
       [](TComputeBase& w) {
         // The lot chooser is recorded by this inner responder, so the outer one still counts a
         // single window in this case.
         TScriptedResponder inner(Fail);
         ChooseLotBase(inner, "/dane/a");
         w.Button1->Click();
         w.List->SetItemIndex(0);
         w.List->SendKey(VK_DELETE);
         w.OkBtn->Click();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsScene s;
    // Any window after the base list (the parcel choice) fails the test.
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& f) { c.close(dynamic_cast<TComputeBase&>(f)); }, "Obliczanie przecięcia");
    s.Group->CrossCompute();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(responder.Shown().size(), 1u);
    // No parcel was put into the group's choice, which agrees with the parcel choice not having
    // been shown.
    EXPECT_EQ(s.Group->ChosenLots()->Count(), 0);
  }
}

// --- "Przecięcie baz" ---------------------------------------------------------------------

TEST_F(CrossWndTest, CorrectionFollowsTheZoneAndPrecisionTheDocument) {
  const struct {
    std::int32_t zone;
    bool enabled;
  } cases[] = {{0, false}, {1, true}, {2, true}, {5, true}, {6, false}, {-1, false}};
  // Zones 1, 2 and 5 turn the correction on and 0, 6 and -1 turn it off, so both edges of the
  // range are tried from outside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    auto s = SceneInZone(c.zone);
    // Set before the window is made, because the precision edit is filled from the document at
    // that time.
    s->Config.Decimals = 3;
    TLotsDB::TCrossBaseList list;
    auto w = MakeForm<TCrossWindow>(*s->Group, list);
    EXPECT_EQ(w->Correction->Enabled(), c.enabled);
    EXPECT_EQ(w->Correction->Checked(), c.enabled) << "no zone: disabled and unchecked";
    EXPECT_EQ(w->Precision->Text(), "3");
  }
}

TEST_F(CrossWndTest, CrossWindowStartsWithItsDefaults) {
  TLotsScene s;
  TLotsDB::TCrossBaseList list;
  auto w = MakeForm<TCrossWindow>(*s.Group, list);
  EXPECT_EQ(w->Caption(), "Przecięcie baz");
  EXPECT_EQ(w->HelpContext(), 33121);
  EXPECT_EQ(w->ResultFile->Text(), "PrzBaz.txt");
  EXPECT_EQ(w->RaportFile->Text(), "Raport.txt");
  EXPECT_EQ(w->ResultLabel->Caption(), "Plik &wyjściowy:");
  EXPECT_EQ(w->RaportLabel->Caption(), "Plik z r&aportem:");
  EXPECT_EQ(w->CountLabel->Caption(), "Proponowana &liczba podziałów:");
  EXPECT_EQ(w->Correction->Caption(), "&Uwzględnić poprawki odwzorowawcze");
  EXPECT_EQ(w->PrecisionLabel->Caption(), "&Ilość liczb po przecinku dla wydruku pól:");
  EXPECT_EQ(w->PrzLab->Caption(), "Przebieg:");
  EXPECT_EQ(w->WstLab->Caption(), "Wstępna analiza danych:");
  EXPECT_EQ(w->Label6->Caption(), "Odczyt bazy podstawowej:");
  EXPECT_EQ(w->LotLab->Caption(), "Odczyt bazy dodatkowej:");
  EXPECT_EQ(w->ObjLab->Caption(), "Odczyt obiektów...");
  EXPECT_EQ(w->Label8->Caption(), "Podział obszaru:");
  EXPECT_EQ(w->Label9->Caption(), "Przecięcie obszaru:");
  for (TNewProgressBar* bar : {w->Bar2, w->Bar3, w->Bar4, w->Bar5, w->Bar6}) {
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
  }
  EXPECT_EQ(w->OkBtn->Caption(), "OK");
  EXPECT_TRUE(w->OkBtn->Default());
  EXPECT_EQ(w->CancelBtn->Caption(), "Anuluj");
  EXPECT_EQ(w->BitBtn3->Caption(), "&Pomoc");
  EXPECT_EQ(w->AbortBtn->Caption(), "Prze&rwij");
  EXPECT_FALSE(w->AbortBtn->Enabled());
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});

  // The labels that share a place take turns.
  w->ShowDivisionLabel(true);
  EXPECT_TRUE(w->WstLab->Visible());
  EXPECT_FALSE(w->PrzLab->Visible());
  w->ShowDivisionLabel(false);
  // The pass label's text can change from pass to pass; here it is set after the division label
  // has been switched off, and then the pass label is the visible one.
  w->SetPassLabel("Przebieg: (2)");
  EXPECT_TRUE(w->PrzLab->Visible());
  EXPECT_FALSE(w->WstLab->Visible());
  EXPECT_EQ(w->PrzLab->Caption(), "Przebieg: (2)");
  w->ShowObjectsLabel(true);
  EXPECT_TRUE(w->ObjLab->Visible());
  EXPECT_FALSE(w->LotLab->Visible());
  // Bars beyond 32 bits are held within their range.
  w->SetBarRange(TCrossProgress::kBarCut, 5'000'000'000);
  w->SetBarPosition(TCrossProgress::kBarCut, 6'000'000'000);
  EXPECT_EQ(w->Bar5->Max(), 2147483647);
  EXPECT_EQ(w->Bar5->Position(), 2147483647);
  // A new range starts again at 0. If the old position were only held to the new maximum, the bar
  // would stand full at 10.
  w->SetBarRange(TCrossProgress::kBarCut, 10);
  EXPECT_EQ(w->Bar5->Position(), 0);
  w->ShowBar(TCrossProgress::kBarOverlay, false);
  EXPECT_FALSE(w->Bar6->Visible());

  std::vector<int> topics;
  // The handler keeps a reference to the local topics, so it has to be taken out again before the
  // test ends.
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  w->BitBtn3->Click();
  SetHelpHandler({});
  EXPECT_EQ(topics, std::vector<int>{33121});
}

TEST_F(CrossWndTest, CrossWindowRefusesPassesAndDecimalsOutOfRange) {
  struct Case {
    const char* name;
    std::string count, precision;
    int bases;
    std::string focused;  // "" for no edit
  };
  // Passes are whole numbers, with 0 and 100 just outside their range; decimals are refused at -1
  // and 7. Where both are wrong only one box comes up, the one for the passes. Eight bases are
  // refused here too, although the base list has the same limit, because this window can be made
  // with any list.
  const Case cases[] = {
      {"passes not a number", "abc", "2", 1, "Count"},
      {"passes empty", "", "2", 1, "Count"},
      {"no pass", "0", "2", 1, "Count"},
      {"100 passes", "100", "2", 1, "Count"},
      {"a fraction of passes", "1.5", "2", 1, "Count"},
      {"decimals not a number", "3", "x", 1, "Precision"},
      {"7 decimals", "3", "7", 1, "Precision"},
      {"negative decimals", "3", "-1", 1, "Precision"},
      {"both wrong: the passes first", "-3", "9", 1, "Count"},
      {"eight second bases", "3", "2", 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsScene s;
    TLotsDB::TCrossBaseList list;
    for (int i = 0; i < c.bases; ++i) {
      auto base = std::make_unique<TLRekBaz>();
      // No base lies at this path, and none is needed: the refusal has to come before a base is
      // opened.
      base->Path = base->Text = "/nie/ma/takiej/bazy";
      list.push_back(std::move(base));
    }
    auto w = MakeForm<TCrossWindow>(*s.Group, list);
    // Kept in the scene's own folder so that its absence afterwards shows that no run began. The
    // default name would be relative to the current directory.
    const std::string result = s.Dir.Path() + "/PrzBaz.txt";
    TScriptedResponder responder(Fail);
    std::string focused;
    int selected = -1;
    responder.AnswerForm([&](TForm&) {
      w->ResultFile->SetText(result);
      w->RaportFile->SetText(s.Dir.Path() + "/Raport.txt");
      w->Count->SetText(c.count);
      w->Precision->SetText(c.precision);
      w->ResultFile->SetFocus();
      w->OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& f) {
      focused = Focused(f);
      if (c.focused == "Count") selected = w->Count->SelLength();
      if (c.focused == "Precision") selected = w->Precision->SelLength();
      // A refusal must leave the window as it was before OK: ready for another try, with nothing
      // to abort.
      EXPECT_TRUE(w->OkBtn->Enabled());
      EXPECT_TRUE(w->CancelBtn->Enabled());
      EXPECT_FALSE(w->AbortBtn->Enabled());
      w->CancelBtn->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    ExpectBadValueBox(responder, 1);
    // Eight bases are no fault of an edit, so neither the focus nor a selection is checked in that
    // case.
    if (!c.focused.empty()) {
      EXPECT_EQ(focused, c.focused);
      EXPECT_EQ(selected, static_cast<int>((c.focused == "Count" ? c.count : c.precision).size()));
    }
    EXPECT_FALSE(std::filesystem::exists(result)) << "nothing ran";
  }
}

// A second base in its own folder: one square parcel over the scene's
// three, from (-5, -5) to (40, 20).
struct CoverBase {
  // Dir is made before this body runs, so its path can be used. The points' numbers go into the
  // ring, which is closed by naming the first point again. The local base goes out of scope at the
  // end, and the run opens the folder anew by its path.
  CoverBase() {
    auto base = MakeSmallBase(Dir.Path(), 7);
    EXPECT_EQ(base->Error, 0);
    const std::uint32_t a = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-1", -5, -5));
    const std::uint32_t b = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-2", -5, 20));
    const std::uint32_t c = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-3", 40, 20));
    const std::uint32_t d = static_cast<std::uint32_t>(PutSmallPoint(*base, "9-4", 40, -5));
    PutSmallLot(*base, "K1", {a, b, c, d, a});
  }
  // The descriptor holds only the folder's path, so this object, which owns the folder, has to
  // live until the run is over.
  TLotsDB::TCrossBaseList List() const {
    TLotsDB::TCrossBaseList list;
    auto item = std::make_unique<TLRekBaz>();
    item->Path = item->Text = Dir.Path();
    item->Empty = "Brak";
    list.push_back(std::move(item));
    return list;
  }
  ScratchFolder Dir;
};

TEST_F(CrossWndTest, OkRunsWithOnlyAbortEnabledAndClosesWithOk) {
  enum class Stop { None, AbortButton, CloseWindow };
  for (const Stop stop : {Stop::None, Stop::AbortButton, Stop::CloseWindow}) {
    SCOPED_TRACE(static_cast<int>(stop));
    TLotsScene s;
    // The launcher and its parcel choice are left out here, so the test loads the scene's parcels
    // and puts all of them into the choice itself.
    s.LoadAll();
    for (const auto& [number, recNo] : s.L) s.Group->ChosenLots()->Add(recNo);
    CoverBase cover;
    const TLotsDB::TCrossBaseList list = cover.List();
    auto w = MakeForm<TCrossWindow>(*s.Group, list);
    w->Count->SetText("1");
    const std::string result = s.Dir.Path() + "/PrzBaz.txt";
    int polls = 0;
    // Called from inside the run, which is the only chance to look at the window while OK is still
    // at work: the click does not return until the run has ended.
    w->OnPoll = [&](TCrossWindow& W) {
      // Only the first poll is examined. On a later one an abort may be requested already, and the
      // check that none is would fail.
      if (++polls > 1) return;
      EXPECT_TRUE(W.Running());
      EXPECT_TRUE(TNTvView::CrossRunning()) << "the views' command waits";
      EXPECT_FALSE(W.OkBtn->Enabled());
      EXPECT_FALSE(W.CancelBtn->Enabled());
      EXPECT_FALSE(W.Browse1Btn->Enabled());
      EXPECT_FALSE(W.Browse2Btn->Enabled());
      EXPECT_TRUE(W.AbortBtn->Enabled());
      EXPECT_TRUE(W.Count->Enabled()) << "the edits stay as they are";
      EXPECT_FALSE(W.AbortRequested());
      // Closing the window meanwhile only asks the run to stop.
      if (stop == Stop::AbortButton) W.AbortBtn->Click();
      if (stop == Stop::CloseWindow) {
        // The window refuses to close while the run uses it and only notes the request; it closes
        // by itself once the run has stopped.
        EXPECT_FALSE(W.CloseQuery());
      }
      EXPECT_EQ(W.AbortRequested(), stop != Stop::None);
    };
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w->ResultFile->SetText(result);
      w->RaportFile->SetText(s.Dir.Path() + "/Raport.txt");
      w->OkBtn->Click();
    });
    // A run that was aborted closes the window with OK as well, so the result does not tell
    // whether the work was finished.
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_GE(polls, 1);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_FALSE(w->Running());
    EXPECT_FALSE(TNTvView::CrossRunning());
    EXPECT_FALSE(w->AbortBtn->Enabled());
    // The result file is there even after an abort. Its content is checked only for a run that
    // went to the end, since an aborted one may lack any of the names.
    EXPECT_TRUE(std::filesystem::exists(result));
    if (stop == Stop::None) {
      const std::string text = ScratchFolder::Get(result);
      for (const char* lot : {"2-1", "2-2", "2-3"}) EXPECT_NE(text.find(lot), std::string::npos) << lot;
      EXPECT_NE(text.find("K1"), std::string::npos);
    }
  }
}

TEST_F(CrossWndTest, BrowseButtonsKeepTheirOwnDirectories) {
  TLotsScene s;
  TLotsDB::TCrossBaseList list;
  {
    auto w = MakeForm<TCrossWindow>(*s.Group, list);
    TScriptedResponder responder(Fail);
    std::vector<std::string> starts, names;
    unsigned options = 0;
    auto answer = [&](const std::string& Chosen) {
      // Chosen is copied into the answer because it is gone when the dialog opens; the outer
      // vectors and options are reached by reference. An empty Chosen stands for a cancelled
      // dialog.
      responder.AnswerDialog([&, Chosen](TCommonDialog& d) {
        auto& save = dynamic_cast<TSaveDialog&>(d);
        starts.push_back(save.InitialDir());
        names.push_back(save.FileName());
        options = save.Options();
        if (Chosen.empty()) return false;
        save.SetFileName(Chosen);
        return true;
      });
    };
    answer("/wyniki/przeciecie.txt");
    answer("/raporty/r1.txt");
    answer("");
    // The clicks must follow the order of the answers: the result file first, then the report,
    // then the report again, cancelled.
    w->Browse2Btn->Click();
    w->Browse1Btn->Click();
    w->Browse1Btn->Click();
    // The third dialog starts in "/raporty" though "/wyniki" was also chosen, so each button keeps
    // to its own directory.
    EXPECT_EQ(starts, (std::vector<std::string>{"", "", "/raporty"}));
    // The dialog is offered what the edit holds at the time: first the default name, later the
    // full path chosen before.
    EXPECT_EQ(names, (std::vector<std::string>{"PrzBaz.txt", "Raport.txt", "/raporty/r1.txt"}));
    EXPECT_NE(options & ofOverwritePrompt, 0u);
    EXPECT_EQ(w->ResultFile->Text(), "/wyniki/przeciecie.txt");
    EXPECT_EQ(w->RaportFile->Text(), "/raporty/r1.txt");
  }
  EXPECT_EQ(CrossResultDirectory(), "/wyniki");
  EXPECT_EQ(CrossReportDirectory(), "/raporty");
  // The lot chooser's directory is a third one, not touched by the two of this window.
  EXPECT_EQ(CrossLotDirectory(), "");
  auto w = MakeForm<TCrossWindow>(*s.Group, list);
  TScriptedResponder responder(Fail);
  std::string start;
  responder.AnswerDialog([&](TCommonDialog& d) {
    start = dynamic_cast<TSaveDialog&>(d).InitialDir();
    return false;
  });
  w->Browse2Btn->Click();
  EXPECT_EQ(start, "/wyniki");
  EXPECT_EQ(w->ResultFile->Text(), "PrzBaz.txt") << "each window starts with the default names";
}

TEST_F(CrossWndTest, KeyboardTabOrderEnterAndEscape) {
  TLotsScene s;
  FakeObjects objects = TwoDatabases();
  const struct {
    const char* name;
    // The forms take different arguments, so each entry brings a function that makes its own and
    // hands it on as a plain TForm.
    std::function<std::unique_ptr<TForm>()> make;
    std::string first;
    // Begins with the control after the first one and ends with the first, so as many Tabs as
    // there are names make one full round. A control missing from the order or one too many shifts
    // every name after it.
    std::vector<std::string> order;
  } windows[] = {
      {"base list", [&] { return std::unique_ptr<TForm>(MakeForm<TComputeBase>(*s.Group)); }, "Button1",
       {"OkBtn", "CancelBtn", "HelpBtn", "List", "Button1"}},
      {"lot chooser", [] { return std::unique_ptr<TForm>(MakeForm<TComputeLot>()); }, "Path",
       {"Button1", "Decode", "Empty", "Marg", "OkBtn", "CancelBtn", "Path"}},
      {"object chooser", [&] { return std::unique_ptr<TForm>(MakeForm<TComputeObj>(objects)); }, "Names",
       {"Codes", "Types", "ID", "Empty", "Marg", "ExitKind", "OkBtn", "CancelBtn", "Names"}},
  };
  for (const auto& wnd : windows) {
    SCOPED_TRACE(wnd.name);
    std::unique_ptr<TForm> w = wnd.make();
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> visited;
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      visited = TabThrough(f, static_cast<int>(wnd.order.size()));
      // Sent to whichever control has the focus after the round, so Escape has to work from there
      // and not just from a button.
      f.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(first, wnd.first);
    // The radio group takes the focus on its checked button.
    for (std::string& v : visited)
      if (v.rfind("ExitKind", 0) == 0 || v == "Identyfikator") v = "ExitKind";
    EXPECT_EQ(visited, wnd.order);
  }

  for (const bool zoned : {true, false}) {
    auto scene = SceneInZone(zoned ? 2 : 0);
    TLotsDB::TCrossBaseList list;
    auto w = MakeForm<TCrossWindow>(*scene->Group, list);
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> visited;
    std::vector<std::string> order{"Browse2Btn", "RaportFile", "Browse1Btn", "Count"};
    // A disabled control is skipped by Tab: in zone 2 the round has ten stops, without a zone it
    // has nine.
    if (zoned) order.push_back("Correction");
    for (const char* name : {"Precision", "OkBtn", "CancelBtn", "BitBtn3", "ResultFile"}) order.push_back(name);
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      visited = TabThrough(f, static_cast<int>(order.size()));
      w->Count->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(first, "ResultFile");
    EXPECT_EQ(visited, order) << (zoned ? "zoned" : "no zone");
  }

  // Enter in the lot chooser's margin is its OK.
  auto w = MakeForm<TComputeLot>();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm&) {
    w->Marg->SetText("4");
    // The key goes to the edit and not to the button, so it closes the form only if OK acts as the
    // form's default button.
    w->Marg->SendKey(VK_RETURN);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
}

// The document window's "&Obliczanie przecięcia" on the example set: enabled,
// it shows the base list of the view's main group; while a run is going it
// does nothing.
class CrossCommandTest : public ExampleWindowTest {
 protected:
  // A failed ASSERT can leave the test while the running mark is set, and the menu command would
  // then do nothing in later tests. Both shared settings are cleared before the base class does
  // its own clean-up.
  void TearDown() override {
    TLotsDB::SetCrossWindows({});
    TNTvView::SetCrossRunning(false);
    ExampleWindowTest::TearDown();
  }
};

TEST_F(CrossCommandTest, TheMenuItemOpensTheBaseListUnlessARunIsGoing) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  TLotsDB::SetCrossWindows(CrossWindowHooks());
  TMenuItem* item = window->Item("CrossCompute");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), "&Obliczanie przecięcia");
  EXPECT_TRUE(item->Enabled());
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& f) {
          auto& w = dynamic_cast<TComputeBase&>(f);
          // No objects provider is installed in this test, so the group has no container and the
          // object choice stays hidden.
          EXPECT_FALSE(w.Button2->Visible());
          w.CancelBtn->Click();
        },
        "Obliczanie przecięcia");
    item->Click();
    EXPECT_EQ(responder.Pending(), 0);
  }
  {
    // The mark alone stands for a run here; no window or computation is needed, as the command
    // looks only at it.
    TNTvView::SetCrossRunning(true);
    TScriptedResponder responder(Fail);  // any window fails the test
    item->Click();
    // The command is called directly as well, so the check has to be in the command itself and not
    // only in the state of the menu item.
    view.CrossCompute();
    EXPECT_TRUE(responder.Shown().empty());
    TNTvView::SetCrossRunning(false);
  }
  Close(window);
}

}  // namespace crosswnd_test
