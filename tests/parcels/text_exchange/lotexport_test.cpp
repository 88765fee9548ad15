// The parcel export: its blocks for the field choices of TLotFields, the
// parcels whose record or ring cannot be read left out whole and named (the
// file then read by the block reader to its end), the contour numbers in
// the old notation, the progress and read lock, the file put in place only
// when finished (a cancel or a failed write leaves the old file and no
// temporary one), the window's rules and keyboard, the land-use file
// dialog, the command over a small base with a damaged ring, and the
// example base's parcels read back.
#include "parcels/text_exchange/lotexport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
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
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "mkexamples/exampleset.h"
#include "parcels/text_exchange/exchange_fakes.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/export_fakes.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotexport_test {

using namespace platform;
using exchange_fakes::Rec;
using export_fakes::Pad;
using export_fakes::TRecordingUi;

// Parcels by record number with their rings. Records in Unreadable fail to
// read; rings in BrokenRing read only their first two points and fail.
class TFakeLotSource : public TLotExportSource {
 public:
  void LockDataFiles() override { Log.push_back("lock"); }
  bool UnlockDataFiles() override {
    Log.push_back("unlock");
    return true;
  }
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override {
    auto it = Lots.find(RecNo);
    if (it == Lots.end() || Unreadable.contains(RecNo)) return false;
    Lot = it->second;
    return true;
  }
  bool ReadLotRing(const TLotRecord& Lot, std::vector<TPointRecord>& Ring) override {
    Ring = Rings.at(Lot.Number);
    if (!BrokenRing.contains(Lot.Number)) return true;
    Ring.resize(2);
    return false;
  }
  TOperatRefs* Documents() override { return &Docs; }

  // A parcel RecNo of Number whose ring is a 10 by 10 square at (X0, 0).
  void AddSquare(std::int32_t RecNo, const std::string& Number, double X0 = 0) {
    TLotRecord lot;
    lot.Number = Number;
    lot.X = X0 + 5;
    lot.Y = 5;
    lot.NumberX = X0 + 5.5;
    lot.NumberY = 6;
    lot.Justification = -5;
    lot.Document = 7;
    lot.RingCount = 5;
    Lots[RecNo] = lot;
    const std::string p = "p" + std::to_string(RecNo) + "-";
    const auto a = Rec((p + "1").c_str(), X0, 0, X0 + 1, 1, 3, true, 2, 7);
    Rings[Number] = {a, Rec((p + "2").c_str(), X0 + 10, 0, X0 + 11, 1, 3, false, 6),
                     Rec((p + "3").c_str(), X0 + 10, 10, X0 + 11, 11, 3, false, 6),
                     Rec((p + "4").c_str(), X0, 10, X0 + 1, 11, 3, false, 6), a};
  }

  std::map<std::int32_t, TLotRecord> Lots;
  std::map<std::string, std::vector<TPointRecord>> Rings;
  std::set<std::int32_t> Unreadable;
  std::set<std::string> BrokenRing;
  exchange_fakes::TFakeDocumentBase Docs{"1#ABC"};
  std::vector<std::string> Log;
};

class TNoReport : public TLotImportReport {
 public:
  void ReportError(std::int32_t Id, std::string_view Text) override { Got.push_back(std::to_string(Id)); }
  std::vector<std::string> Got;
};

// The blocks of File as the parcel import reads them: the numbers of the
// blocks read, then "end" or "bad".
std::vector<std::string> ReadBack(const std::string& File, bool WithDocuments = false) {
  exchange_fakes::TFakePointBase points;
  exchange_fakes::TFakeDocumentBase docs("1#ABC");
  TNoReport report;
  TLotBlockReadOptions options;
  if (WithDocuments) options.PointLines.Documents = &docs;
  TLotBlockReader reader(File, points, report, options);
  std::vector<std::string> got;
  for (int guard = 0; guard < 1000; ++guard) {
    TLotRecord lot;
    const TReadParcelResult r = reader.ReadParcel(lot);
    if (r == TReadParcelResult::End) return got.push_back("end"), got;
    if (r != TReadParcelResult::Read) return got.push_back("bad"), got;
    got.push_back(lot.Number);
  }
  return got;
}

