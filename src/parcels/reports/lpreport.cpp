/*
 * Lists the chosen parcels with their areas and, for each, the points of its ring with side
 * lengths, in a text file or on printed pages. LotsPointsCommand turns the window's options and
 * the group's settings into a job for RunLotsPoints. GatherLotsPoints builds the sorted list and
 * the maxima, LotsPointsShape turns these into column widths, and WriteLotsPointsText or
 * PrintLotsPoints reads each parcel again to output it. Gathering and output each take the read
 * lock for themselves, so none is held while the question about unreadable parcels stands.
 */
#include "parcels/reports/lpreport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "parcels/reports/reportcmds.h"
#include "parcels/reports/reportlayout.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiprint.h"
#include "shell/config/config.h"

using namespace platform;

namespace lpreport {

// The ring list grows in steps of this many entries.
constexpr std::int32_t kLpRingGrowStep = 200;
// Fixed columns: the feature, the stabilisation mark.
constexpr int kLpFeatureWidth = 6;
constexpr int kLpStabilisationWidth = 4;
// The survey-document column of a point row: the room it takes before the
// side length (two blanks and the designation, padded), in the file and
// on paper.
constexpr int kLpPointOperatFileRoom = 28;
// Two less than in the file, as the blanks before the designation are counted apart: for a
// designation of n characters, 2 + n + (26 - n) gives 28.
constexpr int kLpPointOperatPaperRoom = 26;
// The side length's width beyond that room: 8 plus the decimals.
constexpr int kLpDistanceWidth = 8;
// The drawn separator's pen in millimetres.
constexpr double kLpSeparatorPenMm = 0.4;
constexpr unsigned kLpStopBox = MB_OK | MB_ICONERROR;
constexpr unsigned kLpStopQuestion = MB_YESNO | MB_ICONERROR;

// Characters of a text as the files store it (code page 1250, one byte a
// character).
int LpChars(const std::string& Text) { return static_cast<int>(Utf8ToCp1250(Text).size()); }

// The source's read lock for one scope: released by Release (its answer
// kept) or, on an exception, when the scope is left.
class TLpReadLock {
 public:
  explicit TLpReadLock(TLotsPointsSource& Source) : source_(Source) { source_.LockFiles(); }
  ~TLpReadLock() {
    if (held_) (void)source_.UnlockFiles();
  }
  TLpReadLock(const TLpReadLock&) = delete;
  TLpReadLock& operator=(const TLpReadLock&) = delete;
  bool Release() {
    if (!held_) return true;
    // Cleared first, so the destructor does not unlock a second time, even when this release
    // fails.
    held_ = false;
    return source_.UnlockFiles();
  }

 private:
  TLotsPointsSource& source_;
  bool held_ = true;
};

// The hourglass while the base is read.
class TLpHourglass {
 public:
  explicit TLpHourglass(TReportUi& Ui) : ui_(Ui) { ui_.Hourglass(true); }
  ~TLpHourglass() { ui_.Hourglass(false); }
  TLpHourglass(const TLpHourglass&) = delete;
  TLpHourglass& operator=(const TLpHourglass&) = delete;

