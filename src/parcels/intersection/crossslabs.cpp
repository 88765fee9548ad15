// Cutting the polygons of a pass into slab trapezoids: every polygon is cut
// by the lines X = const through the nodes from its lowest X to its highest,
// and each part between two consecutive nodes is written as a trapezoid,
// chained to the other trapezoids of its slab (newest first).
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/storage/bytes.h"
#include "parcels/intersection/crosscompute.h"
#include "parcels/intersection/crossgeometry.h"

bool TCrossCompute::CutIntoSlabs() {
  nodes_.assign(static_cast<std::size_t>(std::max<std::int32_t>(nodeCount_, 0)), TCrossNode{});
  trapBuffer_.clear();
  trapBuffer_.reserve(static_cast<std::size_t>(kCrossTrapBlockRecords) * kCrossTrapRecSize);
  trapBuffered_ = 0;
  trapWritten_ = 0;
  trapKept_.clear();
  trapKeptAll_ = true;
  window_.SetBarRange(TCrossProgress::kBarCut, polyCount_);
  if (!LoadNodeOrder()) return false;

  crossgeom::TCrossCutter cutter;
  std::string key;
  std::int32_t polyRec = 0;
  std::int64_t count = 0;
  // Main polygons first (kind 1), then those of the second bases, each by
  // increasing mean X: the slabs know the main range before a second base
  // comes.
  for (bool more = polyIndex_->First(key, polyRec); more; more = polyIndex_->Next(key, polyRec)) {
    ++count;
    if (!PollWindow(TCrossProgress::kBarCut, count)) return false;
    if (!CutPolygon(polyRec, cutter)) return false;
  }
  if (polyIndex_->Error()) {
    ReportDiskError();
    return false;
  }
  if (!FlushTrapezoids() || !WriteSlabLines()) return false;
  cutBytes_.clear();
  cutBytes_.shrink_to_fit();
  return true;
}

bool TCrossCompute::WriteSlabLines() {
  // Every slab record at once: the lines of a slab with a trapezoid, the
  // placeholder's zeros for the others.
  if (slabFile_->Count() != static_cast<std::int32_t>(nodes_.size())) {
    ReportDiskError();
    return false;
  }
  std::vector<std::uint8_t> records(nodes_.size() * kCrossSlabRecSize, 0);
  for (std::size_t node = 0; node < nodes_.size(); ++node) {
    if (nodes_[node].First == -1) continue;
    PutF64(records.data() + node * kCrossSlabRecSize, nodes_[node].Lower);
    PutF64(records.data() + node * kCrossSlabRecSize + 8, nodes_[node].Upper);
  }
  if (!slabFile_->WriteBlock(0, records.data(), static_cast<std::int32_t>(nodes_.size()))) {
    ReportDiskError();
    return false;
  }
  return true;
}

bool TCrossCompute::LoadNodeOrder() {
  nodeKeys_.clear();
  nodeValues_.clear();
  nodeSlabs_.clear();
  const auto count = static_cast<std::size_t>(std::max<std::int32_t>(nodeCount_, 0));
  nodeKeys_.reserve(count);
  nodeValues_.reserve(count);
  nodeSlabs_.reserve(count);
  std::string key;
  std::int32_t node = 0;
  for (bool more = nodeIndex_->First(key, node); more; more = nodeIndex_->Next(key, node)) {
    // A unique key per slab record: more keys than records is a damaged index.
    if (node < 0 || node >= static_cast<std::int32_t>(nodes_.size()) || nodeKeys_.size() >= nodes_.size()) {
      ReportDiskError();
      return false;
    }
    nodeKeys_.push_back(key);
    nodeValues_.push_back(CrossNodeValue(key, decimals_));
    nodeSlabs_.push_back(node);
  }
  if (nodeIndex_->Error()) {
    ReportDiskError();
    return false;
  }
  return true;
}

