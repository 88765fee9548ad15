// Search indexes over a parcels group's loaded lists: a uniform grid of
// boxes (TBoxIndex) and the group's four of them (TLotsIndexes) for the
// nearest and area searches of its sublayers: points by position, point and
// parcel numbers by the position of the number (with the point they lead to
// when the number has a leader), connections by the box of their two end
// points.
//
// A query gives candidates, never decides: every entry whose box may meet
// the query rectangle is among them, in ascending list order and without
// repeats, so that a search walking the candidates instead of the whole
// list decides as before, ties included. An entry whose box cannot be put
// into the grid (a coordinate not finite, a connection to a point that is
// not loaded, a box over too many cells) is a candidate of every query.
//
// Threads: TBoxIndex is built on one thread and then read by any number at
// once. TLotsIndexes is the group's: the searches call Fresh while they
// hold the group's model lock shared (two may at once); it builds under its
// own mutex and answers an index that no one rebuilds until the lock was
// held exclusively again, i.e. not while the caller holds it shared.
// Ownership: the group owns its TLotsIndexes; the indexes hold list indices,
// nothing of the lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/geometry/realgeom.h"

class TLotsDB;

// One entry of a box index: its index in the list and its box (Left <=
// Right, Top <= Bottom; any value may be NaN or infinite).
struct TIndexedBox {
  std::int32_t Index = 0;
  TRealRect Box{};
};

class TBoxIndex {
 public:
  // At most this many cells in all, and the most cells one entry is put
  // into (a bigger one is a candidate of every query).
  static constexpr std::int64_t kMaxCells = std::int64_t{1} << 22;
  static constexpr std::int64_t kMaxCellsPerEntry = 256;

  // Replaces the index by one over Entries, in ascending Index order. The
  // cells are about as many as the entries.
  void Build(const std::vector<TIndexedBox>& Entries);
  // The indices of the entries whose box may meet R (either orientation),
  // ascending, without repeats, into Out (cleared first). R is widened by a
  // slight relative margin, so that callers whose own tests round
  // differently from a plain comparison still find their entries; a
  // rectangle with a NaN gives every entry.
  void Query(const TRealRect& R, std::vector<std::int32_t>& Out) const;

  // The number of entries, and of those a candidate of every query.
  std::size_t Size() const { return all_.size(); }
  std::size_t AlwaysCount() const { return always_.size(); }
  // The grid's dimensions (0 x 0 when no entry could be put into it).
  std::int32_t Columns() const { return nx_; }
  std::int32_t Rows() const { return ny_; }

 private:
  std::int32_t Column(double X) const;
  std::int32_t Row(double Y) const;

  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  double cellW_ = 1, cellH_ = 1;
  double magnitude_ = 0;  // the largest absolute coordinate in the grid
  std::int32_t nx_ = 0, ny_ = 0;
  std::vector<std::int32_t> cellStart_;  // nx_ * ny_ + 1 offsets into cellItems_
  std::vector<std::int32_t> cellItems_;
  std::vector<std::int32_t> always_;
  std::vector<std::int32_t> all_;
};

// What a group's index is over.
enum class TLotsIndexKind : int { Points = 0, PointNumbers = 1, LotNumbers = 2, Connections = 3 };

// One of the group's indexes and the longest number (in bytes) among its
// entries: a label query widens its rectangle by the reach of that long a
// label.
struct TLotsIndex {
  TBoxIndex Boxes;
  std::size_t LongestNumber = 0;
};

class TLotsIndexes {
 public:
  // The index of Kind over Group's loaded lists as they are at the lock's
  // current generation, built now when it is older. The caller holds
  // Group's model lock shared.
  const TLotsIndex& Fresh(const TLotsDB& Group, TLotsIndexKind Kind);
  // How many times an index was built (for the tests).
  std::uint64_t Builds() const;
  // Off: every index answers the whole list to every query, as a walk
  // without an index would see it (for comparisons); on by default.
  void SetUsed(bool On);

 private:
  struct TSlot {
    TLotsIndex Index;
    bool Built = false;
    std::uint64_t Generation = 0;
  };
  mutable std::mutex mutex_;
  std::array<TSlot, 4> slots_{};
  std::uint64_t builds_ = 0;
  bool used_ = true;
};
