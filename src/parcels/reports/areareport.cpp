/*
 * Collects the plane and terrain areas of chosen parcels and puts them out as a printed report, a
 * text report or a transfer file. LotAreasCommand gathers the choices into a TLotAreaJob and
 * RunLotAreas carries it out: CollectLotAreas fills a TLotAreaList under the read lock, then one
 * of three writers works from that list alone. AreaReportShape derives the column widths from the
 * list, so it must run after the collection; both report forms share its result. The totals
 * message comes last, after a failed output too.
 */
#include "parcels/reports/areareport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "parcels/reports/arealotwnd.h"
#include "parcels/reports/reportcmds.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace areareport {
namespace {

// The two widths of the transfer file are fixed, unlike those of the report, which AreaReportShape
// fits to the list.
constexpr int kTransferNumberWidth = 24;
constexpr int kTransferAreaWidth = 14;
constexpr char kPlaneHeader[] = "zred.";
constexpr char kTerrainHeader[] = "rzecz.";
constexpr char kAreaUnit[] = "pole (m^2)";
constexpr char kNumberHeader[] = "Nr działki";
// The length of kNumberHeader in characters. Its UTF-8 form is a byte longer because of the "ł",
// so the size of the array would not do.
constexpr int kNumberHeaderWidth = 10;
constexpr int kNumberExtra = 3;
constexpr int kAreaExtra = 3;
constexpr int kLeastAreaWidth = 8;

// The read lock of a collection: taken at construction, released once, at
// the latest when the guard goes (an exception of the base included).
class TAreaReadLock {
 public:
  // If LockFiles throws, the guard was never constructed and its destructor does not run, so
  // nothing is released that was not taken.
  explicit TAreaReadLock(TLotAreaSource& Source) : source_(Source) { source_.LockFiles(); }
  ~TAreaReadLock() {
    if (held_) (void)Release();
  }
  TAreaReadLock(const TAreaReadLock&) = delete;
  TAreaReadLock& operator=(const TAreaReadLock&) = delete;
  bool Release() {
    // Cleared before the call: should UnlockFiles throw, the destructor does not release a second
    // time.
    held_ = false;
    return source_.UnlockFiles();
  }

 private:
  TLotAreaSource& source_;
  bool held_ = true;
};

// The hourglass for the life of the guard.
class TAreaHourglass {
 public:
  explicit TAreaHourglass(TReportUi& Ui) : ui_(Ui) { ui_.Hourglass(true); }
  ~TAreaHourglass() { ui_.Hourglass(false); }
  TAreaHourglass(const TAreaHourglass&) = delete;
  TAreaHourglass& operator=(const TAreaHourglass&) = delete;

 private:
  TReportUi& ui_;
};

// The cast is unchecked, so the list may hold TLotAreas entries only, as CollectLotAreas adds
// them. The reference is good as long as the list keeps the entry.
const TLotAreas& Entry(const TLotAreaList& List, std::int32_t I) {
  return *static_cast<const TLotAreas*>(List.Items.Items(I));
}

// The number of a parcel as shown: the key without its filling blanks.
std::string ShownNumber(const TLotAreas& E) { return NormalizeNumberText(E.Key); }

// A negative count gives an empty text; converted to size_t unclamped it would ask for a huge
// string.
std::string Dashes(int Count) { return std::string(static_cast<std::size_t>(std::max(Count, 0)), '-'); }

}  // namespace
}  // namespace areareport

// --- Collecting ----------------------------------------------------------------------------

TBaseLotAreaSource::TBaseLotAreaSource(TDataBase& Base, TLotsService& Lots) : base_(Base), lots_(Lots) {}

// The lock and its release pass the same false and have to be changed together.
void TBaseLotAreaSource::LockFiles() { base_.LockFiles(false); }
bool TBaseLotAreaSource::UnlockFiles() { return base_.UnlockFiles(false); }
bool TBaseLotAreaSource::ReadLot(std::int32_t RecNo, TLotRecord& Lot) { return lots_.ReadLot(RecNo, Lot); }
bool TBaseLotAreaSource::LotArea(const TLotRecord& Lot, double& Area, double& TerrainArea) {
  return lots_.LotArea(Lot, Area, TerrainArea);
}
const TNumberFormat& TBaseLotAreaSource::LotFormat() const { return base_.LotFormat; }