TLotBlockWriteOptions OldVersion() {
  TLotBlockWriteOptions w;
  w.LotFields = TLotBlockFields{false, false, false, false};
  w.PointFields.Reference = w.PointFields.Align = w.PointFields.Operat = false;
  return w;
}

class LotExportTest : public ::testing::Test {
 protected:
  TExportResult Export(const std::vector<std::int32_t>& RecNos, const TLotBlockWriteOptions& Write,
                       const TOldLandsNumbersConvert* Old = nullptr) {
    TLotExportOptions options;
    options.Write = Write;
    return ExportLotsToFile(source_, RecNos, options, Old, Path(), ui_);
  }
  std::string Path() const { return dir_ / "Dzialki"; }
  std::string File() const { return ScratchFolder::Get(Path()); }

  ScratchFolder dir_;
  TFakeLotSource source_;
  TRecordingUi ui_;
};

// A square parcel: nine lines with every box at its start state; the DOS
// format's two coordinates and short point lines; no point box: three
// lines a block and no empty line. Each file reads back to its end.
TEST_F(LotExportTest, BlocksFollowTheTickedFields) {
  source_.AddSquare(1, "12-3");
  source_.AddSquare(2, "12-4", 20);
  const auto full = [](const char* N, double X, double Y, double NX, double NY, const char* Stab, const char* Leader,
                       const char* Just) {
    char x[4][32];
    std::snprintf(x[0], 32, "%.2f", X);
    std::snprintf(x[1], 32, "%.2f", Y);
    std::snprintf(x[2], 32, "%.2f", NX);
    std::snprintf(x[3], 32, "%.2f", NY);
    return Pad(N, 20) + Pad(x[0], 18) + Pad(x[1], 18) + Pad(x[2], 18) + Pad(x[3], 18) + Pad("3", 4) + Stab +
           Leader + Just;
  };
  const std::string p1 = full("p1-1", 0, 0, 1, 1, " T", " N", "  2");
  const std::string p2 = full("p1-2", 10, 0, 11, 1, " N", " N", "  6");
  const std::string p3 = full("p1-3", 10, 10, 11, 11, " N", " N", "  6");
  const std::string p4 = full("p1-4", 0, 10, 1, 11, " N", " N", "  6");
  const std::vector<std::string> nine = {
      Pad("12-3", 26),
      Pad("5.00", 18) + Pad("5.00", 18) + Pad("5.50", 18) + Pad("6.00", 18) + " T" + Pad("5", 3) + " 1#ABC",
      "5",
      p1 + " 1#ABC",
      p2 + " _",
      p3 + " _",
      p4 + " _",
      p1 + " 1#ABC",
      ""};
  std::string nineText;
  for (const std::string& line : nine) nineText += line + "\r\n";
  // The DOS format: no leader, justification or document anywhere.
  const auto old = [](const std::string& Full) { return Full.substr(0, Full.size() - 5) + "\r\n"; };
  const std::string oldText = Pad("12-3", 26) + "\r\n" + Pad("5.00", 18) + Pad("5.00", 18) + "\r\n5\r\n" + old(p1) +
                              old(p2) + old(p3) + old(p4) + old(p1) + "\r\n";
  TLotBlockWriteOptions none = OldVersion();
  none.PointFields = TPointLineFields{false, false, false, false, false, false, false, false};

  const struct {
    const char* Name;
    TLotBlockWriteOptions Write;
    bool Documents;
    std::string FirstBlock;
  } cases[] = {
      {"start states", TLotBlockWriteOptions{}, true, nineText},
      {"DOS", OldVersion(), false, oldText},
      {"no point box", none, false, Pad("12-3", 26) + "\r\n" + Pad("5.00", 18) + Pad("5.00", 18) + "\r\n5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TExportResult r = Export({1, 2}, c.Write);
    EXPECT_EQ(r.Outcome, TExportOutcome::Written);
    EXPECT_EQ(r.Written, 2);
    const std::string file = File();
    EXPECT_EQ(file.substr(0, c.FirstBlock.size()), c.FirstBlock);
    EXPECT_EQ(file.size(), 2 * c.FirstBlock.size());
    if (c.Write.PointFields.Number) {
      EXPECT_EQ(ReadBack(file, c.Documents), (std::vector<std::string>{"12-3", "12-4", "end"}));
    }
  }
  EXPECT_EQ(source_.Log, (std::vector<std::string>{"lock", "unlock", "lock", "unlock", "lock", "unlock"}));
  EXPECT_TRUE(ui_.Messages.empty());
}

// A parcel whose ring reads only in part, one whose ring is shorter than
// its record says, and one whose record does not read are left out whole:
// the file reads to its end, every other block in step, and the message
// after the export names them.
TEST_F(LotExportTest, ParcelsWithoutTheirWholeRingAreLeftOutAndNamed) {
  source_.AddSquare(1, "1", 0);
  source_.AddSquare(2, "2", 20);
  source_.AddSquare(3, "3", 40);
  source_.AddSquare(4, "4", 60);
  source_.AddSquare(5, "5", 80);
  source_.BrokenRing.insert("2");
  source_.Rings["4"].pop_back();
  source_.Unreadable.insert(3);
  const TExportResult r = Export({1, 2, 3, 4, 5}, OldVersion());
  EXPECT_EQ(r.Outcome, TExportOutcome::Written);
  EXPECT_EQ(r.Written, 2);
  EXPECT_EQ(r.LeftOut, (std::vector<std::string>{"2", "rekord 3", "4"}));
  EXPECT_EQ(ReadBack(File()), (std::vector<std::string>{"1", "5", "end"}));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0].Text, std::string(kLotsLeftOutIntro) + "\n2\nrekord 3\n4");
  EXPECT_EQ(ui_.Messages[0].Flags, MB_OK | MB_ICONWARNING);
  // Without point lines the ring is not read, so a broken one does not
  // matter.
  TLotBlockWriteOptions none = OldVersion();
  none.PointFields = TPointLineFields{false, false, false, false, false, false, false, false};
  EXPECT_EQ(Export({1, 2}, none).Written, 2);
}