 private:
  TReportUi& ui_;
};

// The cast is unchecked: the ring must hold TPointGClass objects and Index must lie below its
// Count. The reference points into the ring's object, so it must not be used after the ring is
// refilled or cleared.
const TPointRecord& LpRingPoint(const TObjList& Ring, std::int32_t Index) {
  return static_cast<const TPointGClass*>(Ring.Items(Index))->Rec;
}

// The texts of a point's side length: the plane length and, when its text
// differs, the length corrected for Zone (else empty).
struct TLpSideTexts {
  std::string Length;
  std::string Corrected;
};
// Compares texts, not values, so a correction too small to show at this precision prints nothing.
// With 2 decimals, a plane length of 5 corrected to 5.001 leaves Corrected empty; corrected to
// 5.02 it is kept.
TLpSideTexts LpSideTexts(const TPointRecord& From, const TPointRecord& To, std::int32_t Zone, int Decimals) {
  const double dx = To.X - From.X;
  const double dy = To.Y - From.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double corrected = CorrectDistanceMid(Zone, length, From.X, From.Y, To.X, To.Y);
  TLpSideTexts texts;
  texts.Length = FixedText(length, Decimals);
  const std::string c = FixedText(corrected, Decimals);
  if (c != texts.Length) texts.Corrected = c;
  return texts;
}

// The whole plane and terrain areas of a parcel line.
struct TLpAreaTexts {
  bool Known = false;
  std::string Plane;
  std::string Terrain;  // empty when the two whole values are equal
};
TLpAreaTexts LpAreaTexts(TLotsPointsSource& Source, const TLotRecord& Lot) {
  TLpAreaTexts texts;
  double area = 0;
  double terrain = 0;
  if (!Source.LotArea(Lot, area, terrain)) return texts;
  texts.Known = true;
  texts.Plane = WholeAreaText(area);
  // Compared as whole values: 1000.2 and 1000.4 both count as 1000, so the terrain area is not
  // repeated in brackets.
  if (WholeArea(area) != WholeArea(terrain)) texts.Terrain = WholeAreaText(terrain);
  return texts;
}

}  // namespace lpreport

using namespace lpreport;

// --- Reading -------------------------------------------------------------------------------

TBaseLotsPointsSource::TBaseLotsPointsSource(TDataBase& Base, TLotsService& Lots, TOperatService* Operats)
    : base_(Base), lots_(Lots), operats_(Operats) {}

void TBaseLotsPointsSource::LockFiles() { base_.LockFiles(false); }
bool TBaseLotsPointsSource::UnlockFiles() { return base_.UnlockFiles(false); }
bool TBaseLotsPointsSource::ReadLot(std::int32_t RecNo, TLotRecord& Lot) { return lots_.ReadLot(RecNo, Lot); }

// The ring is asked for as points, which is what lets LpRingPoint cast its entries.
bool TBaseLotsPointsSource::ReadRing(const TLotRecord& Lot, TObjList& Ring) {
  return lots_.ReadLotRing(Lot, kRingPoints, Ring);
}

bool TBaseLotsPointsSource::LotArea(const TLotRecord& Lot, double& Area, double& TerrainArea) {
  return lots_.LotArea(Lot, Area, TerrainArea);
}

