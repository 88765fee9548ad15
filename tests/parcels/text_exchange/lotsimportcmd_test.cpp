// "Import działek" as the user runs it: the refusals before anything is
// read (rights, a read-only base, the land-use file, the importer's
// creation), the questions that end an import with errors or warnings
// only, the report of a cancelled report dialog offered and then removed,
// a failure half-way told as a base changed in part, an exception in a
// stage releasing everything, no temporary file left by any run, and the
// example set's parcels exported and imported into an empty base.
#include "parcels/text_exchange/lotsimportcmd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "platform/files/paths.h"
#include "common/env_value.h"
#include "common/fail.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/users/users.h"
#include "mkexamples/exampleset.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/export_fakes.h"
#include "parcels/text_exchange/lotexport.h"
#include "parcels/text_exchange/lotsimportwnd.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace lotsimportcmd_test {

using namespace platform;

// Flags are compared as a whole number, so a box with the right text but another icon or set of
// buttons still fails its test.
constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;
constexpr unsigned kQuestionBox = MB_YESNOCANCEL | MB_ICONQUESTION;

struct TMessage {
  std::string Text, Caption;
  unsigned Flags = 0;
  // Comparing whole vectors of messages relies on this: a further box, a missing one or a wrong
  // caption all show as inequality.
  bool operator==(const TMessage&) const = default;
};

// gtest finds this through the namespace of TMessage and prints texts on a mismatch instead of raw
// bytes.
std::ostream& operator<<(std::ostream& Out, const TMessage& M) {
  return Out << "{" << M.Text << " | " << M.Caption << " | " << M.Flags << "}";
}

// Stands in for the user during a run: questions get the preset Answer, and what was shown is kept
// for the test to compare afterwards. The progress calls can be made to throw, which raises an
// exception from inside the importing pass.
class TRecordingUi : public TLotsImportUi {
 public:
  int Message(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    Messages.push_back({Text, Caption, Flags});
    // The whole mask is compared because the button choice is a number, not a set of independent
    // bits: MB_OKCANCEL is 1 and MB_YESNOCANCEL is 3, so a plain nonzero test would take the
    // former for a question. MB_OK gives 0 here and so IDOK.
    return (Flags & MB_YESNOCANCEL) == MB_YESNOCANCEL ? Answer : IDOK;
  }
  void ViewReport(const std::string& Path) override {
    Viewed.push_back(Path);
    // Read at the moment of viewing, since a temporary report is already deleted when the command
    // returns.
    ViewedBytes.push_back(ScratchFolder::Get(Path));
  }
  void Hourglass(bool On) override { Cursor.push_back(On); }
  void Show(const std::string&, std::int32_t) override {
    // Throws before counting, so Shown holds just the windows that really came up.
    if (ThrowAtShow) throw std::runtime_error("Awaria testowa");
    ++Shown;
  }
  void Position(std::int32_t) override {
    // Raises at the first move of the bar, which the import makes at the 100th point or parcel.
    if (ThrowAtPosition) throw std::runtime_error("Awaria testowa");
  }
  void Hide() override { ++Hidden; }

  // With the default answer no report is opened; a test that wants ViewReport called sets IDYES.
  int Answer = IDNO;
  bool ThrowAtShow = false, ThrowAtPosition = false;
  std::vector<TMessage> Messages;
  std::vector<std::string> Viewed, ViewedBytes;
  std::vector<bool> Cursor;
  int Shown = 0, Hidden = 0;
};

// A parcel block whose ring corners are new points "number X Y".
std::string Block(const std::string& Number, const std::string& LotLine,
                  const std::vector<std::pair<std::string, std::pair<double, double>>>& Corners) {
  // Pads the number on the left to 26 columns: "7-1" gets 23 spaces. The min keeps the unsigned
  // subtraction from wrapping round for a number longer than 26 characters, which then gets no
  // padding.
  std::string s = std::string(26 - std::min<std::size_t>(26, Number.size()), ' ') + Number + "\r\n";
  // The count includes the closing repeat of the first corner, so a square's four corners are
  // announced as 5 lines.
  s += LotLine + "\r\n" + std::to_string(Corners.size() + 1) + "\r\n";
  const auto line = [](const auto& c) {
    // std::to_string writes six decimals, 100 becoming "100.000000"; a corner given more finely
    // would reach the file rounded.
    return c.first + " " + std::to_string(c.second.first) + " " + std::to_string(c.second.second) + "\r\n";
  };
  for (const auto& c : Corners) s += line(c);
  // Closes the ring. Corners must hold at least one entry, as front() of an empty vector is
  // undefined.
  s += line(Corners.front());
  return s;
}