// Contour numbers through a land-use code list; "kody_uz" writes code
// numbers below 10 with two digits, as its reader takes them.
TEST_F(LotExportTest, ContourNumbersInTheOldNotation) {
  source_.AddSquare(1, "15/PsIIIb");
  source_.AddSquare(2, "16/R", 20);
  const TOldLandsNumbersConvert detailed("12 R\r\n7 Ps\r\n", TLandCodeFileKind::Detailed);
  const TOldLandsNumbersConvert plain("12 R\r\n7 Ps\r\n", TLandCodeFileKind::Plain);
  Export({1, 2}, OldVersion(), &detailed);
  EXPECT_EQ(File().substr(0, 28), Pad("15/0732", 26) + "\r\n");
  EXPECT_NE(File().find(Pad("16/12", 26) + "\r\n"), std::string::npos);
  TLotBlockReadOptions back;
  back.OldNumbers = &detailed;
  exchange_fakes::TFakePointBase points;
  TNoReport report;
  const std::string file = File();
  TLotBlockReader reader(file, points, report, back);
  TLotRecord lot;
  ASSERT_EQ(reader.ReadParcel(lot), TReadParcelResult::Read);
  EXPECT_EQ(lot.Number, "15/PsIIIb");
  Export({1}, OldVersion(), &plain);
  EXPECT_EQ(File().substr(0, 28), Pad("15/PsIIIb", 26) + "\r\n");  // no such code in "kody_uz1"
  source_.AddSquare(3, "17/Ps", 40);
  Export({3}, OldVersion(), &plain);
  EXPECT_EQ(File().substr(0, 28), Pad("17/7", 26) + "\r\n");
}