// Answers false, with Text untouched, when there is no open survey-document base, no document or
// no readable record. The outputs then print no designation and raise no error.
bool TBaseLotsPointsSource::Designation(std::uint32_t Document, std::string& Text) {
  if (operats_ == nullptr || !operats_->Opened) return false;
  if (Document == 0 || Document > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return false;
  TOperatRec record;
  if (!operats_->ReadOperat(static_cast<std::int32_t>(Document), record)) return false;
  Text = record.Base;
  return true;
}

const TNumberFormat& TBaseLotsPointsSource::LotFormat() const { return base_.LotFormat; }

// Makes one pass over the chosen parcels. Each one whose number can be formatted gives a sort key
// and a record number, and the rings give the maxima that set the column widths. The hourglass is
// declared before the lock, so on an exception the lock is released before the hourglass goes.
void GatherLotsPoints(TLotsPointsSource& Source, const std::vector<std::int32_t>& RecNos, TReportUi& Ui,
                      TLotsPointsList& List) {
  List.Items.Clear();
  List.LongestPoint = 0;
  List.LargestCoordinate = 0;
  List.Errors = 0;
  List.Unlocked = true;
  TLpHourglass hourglass(Ui);
  TLpReadLock lock(Source);
  TObjList ring;
  ring.GrowStep = kLpRingGrowStep;
  for (const std::int32_t recNo : RecNos) {
    TLotRecord lot;
    if (!Source.ReadLot(recNo, lot)) {
      ++List.Errors;
      continue;
    }
    // Stays true only if both the number and the ring could be used. A parcel that fails on both
    // still adds 1 to Errors, not 2.
    bool whole = true;
    std::string key;
    if (FormatNumberField(lot.Number, Source.LotFormat(), key)) {
      // Added before the ring is read, so a parcel with an unreadable ring is still listed, with
      // its line and column header but no points.
      List.Items.Add(std::make_unique<TLotsPointsItem>(std::move(key), recNo));
    } else {
      whole = false;
    }
    // The widths take every ring read, also of a parcel not listed.
    if (Source.ReadRing(lot, ring)) {
      for (std::int32_t i = 0; i < ring.Count(); ++i) {
        const TPointRecord& p = LpRingPoint(ring, i);
        List.LongestPoint = std::max(List.LongestPoint, LpChars(p.Number));
        // One maximum serves both axes, so X and Y share a column width. The sign is dropped, so
        // -300 weighs as 300.
        List.LargestCoordinate = std::max({List.LargestCoordinate, std::fabs(p.X), std::fabs(p.Y)});
      }
    } else {
      whole = false;
    }
    if (!whole) ++List.Errors;
  }
  ring.Clear();
  List.Unlocked = lock.Release();
  List.Items.Sort();
}

// --- Output --------------------------------------------------------------------------------

TLotsPointsShape LotsPointsShape(const TLotsPointsList& List, const TLPPrnConfig& Options, int Decimals,
                                 std::int32_t Zone) {
  TLotsPointsShape shape;
  shape.Options = Options;
  shape.Decimals = Decimals;
  shape.Zone = Zone;
  shape.NumberWidth = std::max(List.LongestPoint + 3, 9);
  shape.CoordinateWidth = FixedLength(List.LargestCoordinate, Decimals) + 3;
  return shape;
}

// Expects the caller to hold the read lock. The widths of the column header and of the point rows
// are kept in step by hand, so a change to one column has to be made in both places.
void WriteLotsPointsText(TLotsPointsSource& Source, const TLotsPointsList& List, const TLotsPointsShape& Shape,
                         TReportTextFile& File, TReportUi& Ui) {
  const TLPPrnConfig& o = Shape.Options;
  const int d = Shape.Decimals;
  const int cw = Shape.CoordinateWidth;
  File.Title(o.Title);
  TReportProgress progress(Ui, List.Items.Count());
  TObjList ring;
  ring.GrowStep = kLpRingGrowStep;
  for (std::int32_t i = 0; i < List.Items.Count() && File.Ok(); ++i) {
    progress.Item(i);
    const auto* item = static_cast<const TLotsPointsItem*>(List.Items.Items(i));
    TLotRecord lot;
    if (!Source.ReadLot(item->RecNo, lot)) continue;

    // The parcel line.
    File.Put("Nr działki: " + lot.Number);
    const TLpAreaTexts area = LpAreaTexts(Source, lot);
    if (area.Known) {
      File.Put(" Powierzchnia: " + area.Plane + " ");
      if (!area.Terrain.empty()) File.Put("(" + area.Terrain + ") ");
      File.Put("m^2");
    }
    std::string designation;
    if (o.ParcelOperat && Source.Designation(lot.Document, designation))
      File.Put("  Podstawa zmian: " + designation);
    File.EndLine();
    File.EndLine();

    // The column header.
    const int k = o.PointOperat ? 12 : 0;
    File.Left("Nr punktu", Shape.NumberWidth);
    if (o.Coordinates) {
      File.Right("wsp.X", cw);
      File.Right("wsp.Y", cw);
    }
    if (o.Feature) File.Right("Cecha", kLpFeatureWidth);
    if (o.Stabilisation) File.Right("St.", kLpStabilisationWidth);
    if (o.PointOperat) File.Put("  Podstawa zmian");
    // The heading before this one takes 16 characters and k adds 12, which makes the 28 of a point
    // row. With 2 decimals this heading and the side lengths therefore both end 28 + 10 = 38
    // characters past the stabilisation column.
    if (o.Headings) File.Right("Czołówka", k + kLpDistanceWidth + d);
    File.EndLine();
    File.EndLine();

    // The ring points; an unreadable ring leaves the header alone.
    if (Source.ReadRing(lot, ring)) {
      File.ResetCut();
      for (std::int32_t j = 0; j < ring.Count(); ++j) {
        const TPointRecord& p = LpRingPoint(ring, j);
        File.Number(p.Number, o.CutNumbers, Shape.NumberWidth);
        if (o.Coordinates) {
          File.Right(FixedText(p.X, d), cw);
          File.Right(FixedText(p.Y, d), cw);
        }
        if (o.Feature) File.Right(std::to_string(p.Feature), kLpFeatureWidth);
        if (o.Stabilisation) File.Right(p.Stabilised != 0 ? "T" : "N", kLpStabilisationWidth);
        int room = 0;
        if (o.PointOperat) {
          std::string pointDesignation;
          if (Source.Designation(p.Document, pointDesignation)) {
            File.Put("  " + pointDesignation);
            // What is left of the 28 characters after the blanks and the designation. Ten
            // characters leave 16; thirty leave -4, which narrows the side length's field so that
            // its right edge stays in place as long as the text fits.
            room = kLpPointOperatPaperRoom - LpChars(pointDesignation);
          } else {
            room = kLpPointOperatFileRoom;
          }
        }
        // The side from the previous point stands on the row of its end point, so the first row
        // has none. A ring of 5 entries gives 4 lengths.
        if (o.Headings && j > 0) {
          const TLpSideTexts side = LpSideTexts(LpRingPoint(ring, j - 1), p, Shape.Zone, d);
          File.Right(side.Length, room + kLpDistanceWidth + d);
          // Put after the right-aligned field, so a corrected length does not shift the column.
          if (!side.Corrected.empty()) File.Put(" (" + side.Corrected + ")");
        }
        File.EndLine();
      }
    }
    File.EndLine();
  }
}

// Lays the parcels out on pages, with the lock held by the caller. The column edges are worked out
// once; then each parcel is drawn, and before the next one the code decides between a new page, a
// drawn line and a plain gap. The order of the Skip, PageCheck and Text calls matters: a page
// check made after drawing would come too late to move the text.
void PrintLotsPoints(TLotsPointsSource& Source, const TLotsPointsList& List, const TLotsPointsShape& Shape,
                     TPrintedReport& Report) {
  const TLPPrnConfig& o = Shape.Options;
  const int d = Shape.Decimals;
  Report.Device().SetPen(Report.MmToDotsY(kLpSeparatorPenMm));
  Report.Begin(o.Title);

  // The right ends of the columns (the survey document's left start).
  const int left = Report.Left();
  int end = left + Report.ZerosWidth(Shape.NumberWidth);
  int xEnd = end;
  int yEnd = end;
  if (o.Coordinates) {
    // The variable end is the running right edge: each shown column moves it on and takes the new
    // value as its own edge. A hidden column leaves it alone, so later columns close up.
    xEnd = end += Report.ZerosWidth(Shape.CoordinateWidth);
    yEnd = end += Report.ZerosWidth(Shape.CoordinateWidth);
  }
  const int featureEnd = o.Feature ? end += Report.TextWidth("000000") : end;
  const int stabilisationEnd = o.Stabilisation ? end += Report.TextWidth("0000") : end;
  int operatStart = end;
  int k = 0;
  if (o.PointOperat) {
    // Only the gap of two zeros goes into end. The column's own room of 26 enters through k, so
    // with 2 decimals the side lengths end 26 + 10 = 36 zeros further on.
    operatStart = end += Report.TextWidth("00");
    k = kLpPointOperatPaperRoom;
  }
  const int distanceEnd = o.Headings ? end + Report.ZerosWidth(k + kLpDistanceWidth + d) : end;
  const int lh = Report.LineHeight();
  // No blank line under the page number on a new page of this report.
  constexpr bool kNoBlank = false;

  TObjList ring;
  ring.GrowStep = kLpRingGrowStep;
  const std::int32_t count = List.Items.Count();
  // The keep-together test at the foot of the loop has to read the next parcel to know its point
  // count. The record is kept in ahead and used by the next pass, which saves a second read, also
  // when the first one failed.
  bool readAhead = false;
  bool readAheadOk = false;
  TLotRecord ahead;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!Report.BeginRow()) break;
    const auto* item = static_cast<const TLotsPointsItem*>(List.Items.Items(i));
    TLotRecord lot;
    bool read = false;
    if (readAhead) {
      read = readAheadOk;
      lot = ahead;
      readAhead = false;
    } else {
      read = Source.ReadLot(item->RecNo, lot);
    }
    if (!read) continue;

    // The parcel line.
    const std::string numberText = "Nr działki: " + lot.Number;
    Report.Text(left, numberText);
    const TLpAreaTexts area = LpAreaTexts(Source, lot);
    if (area.Known) {
      int x = left + Report.TextWidth(numberText + "  ");
      const std::string plane = "Powierzchnia: " + area.Plane;
      Report.Text(x, plane);
      x += Report.TextWidth(plane + "  ");
      if (!area.Terrain.empty()) {
        const std::string terrain = "(" + area.Terrain + ")";
        Report.Text(x, terrain);
        x += Report.TextWidth(terrain + "  ");
      }
      Report.Text(x, "m^2");
      x += Report.TextWidth("m^2  ");
      std::string designation;
      if (o.ParcelOperat && Source.Designation(lot.Document, designation))
        Report.Text(x, "Podstawa zmian: " + designation);
    }
    Report.Skip(2);
    Report.PageCheck(1, kNoBlank);

    // The column header.
    Report.Text(left, "Nr punktu");
    if (o.Coordinates) {
      Report.Text(xEnd, "wsp.X", TReportAlign::Right);
      Report.Text(yEnd, "wsp.Y", TReportAlign::Right);
    }
    if (o.Feature) Report.Text(featureEnd, "Cecha", TReportAlign::Right);
    if (o.Stabilisation) Report.Text(stabilisationEnd, "St.", TReportAlign::Right);
    if (o.PointOperat) Report.Text(operatStart, "Podstawa zmian");
    if (o.Headings) Report.Text(distanceEnd, "Czołówka", TReportAlign::Right);
    Report.EndRow(kNoBlank);

    // The ring points, across pages when the page ends, with no new header.
    if (Source.ReadRing(lot, ring)) {
      Report.ResetCut();
      for (std::int32_t j = 0; j < ring.Count() && !Report.Stopped(); ++j) {
        // The step down comes before each row, not after it. After the last point Y therefore
        // still stands on that row, and the gap to the next parcel is counted from there.
        Report.Skip(1);
        Report.PageCheck(1, kNoBlank);
        const TPointRecord& p = LpRingPoint(ring, j);
        Report.Number(p.Number, o.CutNumbers);
        if (o.Coordinates) {
          Report.Text(xEnd, FixedText(p.X, d), TReportAlign::Right);
          Report.Text(yEnd, FixedText(p.Y, d), TReportAlign::Right);
        }
        if (o.Feature) Report.Text(featureEnd, std::to_string(p.Feature), TReportAlign::Right);
        if (o.Stabilisation) Report.Text(stabilisationEnd, p.Stabilised != 0 ? "T" : "N", TReportAlign::Right);
        std::string designation;
        if (o.PointOperat && Source.Designation(p.Document, designation)) Report.Text(operatStart, designation);
        if (o.Headings && j > 0) {
          const TLpSideTexts side = LpSideTexts(LpRingPoint(ring, j - 1), p, Shape.Zone, d);
          Report.Text(distanceEnd, side.Length, TReportAlign::Right);
          // Drawn from the right edge of the length outwards, so the lengths line up whether or
          // not a correction follows.
          if (!side.Corrected.empty()) Report.Text(distanceEnd, "  (" + side.Corrected + ")");
        }
      }
    }
    if (Report.Stopped()) break;

    // Between this parcel and the next one of the list.
    if (i + 1 >= count) continue;
    if (o.ParcelsOnSeparatePage) {
      Report.NewPage(kNoBlank);
      continue;
    }
    // With four lines or less left below Y, the next parcel starts on a new page and no separator
    // is drawn. With lines of 100 dots on a page of 7000, Y = 6600 breaks and Y = 6599 does not.
    if (Report.PageHeight() <= Report.Y() + 4 * lh) {
      Report.NewPage(kNoBlank);
      continue;
    }
    if (o.SeparateByLine) {
      const int lineY = Report.Y() + 2 * lh;
      Report.Line(left, lineY, Report.PageWidth(), lineY);
    }
    // The gap is three lines with or without the drawn line, which stands two lines down, so both
    // separators take the same room.
    Report.Skip(3);
    if (o.KeepTogether) {
      const auto* next = static_cast<const TLotsPointsItem*>(List.Items.Items(i + 1));
      readAhead = true;
      readAheadOk = Source.ReadLot(next->RecNo, ahead);
      // Allows a line for each ring point plus 4. With 6 points and lines of 100 dots the parcel
      // needs 1000: on a page of 7000 it stays at Y = 6000 and moves on at Y = 6001. A parcel
      // longer than a page gets a fresh page too and then runs over, as the point loop checks the
      // page row by row.
      if (readAheadOk && Report.PageHeight() < Report.Y() + (static_cast<int>(ahead.RingCount) + 4) * lh)
        Report.NewPage(kNoBlank);
    }
  }
  ring.Clear();
}