// A square of side 10 with (X, Y) as its lower left corner, going up, right and down: prefix "5"
// at (0, 100) gives 5-1 at (0, 100) and 5-3 at (10, 110). The parcel line "0 0" leaves the inner
// point to the import.
std::string Square(const std::string& Number, const std::string& Prefix, double X, double Y) {
  return Block(Number, "0 0",
               {{Prefix + "-1", {X, Y}}, {Prefix + "-2", {X, Y + 10}}, {Prefix + "-3", {X + 10, Y + 10}},
                {Prefix + "-4", {X + 10, Y}}});
}

// The users file of the test: user 7 with Rights.
void SetRights(const std::string& Folder, std::uint32_t Rights) {
  // The rights go through a file, saved and loaded again, so the command sees them as the user
  // manager reads them. An ASSERT that fails here leaves just this helper; the calling test goes
  // on.
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(7, "zofia", "Zofia Zielińska");
  editor.SetRights(7, Rights);
  ASSERT_EQ(editor.Save(Folder + "/users.dat"), kUsersOk);
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(Folder + "/users.dat"), kUsersOk);
}

// The user manager outlives a single test, so its state has to be dropped by hand. With no users
// loaded the command does not refuse: the tests that skip SetRights import in this state.
void ClearRights() {
  UserManager().Clear();
  UserManager().Loaded = false;
}

// The scene's main group with land-contour codes; every temporary file of
// a run goes to Temp.
class LotsImportCmdTest : public ::testing::Test {
 protected:
  // Users, import folder and exchange directory live outside the fixture. They are reset here as
  // well as in the destructor, so a test does not depend on what ran before it.
  LotsImportCmdTest() : scene(kLotsMainWithCodes) {
    EnsureApplication();
    ClearRights();
    TLotsImportWnd::ResetImportFolder();
    ResetExchangeDirectory();
    // Giving the run a temporary folder of its own lets Run demand that it is empty afterwards,
    // whatever other programs keep in the system's.
    tmpdir = std::make_unique<EnvValue>("TMPDIR", temp.Path());
  }
  ~LotsImportCmdTest() override {
    ClearRights();
    TLotsImportWnd::ResetImportFolder();
    ResetExchangeDirectory();
  }

  using TFill = std::function<void(TLotsImportWnd&)>;
  using TThen = std::function<void(TScriptedResponder&)>;

  // The command with the window filled by Fill (OK pressed after it unless
  // it pressed a button itself), the report dialog answered with Report
  // (none: cancelled) and Then's answers after them; Window false: the
  // command ends before its window.
  TLotsImportRun Run(const TFill& Fill, const std::optional<std::string>& Report, const TThen& Then = nullptr,
                     bool Window = true) {
    TScriptedResponder responder(Fail);
    if (Window) {
      responder.AnswerForm(
          [Fill](TForm& form) {
            // The cast is to a reference, so a form of another class raises std::bad_cast instead
            // of being filled wrongly.
            auto& w = dynamic_cast<TLotsImportWnd&>(form);
            // Without Fill the window keeps its initial fields and is accepted as it is, which is
            // how the case of a missing secondary file comes about.
            if (Fill) Fill(w);
            // A window already closed by Fill has a modal result and must not get a second click.
            if (w.ModalResult() == mrNone) w.OkBtn->Click();
          },
          "Import działek");
      // Answers are scripted in the order the command asks. In the land-use case the first file
      // name is the report's and the second, added by Then, is the code file's.
      if (Report)
        responder.AnswerFileName(*Report);
      else
        responder.AnswerCancel();
    }
    if (Then) Then(responder);
    const TLotsImportRun run = RunLotsImport(*scene.Group, operats, ui);
    // An answer left over means that the command ended before a dialog it was expected to open.
    EXPECT_EQ(responder.Pending(), 0);
    // Checked after each call of Run, so failed, refused and raising imports are held to it as
    // much as successful ones.
    EXPECT_TRUE(FolderNames(platform::TempFolder()).empty()) << "a temporary file was left";
    // The locks went back.
    EXPECT_EQ(scene.Group->Base().Points.LockDepth, 0);
    // A depth above zero would mean a transaction left open by one of the paths out of the
    // command.
    EXPECT_EQ(scene.Group->Base().Lots.LockDepth, 0);
    return run;
  }