// 250 parcels: the bar at 0, 100 and 200, the window gone at the end.
TEST_F(LotExportTest, ProgressEveryHundredParcels) {
  std::vector<std::int32_t> recNos;
  for (std::int32_t i = 1; i <= 250; ++i) {
    source_.AddSquare(i, std::to_string(i), 20.0 * i);
    recNos.push_back(i);
  }
  EXPECT_EQ(Export(recNos, OldVersion()).Written, 250);
  EXPECT_EQ(ui_.Progress, (std::vector<std::string>{"show Eksport działek trwa... 250", "pos 0", "pos 100",
                                                    "pos 200", "hide"}));
}

// A failed write or rename leaves the old file and no temporary file.
TEST_F(LotExportTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  source_.AddSquare(1, "1");
  for (FaultOp op : {FaultOp::Write, FaultOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    dir_.Put("Dzialki", "stare\r\n");
    ui_.Messages.clear();
    TExportResult r;
    {
      FaultScope fault({op, 1, true, kExportTempPrefix});
      r = Export({1}, TLotBlockWriteOptions{});
    }
    EXPECT_EQ(r.Outcome, TExportOutcome::WriteFailed);
    EXPECT_EQ(File(), "stare\r\n");
    EXPECT_EQ(FolderNames(dir_.Path()), std::vector<std::string>{"Dzialki"});
    ASSERT_EQ(ui_.Messages.size(), 1u);
    EXPECT_EQ(ui_.Messages[0].Caption, "Błąd");
    EXPECT_EQ(source_.Log.back(), "unlock");
  }
}

// --- TLotFields ------------------------------------------------------------------------------

std::vector<bool> Checked(const std::vector<TCheckBox*>& Boxes) {
  std::vector<bool> v;
  for (const TCheckBox* b : Boxes) v.push_back(b->Checked());
  return v;
}
std::vector<bool> Enabled(const std::vector<TCheckBox*>& Boxes) {
  std::vector<bool> v;
  for (const TCheckBox* b : Boxes) v.push_back(b->Enabled());
  return v;
}

TEST(LotFieldsTest, EnablingRules) {
  EnsureApplication();
  {
    auto w = MakeForm<TLotFields>(true, false);
    EXPECT_EQ(w->Caption(), "Eksport działek");
    EXPECT_EQ(w->HelpContext(), 338);
    EXPECT_FALSE(w->OldLandsNumbers->Visible());
    const std::vector<TCheckBox*> lot{w->LNCoordinates, w->LReference, w->LAlign};
    const std::vector<TCheckBox*> seven{w->Number,       w->Coordinates, w->Feature, w->Stabilization,
                                        w->NCoordinates, w->Reference,   w->Align};
    EXPECT_EQ(Checked(seven), std::vector<bool>(7, true));
    EXPECT_EQ(Enabled(seven), std::vector<bool>(7, false));
    EXPECT_EQ(Checked(lot), std::vector<bool>(3, true));
    EXPECT_EQ(Enabled(lot), std::vector<bool>(3, false));
    EXPECT_TRUE(w->POperat->Enabled() && w->LOperat->Enabled() && !w->OldVerBtn->Checked());

    w->POperat->Click();
    EXPECT_EQ(Enabled(seven), std::vector<bool>(7, true));
    EXPECT_EQ(Enabled(lot), std::vector<bool>(3, false));
    for (TCheckBox* b : seven) b->Click();
    EXPECT_EQ(Checked(seven), std::vector<bool>(7, false));
    w->POperat->Click();  // ticked again: all seven ticked and locked
    EXPECT_EQ(Checked(seven), std::vector<bool>(7, true));
    EXPECT_EQ(Enabled(seven), std::vector<bool>(7, false));
    w->LOperat->Click();
    EXPECT_EQ(Enabled(lot), std::vector<bool>(3, true));
    w->LAlign->Click();
    w->LOperat->Click();
    EXPECT_EQ(Checked(lot), std::vector<bool>(3, true));

    w->OldVerBtn->Click();
    for (TCheckBox* b : {w->POperat, w->Reference, w->Align, w->LOperat, w->LNCoordinates, w->LReference, w->LAlign}) {
      EXPECT_FALSE(b->Checked()) << b->Name();
      EXPECT_FALSE(b->Enabled()) << b->Name();
    }
    for (TCheckBox* b : {w->Number, w->Coordinates, w->Feature, w->Stabilization, w->NCoordinates})
      EXPECT_TRUE(b->Checked() && b->Enabled()) << b->Name();
    const TLotBlockFields l = w->LotFields();
    EXPECT_FALSE(l.LNCoordinates || l.LReference || l.LAlign || l.LOperat);
    w->OldVerBtn->Click();
    for (TCheckBox* b : {w->POperat, w->Reference, w->Align, w->LOperat, w->LNCoordinates, w->LReference, w->LAlign})
      EXPECT_TRUE(b->Enabled()) << b->Name();
  }
  {
    // No document base: both document boxes off for good, the rest free.
    auto w = MakeForm<TLotFields>(false, true);
    EXPECT_TRUE(w->OldLandsNumbers->Visible());
    EXPECT_FALSE(w->OldLandsNumbers->Checked());
    EXPECT_FALSE(w->POperat->Checked() || w->POperat->Enabled() || w->LOperat->Checked() || w->LOperat->Enabled());
    EXPECT_TRUE(w->Number->Enabled() && w->LAlign->Enabled() && w->Align->Checked());
    w->OldVerBtn->Click();
    w->OldVerBtn->Click();
    EXPECT_FALSE(w->POperat->Enabled() || w->LOperat->Enabled());
    w->OldLandsNumbers->Click();
    EXPECT_TRUE(w->OldNumbersWanted());
  }
}

TEST(LotFieldsTest, Keyboard) {
  EnsureApplication();
  auto w = MakeForm<TLotFields>(true, true);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  for (const TControl* c : std::initializer_list<const TControl*>{
           w->LNCoordinates, w->LReference, w->LAlign, w->LOperat, w->Number, w->Coordinates, w->Feature,
           w->Stabilization, w->NCoordinates, w->Reference, w->Align, w->POperat, w->OldLandsNumbers, w->OldVerBtn,
           w->HelpBtn})
    EXPECT_NE(Accelerator(c->Caption()), "") << c->Name();
  EXPECT_TRUE(w->OkBtn->Default());
  EXPECT_TRUE(w->CancelBtn->Cancel());
  w->POperat->Click();
  w->LOperat->Click();
  w->Show();
  w->LNCoordinates->SetFocus();
  std::vector<std::string> order{w->ActiveControl()->Name()};
  for (int i = 0; i < 19; ++i) {
    w->ActiveControl()->SendKey(VK_TAB);
    order.push_back(w->ActiveControl()->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"LNCoordinates", "LReference", "LAlign", "LOperat", "Number",
                                             "Coordinates", "Feature", "Stabilization", "NCoordinates", "Reference",
                                             "Align", "POperat", "OldLandsNumbers", "OldVerBtn", "OkBtn", "HelpBtn",
                                             "CancelBtn", "LNCoordinates", "LReference", "LAlign"}));
  for (const auto& [key, result] : {std::pair{VK_RETURN, mrOk}, std::pair{VK_ESCAPE, mrCancel}}) {
    auto d = MakeForm<TLotFields>(true, false);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([sent = key](TForm& form) { form.ActiveControl()->SendKey(sent); });
    EXPECT_EQ(d->ShowModal(), result);
  }
}