// --- The run after the window --------------------------------------------------------------

TLotsPointsOutcome RunLotsPoints(TLotsPointsSource& Source, const std::vector<std::int32_t>& RecNos,
                                 const TLotsPointsJob& Job, const TConfig& Settings, TReportUi& Ui,
                                 TReportDevice* Device, platform::TPrinter* Printer) {
  TLotsPointsList list;
  GatherLotsPoints(Source, RecNos, Ui, list);
  if (!list.Unlocked) {
    (void)Ui.Message(kLotsPointsUnlockFailed, "Błąd", kLpStopBox);
    return TLotsPointsOutcome::OutputFailed;
  }
  if (list.Errors > 0 && Ui.Message(kReportLotsReadQuestion, "", kLpStopQuestion) != IDYES)
    return TLotsPointsOutcome::Stopped;
  const TLotsPointsShape shape = LotsPointsShape(list, Job.Options, Job.Decimals, Job.Zone);

  // Starts as true because the printing body may not run, for instance when the job is cancelled
  // at its start; no lock was taken then.
  bool unlocked = true;
  TReportResult result;
  if (Job.ToFile) {
    // The file is made before the base is locked again: a file that cannot
    // be opened is said with no lock held.
    TReportTextFile file;
    if (!file.Open(Job.FileName)) {
      ShowReportFileOpenFailure(Ui, Job.FileName);
      return TLotsPointsOutcome::OutputFailed;
    }
    {
      // The block ends the lock before Finish and before any message. Release keeps the answer,
      // which the destructor would drop.
      TLpReadLock lock(Source);
      WriteLotsPointsText(Source, list, shape, file, Ui);
      unlocked = lock.Release();
    }
    if (!file.Finish()) {
      result.Outcome = TReportOutcome::Failed;
      result.Error = file.ErrorText();
    }
  } else {
    // The lock is taken once the job has begun (a PDF file's name is asked
    // at its start) and released before the job ends.
    const auto body = [&](TPrintedReport& Report) {
      TLpReadLock lock(Source);
      PrintLotsPoints(Source, list, shape, Report);
      unlocked = lock.Release();
    };
    // A device given by the caller is laid out on directly. Only without one does a printer job
    // run, on Printer or else on the program's own.
    if (Device != nullptr) {
      result = LayOutReport(*Device, Settings, body);
    } else {
      result = RunPrintedReport(Printer != nullptr ? *Printer : platform::Printer(), kLotsPointsJobTitle, Settings,
                                body);
    }
  }
  // Shown here for both kinds of output, when the lock object is already gone. If the output
  // failed as well, its own message follows.
  if (!unlocked) (void)Ui.Message(kLotsPointsUnlockFailed, "Błąd", kLpStopBox);
  switch (result.Outcome) {
    case TReportOutcome::Done:
      return unlocked ? TLotsPointsOutcome::Done : TLotsPointsOutcome::OutputFailed;
    case TReportOutcome::Cancelled:
    case TReportOutcome::Aborted:
      return TLotsPointsOutcome::Cancelled;
    case TReportOutcome::Failed:
      break;
  }
  ShowReportFailure(Ui, result);
  return TLotsPointsOutcome::OutputFailed;
}

