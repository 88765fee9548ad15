// The two indexes of the layers-to-parcels extraction, open-addressing over
// TEntryIndex (layersextractor.h) with the probe generator of their own
// index:
//   - TNumberIndex: parcel or point numbers (code-page bytes). Home slot:
//     the number read backwards from its last character, the first four
//     characters read packed into a by a := a·256 + code (a from 0, so the
//     fourth character read ends in the highest byte), the next four into
//     b the same way, the rest ignored; |a xor b| mod slots, both taken as
//     signed 32-bit values (the magnitude of the most negative is 2^31).
//   - TPointIndex: points by exact coordinates (the node home slot of the
//     search), each a point of the base (its record number) or an entry of
//     the extraction's point table.
// Both grow as entries come (all keys inserted again into twice the
// slots), so that no entry is ever dropped whatever the first size.
//
// Threads: one thread uses an index at a time; the index owns its keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/extract/layersextractor.h"

class TNumberIndex {
 public:
  // For Capacity numbers: ⌊Capacity × 1.2⌋ slots.
  void Allocate(std::size_t Capacity);
  void Free();
  bool Contains(std::string_view Number) const;
  void Insert(std::string_view Number);
  std::size_t Count() const { return numbers_.size(); }
  std::size_t Slots() const { return index_.Slots(); }

  static std::uint32_t Home(std::string_view Number, std::size_t Slots);

 private:
  void Grow();

  TEntryIndex index_;
  std::vector<std::string> numbers_;
};

class TPointIndex {
 public:
  // What a lookup answers.
  struct TFound {
    bool Base = false;        // a point of the base
    std::int32_t Value = -1;  // its record number, else the table entry; -1 none
  };

  // For Expected points: ⌊Expected × 1.3⌋ slots.
  void Allocate(std::size_t Expected);
  void Free();
  TFound Find(double X, double Y) const;
  void AddBase(std::int32_t RecNo, double X, double Y);
  void AddEntry(std::int32_t Entry, double X, double Y);
  std::size_t Count() const { return keys_.size(); }
  std::size_t Slots() const { return index_.Slots(); }

 private:
  struct TKey {
    double X = 0, Y = 0;
    bool Base = false;
    std::int32_t Value = 0;
  };
  void Add(const TKey& Key);
  void Grow();

  TEntryIndex index_;
  std::vector<TKey> keys_;
};