// --- The command over a small base ---------------------------------------------------------

// The scene's main group with land-contour codes; 2-1, 2-2, 2-3 chosen.
class LotExportCommandTest : public ::testing::Test {
 protected:
  LotExportCommandTest()
      : scene_([](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
          return std::make_unique<TChoosingGroup>(std::move(Base), kLotsMainWithCodes, "", "ID", View, Config,
                                                "Główna baza", "");
        }) {
    ResetExchangeDirectory();
    G().Choose = {scene_.L.at("2-1"), scene_.L.at("2-2"), scene_.L.at("2-3")};
    out_.Put("Dzialki.txt", "stare\r\n");
  }
  ~LotExportCommandTest() override { ResetExchangeDirectory(); }
  TChoosingGroup& G() { return static_cast<TChoosingGroup&>(*scene_.Group); }
  std::string Path() const { return out_ / "Dzialki.txt"; }

  // Runs the command: the save dialog answered with Path, the field window
  // filled by Fill; then whatever the test queued in Then.
  void Run(const std::function<void(TLotFields&)>& Fill,
           const std::function<void(TScriptedResponder&)>& Then = nullptr) {
    TScriptedResponder responder(Fail);
    responder.AnswerDialog([this](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      EXPECT_EQ(save.FileName(), "Dzialki");
      EXPECT_EQ(save.Options() & (ofOverwritePrompt | ofPathMustExist), ofOverwritePrompt | ofPathMustExist);
      save.SetFileName(Path());
      return true;
    });
    responder.AnswerForm(
        [Fill](TForm& form) {
          auto& w = dynamic_cast<TLotFields&>(form);
          EXPECT_TRUE(w.OldLandsNumbers->Visible());
          Fill(w);
        },
        "Eksport działek");
    if (Then) Then(responder);
    RunLotExport(G(), operats_, ui_);
    EXPECT_EQ(responder.Pending(), 0);
    shown_ = responder.Shown();
  }