  // The path is copied into the lambda, which runs later, when the window opens inside the
  // command.
  TFill Secondary(const std::string& Path) {
    return [Path](TLotsImportWnd& w) { w.Secondary->SetText(Path); };
  }

  // Asks the base itself, so a test learns what was stored and not what the run reported. A parcel
  // archived by a replacement is not found.
  bool HasLot(const std::string& Number) {
    TLotClass l;
    return scene.Group->LotsService().FindLotEx(Number, l, true);
  }

  TLotsScene scene;
  ScratchFolder files;
  ScratchFolder users;
  ScratchFolder temp;
  // Declared after temp and so destroyed before it: the variable is let go while the folder it
  // names still exists.
  std::unique_ptr<EnvValue> tmpdir;
  TOperatService operats;  // closed
  TRecordingUi ui;
};

TEST_F(LotsImportCmdTest, RefusalsEndTheCommandWithTheirMessageAndWriteNothing) {
  const std::string secondary = files.Put("wtorny.txt", Square("7-1", "5", 0, 100));
  const std::string other = files.Put("kody.txt", "7 Ps\r\n");
  const std::string report = files / "ImpDzial.rap";
  // Each rights case clears one bit of this value and keeps the others, so the refusal can come
  // from that right alone: kAll is 0x1300, and without 0x0200 it is 0x1100.
  constexpr std::uint32_t kAll = 0x0100 | 0x0200 | 0x1000;
  struct Case {
    const char* name;
    std::uint32_t rights;
    bool readOnly;
    // False for the refusals that come before the window; Run then scripts no dialogs, and an
    // expected answer would be left pending.
    bool window;
    TFill fill;
    TThen then;
    TMessage message;
  };
  // The first three refusals need nothing from the window. The others depend on its fields, so
  // they come after it, and after the report dialog too, whose answer Run scripts and requires to
  // be used.
  const Case cases[] = {
      {"no import right", kAll & ~0x0200u, false, false, nullptr, nullptr,
       {"Użytkownik nie posiada prawa importu", "", kStopBox}},
      {"no right to modify the base", kAll & ~0x0100u, false, false, nullptr, nullptr,
       {"Użytkownik nie posiada prawa modyfikacji bazy działek", "", kStopBox}},
      {"a read-only base", kAll, true, false, nullptr, nullptr,
       {"Baza otwarta tylko do odczytu", "Nie można dokonać importu", kStopBox}},
      {"coordinates may move without the special right", kAll & ~0x1000u, false, true,
       [secondary](TLotsImportWnd& w) {
         w.Secondary->SetText(secondary);
         // The special right matters once coordinates may change: this option together with a
         // displacement of 0.5 asks for it, while an import without them does not reach this
         // message.
         w.Coordinates->Click();
         w.Displacement->SetText("0.5");
       },
       nullptr, {"Użytkownik nie posiada praw specjalnych dla bazy działek", "", kStopBox}},
      {"a land-use file of another name", kAll, false, true,
       [secondary](TLotsImportWnd& w) {
         w.Secondary->SetText(secondary);
         // This option makes the command ask for a code file. The one given exists and has a line
         // in it, so it is the name that gets it refused.
         w.OldLandsNumbers->Click();
       },
       [other](TScriptedResponder& r) { r.AnswerFileName(other); },
       {"Nie wybrano pliku kody_uz1 lub kody_uz", "", kStopBox}},
      {"no secondary file", kAll, false, true, nullptr, nullptr,
       {"Nie podano pliku wejściowego", "Nie można dokonać importu", kStopBox}},
      {"an input that cannot be opened", kAll, false, true,
       [secondary, this](TLotsImportWnd& w) {
         w.Secondary->SetText(secondary);
         // Names a file that was not created; the secondary one is sound, so the primary alone
         // stops the import.
         w.Primary->SetText(files / "brak.txt");
       },
       nullptr, {"Błąd podczas otwierania pliku(ów)", "Nie można dokonać importu", kStopBox}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRights(users.Path(), c.rights);
    // Set in each pass, so the read-only case does not carry over into the ones after it.
    scene.Group->Base().ReadOnly = c.readOnly;
    ui.Messages.clear();
    const TLotsImportRun run = Run(c.fill, report, c.then, c.window);
    EXPECT_FALSE(run.Ran);
    // Exactly one message is expected: a refusal followed by a further box or question fails here.
    EXPECT_EQ(ui.Messages, std::vector<TMessage>{c.message});
    EXPECT_TRUE(ui.Viewed.empty());
    EXPECT_FALSE(HasLot("7-1"));
    EXPECT_FALSE(FileExists(report)) << "no report is made before the importer";
  }
  scene.Group->Base().ReadOnly = false;
}

TEST_F(LotsImportCmdTest, ErrorsAndWarningsOnlyEndWithTheirQuestion) {
  // A broken point line: an error, nothing written. A comb of 26 teeth
  // given at 0,0: its inner point cannot be placed, a warning only, and the
  // parcel is written.
  std::string broken = Square("7-1", "5", 0, 100);
  // Puts a letter in front of the X, "5-2 0.000000 ..." becoming "5-2 x0.000000 ...", so the
  // coordinate no longer reads as a number.
  broken.replace(broken.find("5-2 "), 4, "5-2 x");
  // A spine one unit wide along X = 0 with 26 teeth reaching to X = 10. The mean X of the 106
  // corners is about 5.4, where a vertical line cuts each tooth twice: 52 crossings, above the 50
  // that can still be placed.
  std::vector<std::pair<std::string, std::pair<double, double>>> comb{{"6-0", {0, 0}}};
  // Numbers the corners on from 6-0 without a gap, four a tooth: the teeth take 6-1 to 6-104 and
  // the last corner is 6-105. A repeated number would give one point two positions.
  int n = 1;
  for (int i = 0; i < 26; ++i) {
    comb.push_back({"6-" + std::to_string(n++), {10, 2.0 * i}});
    comb.push_back({"6-" + std::to_string(n++), {10, 2.0 * i + 1}});
    comb.push_back({"6-" + std::to_string(n++), {1, 2.0 * i + 1}});
    comb.push_back({"6-" + std::to_string(n++), {1, 2.0 * i + 2}});
  }
  comb.push_back({"6-" + std::to_string(n++), {0, 52}});
  const std::string warned = Block("7-2", "0 0", comb);
  // A sound parcel, then one whose point has a Y the base's check would
  // call damaged: an error, neither parcel written.
  std::string farOut = Square("7-2", "6", 20, 100);
  // Replaces the whole point line up to its line end. X stays right at 20 and 5.8e306 is still a
  // finite double, so the line can be read as numbers and it is the range check that has to stop
  // it.
  farOut.replace(farOut.find("6-2 "), farOut.find("\r\n", farOut.find("6-2 ")) - farOut.find("6-2 "),
                 "6-2 20 5.8e306");
  // The sound parcel goes first, so finding it absent afterwards shows that the whole file is
  // checked before anything is written.
  farOut = Square("7-1", "5", 0, 100) + farOut;
  struct Case {
    const char* name;
    std::string file;
    int answer;
    TMessage question;
    std::int32_t state;
    bool written;
  };
  const Case cases[] = {
      {"errors", broken, IDYES,
       {"Wykryto błędy. Wyświetlić plik z raportem ?", "Import nie może zostać przeprowadzony", kQuestionBox},
       kLotsImportErrors, false},
      {"a coordinate out of range", farOut, IDNO,
       {"Wykryto błędy. Wyświetlić plik z raportem ?", "Import nie może zostać przeprowadzony", kQuestionBox},
       kLotsImportErrors, false},
      {"warnings only", warned, IDNO,
       {"Wyświetlić plik z raportem ?", "Import został przeprowadzony", kQuestionBox}, kLotsImportWarnings, true},
  };
  // The cases share one base. The one that writes stands last, so the earlier ones look for their
  // parcels in a base still unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui = TRecordingUi();
    ui.Answer = c.answer;
    // A report named after the case, so that FileExists cannot be satisfied by the file of an
    // earlier one.
    const std::string report = files / (std::string(c.name) + ".rap");
    const TLotsImportRun run = Run(Secondary(files.Put("wtorny.txt", c.file)), report);
    EXPECT_TRUE(run.Ran);
    EXPECT_EQ(run.State, c.state);
    EXPECT_FALSE(run.ChangedInPart);
    EXPECT_EQ(ui.Messages, std::vector<TMessage>{c.question});
    EXPECT_EQ(ui.Viewed, c.answer == IDYES ? std::vector<std::string>{report} : std::vector<std::string>{});
    EXPECT_TRUE(FileExists(report)) << "a report with messages stays";
    // The warned file holds 7-2 and no 7-1, hence the choice of number. Wrapping the literal in
    // std::string makes this a comparison of texts, not of pointers.
    EXPECT_EQ(HasLot(c.name == std::string("warnings only") ? "7-2" : "7-1"), c.written);
    EXPECT_EQ(HasLot("7-2"), c.written);
    // The hourglass goes on once and off once, in that order, also when the check ends the import
    // early.
    EXPECT_EQ(ui.Cursor, (std::vector<bool>{true, false}));
    if (c.file == farOut) {
      const Bytes text = ReadBytes(report);
      // The report is in code page 1250 and is turned into UTF-8 to match the literal. It has to
      // quote the faulty line as it stood in the file.
      EXPECT_NE(Cp1250ToUtf8(std::string(text.begin(), text.end()))
                    .find("Współrzędna poza dopuszczalnym zakresem\r\n  Linia: 6-2 20 5.8e306"),
                std::string::npos);
    }
  }
}

