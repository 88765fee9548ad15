// The objects database's exchanges run against the interface tests' fake
// program: the object query with its answer window, the notification of
// every kind-3 interface, the approval of a change, and the files they make
// in the temporary folder.
#include "topo/exchanges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "interfaces/answerwnd.h"
#include "interfaces/protocol.h"
#include "interfaces/run_fixture.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/forms.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/windows/saveobject.h"
#include "platform/gui/controls/controls_std.h"
#include "foundation/text/numtext.h"
#include "view/core/viewhost.h"

namespace {

using runfixture::FileText;
using runfixture::PumpUntil;

const std::string kFakeProgram = HELPER_FAKEINTERF;

// The run windows' surroundings, as a member (its scratch folder and the
// database fixture's are two).
class RunEnv : public runfixture::TRunEnvironment {
 public:
  void Start() { SetUpRun(); }
  void Stop() { TearDownRun(); }
  using TRunEnvironment::Keep;
  using TRunEnvironment::LogCount;
  using TRunEnvironment::LogLines;
  runfixture::TFakeHost& Host() { return host; }
  std::string Path(const std::string& Name) { return scratch / Name; }
};

std::string Crlf(const std::vector<std::string>& Lines) {
  std::string bytes;
  for (const std::string& line : Lines) bytes += line + "\r\n";
  return bytes;
}

class ExchangesTest : public ObjectDbTest {
 protected:
  void SetUp() override {
    run.Start();
    run.Host().DefaultId = "ID7";
    run.Keep("FAKEINTERF_QUERY_COPY", run.Path("query.copy"));
    record.Code = "BUD";
    record.BaseType = "~XY";
    record.Identifier = "12/3";
    record.ObjectType = ObjectArea;
  }
  void TearDown() override {
    // Every window the exchanges left (answer windows) goes first.
    platform::FreeApplicationForms();
    run.Stop();
  }

  TInterfaceODescr Interface(const std::string& Code, std::int32_t Type, const std::string& Program = kFakeProgram) {
    TInterfaceODescr e;
    e.Code = Code;
    e.Type = Type;
    e.Program = Program;
    e.Modal = 1;
    return e;
  }

  // The names in the temporary folder.
  std::set<std::string> TempNames() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(platform::TempFolder()))
      names.insert(e.path().filename().string());
    return names;
  }

  std::vector<std::string> ShownTexts(const platform::TScriptedResponder& Responder,
                                      const std::string& Caption) {
    std::vector<std::string> texts;
    for (const auto& m : Responder.Shown()) {
      EXPECT_EQ(m.caption, Caption) << m.text;
      texts.push_back(m.text);
    }
    return texts;
  }

  // The query paths the fake program was started with, in log order.
  std::vector<std::string> StartedQueries() {
    std::vector<std::string> paths;
    for (const std::string& line : run.LogLines()) {
      if (line.rfind("start ", 0) != 0) continue;
      std::istringstream in(line.substr(6));
      std::string pid, path;
      in >> pid >> path;
      paths.push_back(path);
    }
    return paths;
  }

  RunEnv run;
  TObjectRecord record;
};

}  // namespace

TEST_F(ExchangesTest, ObjectQueryRefusedWithoutIdentifierOrInterface) {
  TObjectDatabase& db = Open();
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery2));
  db.Interfaces.push_back(Interface("GAR", kInterfaceQuery1));
  TObjectRecord noIdent = record;
  noIdent.Identifier.clear();
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  RunObjectQuery(db, noIdent);
  RunObjectQuery(db, record);
  EXPECT_EQ(ShownTexts(responder, ""),
            (std::vector<std::string>{"Obiekt nie posiada identyfikatora",
                                      "Brak programu interfejsu dla tego obiektu"}));
  EXPECT_EQ(run.LogCount("start "), 0);
  EXPECT_TRUE(TempNames().empty());
}