  TLotsScene scene_;
  ScratchFolder out_;
  ScratchFolder codes_;
  TOperatService operats_;  // closed
  TRecordingUi ui_;
  std::vector<TShownModal> shown_;
};

// "Anuluj" on the field window, a cancelled land-use dialog, or a file of
// another name there: the old file stays and no temporary file is left.
TEST_F(LotExportCommandTest, ACancelLeavesTheOldFile) {
  const std::string other = codes_.Put("kody.txt", "7 Ps\r\n");
  const struct {
    const char* Name;
    std::function<void(TLotFields&)> Fill;
    std::function<void(TScriptedResponder&)> Then;
    std::vector<std::string> Messages;
  } cases[] = {
      {"field window", [](TLotFields& w) { w.CancelBtn->Click(); }, nullptr, {}},
      {"land-use dialog",
       [](TLotFields& w) {
         w.OldLandsNumbers->Click();
         w.OkBtn->Click();
       },
       [](TScriptedResponder& r) { r.AnswerCancel(); },
       {}},
      {"another name",
       [](TLotFields& w) {
         w.OldLandsNumbers->Click();
         w.OkBtn->Click();
       },
       [other](TScriptedResponder& r) { r.AnswerFileName(other); },
       {"Nie wybrano pliku kody_uz1 lub kody_uz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ui_.Messages.clear();
    Run(c.Fill, c.Then);
    EXPECT_EQ(ScratchFolder::Get(Path()), "stare\r\n");
    EXPECT_EQ(FolderNames(out_.Path()), std::vector<std::string>{"Dzialki.txt"});
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages) {
      texts.push_back(m.Text);
      EXPECT_EQ(m.Caption, "");
      EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);
    }
    EXPECT_EQ(texts, c.Messages);
  }
  EXPECT_EQ(shown_.back().caption, kLandCodeDialogTitle);
}

