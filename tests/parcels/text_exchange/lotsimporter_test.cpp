// The parcel importer's foundation: the report's message table as written
// (code page 1250, CR LF, the two-line messages, unknown identifiers), the
// error state the messages leave, the creation errors with nothing left
// open or made, the report deleted after a clean run and kept otherwise,
// the report of a cancelled report dialog made as a unique temporary file
// and removed afterwards, the lock table's columns, a failed report write
// reaching the command's question, and the input files read once.
#include "parcels/text_exchange/lotsimporter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/services/lotmodel.h"
#include "common/env_value.h"
#include "common/scratch_folder.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"

namespace lotsimporter_test {

using platform::Utf8ToCp1250;

// One parcel block, as the secondary file.
const char kBlock[] =
    "                     7-1\r\n0 0\r\n5\r\n5-1 0 0\r\n5-2 0 10\r\n5-3 10 10\r\n5-4 10 0\r\n5-1 0 0\r\n";

// Gives each test its own scene, a scratch folder and one well-formed secondary file in it. An
// importer declared in a test body is destroyed before these members, so its destructor still
// finds the group and the folder in place.
class LotsImporterTest : public ::testing::Test {
 protected:
  void SetUp() override { secondary = files.Put("wtorny.txt", kBlock); }

  // Builds options that name the fixture's secondary file and no primary. A given Report becomes a
  // path in the scratch folder. An empty one stays empty, which makes the importer create a
  // temporary report of its own, so it must not be joined to the folder.
  TLotsImportOptions Options(const std::string& Report = "raport.rap") const {
    TLotsImportOptions o;
    o.SecondaryName = secondary;
    o.ReportName = Report.empty() ? std::string() : files / Report;
    return o;
  }

  TLotsScene scene;
  ScratchFolder files;
  std::string secondary;
};

// Checks each message twice: as the UTF-8 text LotImportMessage returns, and as the bytes
// ReportError leaves in the file. The expected file grows in step with the calls, so the final
// comparison also catches a wrong order, a lost line or an extra one.
TEST_F(LotsImporterTest, MessagesAreWrittenAsTheTableSaysInCodePageWithCrLf) {
  struct Case {
    std::int32_t id;
    const char* text;
    const char* written;
  };
  // The two-line messages carry their own CR LF inside, and -11001 ends in a space that belongs to
  // the text. 11003 and 0 have no entry: they give the fallback message, and the text passed with
  // them is dropped. The ż in 7-1/ż shows that the inserted text is converted too, from two bytes
  // in UTF-8 to one in code page 1250.
  const Case cases[] = {
      {10001, "", "Brak pamięci"},
      {11001, "5-1 x 0", "Błąd struktury importowanych danych\r\n  Linia: 5-1 x 0"},
      {11002, "7-1", "Do działki 7-1 powinny należeć przynajmniej 3 punkty"},
      {11004, "7-1", "Punkt początkowy i końcowy działki 7-1 powinień być taki sam"},
      {11005, "7-1", "Niezgodna suma kątów w działce 7-1"},
      {11006, "5-1", "Punkt 5-1 istnieje i nie można go zmodyfikować"},
      {11007, "7-1", "Błąd podczas odczytu z bazy punktów należących do działki 7-1"},
      {11009, "", "Nieoczekiwany koniec pliku wejściowego"},
      {11010, "7-1", "Niezgodny łańcuch opisu: 7-1"},
      {11011, "7-1", "Błąd w pliku wejściowym. Działki 7-1 aktualnie brak w bazie."},
      {11012, "", "Niezgodne obwodnice"},
      {11013, "", "Poniższe działki są zablokowane"},
      {11014, "", "Poniższe punkty są zablokowane"},
      {11015, "7-1", "Błąd w bazie podczas odczytu punktów należących do importowanej działki 7-1\r\n  Import przerwany."},
      {11016, "", "Nie można utworzyć plików tymczasowych w aktualnym katalogu"},
      {11017, "5-1", "Punkt 5-1 jest zarezerwowany"},
      {11018, "5-1", "Niedozwolona justyfikacja lub odnośnik dla punktu 5-1"},
      {11019, "7-1", "Niedozwolona justyfikacja lub odnośnik dla działki 7-1"},
      {11020, "7-1/ż", "Niedozwolony mianownik dla działki 7-1/ż"},
      {11021, "5-1 1e21 0", "Współrzędna poza dopuszczalnym zakresem\r\n  Linia: 5-1 1e21 0"},
      {-11000, "7-1", "Niezgodna ilość połączeń w działce 7-1"},
      {-11001, "7-1", "Niezgodny łańcuch połączeń w działce 7-1 "},
      {-11002, "7-1", "Proszę sprawdzić punkt wstawienia numeru działki 7-1"},
      {11003, "7-1", "Nieznany błąd"},
      {0, "7-1", "Nieznany błąd"},
  };
  std::string expected;
  {
    TLotsImporter importer(Options(), *scene.Group);
    ASSERT_EQ(importer.ErrorState(), kLotsImportOk);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(LotImportMessage(c.id, c.text), c.written);
      importer.ReportError(c.id, c.text);
      expected += Utf8ToCp1250(c.written) + "\r\n";
    }
    // A free line gets the same conversion and line end as a message, and follows the messages
    // already written.
    importer.WriteReportLine("Obwodnica pliku wtórnego:");
    expected += Utf8ToCp1250("Obwodnica pliku wtórnego:") + "\r\n";
    EXPECT_TRUE(importer.FreeTempFiles());
    EXPECT_FALSE(importer.ReportWriteFailed());
  }
  EXPECT_EQ(ScratchFolder::Get(files / "raport.rap"), expected);
}

