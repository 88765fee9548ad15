// The writing pass of the parcel import: the points the check pass laid
// down in ".im1" first, then the parcels of the secondary file, read again
// from the bytes the check pass read (never from the disk, which may have
// changed meanwhile). New parcels are added with their rings, stored ones
// get their inner point, number placement and survey document rewritten
// when those differ. Every change is examined and made to reach the base's
// files at once; the first one that fails ends the pass, and the report
// then lists what the base holds of the import (the parcels archived by the
// replacement, the points and parcels written before the failure).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadastre/group/lotsdb.h"
#include "foundation/storage/recordfile.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/codepage.h"

namespace lotsimportwrite {
namespace {

// The offset of the first guess of an inner point from the mean of the
// vertices, so that the scan line misses the vertices of a ring drawn on a
// grid.
constexpr double kNumberPointOffset = 0.0012345;
// More crossings than this: the ring is too ragged for the scan line.
constexpr std::size_t kMaxCrossings = 50;
// The bar is moved at every hundredth point or parcel.
constexpr std::int32_t kProgressStep = 100;

// The lines of the partial report.
constexpr char kArchivedBefore[] = "Działki przeniesione do archiwum przed błędem:";
constexpr char kPointsBefore[] = "Punkty zapisane przed błędem:";
constexpr char kLotsBefore[] = "Działki zapisane przed błędem:";
constexpr char kListIndent[] = "  ";
constexpr char kStopped[] = "\r\n  Import przerwany.";

struct TCaseless {
  bool operator()(const std::string& A, const std::string& B) const { return platform::CompareText(A, B) < 0; }
};

// The progress window for the pass, gone on every way out.
class TProgressScope {
 public:
  TProgressScope(TLotsImportProgress* Progress, std::int32_t Maximum) : progress_(Progress) {
    if (progress_ != nullptr) progress_->Show(kLotsImportProgressCaption, Maximum);
  }
  ~TProgressScope() {
    if (progress_ != nullptr) progress_->Hide();
  }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
  // One more point or parcel.
  void Step(std::int32_t& Counter) {
    ++Counter;
    if (progress_ != nullptr && Counter % kProgressStep == 0) progress_->Position(Counter);
  }

 private:
  TLotsImportProgress* progress_;
};

// Makes the records of the change just made reach their files now, so that
// what the report lists as written is on disk and a failure belongs to the
// change that made it (inside the command's write transaction the engine
// keeps the records back otherwise).
bool WrittenOut(TDataBase& Base) {
  const bool points = WriteOutKeptBack(Base.Points);
  const bool lots = WriteOutKeptBack(Base.Lots);
  return points && lots;
}

// Whether the stored parcel differs from the file's in what the writing
// pass rewrites (as TLotsService.WriteLotIfChanged decides).
bool LotDiffers(const TLotRecord& New, const TLotRecord& Stored, std::int32_t Document) {
  return New.X != Stored.X || New.Y != Stored.Y || New.NumberX != Stored.NumberX ||
         New.NumberY != Stored.NumberY || New.Justification != Stored.Justification ||
         (Document >= 0 && static_cast<std::uint32_t>(Document) != Stored.Document);
}

}  // namespace
}  // namespace lotsimportwrite