int AreaDigits(std::int64_t Whole) {
  // Whole areas are never negative; a negative one would count as 0.
  std::int64_t v = std::max<std::int64_t>(Whole, 0);
  int digits = 1;
  // One digit is counted to start with, and one more for each division: 1234 goes to 123, 12 and
  // 1, which makes 4. 0 never enters the loop and keeps its 1.
  while (v >= 10) {
    v /= 10;
    ++digits;
  }
  return digits;
}

void CollectLotAreas(TLotAreaSource& Source, const std::vector<std::int32_t>& RecNos, bool TrackLargest,
                     TReportUi& Ui, TLotAreaList& List) {
  using namespace areareport;
  List.Items.Clear();
  List.PlaneSum = List.TerrainSum = 0;
  List.WholePlaneSum = List.WholeTerrainSum = 0;
  List.LongestNumber = 0;
  List.LargestWhole = 0;
  List.Errors = false;
  List.Unlocked = true;
  {
    // Declared before the lock, so on an exception the lock is released first and the hourglass
    // ends after it.
    TAreaHourglass hourglass(Ui);
    TAreaReadLock lock(Source);
    TLotRecord lot;
    for (const std::int32_t recNo : RecNos) {
      std::string key;
      double plane = 0;
      double terrain = 0;
      // The order matters: ReadLot fills the lot that the other two use. The sums are touched only
      // after all three succeeded, so a parcel left out adds nothing to the totals or the widths.
      if (!Source.ReadLot(recNo, lot) || !FormatNumberField(lot.Number, Source.LotFormat(), key) ||
          !Source.LotArea(lot, plane, terrain)) {
        List.Errors = true;
        continue;
      }
      List.PlaneSum += plane;
      List.TerrainSum += terrain;
      // Each area is rounded before it is added, so the total matches the whole areas shown in the
      // rows. Two parcels of 10.4 show 10 and 10 and add up to 20 here, while PlaneSum holds 20.8.
      List.WholePlaneSum += WholeArea(plane);
      List.WholeTerrainSum += WholeArea(terrain);
      // CP1250 has one byte per character, so the size is the number of characters; in UTF-8 a
      // Polish letter would count as two.
      List.LongestNumber = std::max(List.LongestNumber, static_cast<int>(Utf8ToCp1250(lot.Number).size()));
      if (TrackLargest) {
        // One maximum serves both columns, because the report gives them the same width.
        if (plane > static_cast<double>(List.LargestWhole)) List.LargestWhole = WholeArea(plane);
        if (terrain > static_cast<double>(List.LargestWhole)) List.LargestWhole = WholeArea(terrain);
      }
      List.Items.Add(std::make_unique<TLotAreas>(std::move(key), plane, terrain));
    }
    // Released by hand to keep the answer for the caller; the guard's destructor then finds
    // nothing held. The sorting below needs no base and stays outside the lock.
    List.Unlocked = lock.Release();
  }
  List.Items.Sort();
}

// --- The report ----------------------------------------------------------------------------

TAreaReportShape AreaReportShape(const TLotAreaList& List, const TAreaPrnConfig& Options, bool Zoned) {
  using namespace areareport;
  TAreaReportShape shape;
  shape.Title = Options.Title;
  shape.Cut = Options.CutNumbers;
  shape.Sum = Options.Sum;
  shape.Zoned = Zoned;
  // With totals the whole sum is the widest number of its column, as areas are not negative.
  // Without them LargestWhole decides, and it is filled only if the collection ran with
  // TrackLargest.
  const std::int64_t widest =
      Options.Sum ? std::max(List.WholePlaneSum, List.WholeTerrainSum) : List.LargestWhole;
  // The extra 3 keeps the columns apart. A longest number of 6 gives 9, raised to 10 for the
  // header; one of 9 gives 12. A widest area of 1234567 has 7 digits and gives 10, while 1234
  // gives 7, raised to 8.
  shape.NumberWidth = std::max(List.LongestNumber + kNumberExtra, kNumberHeaderWidth);
  shape.AreaWidth = std::max(AreaDigits(widest) + kAreaExtra, kLeastAreaWidth);
  return shape;
}