// The state only rises, from OK through warnings to errors, so a warning after an error does not
// lower it. The sign of an identifier does not decide its weight: -11002 is a warning, while
// -11000 is an error.
TEST_F(LotsImporterTest, ErrorStateFromTheMessagesWritten) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> ids;
    std::int32_t state;
  };
  const Case cases[] = {
      {"nothing", {}, kLotsImportOk},
      {"a warning", {-11002}, kLotsImportWarnings},
      {"warnings", {-11002, -11002}, kLotsImportWarnings},
      {"a warning then an error", {-11002, 11006}, kLotsImportErrors},
      {"an error then a warning", {11006, -11002}, kLotsImportErrors},
      {"a ring that differs counts as an error", {-11000}, kLotsImportErrors},
      {"an unknown identifier counts as an error", {4711}, kLotsImportErrors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImporter importer(Options(), *scene.Group);
    for (std::int32_t id : c.ids) importer.ReportError(id, "1");
    EXPECT_EQ(importer.ErrorState(), c.state);
  }
}

TEST_F(LotsImporterTest, CreationErrorsOpenNothingAndMakeNoReport) {
  // The folder serves two cases: as a secondary name that exists but is no file, and as the home
  // of a primary file that the report path then spells differently.
  ASSERT_TRUE(platform::CreateDirectory(files / "katalog"));
  const std::string primary = files.Put("katalog/p.txt", "p");
  struct Case {
    const char* name;
    std::string secondary, primary, report;
    std::int32_t state;
  };
  // An unnamed secondary file is reported before a primary that does not exist, so the second case
  // gives kLotsImportNoInput. A report is made empty at creation, so one that names an input would
  // wipe it. katalog/./p.txt is the same file as katalog/p.txt, which a plain comparison of the
  // two strings would miss.
  const Case cases[] = {
      {"no secondary file named", "", "", "raport.rap", kLotsImportNoInput},
      {"no secondary file named, a missing primary", "", files / "brak.txt", "raport.rap", kLotsImportNoInput},
      {"a secondary file that does not exist", files / "brak.txt", "", "raport.rap", kLotsImportCannotOpen},
      {"a secondary folder", files / "katalog", "", "raport.rap", kLotsImportCannotOpen},
      {"a primary file that does not exist", secondary, files / "brak.txt", "raport.rap", kLotsImportCannotOpen},
      {"a report in a missing folder", secondary, "", "brak/raport.rap", kLotsImportCannotOpen},
      {"a report over the secondary file", secondary, "", "wtorny.txt", kLotsImportCannotOpen},
      {"a report over the primary file", secondary, primary, "katalog/./p.txt", kLotsImportCannotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImportOptions o = Options(c.report);
    o.SecondaryName = c.secondary;
    o.PrimaryName = c.primary;
    {
      // The inner block runs the destructor before the folder is listed, so neither creation nor
      // cleanup may leave a file or remove an input.
      TLotsImporter importer(o, *scene.Group);
      EXPECT_EQ(importer.ErrorState(), c.state);
      // The bytes must be empty even where the secondary file itself is readable, as in the case
      // of the report in a folder that does not exist.
      EXPECT_TRUE(importer.SecondaryBytes().empty());
      EXPECT_TRUE(importer.PrimaryBytes().empty());
      EXPECT_FALSE(importer.ReportKept());
      EXPECT_FALSE(platform::FileExists(files / "raport.rap"));
    }
    // Listing the whole folder also catches a leftover under an unexpected name.
    EXPECT_EQ(FolderNames(files.Path()), (std::vector<std::string>{"katalog", "wtorny.txt"}));
    EXPECT_EQ(ScratchFolder::Get(secondary), kBlock) << "no input emptied";
    EXPECT_EQ(ScratchFolder::Get(primary), "p");
  }
  // What the command tells of them.
  const std::optional<TLotsImportNotice> open = LotsImportCreateNotice(kLotsImportCannotOpen);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->Text, "Błąd podczas otwierania pliku(ów)");
  EXPECT_EQ(open->Caption, "Nie można dokonać importu");
  EXPECT_EQ(open->Flags, platform::MB_OK | platform::MB_ICONERROR);
  const std::optional<TLotsImportNotice> none = LotsImportCreateNotice(kLotsImportNoInput);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->Text, "Nie podano pliku wejściowego");
  EXPECT_EQ(none->Caption, "Nie można dokonać importu");
  EXPECT_EQ(none->Flags, platform::MB_OK | platform::MB_ICONERROR);
  // Only the two creation errors have a notice here. The states of a finished run give none, and
  // LotsImportEndQuestion speaks for them instead.
  EXPECT_FALSE(LotsImportCreateNotice(kLotsImportOk).has_value());
  EXPECT_FALSE(LotsImportCreateNotice(kLotsImportErrors).has_value());
}