void LotsPointsCommand(TLotsDB& Group, TOperatService* Operats, TReportRecords<TLPPrnConfig> Records,
                       TReportUi& Ui, TReportDevice* Device, platform::TPrinter* Printer) {
  std::vector<std::int32_t> recNos;
  if (!StartReport(Group, kModeLotChoice, Ui, recNos)) return;
  TLPPrnConfig own;
  TLPPrnConfig& options = Records.Document != nullptr ? *Records.Document : own;
  // Asked once and used twice: the window disables its survey-document boxes and the source gets
  // no service, so the two agree.
  const bool operatsOpen = Operats != nullptr && Operats->Opened;
  {
    const std::unique_ptr<TPrnLPWnd> window = MakeForm<TPrnLPWnd>(options, Records.Default, operatsOpen);
    if (!ShowReportWindow(*window)) return;
  }
  TLotsPointsJob job;
  job.Options = options;
  job.Zone = Group.ProjectionZone();
  job.Decimals = ReportDecimals(Group.Settings());
  job.ToFile = Group.Settings().PrintToFile;
  job.FileName = Group.Settings().PrintFileName;
  TBaseLotsPointsSource source(Group.Base(), Group.LotsService(), operatsOpen ? Operats : nullptr);
  (void)RunLotsPoints(source, recNos, job, Group.Settings(), Ui, Device, Printer);
}

