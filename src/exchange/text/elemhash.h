// The element hash of the importers: an open-addressing table of the
// elements of a target sublayer, keyed on the first point rounded to 1/N,
// so that an import can tell an element that already exists (matched on
// coordinates rounded to the configured decimals) from a new one.
//
// Rounding: x becomes trunc(x·N + 0.5)/N for x > 0 and trunc(x·N − 0.5)/N
// otherwise (halves away from zero). A line's end points are put in one
// order (the larger first), so that a line and its reverse are the same
// element; arcs keep their direction. Compared: the kind, the rounded first
// point, and by kind the rounded second point (line), the second point and
// radius (arc), the radius (circle), or the rounded angle and whether it is a
// symbol (text). Texts, heights, flags and styles are not compared.
//
// Slots hold −1 (empty), −2 (taken out) or the index of an element in the
// list. The first slot probed is the home slot of the rounded first point;
// the further ones are drawn by a generator of the hash seeded with the home
// slot, so insert and lookup of one point follow the same sequence.
//
// Plain values; one thread uses a hash at a time. The hash owns its table
// and elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"

class ObjectSaveRecord;

// Raised when the hash is to hold more elements than it was sized for (a
// stale header count of the target sublayer).
class EHashTableOverflow : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr char kHashOverflowMessage[] = "Błąd importu - proszę zaindeksować warstwy";

// The kind of a hashed text or symbol.
inline constexpr std::uint8_t kElemText = 255;

// One hashed element.
struct TElemC {
  std::uint8_t Kind = 0;  // 0 line, 1 arc, 2 circle, 255 text or symbol
  std::int32_t Index = 0;  // the element's record index in the layer file
  double X1 = 0, Y1 = 0;
  double X2 = 0, Y2 = 0;  // line, arc
  double Radius = 0;      // arc, circle
  float Angle = 0;        // text, symbol
  bool Symbol = false;    // text kind 4
  bool Same(const TElemC& Other) const;
};

// The probe slots after the home slot: a linear congruential generator of
// its own (state · 134775813 + 1 modulo 2^32), the slot being the high 32
// bits of the state times the table size.
class TProbeSequence {
 public:
  TProbeSequence(std::uint32_t Seed, std::uint32_t TableSize) : state_(Seed), size_(TableSize) {}
  std::uint32_t Next();

 private:
  std::uint32_t state_;
  std::uint32_t size_;
};

class TElemHash {
 public:
  // Capacity: the most elements the hash will hold; the table has one and a
  // half slots for each. N: the rounding multiplier (10 to the power of the
  // decimals, at least 1). Line: the target is a line sublayer.
  TElemHash(std::int64_t Capacity, std::int32_t N, bool Line);

  // The element of a record (rounded, a line's ends in order), not yet
  // holding its index.
  TElemC ElementOf(const ObjectSaveRecord& Rec) const;
  // The home slot of a rounded first point.
  std::uint32_t HomeSlot(double X1r, double Y1r) const;

  // Adds the record's element with the record's index. Raises
  // EHashTableOverflow when the table has no room for it.
  void Insert(const ObjectSaveRecord& Rec);
  // The index of a matching element, or −1.
  std::int32_t Lookup(const ObjectSaveRecord& Rec) const;
  // The same, and the matching element is taken out so that it is not
  // found again.
  std::int32_t Take(const ObjectSaveRecord& Rec);

  std::size_t Count() const { return elements_.size(); }
  std::size_t TableSize() const { return table_.size(); }
  double Round(double X) const;

 private:
  // The slot holding the match, or −1.
  std::int64_t FindSlot(const TElemC& E) const;

  std::int32_t n_;
  bool line_;
  std::vector<std::int32_t> table_;
  std::vector<TElemC> elements_;
};
