// The point export: its lines for the field choices of TPointFields, the
// points it leaves out and names, its progress and read locks, the file
// written under a temporary name and put in place only when finished (a
// cancel or a failed write leaves the old file and no temporary one), the
// window's enabling rules and keyboard, the command over a small base, and
// the example base's points exported and read back field by field.
#include "parcels/text_exchange/pointexport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "mkexamples/exampleset.h"
#include "parcels/text_exchange/exchange_fakes.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/export_fakes.h"
#include "parcels/text_exchange/pointlines.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace pointexport_test {

using namespace platform;
using exchange_fakes::Rec;
using export_fakes::Pad;
using export_fakes::TRecordingUi;

// Points by record number; records in Unreadable fail to read. Lock and
// unlock calls are logged in order; an unlock answers UnlockAnswer.
class TFakePointSource : public TPointExportSource {
 public:
  void LockPointFiles() override { Log.push_back("lock points"); }
  bool UnlockPointFiles() override {
    Log.push_back("unlock points");
    return UnlockAnswer;
  }
  bool ReadPoint(std::int32_t RecNo, TPointRecord& Point) override {
    auto it = Points.find(RecNo);
    if (it == Points.end() || Unreadable.contains(RecNo)) return false;
    Point = it->second;
    return true;
  }
  TOperatRefs* Documents() override { return DocumentsOpen ? &Docs : nullptr; }
  void LockDocumentFiles() override { Log.push_back("lock documents"); }
  bool UnlockDocumentFiles() override {
    Log.push_back("unlock documents");
    return true;
  }

  std::map<std::int32_t, TPointRecord> Points;
  std::set<std::int32_t> Unreadable;
  exchange_fakes::TFakeDocumentBase Docs{"1#ABC"};
  bool DocumentsOpen = true;
  bool UnlockAnswer = true;
  std::vector<std::string> Log;
};

TPointLineFields OldVersion() {
  TPointLineFields f;
  f.Reference = f.Align = f.Operat = false;
  return f;
}

TPointLineFields NoneTicked() {
  return TPointLineFields{false, false, false, false, false, false, false, false};
}

class PointExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A leader with justification 3, document 7 ("1#ABC").
    source_.Points[4] = Rec("12-3", 100.5, 200.25, 101, 201, 5, true, -3, 7);
    // A Polish letter (one code-page byte), no leader, no document.
    source_.Points[9] = Rec("Ząb-1", 1.25, -2, 1.25, -2, 0, false, 7, 0);
  }
  TExportResult Export(const std::vector<std::int32_t>& RecNos, const TPointLineFields& Fields, int Decimals = 2) {
    TPointExportOptions options;
    options.Fields = Fields;
    options.Decimals = Decimals;
    return ExportPointsToFile(source_, RecNos, options, Path(), ui_);
  }
  std::string Path() const { return dir_ / "Punkty"; }

  ScratchFolder dir_;
  TFakePointSource source_;
  TRecordingUi ui_;
};