void PrintLotsPointsCommand(TNTvView& View, TLotsDB& Group) {
  LotsPointsCommand(Group, &View.OperatService(), LPPrnRecords(View), ScreenReportUi());
}

// --- The options window --------------------------------------------------------------------

namespace lpreport {

constexpr int kLpWindowWidth = 430;
constexpr int kLpWindowHeight = 360;
constexpr int kLpControlLeft = 8;
constexpr int kLpControlWidth = 310;
constexpr int kLpBoxInner = 10;
constexpr int kLpCheckHeight = 20;

}  // namespace lpreport

TPrnLPWnd::TPrnLPWnd(TLPPrnConfig& Options, TLPPrnConfig* Default, bool OperatsOpen)
    : TReportOptionsWnd(kLotsPointsJobTitle, kHelpContext, kLpWindowWidth, kLpWindowHeight),
      options_(Options),
      default_(Default) {
  const auto check = [this](TWinControl* Parent, const char* Name, const char* Caption, int X, int Y, int Width,
                        bool Checked) {
    auto* box = Create<TCheckBox>(Parent, Name);
    box->SetBounds(X, Y, Width, kLpCheckHeight);
    box->SetCaption(Caption);
    box->SetChecked(Checked);
    return box;
  };
  const int innerWidth = kLpControlWidth - 2 * kLpBoxInner;
  // The options stand on a panel of their own, so that Tab walks them
  // before the column of buttons beside them.
  auto* panel = Create<TPanel>(this, "OptionsPanel");
  panel->SetBounds(0, 0, kLpControlLeft + kLpControlWidth + kLpControlLeft, kLpWindowHeight);
  panel->SetBevelOuter(TBevelCut::None);
  panel->SetCaption("");

  TitleLabel = Create<TLabel>(panel, "TitleLabel");
  TitleLabel->SetBounds(kLpControlLeft, 8, 80, 16);
  TitleLabel->SetCaption("&Tytuł:");
  Title = Create<TEdit>(panel, "Title");
  Title->SetBounds(kLpControlLeft, 26, kLpControlWidth, 22);
  Title->SetText(Options.Title);
  TitleLabel->SetFocusControl(Title);
  Cut = check(panel, "Cut", "&Obcinanie numerów punktów", kLpControlLeft, 56, kLpControlWidth, Options.CutNumbers);

  PointsBox = Create<TGroupBox>(panel, "PointsBox");
  PointsBox->SetBounds(kLpControlLeft, 82, kLpControlWidth, 124);
  PointsBox->SetCaption("Drukuj dla punktów");
  Coord = check(PointsBox, "Coord", "&Współrzędne", kLpBoxInner, 18, innerWidth, Options.Coordinates);
  Feature = check(PointsBox, "Feature", "&Cechę", kLpBoxInner, 38, innerWidth, Options.Feature);
  Stabilization = check(PointsBox, "Stabilization", "&Stabilizację", kLpBoxInner, 58, innerWidth, Options.Stabilisation);
  POperat = check(PointsBox, "POperat", "Op&erat", kLpBoxInner, 78, innerWidth, Options.PointOperat);
  Distance = check(PointsBox, "Distance", "C&zołówki", kLpBoxInner, 98, innerWidth, Options.Headings);

  LOperat = check(panel, "LOperat", "W&ydruk operatów dla działek", kLpControlLeft, 212, kLpControlWidth,
                  Options.ParcelOperat);
  SeparateLot = check(panel, "SeparateLot", "&Każda działka na oddzielnej stronie", kLpControlLeft, 236, kLpControlWidth,
                      Options.ParcelsOnSeparatePage);

  SeparatorBox = Create<TGroupBox>(panel, "SeparatorBox");
  SeparatorBox->SetBounds(kLpControlLeft, 260, kLpControlWidth, 64);
  SeparatorBox->SetCaption("Oddzielanie działek na stronie");
  SpaceSeparator = Create<TRadioButton>(SeparatorBox, "SpaceSeparator");
  SpaceSeparator->SetBounds(kLpBoxInner, 18, innerWidth, 18);
  SpaceSeparator->SetCaption("p&ustą linią");
  LineSeparator = Create<TRadioButton>(SeparatorBox, "LineSeparator");
  LineSeparator->SetBounds(kLpBoxInner, 38, innerWidth, 18);
  LineSeparator->SetCaption("&linią");
  // Only SeparateByEmptyLine decides which button is set. If a record has neither separator flag
  // on, the drawn line is chosen; if it has both, the empty line is.
  if (Options.SeparateByEmptyLine) {
    SpaceSeparator->SetChecked(true);
  } else {
    LineSeparator->SetChecked(true);
  }

  ProtectLot = check(panel, "ProtectLot", "&Nie dziel jednej działki na dwie strony", kLpControlLeft, 330,
                     kLpControlWidth, Options.KeepTogether);

  // Without the survey-document base there are no designations to print.
  if (!OperatsOpen) {
    // Comes after the boxes are filled, which would otherwise tick them again. They are cleared
    // and not just disabled, because StoreOptions reads disabled boxes too: OK then stores both
    // options as off.
    POperat->SetChecked(false);
    POperat->SetEnabled(false);
    LOperat->SetChecked(false);
    LOperat->SetEnabled(false);
  }
  AddButtons();
  SetActiveControl(Title);
}

void TPrnLPWnd::StoreOptions() {
  options_.Title = Title->Text();
  options_.CutNumbers = Cut->Checked();
  options_.Coordinates = Coord->Checked();
  options_.Feature = Feature->Checked();
  options_.Stabilisation = Stabilization->Checked();
  options_.PointOperat = POperat->Checked();
  options_.Headings = Distance->Checked();
  options_.ParcelOperat = LOperat->Checked();
  options_.ParcelsOnSeparatePage = SeparateLot->Checked();
  // The two flags come from a pair of radio buttons and so are stored as opposites, whatever
  // combination the record held before.
  options_.SeparateByEmptyLine = SpaceSeparator->Checked();
  options_.SeparateByLine = LineSeparator->Checked();
  options_.KeepTogether = ProtectLot->Checked();
  // Done after the last field, so that the default gets the complete new record; null means there
  // is no default to update.
  if (default_ != nullptr) *default_ = options_;
}
