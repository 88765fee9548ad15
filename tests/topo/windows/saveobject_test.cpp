// The save window "Zapis obiektu" over the small objects database of the
// database tests: the attribute rows by field type, OK writing the record
// (a text cut to its width, a row that is not a number keeping the window,
// the identifier required), the identifier and source remembered for the
// run; the numbering libraries of tests/topo/helpers/numbering/ (lookups
// answered, a refusal, a library that never ends, a missing entry point) and
// a numbering program answering through the query file.
#include "topo/windows/saveobject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/run_fixture.h"
#include "platform/files/paths.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/objectdb_fixture.h"
#include "view/sheets/sections.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace saveobject_test {

using platform::TScriptedResponder;

std::string Library(const std::string& Name) { return std::string(TEST_NUMBERING_DIR) + "/" + Name + ".so"; }

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = Text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(Text.substr(from, at - from));
  return lines;
}

class SaveObjectTest : public ObjectDbTest {
 protected:
  SaveObjectTest() {
    SaveObjectChoices() = {};
    record.Code = "BUD";
    record.BaseType = "~XY";
    record.ObjectType = ObjectArea;
    log = scratch.Path() + "/numbering.log";
    ::setenv("TOLVIKA_TEST_NUMBERING_LOG", log.c_str(), 1);
  }
  ~SaveObjectTest() override { ::unsetenv("TOLVIKA_TEST_NUMBERING_LOG"); }

  static TRecDescrC Description(std::uint8_t FieldType) {
    TRecDescrC d;
    d.Code = "BUD";
    d.Description = "Budynek";
    d.BaseType = "~XY";
    d.FieldType = FieldType;
    d.ValueNames = {"Kondygnacje", "Wysokość", "Uwagi"};
    return d;
  }
  // The database opened, the record as its working record, with a
  // numbering interface Program for the record's code.
  TObjectDatabase& OpenWithNumbering(const std::string& Program) {
    TObjectDatabase& db = Open();
    db.Working = record;
    TInterfaceODescr entry;
    entry.Code = "BUD";
    entry.Type = kInterfaceNumbering;
    entry.Program = Program;
    db.Interfaces.push_back(entry);
    return db;
  }
  std::vector<std::string> LogLines() {
    std::ifstream in(log);
    return Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  }

  TObjectRecord record;
  std::string log;
};

// --- The numbering library ----------------------------------------------------------

TEST_F(SaveObjectTest, LibraryLooksUpWhatItAsksAndEndsWithItsNumber) {
  std::vector<TIdLookup> asked;
  auto lookup = [&](TIdLookup Operation, const std::string& Id, std::string& R) {
    asked.push_back(Operation);
    EXPECT_EQ(Id, "12");
    R = "K" + std::to_string(static_cast<int>(Operation));
    return Operation == TIdLookup::Find || Operation == TIdLookup::Next;
  };
  const TNumberingOutcome outcome = NumberFromLibrary(Library("steps"), "ARK 7", "12", lookup);
  EXPECT_TRUE(outcome.Done);
  EXPECT_EQ(outcome.Text, "12-110100");
  EXPECT_EQ(asked, (std::vector<TIdLookup>{TIdLookup::Find, TIdLookup::Search, TIdLookup::Next, TIdLookup::Previous}));
  // A failed lookup keeps the last answer; the result 7 looks nothing up and
  // repeats the last Found.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"init ARK 7", "fix 12|12|1|0", "fix 12|K1|1|1", "fix 12|K1|0|2",
                                                   "fix 12|K3|1|3", "fix 12|K3|0|4", "fix 12|K3|0|5"}));
}

TEST_F(SaveObjectTest, LibraryFailuresSayWhy) {
  const struct {
    std::string path;
    std::string text;
    int lookups;
  } cases[] = {
      {Library("refuses"), kNumberingErrorText, 0},
      // Stopped after kMaxNumberingCalls calls instead of asking for ever.
      {Library("endless"), kNumberingErrorText, kMaxNumberingCalls - 1},
      {Library("noentry"), kBadNumberingText + Library("noentry"), 0},
      {Library("missing"), kCannotStartNumberingText + Library("missing"), 0},
  };
  for (const auto& c : cases) {
    int lookups = 0;
    auto lookup = [&](TIdLookup, const std::string&, std::string&) {
      ++lookups;
      return true;
    };
    const TNumberingOutcome outcome = NumberFromLibrary(c.path, "", "5", lookup);
    EXPECT_FALSE(outcome.Done) << c.path;
    EXPECT_EQ(outcome.Text, c.text) << c.path;
    EXPECT_EQ(lookups, c.lookups) << c.path;
  }
}