// A land-use file named in capitals is taken; the parcel 2-2, whose ring
// in the base is damaged, is left out and named, and the file reads to its
// end with the other two.
TEST_F(LotExportCommandTest, ADamagedRingIsLeftOutAndTheFileReadsToItsEnd) {
  const std::string codes = codes_.Put("KODY_UZ1", "7 Ps\r\n");
  {
    TLotRecord lot;
    ASSERT_TRUE(G().LotsService().ReadLot(scene_.L.at("2-2"), lot));
    // The third ring entry names a record far beyond the point file.
    const std::uint8_t far[4] = {0xF0, 0xFF, 0xFF, 0x0F};
    ASSERT_EQ(G().Base().RingFile.WriteAt(lot.RingOffset + 2 * RingEntrySize, far, 4), 4);
  }
  Run(
      [](TLotFields& w) {
        w.OldLandsNumbers->Click();
        w.OldVerBtn->Click();
        w.OkBtn->Click();
      },
      [codes](TScriptedResponder& r) { r.AnswerFileName(codes); });
  const std::string file = ScratchFolder::Get(Path());
  EXPECT_EQ(ReadBack(file), (std::vector<std::string>{"2-1", "2-3", "end"}));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0].Text, std::string(kLotsLeftOutIntro) + "\n2-2");
  EXPECT_EQ(FolderNames(out_.Path()), std::vector<std::string>{"Dzialki.txt"});
  EXPECT_EQ(ExchangeDirectory(), codes_.Path());
}

// --- Round trip over the example base ---------------------------------------------------

// Every active parcel of the example base, exported with every field, reads
// back with its number, its record's fields and its ring's points.
TEST(LotExportRoundTrip, TheExampleBasesParcelsReadBack) {
  export_fakes::TExampleBase example;
  ASSERT_EQ(example.Base->Error, 0);
  TDataBase& base = *example.Base;
  TLotsService lots(base);
  TPointsService points(base);
  TOperatService& operats = example.Operats;
  ASSERT_TRUE(operats.Opened);

  std::vector<std::int32_t> recNos;
  std::vector<TLotRecord> stored;
  export_fakes::ActiveLots(lots, recNos, stored);
  ASSERT_EQ(static_cast<std::int32_t>(stored.size()), base.LotCount());

  TBaseLotExportSource source(base, lots, &operats);
  TRecordingUi ui;
  const std::string path = example.Set / "Dzialki.txt";
  const TExportResult r = ExportLotsToFile(source, recNos, TLotExportOptions{}, nullptr, path, ui);
  ASSERT_EQ(r.Outcome, TExportOutcome::Written);
  EXPECT_TRUE(r.LeftOut.empty());
  EXPECT_EQ(r.Written, static_cast<std::int32_t>(stored.size()));

  TPointsServiceLookup lookup(points, base.PointFormat);
  TOperatServiceRefs refs(operats);
  TNoReport report;
  TLotBlockReadOptions read;
  read.LotNumberFormat = base.LotFormat;
  read.PointLines.Documents = &refs;
  const std::string file = ScratchFolder::Get(path);
  TLotBlockReader reader(file, lookup, report, read);
  for (const TLotRecord& s : stored) {
    TLotRecord back;
    ASSERT_EQ(reader.ReadParcel(back), TReadParcelResult::Read) << s.Number;
    EXPECT_EQ(back.Number, s.Number);
    EXPECT_EQ(back.X, s.X) << s.Number;
    EXPECT_EQ(back.NumberY, s.NumberY) << s.Number;
    EXPECT_EQ(back.Justification, s.Justification) << s.Number;
    EXPECT_EQ(back.Document, s.Document) << s.Number;
    EXPECT_EQ(back.RingCount, s.RingCount) << s.Number;
    TObjList ring;
    ASSERT_TRUE(lots.ReadLotRing(s, kRingCoords, ring));
    ASSERT_EQ(reader.Ring().size(), static_cast<std::size_t>(ring.Count()));
    for (std::int32_t i = 0; i < ring.Count(); ++i) {
      EXPECT_EQ(reader.Ring()[static_cast<std::size_t>(i)].X, ring.ItemAs<TPointGCoord>(i)->X) << s.Number;
      EXPECT_EQ(reader.Ring()[static_cast<std::size_t>(i)].Y, ring.ItemAs<TPointGCoord>(i)->Y) << s.Number;
    }
  }
  TLotRecord end;
  EXPECT_EQ(reader.ReadParcel(end), TReadParcelResult::End);
  EXPECT_TRUE(report.Got.empty());
}

}  // namespace lotexport_test
