// The overlay of the slabs: in every slab the main trapezoids are intersected
// with the trapezoids of each second base in turn (the uncovered parts going
// to that base's empty-area name), and the area of every final piece is
// added to the area record of its combination.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/storage/bytes.h"
#include "parcels/intersection/crosscompute.h"
#include "parcels/intersection/crossgeometry.h"

namespace {

// Combinations whose area records the overlay remembers at most: far more
// than the pieces of a slab, so that a combination is remembered over the
// slabs of its parcel.
constexpr std::size_t kCrossComboMemory = 4096;

}  // namespace

bool TCrossCompute::OverlaySlabs() {
  window_.SetBarRange(TCrossProgress::kBarOverlay, std::max<std::int64_t>(std::int64_t{nodeCount_} - 1, 0));
  std::vector<std::uint32_t> headers(BaseCount() + 1, 0);
  for (std::size_t k = 1; k < headers.size(); ++k) {
    if (k >= headerRecords_.size() || headerRecords_[k] < 0) {
      ReportDiskError();
      return false;
    }
    headers[k] = static_cast<std::uint32_t>(headerRecords_[k]);
  }
  crossgeom::TCrossSlabOverlay overlay(std::move(headers));

  std::int64_t count = 0;
  // The nodes in the order the cutting read them; the lowest has no slab
  // below it.
  for (std::size_t at = 1; at < nodeSlabs_.size(); ++at) {
    const std::int32_t node = nodeSlabs_[at];
    ++count;
    if (!PollWindow(TCrossProgress::kBarOverlay, count)) return false;
    if (node < 0 || node >= static_cast<std::int32_t>(nodes_.size())) {
      ReportDiskError();
      return false;
    }
    const TCrossNode& entry = nodes_[static_cast<std::size_t>(node)];
    std::int32_t next = entry.First;
    if (next == -1) continue;  // no main trapezoid here
    // The slab's lines as the cutting wrote them to its record.
    overlay.Start(entry.Lower, entry.Upper);
    // The chain is followed at most once over every trapezoid of the pass.
    for (std::int32_t steps = 0; next != -1; ++steps) {
      TCrossTrap trap;
      if (steps >= trapWritten_ || !ReadTrapezoid(next, trap)) {
        ReportDiskError();
        return false;
      }
      overlay.AddTrapezoid(trap.Base, trap.Poly, {trap.S0, trap.S1, trap.S2, trap.S3});
      next = trap.Next;
    }
    if (!overlay.HasMain()) continue;
    if (!AccumulateAreas(overlay.Overlay(passExtent_[0], passExtent_[1]))) return false;
  }
  return true;
}

bool TCrossCompute::ReadTrapezoid(std::int32_t RecNo, TCrossTrap& Trap) {
  if (RecNo < 0 || RecNo >= trapWritten_) return false;
  if (trapKeptAll_) {
    // The blocks as the cutting wrote them, each of kCrossTrapBlockRecords
    // records but the last.
    const auto block = static_cast<std::size_t>(RecNo / kCrossTrapBlockRecords);
    const auto at = static_cast<std::size_t>(RecNo % kCrossTrapBlockRecords) * kCrossTrapRecSize;
    if (block >= trapKept_.size() || at + kCrossTrapRecSize > trapKept_[block].size()) return false;
    DecodeCrossTrap(trapKept_[block].data() + at, Trap);
  } else {
    std::uint8_t rec[kCrossTrapRecSize];
    if (!trapFile_->Read(RecNo, rec)) return false;
    DecodeCrossTrap(rec, Trap);
  }
  return Trap.Base >= 1 && static_cast<std::size_t>(Trap.Base) <= BaseCount();
}

bool TCrossCompute::AccumulateAreas(const crossgeom::TCrossPieces& Pieces) {
  std::string key;
  std::uint8_t rec[kCrossAreaRecSize];
  for (std::size_t i = 0; i < Pieces.Size(); ++i) {
    const double area = crossgeom::PieceArea(Pieces.Points(i), Pieces.Entry(i).Count);
    // The combination key: the polygon of every base, in base order.
    key.clear();
    const std::uint32_t* combo = Pieces.Combo(i);
    for (std::size_t k = 0; k < Pieces.Width(); ++k) {
      if (combo[k] > kCrossKeyMaxValue) {
        ReportDiskError();
        return false;
      }
      AppendCrossKeyValue(key, combo[k]);
    }
    std::int32_t recNo = 0;
    bool found = false;
    if (const auto known = comboRecs_.find(key); known != comboRecs_.end()) {
      recNo = known->second;
      found = true;
    } else {
      if (!comboIndex_->Find(key, recNo, found)) {
        ReportDiskError();
        return false;
      }
      if (found) RememberCombo(key, recNo);
    }
    if (found) {
      // A record that cannot be read or written back loses area: a disk
      // error like any other.
      if (!areaFile_->Read(recNo, rec)) {
        ReportDiskError();
        return false;
      }
      PutF64(rec, GetF64(rec) + area);
      if (!areaFile_->Write(recNo, rec)) {
        ReportDiskError();
        return false;
      }
      continue;
    }
    std::fill(std::begin(rec), std::end(rec), std::uint8_t{0});
    PutF64(rec, area);
    bool added = false;
    if (!areaFile_->Append(rec, recNo) || !comboIndex_->Add(key, recNo, added) || !added) {
      ReportDiskError();
      return false;
    }
    RememberCombo(key, recNo);
  }
  return true;
}

void TCrossCompute::RememberCombo(const std::string& Key, std::int32_t RecNo) {
  if (comboRecs_.size() >= kCrossComboMemory) comboRecs_.clear();
  comboRecs_.emplace(Key, RecNo);
}