// A temporary folder whose name a program could not be told (code page
// 1250 cannot hold it): no file is made, the object query and the approval
// say so, run nothing, and the approval refuses.
TEST_F(ExchangesTest, FilesThatCannotBeMadeRunNothing) {
  TObjectDatabase& db = Open();
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery1));
  const std::string foreign = run.Path("文字");
  std::filesystem::create_directory(foreign);
  EnvValue runtime("XDG_RUNTIME_DIR", nullptr);
  EnvValue temp("TMPDIR", foreign);
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  RunObjectQuery(db, record);
  EXPECT_FALSE(RunApprovalQuery(db, Interface("BUD", kInterfaceModifying), record, {}, TApprovalOperation::Add));
  EXPECT_EQ(ShownTexts(responder, "Błąd"),
            (std::vector<std::string>{"Nie można utworzyć pliku - zapytania lub odpowiedzi",
                                      "Nie można utworzyć pliku - zapytania lub odpowiedzi"}));
  EXPECT_EQ(run.LogCount("start "), 0);
  EXPECT_TRUE(TempNames().empty());
}

TEST_F(ExchangesTest, ObjectQueryOfTheBaseTypeShowsTheAnswer) {
  TObjectDatabase& db = Open();
  // A catalogue named relative to the program's folder, with the other
  // separator: the program is told absolute folders.
  cat->ObjectsConfig = "interfejsy\\obiekty";
  // No entry for the code: the base type's serves, full identifier.
  TInterfaceODescr entry = Interface("~XY", kInterfaceQuery1);
  entry.FontName = "Liberation Mono";
  entry.FontSize = 12;
  db.Interfaces.push_back(entry);
  RunObjectQuery(db, record);
  TInterfaceWnd* shown = nullptr;
  platform::TComponent& forms = platform::ApplicationForms();
  ASSERT_TRUE(PumpUntil([&] {
    for (int i = 0; i < forms.ComponentCount() && shown == nullptr; ++i)
      shown = dynamic_cast<TInterfaceWnd*>(forms.Components(i));
    return shown != nullptr;
  }));
  EXPECT_EQ(shown->Caption(), "Informacja");
  ASSERT_EQ(shown->Out->Blocks.size(), 1u);
  EXPECT_EQ(shown->Out->Blocks[0].Lines, std::vector<std::string>{"BUD 12/3"});
  EXPECT_EQ(shown->Out->FontName, "Liberation Mono");
  // The query as written, the answer file named on its second line.
  const std::string query = FileText(run.Path("query.copy"));
  const std::string answer = query.substr(10, query.find("\r\n", 10) - 10);
  EXPECT_EQ(query, Crlf({"4 0 65 1", answer, directory, "**", "BUD 12/3"}));
  EXPECT_TRUE(answer.starts_with(platform::TempFolder() + "/tv_a") && answer.ends_with(".n")) << answer;
  const std::vector<std::string> started = StartedQueries();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].ends_with(".n")) << started[0];
  const std::string argument = std::filesystem::current_path().string() + "/interfejsy/obiekty/";
  EXPECT_NE(run.LogLines()[0].find(" " + argument), std::string::npos) << run.LogLines()[0];
  // The query went when the program was done, the answer when it was read.
  EXPECT_TRUE(TempNames().empty());
}

TEST_F(ExchangesTest, NotificationTellsEveryKindThreeInterfaceInFileOrder) {
  const std::string second = run.Path("drugi");
  std::filesystem::create_symlink(kFakeProgram, second);
  TObjectDatabase& db = Open();
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery2));
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery1));
  db.Interfaces.push_back(Interface("~XY", kInterfaceQuery2));  // the code's entries come first
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery2, second));
  record.Parent = 4;
  NotifyObjectInterfaces(db, record, true);
  ASSERT_TRUE(PumpUntil([&] { return run.LogCount("start ") == 2 && TempNames().empty(); }));
  ASSERT_EQ(run.Host().List.Count(), 2u);
  EXPECT_EQ(run.Host().List.Record(0).Program, kFakeProgram);
  EXPECT_EQ(run.Host().List.Record(1).Program, second);
  // No catalogue setting: the document's identifier.
  EXPECT_EQ(run.Host().List.Record(0).Arguments, "ID7");
  EXPECT_EQ(FileText(run.Path("query.copy")),
            Crlf({"0 3 0", "nul", directory, "**", " 1 1", " 2 BUD", " 3 XY", " 4 4", " 5 12/3", " 9 3", "99 0",
                  "**"}));

  // None of kind 3: said only when asked to.
  TObjectRecord other = record;
  other.Code = "GAR";
  other.BaseType = "~";
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  NotifyObjectInterfaces(db, other, false);
  NotifyObjectInterfaces(db, other, true);
  EXPECT_EQ(ShownTexts(responder, ""), std::vector<std::string>{"Brak programu interfejsu"});
  EXPECT_EQ(run.LogCount("start "), 2);
}