TEST_F(LotsImportCmdTest, ACleanImportShowsNothingAndLeavesNoReport) {
  const std::string report = files / "ImpDzial.rap";
  const TLotsImportRun run =
      Run(Secondary(files.Put("wtorny.txt", Square("7-1", "5", 0, 100) + Square("7-2", "6", 20, 100))), report);
  EXPECT_EQ(run.State, kLotsImportOk);
  EXPECT_TRUE(ui.Messages.empty());
  // The path was chosen in the dialog, yet a report without messages does not stay on the disk.
  EXPECT_FALSE(FileExists(report));
  EXPECT_TRUE(HasLot("7-1"));
  EXPECT_TRUE(HasLot("7-2"));
  EXPECT_EQ(ui.Shown, 1);
  EXPECT_EQ(ui.Hidden, 1);
}

// A parcel listed twice passes the check and is added once.
TEST_F(LotsImportCmdTest, TheSameParcelListedTwiceIsImportedOnce) {
  const std::string report = files / "ImpDzial.rap";
  const TLotsImportRun run =
      Run(Secondary(files.Put("wtorny.txt", Square("7-1", "5", 0, 100) + Square("7-1", "5", 0, 100))), report);
  EXPECT_EQ(run.State, kLotsImportOk) << ScratchFolder::Get(report);
  EXPECT_TRUE(HasLot("7-1"));
  // The scene's three parcels and the new one; a second record for 7-1 would make 5.
  EXPECT_EQ(scene.Group->Base().LotCount(), 4);
}