void WriteAreaReportText(const TLotAreaList& List, const TAreaReportShape& Shape, TReportTextFile& File,
                         TReportUi& Ui) {
  using namespace areareport;
  const int nw = Shape.NumberWidth;
  const int aw = Shape.AreaWidth;
  File.Title(Shape.Title);
  // The unit ends where the last column ends: with widths 10 and 8 at character 18, or at 26 with
  // the terrain column.
  File.Right(kAreaUnit, nw + (Shape.Zoned ? 2 : 1) * aw);
  File.EndLine();
  File.Left(kNumberHeader, nw);
  File.Right(kPlaneHeader, aw);
  if (Shape.Zoned) File.Right(kTerrainHeader, aw);
  File.EndLine();
  File.EndLine();
  {
    TReportProgress progress(Ui, List.Items.Count());
    File.ResetCut();
    // The first failed write ends the rows. The function reports nothing itself; the caller learns
    // of the failure from Finish.
    for (std::int32_t i = 0; i < List.Items.Count() && File.Ok(); ++i) {
      progress.Item(i);
      const TLotAreas& e = Entry(List, i);
      File.Number(ShownNumber(e), Shape.Cut, nw);
      File.Right(WholeAreaText(e.Area1), aw);
      if (Shape.Zoned) File.Right(WholeAreaText(e.Area2), aw);
      File.EndLine();
    }
  }
  if (!Shape.Sum) return;
  // The number column is left blank by aligning across both widths, so the dashes fill exactly the
  // plane column; those of the terrain column follow directly.
  File.Right(Dashes(aw), nw + aw);
  if (Shape.Zoned) File.Put(Dashes(aw));
  File.EndLine();
  // The file ends with the sums: no line end after them.
  File.Right(std::to_string(List.WholePlaneSum), nw + aw);
  if (Shape.Zoned) File.Right(std::to_string(List.WholeTerrainSum), aw);
}

void PrintAreaReport(const TLotAreaList& List, const TAreaReportShape& Shape, TPrintedReport& Report) {
  using namespace areareport;
  Report.Begin(Shape.Title);
  if (Report.Stopped()) return;
  // These are right edges on the device, measured in widths of zeros, so the columns follow the
  // report's font. Numbers start at the left margin, areas are set back from these edges.
  const int planeEnd = Report.Left() + Report.ZerosWidth(Shape.NumberWidth) + Report.ZerosWidth(Shape.AreaWidth);
  const int terrainEnd = planeEnd + Report.ZerosWidth(Shape.AreaWidth);
  const int lastEnd = Shape.Zoned ? terrainEnd : planeEnd;

  Report.Text(lastEnd, kAreaUnit, TReportAlign::Right);
  // Moves down by one text height only, so the column headers stand right under the unit.
  Report.SetY(Report.Y() + Report.Device().TextHeight(kAreaUnit));
  Report.Text(Report.Left(), kNumberHeader);
  Report.Text(planeEnd, kPlaneHeader, TReportAlign::Right);
  if (Shape.Zoned) Report.Text(terrainEnd, kTerrainHeader, TReportAlign::Right);
  Report.Skip(2);

  Report.ResetCut();
  for (std::int32_t i = 0; i < List.Items.Count(); ++i) {
    // A refused row ends the whole report: the totals are not printed after an incomplete list.
    if (!Report.BeginRow()) return;
    const TLotAreas& e = Entry(List, i);
    Report.Number(ShownNumber(e), Shape.Cut);
    Report.Text(planeEnd, WholeAreaText(e.Area1), TReportAlign::Right);
    if (Shape.Zoned) Report.Text(terrainEnd, WholeAreaText(e.Area2), TReportAlign::Right);
    Report.EndRow();
  }
  if (!Shape.Sum || Report.Stopped()) return;
  // The totals need two lines: never the dashes alone at a page's foot.
  Report.PageCheck(2);
  // Tested again because the page check may itself have stopped the report.
  if (Report.Stopped()) return;
  Report.Text(planeEnd, Dashes(Shape.AreaWidth), TReportAlign::Right);
  if (Shape.Zoned) Report.Text(terrainEnd, Dashes(Shape.AreaWidth), TReportAlign::Right);
  Report.Skip(1);
  Report.Text(planeEnd, std::to_string(List.WholePlaneSum), TReportAlign::Right);
  if (Shape.Zoned) Report.Text(terrainEnd, std::to_string(List.WholeTerrainSum), TReportAlign::Right);
}

// --- The transfer file ---------------------------------------------------------------------