// The lines of the three typical choices: every field (the start state with
// the document base open), the DOS format, and no box at all (an empty
// file, nothing locked).
TEST_F(PointExportTest, LinesFollowTheTickedFields) {
  const std::string fullA = Pad("12-3", 20) + Pad("100.50", 18) + Pad("200.25", 18) + Pad("101.00", 18) +
                            Pad("201.00", 18) + Pad("5", 4) + " T" + " T" + Pad("3", 3) + " 1#ABC\r\n";
  const std::string fullB = std::string(15, ' ') + "Z\xb9" "b-1" + Pad("1.25", 18) + Pad("-2.00", 18) +
                            Pad("1.25", 18) + Pad("-2.00", 18) + Pad("0", 4) + " N" + " N" + Pad("7", 3) + " _\r\n";
  const std::string oldA = Pad("12-3", 20) + Pad("100.50", 18) + Pad("200.25", 18) + Pad("101.00", 18) +
                           Pad("201.00", 18) + Pad("5", 4) + " T\r\n";
  const std::string oldB = std::string(15, ' ') + "Z\xb9" "b-1" + Pad("1.25", 18) + Pad("-2.00", 18) +
                           Pad("1.25", 18) + Pad("-2.00", 18) + Pad("0", 4) + " N\r\n";
  const struct {
    const char* Name;
    TPointLineFields Fields;
    std::string File;
    std::vector<std::string> Locks;
  } cases[] = {
      {"all", TPointLineFields{}, fullA + fullB,
       {"lock documents", "lock points", "unlock points", "unlock documents"}},
      {"DOS", OldVersion(), oldA + oldB, {"lock points", "unlock points"}},
      {"none", NoneTicked(), "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder::Get(Path());
    source_.Log.clear();
    ui_.Messages.clear();
    const TExportResult r = Export({4, 9}, c.Fields);
    EXPECT_EQ(r.Outcome, TExportOutcome::Written);
    EXPECT_EQ(ScratchFolder::Get(Path()), c.File);
    EXPECT_TRUE(FileExists(Path()));
    EXPECT_EQ(source_.Log, c.Locks);
    EXPECT_TRUE(ui_.Messages.empty());
  }
  EXPECT_EQ(FolderNames(dir_.Path()), std::vector<std::string>{"Punkty"});
}

// A point whose record does not read, and one whose coordinate is not
// finite (its line could not be read back), are left out; the others are
// written, and the message after the export names both.
TEST_F(PointExportTest, PointsThatCannotBeWrittenAreLeftOutAndNamed) {
  source_.Points[5] = Rec("7-7", std::numeric_limits<double>::infinity(), 0, 0, 0, 0, false, 7);
  source_.Points[6] = Rec("7-8", 1, 2, 1, 2, 0, false, 7);
  source_.Unreadable.insert(6);
  const TExportResult r = Export({4, 5, 6, 9}, OldVersion());
  EXPECT_EQ(r.Outcome, TExportOutcome::Written);
  EXPECT_EQ(r.Written, 2);
  EXPECT_EQ(r.LeftOut, (std::vector<std::string>{"7-7", "rekord 6"}));
  const std::string file = ScratchFolder::Get(Path());
  EXPECT_EQ(file.find("7-7"), std::string::npos);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0].Text, std::string(kPointsLeftOutIntro) + "\n7-7\nrekord 6");
  EXPECT_EQ(ui_.Messages[0].Flags, MB_OK | MB_ICONWARNING);
}

// The bar moves at every hundredth point and the window goes at the end;
// without the document base the references are "_" and its files are not
// locked.
TEST_F(PointExportTest, ProgressEveryHundredPointsAndNoDocumentLocksWithoutTheBase) {
  std::vector<std::int32_t> recNos;
  for (std::int32_t i = 0; i < 250; ++i) {
    source_.Points[100 + i] = Rec(("1-" + std::to_string(i)).c_str(), i, i, i, i, 0, false, 7, 7);
    recNos.push_back(100 + i);
  }
  source_.DocumentsOpen = false;
  const TExportResult r = Export(recNos, TPointLineFields{});
  EXPECT_EQ(r.Written, 250);
  EXPECT_EQ(ui_.Progress, (std::vector<std::string>{"show Eksport punktów trwa... 250", "pos 0", "pos 100",
                                                    "pos 200", "hide"}));
  EXPECT_EQ(source_.Log, (std::vector<std::string>{"lock points", "unlock points"}));
  const std::string file = ScratchFolder::Get(Path());
  EXPECT_EQ(file.substr(file.size() - 4), " _\r\n");
}

// A failed release of the read locks is said; the file is written anyway.
TEST_F(PointExportTest, AFailedUnlockIsSaid) {
  source_.UnlockAnswer = false;
  const TExportResult r = Export({4}, OldVersion());
  EXPECT_EQ(r.Outcome, TExportOutcome::Written);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0].Caption, "Błąd");
}