TEST(NumberingKind, OnlyALowerCaseSoSuffixIsALibrary) {
  EXPECT_TRUE(IsNumberingLibrary("/opt/numer/libnumer.so"));
  EXPECT_FALSE(IsNumberingLibrary("/opt/numer/NUMER.SO"));
  EXPECT_FALSE(IsNumberingLibrary("C:\\numer\\numer.dll"));
  EXPECT_FALSE(IsNumberingLibrary("C:\\numer\\NUMER.DLL"));
  EXPECT_FALSE(IsNumberingLibrary("/opt/numer/numeruj"));
}

TEST_F(SaveObjectTest, StartPointIsThatOfTheFirstElement) {
  Line(5);
  Line(7);
  TObjectDatabase& db = Open();
  const struct {
    std::vector<TElementEntry> parts;
    std::vector<std::uint32_t> subElements;  // of sub-object 3 on the line layer
    std::optional<TRealPoint> point;
  } cases[] = {
      {{}, {}, std::nullopt},
      {{Element(5), Element(7)}, {}, TRealPoint{5, 0}},
      // A first sub-object: the first painted element of the sub-objects.
      {{Sub(3), Element(5)}, {7}, TRealPoint{7, 0}},
      {{Sub(3)}, {}, std::nullopt},
      // An element the catalogue does not hold.
      {{Element(99)}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    objects->ShownParts.clear();
    objects->SubElements.clear();
    for (const TElementEntry& e : c.parts) objects->ShownParts.push_back(std::make_unique<TRecShowC>(e));
    for (std::uint32_t id : c.subElements)
      objects->SubElements.push_back(std::make_unique<TSubElement>(3, kLineLayer, id, 0));
    EXPECT_EQ(NumberingStartPoint(db), c.point) << c.parts.size();
  }
  objects->ShownParts.clear();
  objects->SubElements.clear();
}

// Sheet sections that name one sheet, left of X = 100.
class OneSheet : public TLocalSections {
 public:
  OneSheet() : TLocalSections(std::string()) {}
  bool GetSectionName(double X, double Y, double Scale, std::string& Name) const override {
    EXPECT_EQ(Scale, 0);
    if (X >= 100) return false;
    Name = "ark.7-ł";
    return true;
  }
};

TEST_F(SaveObjectTest, StartTextIsTheSheetOfTheStartPoint) {
  const OneSheet sheets;
  TRecDescrC upper = Description(0);
  upper.KindFlags = kCodeUpperCaseId;
  const struct {
    const TLocalSections* sections;
    std::optional<TRealPoint> point;
    const TRecDescrC description;
    std::string text;
  } cases[] = {
      {&sheets, TRealPoint{5, 0}, Description(0), "ark.7-ł"},
      {&sheets, TRealPoint{5, 0}, upper, "ARK.7-Ł"},
      {&sheets, TRealPoint{500, 0}, upper, ""},
      {&sheets, std::nullopt, upper, ""},
      {nullptr, TRealPoint{5, 0}, upper, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberingStartText(c.sections, c.point, c.description), c.text) << c.text;
}

// --- The window ------------------------------------------------------------------

TEST_F(SaveObjectTest, RowsFollowTheFieldType) {
  TObjectDatabase& db = Open();
  const struct {
    std::uint8_t fieldType;
    std::vector<bool> rows;
  } cases[] = {{0, {false, false, false}}, {1, {true, false, false}}, {2, {true, true, false}},
               {3, {true, true, true}},    {4, {true, true, true}},   {5, {true, true, false}},
               {6, {true, false, false}}};
  int lastHeight = 0;
  for (const auto& c : cases) {
    auto window = platform::MakeForm<TSaveObject>(db, record, Description(c.fieldType), false);
    EXPECT_EQ(record.FieldType, c.fieldType);
    EXPECT_EQ(window->Attributes->Visible(), c.fieldType != 0);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(window->Attr[i] != nullptr, c.rows[i]) << int(c.fieldType) << " row " << i;
    if (c.fieldType == 6) EXPECT_EQ(window->LabelAttr[0]->Caption(), "Kondygnacje: ");
    // Hidden rows take no room: more rows, a taller window.
    if (c.fieldType <= 3) {
      EXPECT_GT(window->ClientHeight(), lastHeight) << int(c.fieldType);
      lastHeight = window->ClientHeight();
    }
  }
}

TEST_F(SaveObjectTest, OkWritesTheRecordAndRemembersForTheRun) {
  TObjectDatabase& db = Open();
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([](platform::TForm& Form) {
    auto& w = static_cast<TSaveObject&>(Form);
    w.ID->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    w.From->SetItemIndex(2);
    w.Attr[0]->SetText("12.5");
    w.Attr[1]->SetText("abcdefghijkl");  // a 12th character
    Form.SetModalResult(platform::mrOk);
  });
  {
    auto window = platform::MakeForm<TSaveObject>(db, record, Description(5), true);
    EXPECT_EQ(window->ShowModal(), platform::mrOk);
  }
  EXPECT_EQ(record.Identifier, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(record.Source, 2);
  EXPECT_EQ(record.Values[0], 12.5);
  EXPECT_EQ(record.Text, "abcdefghijk");

  // A record without identifier and with source 255 opens with the last
  // ones; a record with source 0 shows "nieznane".
  TObjectRecord next = record;
  next.Identifier.clear();
  next.Source = 255;
  auto window = platform::MakeForm<TSaveObject>(db, next, Description(0), false);
  EXPECT_EQ(window->ID->Text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(window->From->ItemIndex(), 2);
  EXPECT_EQ(window->CreateDate->Caption(), "---");
  next.Source = 0;
  next.Identifier = "7";
  auto known = platform::MakeForm<TSaveObject>(db, next, Description(0), false);
  EXPECT_EQ(known->ID->Text(), "7");
  EXPECT_EQ(known->From->Text(), "nieznane");
}

TEST_F(SaveObjectTest, RefusalsKeepTheWindow) {
  TObjectDatabase& db = Open();
  record.Values = {1, 2, 3};
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  // An empty identifier while one is required, then a row that is not a
  // number, then a sound row.
  responder.AnswerForm([](platform::TForm& Form) {
    static_cast<TSaveObject&>(Form).ID->SetText("");
    Form.SetModalResult(platform::mrOk);
  });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerForm([](platform::TForm& Form) {
    auto& w = static_cast<TSaveObject&>(Form);
    w.ID->SetText("9");
    w.Attr[1]->SetText("x1");
    Form.SetModalResult(platform::mrOk);
  });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerForm([](platform::TForm& Form) {
    auto& w = static_cast<TSaveObject&>(Form);
    EXPECT_EQ(w.ActiveControl(), w.Attr[1]);
    w.Attr[1]->SetText("4");
    Form.SetModalResult(platform::mrOk);
  });
  auto window = platform::MakeForm<TSaveObject>(db, record, Description(2), true);
  EXPECT_EQ(window->ShowModal(), platform::mrOk);
  // The window once, then the two messages.
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[1].text, kIdentifierRequiredText);
  EXPECT_EQ(responder.Shown()[1].caption, "");
  EXPECT_EQ(responder.Shown()[2].text, "Błąd konwersji: x1");
  EXPECT_TRUE(responder.Shown()[2].flags & platform::MB_ICONERROR);
  EXPECT_EQ(record.Identifier, "9");
  EXPECT_EQ(record.Values[1], 4);
}

TEST_F(SaveObjectTest, CancelLeavesTheRecord) {
  TObjectDatabase& db = Open();
  record.Identifier = "1";
  const TObjectRecord before = [&] {
    TObjectRecord r = record;
    r.FieldType = 1;
    return r;
  }();
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([](platform::TForm& Form) {
    auto& w = static_cast<TSaveObject&>(Form);
    w.ID->SetText("2");
    w.Attr[0]->SetText("5");
    Form.SetModalResult(platform::mrCancel);
  });
  auto window = platform::MakeForm<TSaveObject>(db, record, Description(1), false);
  EXPECT_EQ(window->ShowModal(), platform::mrCancel);
  EXPECT_EQ(record, before);
  EXPECT_EQ(SaveObjectChoices().Identifier, "");
}

TEST_F(SaveObjectTest, ButtonAsksTheLibraryOfTheCode) {
  AddObject("BUD", "~XY", "12");
  AddObject("GAR", "~XY", "13");
  TObjectDatabase& db = OpenWithNumbering(Library("steps"));
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  auto window = platform::MakeForm<TSaveObject>(db, db.Working, Description(0), false);
  window->ID->SetText("12");
  window->InterfButtonClick();
  // An object without elements starts the library with an empty text; the
  // lookups go to the identifier index under the base type.
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "init ");
  EXPECT_EQ(lines[2], "fix 12|12|1|1");
  EXPECT_TRUE(window->ID->Text().starts_with("12-11")) << window->ID->Text();
  EXPECT_EQ(window->ActiveControl(), window->ID);
  EXPECT_TRUE(responder.Shown().empty());

  // A failure says so and leaves the identifier.
  db.Interfaces.back().Program = Library("endless");
  responder.AnswerMessageBox(platform::IDOK);
  window->ID->SetText("5");
  window->InterfButtonClick();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kNumberingErrorText);
  EXPECT_EQ(window->ID->Text(), "5");

  // Without a numbering interface of the code.
  db.Interfaces.clear();
  responder.AnswerMessageBox(platform::IDOK);
  window->InterfButtonClick();
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Brak programu interfejsu");
}

// --- The numbering program ---------------------------------------------------------

class RunEnv : public runfixture::TRunEnvironment {
 public:
  void Start() { SetUpRun(); }
  void Stop() { TearDownRun(); }
  using TRunEnvironment::Keep;
  std::string Path(const std::string& Name) { return scratch / Name; }
};

class NumberingProgramTest : public SaveObjectTest {
 protected:
  void SetUp() override { run.Start(); }
  void TearDown() override {
    platform::FreeApplicationForms();
    run.Stop();
  }
  // A save window over the working record of Database with "N" typed,
  // whose numbering program has run to its end.
  auto AskedProgram(TObjectDatabase& Database) {
    auto window = platform::MakeForm<TSaveObject>(Database, Database.Working, Description(0), false);
    window->ID->SetText("N");
    window->InterfButtonClick();
    EXPECT_TRUE(runfixture::PumpUntil([&] { return !window->Running(); }));
    return window;
  }
  RunEnv run;
};

TEST_F(NumberingProgramTest, AnswerFillsTheIdentifierAndMovesTheFocusByStatus) {
  // Anything but ".so" is a program: the fake program stands for one.
  TObjectDatabase& db = OpenWithNumbering(HELPER_FAKEINTERF);
  run.Keep("FAKEINTERF_MODE", "numbering");
  run.Keep("FAKEINTERF_QUERY_COPY", run.Path("query.copy"));
  const std::string answer = run.Path("answer");
  run.Keep("FAKEINTERF_SEARCH_ANSWER", answer);
  const struct {
    const char* bytes;
    const char* number;
    bool toSource;
  } cases[] = {{"0 0\r\nNR-7\r\n", "NR-7", true}, {"0 2\r\nNR-8\r\n", "NR-8", false}};
  for (const auto& c : cases) {
    std::ofstream(answer, std::ios::binary | std::ios::trunc) << c.bytes;
    auto window = platform::MakeForm<TSaveObject>(db, db.Working, Description(0), false);
    window->ID->SetText("N");
    window->InterfButtonClick();
    // The window does not close while the program runs.
    EXPECT_TRUE(window->Running());
    window->SetModalResult(platform::mrCancel);
    EXPECT_FALSE(window->CloseQuery());
    ASSERT_TRUE(runfixture::PumpUntil([&] { return !window->Running(); }));
    EXPECT_EQ(window->ID->Text(), c.number);
    EXPECT_EQ(window->ActiveControl() == window->From, c.toSource) << c.bytes;
    EXPECT_TRUE(window->CloseQuery());
  }
  // An answer that cannot be read says so and leaves the identifier.
  {
    std::ofstream(answer, std::ios::binary | std::ios::trunc) << "nie\r\n";
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    auto window = AskedProgram(db);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Niepoprawna struktura pliku odpowiedzi");
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(window->ID->Text(), "N");
  }
  // The query file, which carried the answers, is gone.
  for (const auto& e : std::filesystem::directory_iterator(platform::TempFolder()))
    EXPECT_FALSE(e.path().filename().string().ends_with(".ik")) << e.path();
  // A new object without elements: "3" and the point "0 0".
  const std::vector<std::string> query = Lines(runfixture::FileText(run.Path("query.copy")));
  ASSERT_EQ(query.size(), 8u);
  EXPECT_EQ(query[0], "0\r");
  EXPECT_EQ(query[1], "3\r");
  EXPECT_EQ(query[2], "BUD\r");
  EXPECT_EQ(query[4], "N\r");
  EXPECT_EQ(query[6], "0 0\r");
}

TEST_F(NumberingProgramTest, UpperCaseDllIsStartedAsAProgram) {
  TObjectDatabase& db = OpenWithNumbering(run.Path("NUMER.DLL"));
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  auto window = AskedProgram(db);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można uruchomić programu interfejsu");
  EXPECT_EQ(responder.Shown()[0].caption, run.Path("NUMER.DLL"));
  EXPECT_EQ(window->ID->Text(), "N");
}

}  // namespace saveobject_test