TAreaTransferOutcome WriteAreaTransfer(const TLotAreaList& List, const TAreaTransferOptions& Options,
                                       TReportUi& Ui) {
  using namespace areareport;
  TReportTextFile file;
  if (!file.Open(Options.FileName)) {
    Ui.Message(kReportFileOpenText + Options.FileName, kAreaTransferOpenCaption, MB_OK | MB_ICONERROR);
    return TAreaTransferOutcome::OpenFailed;
  }
  {
    Ui.ProgressStart(kAreaTransferProgressCaption, List.Items.Count());
    // Ends the progress window when the block is left, by an exception too. It closes before the
    // error message of a failed write is shown.
    struct TEnd {
      TReportUi& Ui;
      ~TEnd() { Ui.ProgressEnd(); }
    } end{Ui};
    for (std::int32_t i = 0; i < List.Items.Count() && file.Ok(); ++i) {
      if (i % 100 == 0) Ui.ProgressPosition(i);
      const TLotAreas& e = Entry(List, i);
      // With both areas ticked a line is 24 + 14 + 14 = 52 characters long, with one of them 38,
      // as long as the values fit their widths.
      file.Right(ShownNumber(e), kTransferNumberWidth);
      if (Options.Area) file.Right(FixedText(e.Area1, Options.Decimals), kTransferAreaWidth);
      if (Options.AreaP) file.Right(FixedText(e.Area2, Options.Decimals), kTransferAreaWidth);
      file.EndLine();
    }
  }
  // Asked after the loop even when that broke off early; its answer alone decides between Written
  // and WriteFailed.
  if (!file.Finish()) {
    Ui.Message(file.ErrorText(), "Błąd", MB_OK | MB_ICONERROR);
    return TAreaTransferOutcome::WriteFailed;
  }
  return TAreaTransferOutcome::Written;
}

// --- The run -------------------------------------------------------------------------------

std::string AreaTotalsText(const TLotAreaList& List, int Decimals, bool Zoned) {
  // Shows the exact sum beside the sum of the rounded areas, and the two may differ: 100.5 and
  // 200.5 make 301 exactly, but with halves going to even 100 + 200 = 300.
  std::string text = "Sumaryczna powierzchnia: " + FixedText(List.PlaneSum, Decimals) +
                     " Z sumy: " + std::to_string(List.WholePlaneSum);
  if (Zoned)
    text += "\r\nSumaryczna powierzchnia terenu: " + FixedText(List.TerrainSum, Decimals) +
            " Z sumy: " + std::to_string(List.WholeTerrainSum);
  return text;
}

TLotAreaRunOutcome RunLotAreas(TLotAreaSource& Source, const std::vector<std::int32_t>& RecNos,
                               const TLotAreaJob& Job, const TConfig& Settings, TReportUi& Ui,
                               TReportDevice* Device) {
  const bool zoned = Job.Zone > 0;
  TLotAreaList list;
  // The largest area is tracked just for a report without totals, the one case where
  // AreaReportShape reads it. The two conditions must stay in step.
  CollectLotAreas(Source, RecNos, Job.Print && !Job.Options.Sum, Ui, list);
  // A failed release is only reported; the list is complete by then and the run goes on.
  if (!list.Unlocked) Ui.Message(kAreaUnlockFailed, "Błąd", MB_OK | MB_ICONERROR);
  if (list.Errors && Ui.Message(kReportLotsReadQuestion, "", MB_YESNO | MB_ICONERROR) != IDYES)
    return TLotAreaRunOutcome::Stopped;

  bool failed = false;
  if (!Job.Print) {
    TAreaTransferOptions transfer = Job.Transfer;
    // The document's decimals replace the default in Transfer, which the command never sets. The
    // job is const, hence the copy.
    transfer.Decimals = Job.Decimals;
    failed = WriteAreaTransfer(list, transfer, Ui) != TAreaTransferOutcome::Written;
  } else {
    const TAreaReportShape shape = AreaReportShape(list, Job.Options, zoned);
    if (Job.ToFile) {
      TReportTextFile file;
      if (!file.Open(Job.FileName)) {
        ShowReportFileOpenFailure(Ui, Job.FileName);
        failed = true;
      } else {
        WriteAreaReportText(list, shape, file, Ui);
        if (!file.Finish()) {
          TReportResult result;
          result.Outcome = TReportOutcome::Failed;
          result.Error = file.ErrorText();
          ShowReportFailure(Ui, result);
          failed = true;
        }
      }
    } else {
      const TReportResult result = PrintReport(Device, kAreaReportJobTitle, Settings,
                                               [&](TPrintedReport& Report) { PrintAreaReport(list, shape, Report); });
      ShowReportFailure(Ui, result);
      // Only Failed counts as a failed output; with any other outcome the run ends as Done.
      failed = result.Outcome == TReportOutcome::Failed;
    }
  }
  Ui.Message(AreaTotalsText(list, Job.Decimals, zoned),
             Job.Print ? kAreaReportTotalsCaption : kAreaTransferTotalsCaption, MB_OK | MB_ICONINFORMATION);
  return failed ? TLotAreaRunOutcome::OutputFailed : TLotAreaRunOutcome::Done;
}