TEST_F(LotsImporterTest, ReportDeletedAfterACleanRunAndKeptWithItsQuestionOtherwise) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> ids;
    bool kept;
    const char* question;
    const char* caption;
  };
  const Case cases[] = {
      {"no finding", {}, false, nullptr, nullptr},
      {"warnings only", {-11002}, true, "Wyświetlić plik z raportem ?", "Import został przeprowadzony"},
      {"a warning then an error", {-11002, 11017}, true, "Wykryto błędy. Wyświetlić plik z raportem ?",
       "Import nie może zostać przeprowadzony"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImporter importer(Options(), *scene.Group);
    ASSERT_EQ(importer.ReportPath(), files / "raport.rap");
    EXPECT_FALSE(importer.ReportIsTemporary());
    EXPECT_TRUE(platform::FileExists(files / "raport.rap")) << "made empty at creation";
    for (std::int32_t id : c.ids) importer.ReportError(id, "9");
    // The report's fate is settled here, from the messages written so far: with none the file is
    // deleted, with a warning or an error it stays.
    EXPECT_TRUE(importer.FreeTempFiles());
    EXPECT_EQ(platform::FileExists(files / "raport.rap"), c.kept);
    EXPECT_EQ(importer.ReportKept(), c.kept);
    EXPECT_TRUE(importer.SecondaryBytes().empty()) << "the inputs are released";
    const std::optional<TLotsImportNotice> q = LotsImportEndQuestion(importer.ErrorState());
    // A null question in the table stands for no question at all, which is what a clean run gives.
    ASSERT_EQ(q.has_value(), c.question != nullptr);
    if (q) {
      EXPECT_EQ(q->Text, c.question);
      EXPECT_EQ(q->Caption, c.caption);
      EXPECT_EQ(q->Flags, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    }
    // A report the user named stays after the importer.
    EXPECT_TRUE(importer.DiscardTemporaryReport());
    EXPECT_EQ(platform::FileExists(files / "raport.rap"), c.kept);
    // Clears the kept report between cases. Otherwise the third case would find the second one's
    // file, and the check that creation makes the report would prove nothing.
    platform::DeleteFile(files / "raport.rap");
  }
}

// The report dialog was cancelled: the report goes to a file of a unique
// name in the temporary folder, offered as usual and removed afterwards.
TEST_F(LotsImporterTest, CancelledReportDialogLeavesNoFileBehind) {
  // A temporary folder of the test's own makes exact file counts possible. It is declared before
  // the variable that points to it, so it outlives that setting.
  ScratchFolder temp;
  EnvValue tmpdir("TMPDIR", temp.Path());
  {
    TLotsImporter clean(Options(""), *scene.Group);
    ASSERT_EQ(clean.ErrorState(), kLotsImportOk);
    EXPECT_TRUE(clean.ReportIsTemporary());
    EXPECT_EQ(FolderNames(platform::TempFolder()).size(), 1u);
    EXPECT_TRUE(clean.FreeTempFiles());
    EXPECT_FALSE(clean.ReportKept());
  }
  EXPECT_TRUE(FolderNames(platform::TempFolder()).empty());

  std::string offered;
  {
    // Both importers are alive at once, so their report names must differ while both files exist.
    TLotsImporter first(Options(""), *scene.Group);
    TLotsImporter second(Options(""), *scene.Group);
    ASSERT_EQ(first.ErrorState(), kLotsImportOk);
    ASSERT_EQ(second.ErrorState(), kLotsImportOk);
    EXPECT_NE(first.ReportPath(), second.ReportPath());
    const std::string name = platform::ExtractFileName(first.ReportPath());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // name like x_tv_1.rap would give npos.
    EXPECT_EQ(name.rfind("tv_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".rap") << name;
    EXPECT_EQ(platform::ExtractFileDir(first.ReportPath()), platform::TempFolder());
    first.ReportError(11006, "5-1");
    EXPECT_TRUE(first.FreeTempFiles());
    // Kept for viewing while the importer lives, with its message.
    offered = first.ReportPath();
    EXPECT_TRUE(first.ReportKept());
    EXPECT_EQ(ScratchFolder::Get(offered), Utf8ToCp1250("Punkt 5-1 istnieje i nie można go zmodyfikować\r\n"));
    EXPECT_TRUE(LotsImportEndQuestion(first.ErrorState()).has_value());
    // Discarding comes after the question, since the user may still want to view the file.
    // FreeTempFiles alone keeps a report with findings, even a temporary one.
    EXPECT_TRUE(first.DiscardTemporaryReport());
    EXPECT_FALSE(platform::FileExists(offered));
    // The warning matters: a report without findings is deleted as a clean one, so only with a
    // finding does this show that the destructor removes a temporary report that would otherwise
    // be kept.
    second.ReportError(-11002, "7-1");
    // The second is left to its destructor, FreeTempFiles not called.
  }
  EXPECT_TRUE(FolderNames(platform::TempFolder()).empty());

  // A temporary report that cannot be made is a creation error.
  EnvValue missing("TMPDIR", "/proc/tolvika-no-such-folder");
  // Ordinary folders and files cannot be created under /proc, so making the report fails there
  // even for root.
  TLotsImporter failed(Options(""), *scene.Group);
  EXPECT_EQ(failed.ErrorState(), kLotsImportCannotOpen);
  EXPECT_FALSE(failed.ReportKept());
}

TEST_F(LotsImporterTest, LockTableColumnsCountCharactersAndNameTheHolders) {
  ScratchFolder users;
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(7, "zofia", "Zofia Zielińska");
  editor.AddUser(8, "adam", "Adam Nowak");
  ASSERT_EQ(editor.Save(users.Path() + "/users.dat"), kUsersOk);
  // The user manager is shared by the whole process, so it is emptied before loading and again at
  // the end, to keep these users out of other tests.
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(users.Path() + "/users.dat"), kUsersOk);

  // The last number has four characters but six bytes in UTF-8, so padding counted in bytes would
  // shift its row by two.
  const std::vector<std::string> batch = {"12-1", "12-2", "ąę-3"};
  TObjList found;
  // The first value is a zero-based index into the batch and the second a user number: 1 and 7
  // give 12-2 held by Zofia Zielińska.
  found.Add(new TErrorElem(1, 7));
  found.Add(new TErrorElem(2, 8));
  found.Add(new TErrorElem(9, 7));  // outside the batch: the holder still listed
  {
    TLotsImporter importer(Options(), *scene.Group);
    importer.ReportLocked(TLockTableKind::Lots, batch, found);
    // The batch holds one point while the same list has indexes 1, 2 and 9, so all three rows come
    // out with a blank number and only the holder.
    importer.ReportLocked(TLockTableKind::Points, {"5-1"}, found);
    EXPECT_EQ(importer.ErrorState(), kLotsImportErrors);
    EXPECT_TRUE(importer.FreeTempFiles());
  }
  UserManager().Clear();
  UserManager().Loaded = false;
  // Both columns are right-aligned, ending at characters 20 and 40. For 12-2 that is 16 spaces and
  // 4 characters, then 25 spaces and the 15 of Zofia Zielińska; Adam Nowak has 10, so 30 spaces go
  // before it. The headings follow the same rule: 13 + 7, then 12 + 28.
  const std::string s12(12, ' '), s13(13, ' '), s14(14, ' '), s15(15, ' '), s16(16, ' '), s20(20, ' '),
      s25(25, ' '), s30(30, ' ');
  const std::string expected =
      "Poniższe działki są zablokowane\r\n" +
      s13 + "Działka" + s12 + "Użytkownik blokujący działkę\r\n" +
      s16 + "12-2" + s25 + "Zofia Zielińska\r\n" +
      s16 + "ąę-3" + s30 + "Adam Nowak\r\n" +
      s20 + s25 + "Zofia Zielińska\r\n" +
      "Poniższe punkty są zablokowane\r\n" +
      s15 + "Punkt" + s14 + "Użytkownik blokujący punkt\r\n" +
      s20 + s25 + "Zofia Zielińska\r\n" +
      s20 + s30 + "Adam Nowak\r\n" +
      s20 + s25 + "Zofia Zielińska\r\n";
  EXPECT_EQ(ScratchFolder::Get(files / "raport.rap"), Utf8ToCp1250(expected));
}

// A report line that cannot be written is not lost silently: the importer
// remembers it and the command's question says so.
TEST_F(LotsImporterTest, FailedReportWriteReachesTheQuestion) {
  TLotsImporter importer(Options(), *scene.Group);
  {
    // The fault covers the first message only and ends with the block.
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "raport.rap"});
    importer.ReportError(11006, "5-1");
  }
  // Writing would work again by now, but after one failed line the report takes no more, so a
  // reader never gets a list with a hole in it. The message still counts towards the error state.
  importer.ReportError(11006, "5-2");
  EXPECT_EQ(importer.ErrorState(), kLotsImportErrors);
  EXPECT_TRUE(importer.ReportWriteFailed());
  EXPECT_EQ(importer.ReportErrorCode(), platform::kErrorDiskFull);
  EXPECT_TRUE(importer.FreeTempFiles());
  EXPECT_EQ(ScratchFolder::Get(files / "raport.rap"), "") << "no line after a gap";
  // The failed write puts a sentence on a line of its own before the usual question; the caption
  // still follows the error state alone.
  const std::optional<TLotsImportNotice> q = LotsImportEndQuestion(importer.ErrorState(), importer.ReportWriteFailed());
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->Text,
            "Nie wszystkie komunikaty zapisano w pliku z raportem.\r\nWykryto błędy. Wyświetlić plik z raportem ?");
  EXPECT_EQ(q->Caption, "Import nie może zostać przeprowadzony");
}

// Both passes run over the bytes read at creation: a file changed or removed
// on disk afterwards changes nothing the importer holds.
TEST_F(LotsImporterTest, InputsAreReadOnceAtCreation) {
  // The lone byte B9 is valid in code page 1250 but not as UTF-8, so the comparison below shows
  // that the importer hands out the bytes unconverted.
  const std::string primary = files.Put("pierwotny.txt", std::string("\xB9\r\n", 3));
  TLotsImportOptions o = Options();
  o.PrimaryName = primary;
  TLotsImporter importer(o, *scene.Group);
  ASSERT_EQ(importer.ErrorState(), kLotsImportOk);
  EXPECT_TRUE(importer.HasPrimary());
  // One input is overwritten and the other deleted while the importer lives, so reading either
  // again would show up as changed or absent content.
  files.Put("wtorny.txt", "zmieniony");
  ASSERT_TRUE(platform::DeleteFile(primary));
  EXPECT_EQ(importer.SecondaryBytes(), kBlock);
  EXPECT_EQ(importer.PrimaryBytes(), std::string("\xB9\r\n", 3));
  EXPECT_EQ(importer.Resolution(), 100);
}

}  // namespace lotsimporter_test
