// The parcel import's replacement by a primary file: the parcels the primary
// file names are replaced by those of the secondary file, for instance the
// parts of a divided parcel or the result of a merger. The replacement is
// accepted only when the outer boundary of the replaced set, taken from the
// stored rings, equals the outer boundary of the new set edge for edge (by
// point numbers), and when every stored parcel whose ring the secondary file
// changes is among the replaced ones. ArchiveReplacedLots then archives the
// replaced parcels just before the writing pass adds their successors.
//
// Outer boundary: a list of edges to which every ring of the set is added
// edge by edge, an edge already in the list being removed instead of added
// again; a shared edge of two rings thus vanishes and the list ends as the
// boundary of the set. The list never holds two equal edges. A parcel the
// primary file names more than once counts once.
//
// The archived parcels are stamped with the importer's active survey
// document (the options' ActiveOperat; 0, no document, when there is none).
// When the survey documents come from the input files the command fetches no
// active document, and the file's documents are taken only while the points
// and parcels are written, after the archiving: the archived parcels then
// carry no document.
//
// Failures of the temporary files' engine are reported as 11016 and stop the
// stage. An archive that fails ends the archiving: the report names the
// parcel and lists the parcels archived before it, which stay archived
// (PartialChanges.Archived, ChangedInPart).
//
// GUI thread only, as the importer and the base services it uses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/containers/objlist.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "parcels/text_exchange/pointlinesources.h"

namespace lotsimport_replace {
namespace {

// Removes List[Index] by moving the list's last edge into its place.
void RemoveEdge(std::vector<TRingElem>& List, std::size_t Index) {
  if (Index + 1 != List.size()) List[Index] = std::move(List.back());
  List.pop_back();
}

// The position of the edge equal to Edge in List, or List.size().
std::size_t FindEdge(const std::vector<TRingElem>& List, const TRingElem& Edge) {
  for (std::size_t i = List.size(); i > 0; --i)
    if (List[i - 1].SameEdge(Edge)) return i - 1;
  return List.size();
}

std::string EdgeLine(const TRingElem& Edge) { return Edge.First + "_" + Edge.Second; }

}  // namespace
}  // namespace lotsimport_replace

void TLotsImporter::AddRingEdges(std::vector<TRingElem>& List, std::span<const TRingEntry> Ring) {
  // Ring holds the closing repeat of its first entry: entries i and i + 1
  // make an edge, the last one ending at the repeat.
  for (std::size_t i = 0; i + 1 < Ring.size(); ++i) {
    TRingElem edge{Ring[i].Number, Ring[i + 1].Number};
    const std::size_t found = lotsimport_replace::FindEdge(List, edge);
    if (found < List.size())
      lotsimport_replace::RemoveEdge(List, found);
    else
      List.push_back(std::move(edge));
  }
}

std::uint8_t TLotsImporter::KeptBySecondary(const std::string& Number) {
  TTempLotRecord secondary;
  bool error = false;
  const bool found = Temp.FindLot(TImportSide::Secondary, Number, secondary, error);
  if (error) {
    ReportError(kLotMsgNoTempFiles, "");
    return 0;
  }
  return found && secondary.Status == 1 ? 1 : 0;
}

int TLotsImporter::LoadBaseRing(const std::string& Number) {
  TLotsService& lots = Group().LotsService();
  TLotClass lot;
  if (!lots.FindLotEx(Number, lot, true)) {
    ReportError(kLotMsgPrimaryNotInBase, Number);
    return 1;
  }
  TObjList ring;
  if (!lots.ReadLotRing(lot.Rec, kRingPoints, ring) || ring.Count() < 2) {
    ReportError(kLotMsgStoredRingUnreadable, Number);
    return 1;
  }
  BaseRing.clear();
  BaseRing.reserve(static_cast<std::size_t>(ring.Count()));
  for (std::int32_t i = 0; i < ring.Count(); ++i) {
    SetRingEntry(BaseRing.emplace_back(), ring.ItemAs<TPointGClass>(i)->Rec);
  }
  return 0;
}