bool TCrossCompute::CutPolygon(std::int32_t PolyRec, crossgeom::TCrossCutter& Cutter) {
  std::uint8_t rec[kCrossPolyRecSize];
  if (!polyFile_->Read(PolyRec, rec)) {
    ReportDiskError();
    return false;
  }
  TCrossPoly poly;
  DecodeCrossPoly(rec, poly);
  if (poly.FirstVertex == -1) return true;  // a base's header
  // The files are this pass's own, but a record that does not fit them is
  // not followed; a polygon number beyond the trapezoid's 24 bits cannot be
  // carried either.
  const std::int64_t first = poly.FirstVertex;
  const std::int64_t vertices = poly.VertexCount;
  if (PolyRec < 0 || static_cast<std::uint32_t>(PolyRec) > kCrossKeyMaxValue || poly.Base < 1 ||
      static_cast<std::size_t>(poly.Base) > BaseCount() || first < 0 || vertices > vertexFile_->Count() - first) {
    ReportDiskError();
    return false;
  }
  if (vertices < 2) return true;
  cutBytes_.resize(static_cast<std::size_t>(vertices) * kCrossVertexRecSize);
  if (!vertexFile_->Read(poly.FirstVertex, cutBytes_.data(), static_cast<std::int32_t>(vertices))) {
    ReportDiskError();
    return false;
  }
  std::vector<crossgeom::TCrossPoint>& ring = Cutter.Ring();
  ring.resize(static_cast<std::size_t>(vertices));
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const std::uint8_t* v = cutBytes_.data() + i * kCrossVertexRecSize;
    ring[i] = {GetF64(v), GetF64(v + 8)};
  }
  double minX = 0, maxX = 0;
  if (!Cutter.Start(minX, maxX)) return true;

  const bool main = poly.Base == 1;
  const std::string lowest = CrossNodeKey(minX, decimals_);
  const std::string highest = CrossNodeKey(maxX, decimals_);
  // The nodes above the lowest X up to and including the highest.
  const auto from = std::upper_bound(nodeKeys_.begin(), nodeKeys_.end(), lowest);
  for (auto at = static_cast<std::size_t>(from - nodeKeys_.begin()); at < nodeKeys_.size(); ++at) {
    if (nodeKeys_[at] > highest) break;
    const std::int32_t node = nodeSlabs_[at];
    const double x = nodeValues_[at];
    Cutter.CutAt(x, passExtent_[2], passExtent_[3]);
    TCrossNode& entry = nodes_[static_cast<std::size_t>(node)];
    for (const crossgeom::TCrossPiece& piece : Cutter.Pieces()) {
      if (!crossgeom::KeepSlabPiece(main, piece, entry.MinY, entry.MaxY)) continue;
      if (entry.First == -1) {
        // The slab's lines, from its first trapezoid; written to the slab
        // file with the others once the cutting ends.
        entry.Lower = Cutter.Lower();
        entry.Upper = x;
      }
      TCrossTrap trap;
      trap.Next = entry.First;
      trap.Poly = static_cast<std::uint32_t>(PolyRec);
      trap.Base = poly.Base;
      trap.S0 = piece.S0;
      trap.S1 = piece.S1;
      trap.S2 = piece.S2;
      trap.S3 = piece.S3;
      entry.First = trapWritten_ + trapBuffered_;
      if (!AppendTrapezoid(trap)) return false;
    }
  }
  return true;
}

bool TCrossCompute::AppendTrapezoid(const TCrossTrap& Trap) {
  if (Trap.Poly > kCrossKeyMaxValue) {
    ReportDiskError();
    return false;
  }
  if (trapBuffered_ >= kCrossTrapBlockRecords && !WriteBufferedTrapezoids()) return false;
  const std::size_t at = trapBuffer_.size();
  trapBuffer_.resize(at + kCrossTrapRecSize);
  EncodeCrossTrap(Trap, trapBuffer_.data() + at);
  ++trapBuffered_;
  return true;
}

bool TCrossCompute::WriteBufferedTrapezoids() {
  if (trapBuffered_ == 0) return true;
  if (!trapFile_->AppendBlock(trapBuffer_.data(), trapBuffered_)) {
    ReportDiskError();
    return false;
  }
  // Kept blocks are found by record number: all but the last are full.
  const bool fullBefore =
      static_cast<std::size_t>(trapWritten_) == trapKept_.size() * static_cast<std::size_t>(kCrossTrapBlockRecords);
  const std::size_t keptBytes = static_cast<std::size_t>(trapWritten_) * kCrossTrapRecSize;
  trapWritten_ += trapBuffered_;
  trapBuffered_ = 0;
  if (trapKeptAll_ && fullBefore && keptBytes + trapBuffer_.size() <= trapKeepBytes_) {
    // The block stays for the overlay; the next one gathers in a new buffer.
    trapKept_.push_back(std::move(trapBuffer_));
    trapBuffer_ = std::vector<std::uint8_t>();
    trapBuffer_.reserve(static_cast<std::size_t>(kCrossTrapBlockRecords) * kCrossTrapRecSize);
  } else {
    // Past the bound the overlay reads the file, from the first record on.
    trapKeptAll_ = false;
    trapKept_ = std::vector<std::vector<std::uint8_t>>();
    trapBuffer_.clear();
  }
  return true;
}

bool TCrossCompute::FlushTrapezoids() {
  if (!WriteBufferedTrapezoids()) return false;
  trapBuffer_ = std::vector<std::uint8_t>();
  if (!trapFile_->Flush()) {
    ReportDiskError();
    return false;
  }
  return true;
}