// A write, flush or rename that fails leaves the user's old file as it was
// and no temporary file; the failure is said with the system's reason.
TEST_F(PointExportTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  for (FaultOp op : {FaultOp::Write, FaultOp::Flush, FaultOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    dir_.Put("Punkty", "stara zawartość\r\n");
    ui_.Messages.clear();
    TExportResult r;
    {
      FaultScope fault({op, 1, true, kExportTempPrefix});
      r = Export({4, 9}, TPointLineFields{});
      EXPECT_TRUE(FaultStruck());
    }
    EXPECT_EQ(r.Outcome, TExportOutcome::WriteFailed);
    EXPECT_NE(r.Code, 0u);
    EXPECT_EQ(ScratchFolder::Get(Path()), "stara zawartość\r\n");
    EXPECT_EQ(FolderNames(dir_.Path()), std::vector<std::string>{"Punkty"});
    ASSERT_EQ(ui_.Messages.size(), 1u);
    EXPECT_EQ(ui_.Messages[0].Text.rfind("Nie można zapisać zbioru " + Path() + "\n", 0), 0u);
    EXPECT_EQ(ui_.Messages[0].Caption, "Błąd");
    EXPECT_EQ(ui_.Messages[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(source_.Log.back(), "unlock documents");
  }
}

// The place for the file: an existing file must open for writing, and the
// folder must take a new file.
TEST_F(PointExportTest, TheFileMustBeWritableWhereChosen) {
  std::uint32_t code = 0;
  EXPECT_TRUE(CanWriteExportFile(Path(), code));
  EXPECT_TRUE(FolderNames(dir_.Path()).empty());
  dir_.Put("Punkty", "x");
  EXPECT_TRUE(CanWriteExportFile(Path(), code));
  EXPECT_EQ(ScratchFolder::Get(Path()), "x");
  EXPECT_FALSE(CanWriteExportFile(dir_ / "brak/Punkty", code));
  EXPECT_NE(code, 0u);
  EXPECT_EQ(FolderNames(dir_.Path()), std::vector<std::string>{"Punkty"});
}

// --- TPointFields -------------------------------------------------------------------------

std::vector<bool> States(const std::vector<TCheckBox*>& Boxes, bool Enabled) {
  std::vector<bool> states;
  for (const TCheckBox* b : Boxes) states.push_back(Enabled ? b->Enabled() : b->Checked());
  return states;
}

// Start states with the document base open and closed, "Operat" freeing
// and ticking the seven, the DOS format unticking and locking its three.
TEST(PointFieldsTest, EnablingRules) {
  EnsureApplication();
  {
    auto w = MakeForm<TPointFields>(true);
    EXPECT_EQ(w->Caption(), "Eksport punktów");
    EXPECT_EQ(w->HelpContext(), 3210);
    const std::vector<TCheckBox*> seven{w->Number,        w->Coordinates, w->NCoordinates, w->Feature,
                                        w->Stabilization, w->Reference,   w->Align};
    EXPECT_EQ(States(seven, false), std::vector<bool>(7, true));
    EXPECT_EQ(States(seven, true), std::vector<bool>(7, false));
    EXPECT_TRUE(w->Operat->Checked() && w->Operat->Enabled());
    EXPECT_FALSE(w->OldVerBtn->Checked());
    w->Operat->Click();
    EXPECT_EQ(States(seven, true), std::vector<bool>(7, true));
    w->Number->Click();
    w->Align->Click();
    EXPECT_FALSE(w->Fields().Number);
    w->Operat->Click();  // ticked again: all seven ticked and locked
    EXPECT_EQ(States(seven, false), std::vector<bool>(7, true));
    EXPECT_EQ(States(seven, true), std::vector<bool>(7, false));

    w->OldVerBtn->Click();
    EXPECT_FALSE(w->Operat->Checked() || w->Reference->Checked() || w->Align->Checked());
    EXPECT_FALSE(w->Operat->Enabled() || w->Reference->Enabled() || w->Align->Enabled());
    EXPECT_TRUE(w->Number->Enabled() && w->Feature->Enabled());
    const TPointLineFields f = w->Fields();
    EXPECT_TRUE(f.Number && f.Coordinates && f.NCoordinates && f.Feature && f.Stabilization);
    EXPECT_FALSE(f.Reference || f.Align || f.Operat);
    w->OldVerBtn->Click();
    EXPECT_TRUE(w->Operat->Enabled() && w->Reference->Enabled() && w->Align->Enabled());
    EXPECT_FALSE(w->Operat->Checked());
  }
  {
    auto w = MakeForm<TPointFields>(false);
    EXPECT_FALSE(w->Operat->Checked());
    EXPECT_FALSE(w->Operat->Enabled());
    EXPECT_TRUE(w->Number->Enabled() && w->Align->Enabled());
    w->OldVerBtn->Click();
    w->OldVerBtn->Click();
    EXPECT_FALSE(w->Operat->Enabled());  // still no document base
  }
}

// Every box has a letter of its own, Tab walks the window as it lies on
// the screen, Enter is OK and Escape "Anuluj".
TEST(PointFieldsTest, Keyboard) {
  EnsureApplication();
  auto w = MakeForm<TPointFields>(true);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  for (const TControl* c : std::initializer_list<const TControl*>{
           w->Number, w->Coordinates, w->NCoordinates, w->Feature, w->Stabilization, w->Reference, w->Align,
           w->Operat, w->OldVerBtn, w->HelpBtn})
    EXPECT_NE(Accelerator(c->Caption()), "") << c->Name();
  EXPECT_TRUE(w->OkBtn->Default());
  EXPECT_TRUE(w->CancelBtn->Cancel());
  w->Operat->Click();  // every box reachable
  w->Show();
  w->Number->SetFocus();
  std::vector<std::string> order{w->ActiveControl()->Name()};
  for (int i = 0; i < 12; ++i) {
    w->ActiveControl()->SendKey(VK_TAB);
    order.push_back(w->ActiveControl()->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Number", "Coordinates", "NCoordinates", "Feature", "Stabilization",
                                             "Reference", "Align", "Operat", "OldVerBtn", "OkBtn", "HelpBtn",
                                             "CancelBtn", "Number"}));
  for (const auto& [key, result] : {std::pair{VK_RETURN, mrOk}, std::pair{VK_ESCAPE, mrCancel}}) {
    auto d = MakeForm<TPointFields>(true);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([sent = key](TForm& form) { form.ActiveControl()->SendKey(sent); });
    EXPECT_EQ(d->ShowModal(), result);
  }
}

// --- The command over a small base ---------------------------------------------------------

class PointExportCommandTest : public ::testing::Test {
 protected:
  PointExportCommandTest()
      : scene_([](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
          return std::make_unique<TChoosingGroup>(std::move(Base), kLotsMain, "", "ID", View, Config, "Główna baza",
                                                "");
        }) {
    ResetExchangeDirectory();
    G().Choose = {scene_.P.at("1-1"), scene_.P.at("1-9")};
  }
  ~PointExportCommandTest() override { ResetExchangeDirectory(); }
  TChoosingGroup& G() { return static_cast<TChoosingGroup&>(*scene_.Group); }
  std::string Path() const { return out_ / "Punkty.txt"; }

  TLotsScene scene_;
  ScratchFolder out_;
  TOperatService operats_;  // closed
  TRecordingUi ui_;
};

// The save dialog is "Eksport punktów" proposing "Punkty"; OK on the field
// window writes the chosen points and the file's folder becomes the
// exchange directory.
TEST_F(PointExportCommandTest, WritesTheChosenPoints) {
  out_.Put("Punkty.txt", "stare\r\n");
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([this](TCommonDialog& d) {
    auto& save = dynamic_cast<TSaveDialog&>(d);
    EXPECT_EQ(save.FileName(), "Punkty");
    EXPECT_NE(save.Options() & ofOverwritePrompt, 0u);
    save.SetFileName(Path());
    return true;
  });
  responder.AnswerForm(
      [](TForm& form) {
        auto& w = dynamic_cast<TPointFields&>(form);
        EXPECT_FALSE(w.Operat->Enabled());  // the document base is closed
        w.OldVerBtn->Click();
        w.OkBtn->Click();
      },
      "Eksport punktów");
  RunPointExport(G(), operats_, ui_);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(responder.Shown()[0].caption, "Eksport punktów");
  EXPECT_EQ(ScratchFolder::Get(Path()), Pad("1-1", 20) + Pad("0.00", 18) + Pad("0.00", 18) + Pad("0.00", 18) +
                                            Pad("0.00", 18) + Pad("0", 4) + " N\r\n" + Pad("1-9", 20) +
                                            Pad("50.00", 18) + Pad("50.00", 18) + Pad("0.00", 18) +
                                            Pad("0.00", 18) + Pad("0", 4) + " N\r\n");
  EXPECT_EQ(ExchangeDirectory(), out_.Path());
  EXPECT_TRUE(ui_.Messages.empty());
}

// "Anuluj" on the field window (or the save dialog, or the selection
// window) leaves the file the user had, and no temporary file.
TEST_F(PointExportCommandTest, ACancelLeavesTheOldFile) {
  out_.Put("Punkty.txt", "stare\r\n");
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    G().Answer = step == 0 ? mrCancel : mrOk;
    TScriptedResponder responder(Fail);
    if (step == 1) responder.AnswerCancel();
    if (step == 2) {
      responder.AnswerFileName(Path());
      responder.AnswerForm([](TForm& form) { dynamic_cast<TPointFields&>(form).CancelBtn->Click(); });
    }
    RunPointExport(G(), operats_, ui_);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(ScratchFolder::Get(Path()), "stare\r\n");
    EXPECT_EQ(FolderNames(out_.Path()), std::vector<std::string>{"Punkty.txt"});
  }
  EXPECT_TRUE(ui_.Messages.empty());
}

// A file that cannot be made where chosen is said before the field window.
TEST_F(PointExportCommandTest, AFileThatCannotBeMadeIsSaidAtOnce) {
  TScriptedResponder responder(Fail);
  responder.AnswerFileName(out_ / "brak/Punkty.txt");
  RunPointExport(G(), operats_, ui_);
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0].Text, "Nie można otworzyć zbioru");
  EXPECT_EQ(ui_.Messages[0].Caption, "Błąd");
  EXPECT_EQ(ui_.Messages[0].Flags, MB_OK | MB_ICONERROR);
}