// --- The command ---------------------------------------------------------------------------

void LotAreasCommand(TLotsDB& Group, bool Print, TReportRecords<TAreaPrnConfig> Records, TReportUi& Ui,
                     TReportDevice* Device) {
  std::vector<std::int32_t> recNos;
  if (!StartReport(Group, kModeLotChoice, Ui, recNos)) return;
  TLotAreaJob job;
  job.Print = Print;
  job.Zone = Group.ProjectionZone();
  job.Decimals = ReportDecimals(Group.Settings());
  TAreaPrnConfig own;
  // Without a document record the window edits own. It is declared outside the window's block
  // because the window keeps a reference to it.
  TAreaPrnConfig& options = Records.Document != nullptr ? *Records.Document : own;
  if (Print) {
    const auto window = MakeForm<TPrnAreaWnd>(options, Records.Default);
    if (!ShowReportWindow(*window)) return;
    // Copied after the window has closed with OK, since StoreOptions writes the controls into this
    // same record.
    job.Options = options;
    job.ToFile = Group.Settings().PrintToFile;
    job.FileName = Group.Settings().PrintFileName;
  } else {
    const auto window = MakeForm<TExportLotAreaWnd>();
    if (job.Zone <= 0) {
      // Without a zone there is no corrected area to offer. The box is both unticked and disabled,
      // so the window's OK then depends on Area alone.
      window->AreaP->SetChecked(false);
      window->AreaP->SetEnabled(false);
    }
    if (window->ShowModal() != mrOk) return;
    job.Transfer.FileName = window->FName->Text();
    job.Transfer.Area = window->Area->Checked();
    job.Transfer.AreaP = window->AreaP->Checked();
  }
  TBaseLotAreaSource source(Group.Base(), Group.LotsService());
  (void)RunLotAreas(source, recNos, job, Group.Settings(), Ui, Device);
}

void PrintLotAreasCommand(TNTvView& View, TLotsDB& Group, bool Print) {
  LotAreasCommand(Group, Print, AreaPrnRecords(View), ScreenReportUi());
}

// --- The options window --------------------------------------------------------------------

TPrnAreaWnd::TPrnAreaWnd(TAreaPrnConfig& Options, TAreaPrnConfig* Default)
    : TReportOptionsWnd("Wydruk pól powierzchni", kHelpContext, 400, 142), options_(Options), default_(Default) {
  // The options stand on a panel of their own, so that Tab walks them
  // before the column of buttons beside them.
  auto* panel = Place<TPanel>(nullptr, "OptionsPanel", nullptr, 0, 0, 296, ClientHeight());
  panel->SetBevelOuter(TBevelCut::None);
  panel->SetCaption("");
  TitleLabel = Place<TLabel>(panel, "TitleLabel", "&Tytuł:", 8, 8, 280, 16);
  Title = Place<TEdit>(panel, "Title", nullptr, 8, 27, 280, 22);
  TitleLabel->SetFocusControl(Title);
  Cut = Place<TCheckBox>(panel, "Cut", "&Obcinanie numerów działek", 8, 62, 280, 20);
  Sum = Place<TCheckBox>(panel, "Sum", "&Sumować pola na końcu wydruku", 8, 88, 280, 20);
  AddButtons();
  // The column of buttons decides the height.
  const int height = std::max(ClientHeight(), Button1->Top() + Button1->Height() + 8);
  // The panel was made with the first height, so it is stretched along with the window. Should the
  // last button end at 150, the height becomes 158 instead of 142.
  SetClientHeight(height);
  panel->SetBounds(0, 0, 296, height);

  Title->SetText(options_.Title);
  Cut->SetChecked(options_.CutNumbers);
  Sum->SetChecked(options_.Sum);
  SetActiveControl(Title);
}

void TPrnAreaWnd::StoreOptions() {
  options_.Title = Title->Text();
  options_.CutNumbers = Cut->Checked();
  options_.Sum = Sum->Checked();
  // Comes last, so that the default receives the new values; a null default leaves only the given
  // record changed.
  if (default_ != nullptr) *default_ = options_;
}