bool TLotsImporter::CheckPerimeters() {
  if (!HasPrimary()) return true;
  TPointsServiceLookup points(Group().PointsService(), Group().Base().PointFormat);
  const std::unique_ptr<TLotBlockReader> reader = MakeReader(TImportSide::Primary, points);
  if (!reader) {
    ReportError(kLotMsgNoMemory, "");
    return false;
  }
  int worst = 0;
  while (worst < 2) {
    TLotRecord lot;
    const TReadParcelResult read = reader->ReadParcel(lot);
    if (read == TReadParcelResult::End) break;
    if (read == TReadParcelResult::BadBlock) {
      worst = 2;
      break;
    }
    if (read == TReadParcelResult::CheckFailed) worst = std::max(worst, 1);
    // A parcel the file names again counts once in the boundary: twice, its
    // ring would cancel itself, and the parcel would be archived with
    // nothing in its place.
    TTempLotRecord earlier;
    bool tempError = false;
    const bool repeated = Temp.FindLot(TImportSide::Primary, lot.Number, earlier, tempError);
    if (tempError) {
      ReportError(kLotMsgNoTempFiles, "");
      worst = 2;
      break;
    }
    // KeptBySecondary reports a failure of the temporary files (11016),
    // which stops the stage.
    const bool erredBefore = ErrorState() == kLotsImportErrors;
    const std::uint8_t status = KeptBySecondary(lot.Number);
    if (!erredBefore && ErrorState() == kLotsImportErrors) {
      worst = 2;
      break;
    }
    const int written = WriteParcelTemp(lot, status, TImportSide::Primary);
    worst = std::max(worst, written);
    if (written >= 2) break;
    if (repeated) continue;
    // The file's own ring of a replaced parcel is read and checked, but the
    // boundary is the stored one.
    if (LoadBaseRing(lot.Number) == 0)
      AddRingEdges(PrimaryPerimeter, BaseRing);
    else
      worst = std::max(worst, 1);
  }
  if (worst != 0) return false;
  return CheckChangedInPrimary() && ComparePerimeters();
}

bool TLotsImporter::CheckChangedInPrimary() {
  bool passed = true;
  const std::int32_t count = Temp.LotCount(TImportSide::Secondary);
  for (std::int32_t i = 0; i < count; ++i) {
    TTempLotRecord secondary;
    if (!Temp.ReadLot(TImportSide::Secondary, i, secondary)) {
      ReportError(kLotMsgNoTempFiles, "");
      return false;
    }
    if (secondary.Status != 2) continue;
    TTempLotRecord primary;
    bool error = false;
    const bool found = Temp.FindLot(TImportSide::Primary, secondary.Number, primary, error);
    if (error) {
      ReportError(kLotMsgNoTempFiles, "");
      return false;
    }
    if (!found) {
      ReportError(kLotMsgChangedNotInPrimary, secondary.Number);
      passed = false;
    }
  }
  return passed;
}

bool TLotsImporter::ComparePerimeters() {
  std::vector<TRingElem>& secondary = SecondaryPerimeter;
  std::vector<TRingElem>& primary = PrimaryPerimeter;
  std::size_t i = 0;
  while (i < secondary.size()) {
    std::size_t found = primary.size();
    for (std::size_t j = 0; j < primary.size(); ++j) {
      if (primary[j].SameEdge(secondary[i])) {
        found = j;
        break;
      }
    }
    if (found == primary.size()) {
      ++i;
      continue;
    }
    // Both go; the edge moved into position i is examined next.
    lotsimport_replace::RemoveEdge(primary, found);
    lotsimport_replace::RemoveEdge(secondary, i);
  }
  if (secondary.empty() && primary.empty()) return true;
  ReportError(kLotMsgPerimetersDiffer, "");
  if (!secondary.empty()) {
    WriteReportLine("Obwodnica pliku wtórnego:");
    for (const TRingElem& edge : secondary) WriteReportLine(lotsimport_replace::EdgeLine(edge));
  }
  if (!primary.empty()) {
    WriteReportLine("Obwodnica pliku aktualnego:");
    for (const TRingElem& edge : primary) WriteReportLine(lotsimport_replace::EdgeLine(edge));
  }
  return false;
}

bool TLotsImporter::ArchiveReplacedLots() {
  if (!HasPrimary()) return true;
  // What the base holds when the archiving stops half-way: the parcels
  // archived before stay archived, and the report says which.
  const auto stopped = [&](const std::string& Line) {
    ReportFailureLine(Line + "\r\n  Import przerwany.");
    ReportPartialChanges();
    return false;
  };
  const std::uint32_t document =
      Options().ActiveOperat > 0 ? static_cast<std::uint32_t>(Options().ActiveOperat) : 0;
  TLotsService& lots = Group().LotsService();
  std::unordered_set<std::string> archived;
  const std::int32_t count = Temp.LotCount(TImportSide::Primary);
  for (std::int32_t i = 0; i < count; ++i) {
    TTempLotRecord lot;
    if (!Temp.ReadLot(TImportSide::Primary, i, lot))
      return stopped(LotImportMessage(kLotMsgNoTempFiles, ""));
    // Status 1: kept by the secondary file with the same ring. A number the
    // file repeats is archived once.
    if (lot.Status != 0 || !archived.insert(lot.Number).second) continue;
    // The locks were tested by the check stages: no lock test here.
    const int result = lots.DeleteLot(lot.Number, document, false, nullptr);
    if (result != kLotWritten) {
      std::string line = "Nie można przenieść do archiwum działki " + lot.Number;
      if (result == kChangeWriteFailed) line += " (" + std::string(kChangeWriteFailedText) + ")";
      return stopped(line);
    }
    PartialChanges.Archived.push_back(lot.Number);
  }
  return true;
}
