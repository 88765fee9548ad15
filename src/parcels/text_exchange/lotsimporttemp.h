// The parcel import's temporary record files, kept from the check pass to
// the end of the writing pass:
//   ".im1" (59-byte records) the points to write, one per point number, in
//          the order of first appearance, with ".im3" (index, key size 20)
//          point number -> record number;
//   ".im2" (29-byte records) one temporary parcel record per block of the
//          secondary file, in file order, with ".im4" (index, key size 26);
//   ".im5"/".im6" the same for the primary file (only with one).
// Each is made with exclusive creation under a unique "tv_" name in the
// program's temporary folder (never a predictable name in a shared folder)
// and deleted by Free, also when the importer is destroyed after an
// exception. The files are this process's alone: no byte-range locks.
//
// GUI thread only, as the record-file engine it drives. The object owns its
// descriptors and files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "parcels/text_exchange/lotblocks.h"

// Record layouts (little-endian; the files are append-only, so byte 0 is
// the record's own and not a status byte):
//
//   point record, 59 bytes (one ring entry)
//     0-19   point number: length byte, then up to 19 code page 1250
//            characters, the rest zero
//     20-27  X (double)            28-35  Y (double)
//     36-43  number position X     44-51  number position Y
//     52     feature code (unsigned)
//     53     justification (signed, negative: with a leader)
//     54     stabilised (1) or not (0)
//     55-58  survey-document number (unsigned 32 bits)
//
//   parcel record, 29 bytes
//     0-25   parcel number: length byte, then up to 25 characters
//     26-27  ring entry count (unsigned 16 bits)
//     28     status (0, 1 or 2, below)
//
// A record decodes only when its length byte fits its field, its reals are
// finite and its flag and status bytes hold one of their values.

// The temporary parcel record (29 bytes: number as a length byte and up to
// 25 code-page characters, the ring entry count in 16 bits, the status).
struct TTempLotRecord {
  std::string Number;  // UTF-8
  std::uint16_t RingCount = 0;
  // Secondary: 0 not in the base, 1 in it with the same ring, 2 in it with
  // another ring (or its comparison failed). Primary: 1 kept by the
  // secondary file with the same ring, else 0.
  std::uint8_t Status = 0;
};

inline constexpr std::uint16_t kTempPointRecSize = 59;
inline constexpr std::uint16_t kTempLotRecSize = 29;
inline constexpr std::uint8_t kTempPointKeySize = 20;
inline constexpr std::uint8_t kTempLotKeySize = 26;

enum class TImportSide { Secondary, Primary };

class TLotsImportTemp {
 public:
  TLotsImportTemp() = default;
  ~TLotsImportTemp();  // Free
  TLotsImportTemp(const TLotsImportTemp&) = delete;
  TLotsImportTemp& operator=(const TLotsImportTemp&) = delete;

  // Makes ".im1" to ".im4" and, with Primary, ".im5" and ".im6"; false when
  // any cannot be made or the engine reports an error (whatever was made is
  // deleted again).
  bool Create(bool Primary);
  // Closes and deletes every file made; true when all were deleted. Runs
  // again harmlessly.
  bool Free();
  bool IsCreated() const;

  // --- Points (".im1", ".im3") ---------------------------------------------------------
  // Whether ".im3" holds Number; Error set on an engine error.
  bool HasPoint(std::string_view Number, bool& Error);
  // Appends Entry to ".im1" and its number to ".im3"; false on an engine
  // error. The caller has made sure that the number is not there yet.
  bool AppendPoint(const TRingEntry& Entry);
  std::int32_t PointCount() const;
  // The Index-th point (0-based, in the order appended); false on an engine
  // error or a record that does not decode.
  bool ReadPoint(std::int32_t Index, TRingEntry& Entry);

  // --- Parcels (".im2", ".im4"; ".im5", ".im6") ------------------------------------------
  // Appends Lot to the side's record file and its number to the side's
  // index; a number the index holds already keeps its first record there.
  // False on an engine error.
  bool AppendLot(TImportSide Side, const TTempLotRecord& Lot);
  // Finds Number in the side's index; false when it is not there or on an
  // engine error (Error set).
  bool FindLot(TImportSide Side, std::string_view Number, TTempLotRecord& Lot, bool& Error);
  std::int32_t LotCount(TImportSide Side) const;
  bool ReadLot(TImportSide Side, std::int32_t Index, TTempLotRecord& Lot);

  // The record layouts (also for the fuzz harness and the tests).
  static void EncodePoint(const TRingEntry& Entry, std::array<std::uint8_t, kTempPointRecSize>& Rec);
  static bool DecodePoint(const std::array<std::uint8_t, kTempPointRecSize>& Rec, TRingEntry& Entry);
  static void EncodeLot(const TTempLotRecord& Lot, std::array<std::uint8_t, kTempLotRecSize>& Rec);
  static bool DecodeLot(const std::array<std::uint8_t, kTempLotRecSize>& Rec, TTempLotRecord& Lot);

 private:
  // One record file with its index, and where each lies.
  struct TPair {
    TDataFile Data;
    TIndexFile Index;
    std::string DataPath;   // empty: not made (or deleted)
    std::string IndexPath;  // empty: not made (or deleted)
    std::int32_t Count = 0;  // records appended
  };
  enum TPairId { kPoints = 0, kSecondaryLots = 1, kPrimaryLots = 2, kPairCount = 3 };
  TPair* Lots(TImportSide Side) const;
  bool Append(TPair& Pair, const void* Rec, const std::string& Key);
  bool Find(TPair& Pair, const std::string& Key, std::int32_t& RecNo, bool& Error);

  std::array<std::unique_ptr<TPair>, kPairCount> pairs_;
  bool created_ = false;
};