// A query name is created, never taken over: with nine names of ten in the
// folder held by someone else, two notifications at once get two names of
// the free tenth, each its own; with none left the notification says so and
// runs nothing.
TEST_F(ExchangesTest, QueryNamesAreNeverShared) {
  TObjectDatabase& db = Open();
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery2));
  db.Interfaces.push_back(Interface("BUD", kInterfaceQuery2));
  const std::string folder = platform::TempFolder();
  const auto name = [&](int N) { return folder + "/tv_q" + std::to_string(N) + ".ip"; };
  for (int n = 0; n < 10000; ++n)
    if (n % 10 != 3) std::ofstream(name(n)) << "cudzy";
  NotifyObjectInterfaces(db, record, true);
  ASSERT_TRUE(PumpUntil([&] { return run.LogCount("start ") == 2; }));
  const std::vector<std::string> started = StartedQueries();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_NE(started[0], started[1]);
  for (const std::string& path : started) EXPECT_TRUE(path.ends_with("3.ip")) << path;
  ASSERT_TRUE(PumpUntil([&] { return TempNames().size() == 9000; }));

  for (int n = 3; n < 10000; n += 10) std::ofstream(name(n)) << "cudzy";
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  NotifyObjectInterfaces(db, record, true);
  EXPECT_EQ(ShownTexts(responder, "Błąd"), std::vector<std::string>{"Nie można utworzyć pliku zapytania"});
  EXPECT_EQ(run.LogCount("start "), 2);
  int kept = 0;
  for (int n = 0; n < 10000; ++n) kept += FileText(name(n)) == "cudzy" ? 1 : 0;
  EXPECT_EQ(kept, 10000);
  std::filesystem::remove_all(folder);
}

TEST_F(ExchangesTest, ApprovalOnlyByOneHundred) {
  TObjectDatabase& db = Open();
  const TInterfaceODescr entry = Interface("BUD", kInterfaceModifying);
  TObjectRecord before = record;
  before.Identifier = "12/2";
  TObjectRecordBlock block;
  block.Number = 9;
  block.Decimals = 9;  // the document's decimals hold
  block.Area = 100;
  block.Previous = &before;
  run.Keep("FAKEINTERF_MODE", "search");
  const std::string answer = run.Path("answer");
  run.Keep("FAKEINTERF_SEARCH_ANSWER", answer);
  const struct {
    const char* bytes;
    bool approved;
  } cases[] = {{"100\r\n", true}, {" 100 0\r\n", true}, {"99\r\n", false}, {"", false}, {"nie\r\n100\r\n", false}};
  for (const auto& c : cases) {
    std::ofstream(answer, std::ios::binary | std::ios::trunc) << c.bytes;
    // The run window's modal loop runs until the program is done.
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerFormByLoop(20000);
    EXPECT_EQ(RunApprovalQuery(db, entry, record, block, TApprovalOperation::Change), c.approved) << c.bytes;
    // Both files are gone when the call returns.
    EXPECT_TRUE(TempNames().empty()) << c.bytes;
  }
  const std::string query = FileText(run.Path("query.copy"));
  const std::string answerPath = query.substr(9, query.find("\r\n", 9) - 9);
  EXPECT_EQ(query, Crlf({"100 2 0", answerPath, directory, "**", " 1 9", " 2 BUD", " 3 XY", " 5 12/3", " 9 3",
                         "31 " + RealToStr(100, ViewServices().CoordinateDecimals()), "92 BUD", "95 12/2", "99 1",
                         "**"}));
  EXPECT_TRUE(answerPath.ends_with(".ip")) << answerPath;
}