// 2-1 divided along its diagonal 1-1 / 1-3: the primary file names 2-1, the
// secondary gives the two halves; 2-1 is archived and the halves added.
TEST_F(LotsImportCmdTest, AReplacementArchivesTheOldParcelAndAddsItsSuccessors) {
  // Names ring points by number alone, which takes them as stored in the base, so both halves
  // share the corners 1-1 and 1-3 without repeating coordinates. Number must not exceed 26
  // characters here, as the padding is not clamped.
  const auto block = [](const std::string& Number, const std::vector<std::string>& Ring) {
    std::string s = std::string(26 - Number.size(), ' ') + Number + "\r\n0 0\r\n" + std::to_string(Ring.size() + 1) + "\r\n";
    for (const std::string& n : Ring) s += n + "\r\n";
    return s + Ring.front() + "\r\n";
  };
  const std::string primary = files.Put("pierwotny.txt", block("2-1", {"1-1", "1-2", "1-3", "1-4"}));
  const std::string secondary =
      files.Put("wtorny.txt", block("2-4", {"1-1", "1-2", "1-3"}) + block("2-5", {"1-1", "1-3", "1-4"}));
  const std::string report = files / "ImpDzial.rap";
  const TLotsImportRun run = Run(
      [&](TLotsImportWnd& w) {
        w.Primary->SetText(primary);
        w.Secondary->SetText(secondary);
      },
      report);
  EXPECT_EQ(run.State, kLotsImportOk) << ScratchFolder::Get(report);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_FALSE(HasLot("2-1"));
  EXPECT_TRUE(HasLot("2-4"));
  EXPECT_TRUE(HasLot("2-5"));
  // Three parcels, less the archived 2-1, plus its two successors: 3 - 1 + 2 = 4.
  EXPECT_EQ(scene.Group->Base().LotCount(), 4);
}