// --- Round trip over the example base --------------------------------------------------

// Every active point of the example base, exported with every field and its
// survey document, reads back (ParsePointLine, documents read) as the
// stored point, field by field.
TEST(PointExportRoundTrip, TheExampleBasesPointsReadBackFieldByField) {
  export_fakes::TExampleBase example;
  ASSERT_EQ(example.Base->Error, 0);
  TDataBase& base = *example.Base;
  TPointsService points(base);
  TOperatService& operats = example.Operats;
  ASSERT_TRUE(operats.Opened);

  std::vector<std::int32_t> recNos;
  std::vector<TPointRecord> stored;
  export_fakes::ActivePoints(points, recNos, stored);
  ASSERT_EQ(static_cast<std::int32_t>(stored.size()), base.PointCount());

  TBasePointExportSource source(points, &operats);
  TRecordingUi ui;
  TPointExportOptions options;
  const std::string path = example.Set / "Punkty";
  const TExportResult r = ExportPointsToFile(source, recNos, options, path, ui);
  ASSERT_EQ(r.Outcome, TExportOutcome::Written);
  EXPECT_TRUE(r.LeftOut.empty());

  TPointsServiceLookup lookup(points, base.PointFormat);
  TOperatServiceRefs refs(operats);
  TPointLineOptions read;
  read.Documents = &refs;
  const std::string file = ScratchFolder::Get(path);
  std::size_t at = 0, i = 0;
  for (; at < file.size(); ++i) {
    const std::size_t end = file.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = DecodeExchangeLine(std::string_view(file).substr(at, end - at));
    at = end + 1;
    ASSERT_LT(i, stored.size());
    const TPointRecord& s = stored[i];
    TPointRecord back;
    std::int32_t document = 0;
    ASSERT_TRUE(ParsePointLine(lookup, line, back, read, &document)) << line;
    EXPECT_EQ(back.Number, s.Number);
    EXPECT_EQ(back.X, s.X) << s.Number;
    EXPECT_EQ(back.Y, s.Y) << s.Number;
    EXPECT_EQ(back.NumberX, s.NumberX) << s.Number;
    EXPECT_EQ(back.NumberY, s.NumberY) << s.Number;
    EXPECT_EQ(back.Feature, s.Feature) << s.Number;
    EXPECT_EQ(back.Stabilised, s.Stabilised) << s.Number;
    EXPECT_EQ(back.Justification, s.Justification) << s.Number;
    EXPECT_EQ(back.Document, s.Document) << s.Number;
    EXPECT_GT(s.Document, 0u) << s.Number;
  }
  EXPECT_EQ(i, stored.size());
}

}  // namespace pointexport_test