// Deleting an object whose code has a modifying program: the program is
// asked with the operation 2 and the measures; only 100 lets the object go.
TEST_F(ExchangesTest, DeletionWaitsForTheModifyingProgram) {
  Line(1);
  const std::int32_t number = AddObject("BUD", "~XY", "12/3");
  AddParts(number, ElementList, {Element(1)});
  TObjectDatabase& db = Open();
  db.Interfaces.push_back(Interface("BUD", kInterfaceModifying));
  objects->Opened = true;
  run.Keep("FAKEINTERF_MODE", "search");
  const std::string answer = run.Path("answer");
  run.Keep("FAKEINTERF_SEARCH_ANSWER", answer);
  const struct {
    const char* bytes;
    bool deleted;
  } cases[] = {{"99\r\n", false}, {"100\r\n", true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(objects->ActivateObject(db, number, true));
    std::ofstream(answer, std::ios::binary | std::ios::trunc) << c.bytes;
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDYES);
    responder.AnswerFormByLoop(20000);
    if (!c.deleted) responder.AnswerMessageBox(platform::IDOK);
    TToolbarButton button;
    objects->DeleteActiveObject(button);
    TObjectRecord r;
    ASSERT_TRUE(db.Store().ReadObject(number, r));
    EXPECT_EQ(r.Status == DBRecInUse, !c.deleted) << c.bytes;
    if (!c.deleted) EXPECT_EQ(responder.Shown().back().text, "Brak pozwolenia na usunięcie obiektu");
    EXPECT_TRUE(TempNames().empty()) << c.bytes;
  }
  const std::string query = FileText(run.Path("query.copy"));
  EXPECT_NE(query.find("\r\n99 2\r\n"), std::string::npos) << query;
  // Length of the one line: 10.
  EXPECT_NE(query.find("\r\n30 " + RealToStr(10, ViewServices().CoordinateDecimals()) + "\r\n"), std::string::npos)
      << query;
}

// Saving a new object whose code has a modifying program: the identifier is
// reserved by a provisional record while the program runs, which is gone
// afterwards whatever the answer; only 100 writes the object.
TEST_F(ExchangesTest, SaveWaitsForTheModifyingProgram) {
  Line(1);
  TObjectDatabase& db = Open();
  db.Interfaces.push_back(Interface("BUD", kInterfaceModifying));
  objects->Opened = true;
  run.Keep("FAKEINTERF_MODE", "search");
  const std::string answer = run.Path("answer");
  run.Keep("FAKEINTERF_SEARCH_ANSWER", answer);
  const struct {
    const char* bytes;
    bool saved;
  } cases[] = {{"0\r\n", false}, {"100\r\n", true}};
  for (const auto& c : cases) {
    objects->Deactivate();
    db.Working = TObjectRecord{};
    db.Working.Code = "BUD";
    db.EditFlags = 0;
    objects->Editing = true;
    objects->CurrentDatabase = &db;
    objects->ShownParts.push_back(std::make_unique<TRecShowC>(Element(1)));
    std::ofstream(answer, std::ios::binary | std::ios::trunc) << c.bytes;
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([](platform::TForm& Form) {
      dynamic_cast<TSaveObject&>(Form).ID->SetText("12/3");
      Form.SetModalResult(platform::mrOk);
    });
    responder.AnswerFormByLoop(20000);
    if (!c.saved) responder.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(db.SaveObject(), c.saved) << c.bytes;
    if (!c.saved) {
      EXPECT_EQ(responder.Shown().back().text, "Brak pozwolenia na dodanie obiektu");
      objects->EndObjectEdit();
    }
    std::string found;
    const bool listed = db.IdentifierLookup(TIdLookup::Find, "12/3", found) && found == "12/3";
    EXPECT_EQ(listed, c.saved) << c.bytes;
    EXPECT_TRUE(TempNames().empty()) << c.bytes;
  }
  // The provisional record of the refused save was freed and taken again by
  // the saved object: one record in use.
  EXPECT_EQ(objects->ActiveObject, 1);
  const std::string query = FileText(run.Path("query.copy"));
  EXPECT_NE(query.find("\r\n99 3\r\n"), std::string::npos) << query;
}