bool TLotsImporter::ImportAll() {
  using namespace lotsimportwrite;
  TDataBase& base = group_.Base();
  TPointsService& points = group_.PointsService();
  TLotsService& lots = group_.LotsService();
  const bool documents = options_.Operats != nullptr;
  // The document that stamps what is added: the active one, or, with
  // documents imported, that of the point or parcel being written.
  std::int32_t active = std::max(options_.ActiveOperat, 0);

  const std::int32_t pointCount = Temp.PointCount();
  const std::int32_t lotCount = Temp.LotCount(TImportSide::Secondary);
  TProgressScope progress(Progress, std::max(pointCount, 0) + std::max(lotCount, 0));
  Counter = 0;

  // Ends the pass at a failed change: the failure is reported by the
  // caller, then what the base holds of the import so far.
  const auto stop = [this]() {
    ReportPartialChanges();
    return false;
  };

  // --- Points, each once, before any parcel ---------------------------------------------
  for (std::int32_t i = 0; i < pointCount; ++i) {
    progress.Step(Counter);
    TRingEntry entry;
    if (!Temp.ReadPoint(i, entry)) {
      ReportFailureLine(std::string("Błąd odczytu pliku tymczasowego punktów") + kStopped);
      return stop();
    }
    TPointRecord point;
    SetRingPoint(point, entry);
    if (documents) active = static_cast<std::int32_t>(entry.Document);
    TPointGClass stored;
    int result = kPointWritten;
    if (points.FindPointEx(entry.Number, stored, true)) {
      const TPointRecord& s = stored.Rec;
      const bool same = point.NumberX == s.NumberX && point.NumberY == s.NumberY &&
                        point.Justification == s.Justification && point.Feature == s.Feature &&
                        point.Stabilised == s.Stabilised && point.X == s.X && point.Y == s.Y &&
                        (!documents || point.Document == s.Document);
      if (same) continue;
      // The number as stored: the file may write it in another form of the
      // same key.
      point.Number = s.Number;
      result = points.ModifyPoint(point, s, false, nullptr, resolution_,
                                  documents ? static_cast<std::int32_t>(entry.Document) : -1);
    } else {
      result = points.AddPoint(point, static_cast<std::uint32_t>(active), false, nullptr, resolution_);
    }
    if (result != kPointWritten || !WrittenOut(base)) {
      ReportFailureLine("Nie można zapisać punktu " + entry.Number + kStopped);
      return stop();
    }
    PartialChanges.Points.push_back(entry.Number);
  }

  // --- Parcels, from the bytes the check pass read --------------------------------------
  TPointsServiceLookup lookup(points, base.PointFormat);
  const std::unique_ptr<TLotBlockReader> reader = MakeReader(TImportSide::Secondary, lookup);
  if (!reader) {
    ReportError(kLotMsgNoMemory, "");
    return stop();
  }
  std::set<std::string, TCaseless> added;
  std::vector<std::string> ring;
  ring.reserve(100);
  for (;;) {
    TLotRecord lot;
    const TReadParcelResult read = reader->ReadParcel(lot);
    if (read == TReadParcelResult::End) break;
    progress.Step(Counter);
    // The block passed the check pass over these very bytes; only a survey
    // document that could not be added now refuses it (reported by the
    // reader).
    if (read != TReadParcelResult::Read) return stop();
    const std::int32_t document = documents ? static_cast<std::int32_t>(lot.Document) : -1;
    if (added.count(lot.Number) != 0) continue;
    TLotClass stored;
    if (!lots.FindLotEx(lot.Number, stored, true)) {
      added.insert(lot.Number);
      const std::span<const TRingEntry> entries = reader->Ring();
      if (lot.X == 0 && lot.Y == 0) {
        double x = 0;
        double y = 0;
        ComputeNumberPoint(entries, lot.Number, x, y);
        lot.X = x;
        lot.Y = y;
        // The number sits on its point, without a leader.
        lot.NumberX = x;
        lot.NumberY = y;
        if (lot.Justification < 0) lot.Justification = static_cast<std::int8_t>(-lot.Justification);
      }
      ring.clear();
      for (const TRingEntry& e : entries) ring.push_back(e.Number);
      if (documents) active = static_cast<std::int32_t>(lot.Document);
      const int result = lots.AddLot(lot, ring, false, nullptr, static_cast<std::uint32_t>(active));
      if (result != kLotWritten || !WrittenOut(base)) {
        ReportError(kLotMsgCannotAddLot, lot.Number);
        return stop();
      }
      PartialChanges.Lots.push_back(lot.Number);
      continue;
    }
    const bool differs = LotDiffers(lot, stored.Rec, document);
    const int result = lots.WriteLotIfChanged(lot, stored.Rec, document);
    if (result != kLotWritten || !WrittenOut(base)) {
      ReportError(kLotMsgCannotAddLot, lot.Number);
      return stop();
    }
    if (differs) PartialChanges.Lots.push_back(lot.Number);
  }
  return true;
}

void TLotsImporter::ReportPartialChanges() {
  using namespace lotsimportwrite;
  ChangedInPart = ChangedInPart || PartialChanges.Any();
  const auto list = [this](const char* Title, const std::vector<std::string>& Numbers) {
    if (Numbers.empty()) return;
    WriteReportLine(Title);
    for (const std::string& n : Numbers) WriteReportLine(kListIndent + n);
  };
  list(kArchivedBefore, PartialChanges.Archived);
  list(kPointsBefore, PartialChanges.Points);
  list(kLotsBefore, PartialChanges.Lots);
}

void TLotsImporter::ComputeNumberPoint(std::span<const TRingEntry> Ring, const std::string& Number, double& X,
                                       double& Y) {
  using namespace lotsimportwrite;
  // Entries 0 .. n-2 are the distinct vertices, entry n-1 repeats entry 0.
  const std::size_t vertices = Ring.size() > 1 ? Ring.size() - 1 : 0;
  double sx = 0;
  double sy = 0;
  for (std::size_t k = 0; k < vertices; ++k) {
    sx += Ring[k].X;
    sy += Ring[k].Y;
  }
  const double cx = (vertices > 0 ? sx / static_cast<double>(vertices) : 0) + kNumberPointOffset;
  const double cy = (vertices > 0 ? sy / static_cast<double>(vertices) : 0) + kNumberPointOffset;
  X = cx;
  Y = cy;
  // The crossings of the ring's edges with the vertical line X = cx.
  std::vector<double> crossings;
  for (std::size_t k = 0; k + 1 < Ring.size() && k < vertices; ++k) {
    const TRingEntry& a = Ring[k];
    const TRingEntry& b = Ring[k + 1];
    const bool opposite = (a.X < cx && b.X > cx) || (a.X > cx && b.X < cx);
    if (!opposite) continue;
    crossings.push_back(a.Y + (cx - a.X) * (b.Y - a.Y) / (b.X - a.X));
  }
  if (crossings.size() > kMaxCrossings || crossings.size() < 2) {
    ReportError(kLotMsgCheckNumberPoint, Number);
    return;
  }
  std::sort(crossings.begin(), crossings.end());
  const double highest = crossings[crossings.size() - 1];
  const double second = crossings[crossings.size() - 2];
  // Midway between the two highest crossings: inside the ring on the scan
  // line, in its part with the largest Y values.
  Y = highest - (highest - second) / 2;
}