// Cancelling the report dialog: the import goes on with a report of its
// own, offered as usual and removed afterwards.
TEST_F(LotsImportCmdTest, ACancelledReportDialogLeavesNoFileBehind) {
  std::string broken = Square("7-1", "5", 0, 100);
  broken.replace(broken.find("5-2 "), 4, "5-2 x");
  ui.Answer = IDYES;
  const TLotsImportRun run = Run(Secondary(files.Put("wtorny.txt", broken)), std::nullopt);
  EXPECT_EQ(run.State, kLotsImportErrors);
  EXPECT_TRUE(run.ReportWasTemporary);
  // ASSERT, because the lines below index the first element.
  ASSERT_EQ(ui.Viewed.size(), 1u);
  EXPECT_EQ(ui.Viewed[0], run.ReportPath);
  // Looks at the bytes kept by ViewReport; the file itself is gone by now, as the next check
  // shows.
  EXPECT_NE(ui.ViewedBytes[0].find(Utf8ToCp1250("Błąd struktury importowanych danych")), std::string::npos);
  EXPECT_FALSE(FileExists(run.ReportPath));
  // The input is the sole file in the user's folder, so the substitute report was not put beside
  // it.
  EXPECT_EQ(FolderNames(files.Path()), std::vector<std::string>{"wtorny.txt"});
}

// The third parcel's ring cannot be written: the two before it and every
// point stay, the report lists them, and the question says that the base
// was changed in part and names the report.
TEST_F(LotsImportCmdTest, AFailureHalfWayIsToldAsABaseChangedInPart) {
  std::string file;
  for (int i = 0; i < 4; ++i)
    file += Square("7-" + std::to_string(i + 1), std::to_string(5 + i), 20.0 * i, 100);
  const std::string report = files / "ImpDzial.rap";
  ui.Answer = IDYES;
  TLotsImportRun run;
  {
    // Strikes the third write to the file with this name. Each new parcel writes its ring there
    // once, so 7-1 and 7-2 get through and 7-3 fails. The scope ends before the checks, which then
    // work on the base without a fault armed.
    FaultScope fault({FaultOp::Write, 3, false, "Polaczen"});
    run = Run(Secondary(files.Put("wtorny.txt", file)), report);
    EXPECT_TRUE(FaultStruck());
  }
  EXPECT_EQ(run.State, kLotsImportErrors);
  EXPECT_TRUE(run.ChangedInPart);
  EXPECT_TRUE(HasLot("7-1"));
  EXPECT_TRUE(HasLot("7-2"));
  EXPECT_FALSE(HasLot("7-3"));
  EXPECT_FALSE(HasLot("7-4"));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Caption, "Import przerwany");
  EXPECT_EQ(ui.Messages[0].Flags, kQuestionBox);
  EXPECT_NE(ui.Messages[0].Text.find("zmianie części bazy"), std::string::npos) << ui.Messages[0].Text;
  EXPECT_NE(ui.Messages[0].Text.find(report), std::string::npos);
  // The wording for an import that did not take place would mislead here, since part of it is
  // already in the base.
  EXPECT_EQ(ui.Messages[0].Text.find("Import nie może zostać przeprowadzony"), std::string::npos);
  ASSERT_EQ(ui.Viewed, std::vector<std::string>{report});
  const std::string bytes = ui.ViewedBytes[0];
  // Searches for a stretch of plain ASCII, which has the same bytes in code page 1250 and UTF-8
  // and needs no conversion.
  EXPECT_NE(bytes.find("importowanej dzia"), std::string::npos);
  // The title must be followed directly by 7-1 and 7-2, the two parcels found in the base above.
  EXPECT_NE(bytes.find(Utf8ToCp1250("Działki zapisane przed błędem:") + "\r\n  7-1\r\n  7-2\r\n"), std::string::npos);
  EXPECT_NE(bytes.find(Utf8ToCp1250("Punkty zapisane przed błędem:") + "\r\n  5-1\r\n"), std::string::npos);
}

// A stage that raises: every lock and temporary file goes, the report keeps
// the cause and what was written before it, and the messages say so.
TEST_F(LotsImportCmdTest, AnExceptionInAStageReleasesEverything) {
  // 25 squares: the bar moves at the 100th point, before it is written.
  std::string many;
  // 25 squares of 4 corners make 100 points, and points are written before parcels. The exception
  // at the 100th therefore leaves 99 points, 100-1 to 124-3, and no parcel.
  for (int i = 0; i < 25; ++i) many += Square("8-" + std::to_string(i + 1), std::to_string(100 + i), 20.0 * i, 100);
  struct Case {
    const char* name;
    bool atShow;
    std::string file;
    bool changedInPart;
  };
  const Case cases[] = {
      {"before any change", true, Square("7-1", "5", 0, 100), false},
      {"after 99 points", false, many, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui = TRecordingUi();
    ui.ThrowAtShow = c.atShow;
    ui.ThrowAtPosition = !c.atShow;
    const std::string report = files / (std::string(c.name) + ".rap");
    const TLotsImportRun run = Run(Secondary(files.Put("wtorny.txt", c.file)), report);
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(run.Raised);
    EXPECT_EQ(*run.Raised, "Awaria testowa");
    EXPECT_FALSE(run.ReleaseFailed);
    EXPECT_EQ(run.State, kLotsImportErrors);
    EXPECT_EQ(run.ChangedInPart, c.changedInPart);
    // Two boxes in a fixed order: the text of the exception, then the usual closing question,
    // whose caption depends on whether the base was changed.
    ASSERT_EQ(ui.Messages.size(), 2u);
    EXPECT_EQ(ui.Messages[0], (TMessage{"Awaria testowa", "Błąd", kStopBox}));
    EXPECT_EQ(ui.Messages[1].Caption, c.changedInPart ? "Import przerwany" : "Import nie może zostać przeprowadzony");
    const std::string bytes = ScratchFolder::Get(report);
    // Position 0 means that the cause opens the report, ahead of the list of what was written.
    EXPECT_EQ(bytes.find("Import przerwany: Awaria testowa\r\n"), 0u);
    // The search result is turned into a bool and compared, so the list of points must be there
    // after a partial change and absent when nothing was written.
    EXPECT_EQ(bytes.find(Utf8ToCp1250("Punkty zapisane przed błędem:") + "\r\n  100-1\r\n") != std::string::npos,
              c.changedInPart);
    EXPECT_FALSE(HasLot("7-1"));
    EXPECT_FALSE(HasLot("8-1"));
    EXPECT_EQ(ui.Cursor, (std::vector<bool>{true, false}));
  }
}

// --- Round trip over the example set ------------------------------------------------------

// The example base's active parcels exported with every field and imported
// into an empty base give the same parcels and rings.
TEST(LotsImportRoundTrip, TheExampleSetsParcelsComeBackIntoAnEmptyBase) {
  EnsureApplication();
  ClearRights();
  export_fakes::TExampleBase example;
  const ScratchFolder& set = example.Set;
  TDataBase& source = *example.Base;
  ASSERT_EQ(source.Error, 0);
  TLotsService lots(source);
  TOperatService& operats = example.Operats;
  ASSERT_TRUE(operats.Opened);

  std::vector<std::int32_t> recNos;
  std::vector<TLotRecord> stored;
  export_fakes::ActiveLots(lots, recNos, stored);
  // Without this an empty example would pass, as the comparing loop below would have nothing to go
  // through.
  ASSERT_FALSE(stored.empty());
  const std::string path = set / "Dzialki.txt";
  {
    TBaseLotExportSource exportSource(source, lots, &operats);
    // An export that runs without trouble has nothing to say, so a message of any kind fails the
    // test with its text.
    struct : TExportUi {
      void Message(const std::string& Text, const std::string&, unsigned) override { ADD_FAILURE() << Text; }
      void ProgressShow(const std::string&, std::int32_t) override {}
      void ProgressPosition(std::int32_t) override {}
      void ProgressHide() override {}
    } exportUi;
    ASSERT_EQ(ExportLotsToFile(exportSource, recNos, TLotExportOptions{}, nullptr, path, exportUi).Outcome,
              TExportOutcome::Written);
  }

  // The empty base, with the example's number formats.
  ScratchFolder empty;
  // This unnamed base is built and destroyed within the statement, so the folder is released
  // before the next line opens a base there. Both take the number formats of the source, which the
  // exported parcel and point numbers follow.
  TDataBase(empty.Path(), 7, true, false, false, source.LotFormat, source.PointFormat);
  auto base = std::make_unique<TDataBase>(empty.Path(), 7, true, true, true, source.LotFormat, source.PointFormat);
  ASSERT_EQ(base->Error, 0);
  TConfig config;
  config.AllowJustificationChange = true;
  TFakeLotsView view;
  // Takes over the base; the pointer is empty from here on and the base is reached through
  // group.Base().
  TLotsDB group(std::move(base), kLotsMain, "", "ID", view, config, "Główna baza", "");

  // This test has no fixture, so it resets the remembered folders itself, here and after the run.
  TLotsImportWnd::ResetImportFolder();
  TRecordingUi ui;
  TLotsImportRun run;
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [path](TForm& form) {
          auto& w = dynamic_cast<TLotsImportWnd&>(form);
          w.Secondary->SetText(path);
          // Brings the documents in as well; the comparison of Document below depends on it.
          w.ImpOperat->Click();
          w.OkBtn->Click();
        },
        "Import działek");
    responder.AnswerFileName(set / "ImpDzial.rap");
    run = RunLotsImport(group, operats, ui);
    EXPECT_EQ(responder.Pending(), 0);
  }
  TLotsImportWnd::ResetImportFolder();
  ResetExchangeDirectory();
  ASSERT_TRUE(run.Ran);
  EXPECT_EQ(run.State, kLotsImportOk) << ScratchFolder::Get(set / "ImpDzial.rap");
  EXPECT_TRUE(ui.Messages.empty());

  // Equal counts, together with each stored number being found below, rule out surplus parcels in
  // the new base.
  EXPECT_EQ(group.Base().LotCount(), static_cast<std::int32_t>(stored.size()));
  TPointsService sourcePoints(source);
  for (const TLotRecord& s : stored) {
    SCOPED_TRACE(s.Number);
    TLotClass back;
    ASSERT_TRUE(group.LotsService().FindLotEx(s.Number, back, true));
    // Coordinates are compared exactly, without a tolerance: the text in between must carry enough
    // digits to give back the same double.
    EXPECT_EQ(back.Rec.X, s.X);
    EXPECT_EQ(back.Rec.Y, s.Y);
    EXPECT_EQ(back.Rec.NumberX, s.NumberX);
    EXPECT_EQ(back.Rec.NumberY, s.NumberY);
    EXPECT_EQ(back.Rec.Justification, s.Justification);
    EXPECT_EQ(back.Rec.Document, s.Document);
    EXPECT_EQ(back.Rec.RingCount, s.RingCount);
    TObjList was, now;
    ASSERT_TRUE(lots.ReadLotRing(s, kRingPoints, was));
    ASSERT_TRUE(group.LotsService().ReadLotRing(back.Rec, kRingPoints, now));
    // ASSERT, because the loop reads both lists with one index and a shorter one would be overrun.
    ASSERT_EQ(was.Count(), now.Count());
    for (std::int32_t i = 0; i < was.Count(); ++i) {
      const TPointRecord& a = was.ItemAs<TPointGClass>(i)->Rec;
      const TPointRecord& b = now.ItemAs<TPointGClass>(i)->Rec;
      // Points are compared place by place, so a ring with the same corners in another order or
      // from another starting point fails too.
      EXPECT_EQ(b.Number, a.Number) << i;
      EXPECT_EQ(b.X, a.X) << a.Number;
      EXPECT_EQ(b.Y, a.Y) << a.Number;
    }
  }
}

}  // namespace lotsimportcmd_test
