/*
 * Holds the parcel import's points and parcels in temporary record files, each paired with an
 * index that leads from a number to a record number. Create makes the pairs and opens the way for
 * the other calls; until it succeeds, appends, lookups and reads fail. An append encodes its entry
 * into a fixed-size byte record, adds it to the data file and then files its number in the index.
 * A lookup takes the index back to the record number, and a read decodes the bytes after checking
 * them. The engine reports through the shared DBErrorCode and DBOk, so their values must be tested
 * before another engine call replaces them.
 */
#include "parcels/text_exchange/lotsimporttemp.h"

#include <cmath>
#include <cstring>

#include "cadbase/files/basefiles.h"
#include "foundation/storage/bytes.h"
#include "foundation/text/filenames.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace lotsimporttemp {
namespace {

constexpr char kPrefix[] = "tv_";

// Characters of the number fields (after their length byte).
constexpr std::size_t kPointNumberChars = 19;
// With the length byte the number fields take 20 and 26 bytes. These are also the index key sizes
// and the offsets where the next field starts, so a change here must be carried to all three.
constexpr std::size_t kLotNumberChars = 25;

// Point record offsets.
constexpr std::size_t kPtX = 20;
constexpr std::size_t kPtY = 28;
constexpr std::size_t kPtNumberX = 36;
constexpr std::size_t kPtNumberY = 44;
constexpr std::size_t kPtFeature = 52;
constexpr std::size_t kPtJustification = 53;
constexpr std::size_t kPtStabilised = 54;
// The last field ends the record: 55 + 4 = 59. Moving or widening an earlier field shifts all
// later offsets, and the assertion catches only a wrong total.
constexpr std::size_t kPtDocument = 55;
static_assert(kPtDocument + 4 == kTempPointRecSize);

// Parcel record offsets.
constexpr std::size_t kLtRingCount = 26;
constexpr std::size_t kLtStatus = 28;
static_assert(kLtStatus + 1 == kTempLotRecSize);

// The number as its record field and its index key hold it: cut to the
// field's characters on a character boundary.
std::string FieldText(std::string_view Number, std::size_t Chars) { return platform::TruncateCp1250(Number, Chars); }

// A longer length would reach into the next field: 20 in a point record would count the first byte
// of X as a character. A length of 0 passes and means an empty number.
bool NumberFieldValid(const std::uint8_t* p, std::size_t Chars) { return p[0] <= Chars; }

}  // namespace
}  // namespace lotsimporttemp

// DBErrorCode is cleared by this too, since Free resets it.
TLotsImportTemp::~TLotsImportTemp() { Free(); }

bool TLotsImportTemp::IsCreated() const { return created_; }

bool TLotsImportTemp::Create(bool Primary) {
  Free();
  struct TPairKind {
    TPairId Id;
    const char* DataExt;
    const char* IndexExt;
    std::uint16_t RecSize;
    std::uint8_t KeySize;
  };
  // The files in the order named: ".im1" and ".im2", then their indexes,
  // then the primary file's pair.
  const TPairKind kinds[] = {{kPoints, ".im1", ".im3", kTempPointRecSize, kTempPointKeySize},
                         {kSecondaryLots, ".im2", ".im4", kTempLotRecSize, kTempLotKeySize},
                         {kPrimaryLots, ".im5", ".im6", kTempLotRecSize, kTempLotKeySize}};
  // The primary pair stands last so that the loop can stop before it without an error. Its slot is
  // then not filled, and Lots gives null for that side.
  bool ok = true;
  for (const TPairKind& kind : kinds) {
    if (!ok) break;
    if (kind.Id == kPrimaryLots && !Primary) break;
    auto pair = std::make_unique<TPair>();
    TPair& p = *pair;
    // Stored before any file exists, so that Free finds a half-made pair after a failure. Moving
    // the pointer leaves the object where it is, and p stays valid.
    pairs_[kind.Id] = std::move(pair);
    // Each name is taken by creating its file exclusively; the engine then
    // lays its header into that file (which it empties first).
    if (!CreateTempFile(lotsimporttemp::kPrefix, kind.DataExt, p.DataPath)) {
      // An empty path tells Free that there is nothing to delete here.
      p.DataPath.clear();
      ok = false;
      break;
    }
    MakeFile(p.Data, nullptr, p.DataPath, kind.RecSize, false, true);
    if (DBErrorCode != DBErrNone || !p.Data.IsOpen) {
      ok = false;
      break;
    }
    if (!CreateTempFile(lotsimporttemp::kPrefix, kind.IndexExt, p.IndexPath)) {
      p.IndexPath.clear();
      ok = false;
      break;
    }
    MakeIndex(p.Index, nullptr, p.IndexPath, kind.KeySize, false, false);
    if (DBErrorCode != DBErrNone || !p.Index.IsOpen) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    // Free also resets DBErrorCode, so the caller learns of the failure from the result alone.
    Free();
    return false;
  }
  created_ = true;
  return true;
}

// A pair leaves its slot only when both of its files are gone. A pair with a file left keeps that
// path, and the result is false.
bool TLotsImportTemp::Free() {
  bool ok = true;
  for (auto& slot : pairs_) {
    if (!slot) continue;
    TPair& p = *slot;
    // Nothing of the files is kept: the index's cached pages are dropped
    // unwritten and the handles closed before the files go.
    if (p.Index.IsOpen || p.Index.Handle.IsOpen()) {
      EraseIndex(p.Index);
    }
    if (p.Data.IsOpen || p.Data.Handle.IsOpen()) CloseFileHandle(p.Data);
    for (std::string* path : {&p.IndexPath, &p.DataPath}) {
      if (path->empty()) continue;
      // A file that is already gone counts as deleted. The second existence test covers a deletion
      // that reports failure although the file has vanished.
      if (platform::FileExists(*path) && !platform::DeleteFile(*path) && platform::FileExists(*path)) {
        ok = false;
        continue;  // kept, so that a later Free tries again
      }
      path->clear();
    }
    if (p.IndexPath.empty() && p.DataPath.empty()) slot.reset();
  }
  // Cleared even when a file could not be deleted, so a pair kept for another try can no longer be
  // read or appended to.
  created_ = false;
  // An error raised while closing must not be taken for the failure of a later engine call.
  DBErrorCode = DBErrNone;
  return ok;
}

// Null when the side has no files, as for Primary after Create(false); callers test for it.
TLotsImportTemp::TPair* TLotsImportTemp::Lots(TImportSide Side) const {
  return pairs_[Side == TImportSide::Primary ? kPrimaryLots : kSecondaryLots].get();
}

bool TLotsImportTemp::Append(TPair& Pair, const void* Rec, const std::string& Key) {
  if (!created_) return false;
  std::int32_t recNo = 0;
  AddRec(Pair.Data, recNo, Rec);
  // Records must be numbered 1, 2, 3 and so on without gaps: with 4 records in the file the next
  // has to be 5. The read methods rely on this when they turn a 0-based index into a record
  // number.
  if (DBErrorCode != DBErrNone || recNo != Pair.Count + 1) return false;
  // Counted before the key is added, because the record is in the data file whatever the index
  // then reports.
  ++Pair.Count;
  std::string key = Key;
  // A number already there (a parcel met twice) keeps its first record in
  // the index; only an engine error fails.
  AddKey(Pair.Index, recNo, key);
  return DBErrorCode == DBErrNone;
}

// False has two meanings: with Error clear the number is not in the index, with Error set the
// search itself failed.
bool TLotsImportTemp::Find(TPair& Pair, const std::string& Key, std::int32_t& RecNo, bool& Error) {
  Error = false;
  RecNo = 0;
  if (!created_) {
    Error = true;
    return false;
  }
  // The engine works on a copy, so the caller's key stays as it was.
  std::string key = Key;
  FindKey(Pair.Index, RecNo, key);
  if (DBErrorCode != DBErrNone) {
    Error = true;
    return false;
  }
  // Tested after DBErrorCode, so that a failed search is not reported as a missing number.
  if (!DBOk) return false;
  // A record number outside what was appended is a damaged index.
  if (RecNo < 1 || RecNo > Pair.Count) {
    Error = true;
    return false;
  }
  return true;
}

// --- Points ---------------------------------------------------------------------------------

bool TLotsImportTemp::HasPoint(std::string_view Number, bool& Error) {
  Error = false;
  TPair* pair = pairs_[kPoints].get();
  if (pair == nullptr || !created_) {
    Error = true;
    return false;
  }
  std::int32_t recNo = 0;
  // The number is cut just as AppendPoint cuts it. Without the same cut, a number longer than 19
  // characters would never match its own key.
  return Find(*pair, lotsimporttemp::FieldText(Number, lotsimporttemp::kPointNumberChars), recNo, Error);
}

bool TLotsImportTemp::AppendPoint(const TRingEntry& Entry) {
  TPair* pair = pairs_[kPoints].get();
  if (pair == nullptr) return false;
  std::array<std::uint8_t, kTempPointRecSize> rec{};
  EncodePoint(Entry, rec);
  return Append(*pair, rec.data(), lotsimporttemp::FieldText(Entry.Number, lotsimporttemp::kPointNumberChars));
}

std::int32_t TLotsImportTemp::PointCount() const {
  const TPair* pair = pairs_[kPoints].get();
  return pair == nullptr ? 0 : pair->Count;
}

bool TLotsImportTemp::ReadPoint(std::int32_t Index, TRingEntry& Entry) {
  TPair* pair = pairs_[kPoints].get();
  // Index 0 is record 1, and with 5 points the last valid index is 4.
  if (pair == nullptr || !created_ || Index < 0 || Index >= pair->Count) return false;
  std::array<std::uint8_t, kTempPointRecSize> rec{};
  // Cleared first, or an error left by an earlier call would make a good read look failed.
  DBErrorCode = DBErrNone;
  GetRec(pair->Data, Index + 1, rec.data());
  if (DBErrorCode != DBErrNone) return false;
  return DecodePoint(rec, Entry);
}

// --- Parcels --------------------------------------------------------------------------------

bool TLotsImportTemp::AppendLot(TImportSide Side, const TTempLotRecord& Lot) {
  TPair* pair = Lots(Side);
  if (pair == nullptr) return false;
  std::array<std::uint8_t, kTempLotRecSize> rec{};
  EncodeLot(Lot, rec);
  return Append(*pair, rec.data(), lotsimporttemp::FieldText(Lot.Number, lotsimporttemp::kLotNumberChars));
}

bool TLotsImportTemp::FindLot(TImportSide Side, std::string_view Number, TTempLotRecord& Lot, bool& Error) {
  Error = false;
  TPair* pair = Lots(Side);
  if (pair == nullptr || !created_) {
    Error = true;
    return false;
  }
  std::int32_t recNo = 0;
  if (!Find(*pair, lotsimporttemp::FieldText(Number, lotsimporttemp::kLotNumberChars), recNo, Error)) return false;
  // The index counts from 1 and ReadLot from 0, so record 7 is read as index 6. A number that is
  // indexed but whose record cannot be read is an error, not a miss.
  if (!ReadLot(Side, recNo - 1, Lot)) {
    Error = true;
    return false;
  }
  return true;
}

std::int32_t TLotsImportTemp::LotCount(TImportSide Side) const {
  const TPair* pair = Lots(Side);
  return pair == nullptr ? 0 : pair->Count;
}

bool TLotsImportTemp::ReadLot(TImportSide Side, std::int32_t Index, TTempLotRecord& Lot) {
  TPair* pair = Lots(Side);
  if (pair == nullptr || !created_ || Index < 0 || Index >= pair->Count) return false;
  std::array<std::uint8_t, kTempLotRecSize> rec{};
  DBErrorCode = DBErrNone;
  GetRec(pair->Data, Index + 1, rec.data());
  if (DBErrorCode != DBErrNone) return false;
  return DecodeLot(rec, Lot);
}

// --- Layouts --------------------------------------------------------------------------------

void TLotsImportTemp::EncodePoint(const TRingEntry& Entry, std::array<std::uint8_t, kTempPointRecSize>& Rec) {
  using namespace lotsimporttemp;
  // Clears whatever the caller's array held, so that the unused end of the number field is zero.
  Rec.fill(0);
  std::uint8_t* p = Rec.data();
  PutStringField(p, kPointNumberChars, Entry.Number);
  PutF64(p + kPtX, Entry.X);
  PutF64(p + kPtY, Entry.Y);
  PutF64(p + kPtNumberX, Entry.NumberX);
  PutF64(p + kPtNumberY, Entry.NumberY);
  p[kPtFeature] = Entry.Feature;
  // The sign survives as a bit pattern: -1 is stored as 255, and the cast in DecodePoint turns it
  // back into -1.
  p[kPtJustification] = static_cast<std::uint8_t>(Entry.Justification);
  // Any nonzero value becomes 1, as DecodePoint refuses a larger one.
  p[kPtStabilised] = Entry.Stabilised != 0 ? 1 : 0;
  PutU32(p + kPtDocument, Entry.Document);
}

bool TLotsImportTemp::DecodePoint(const std::array<std::uint8_t, kTempPointRecSize>& Rec, TRingEntry& Entry) {
  using namespace lotsimporttemp;
  const std::uint8_t* p = Rec.data();
  if (!NumberFieldValid(p, kPointNumberChars) || p[kPtStabilised] > 1) return false;
  // Filled apart from Entry, which therefore keeps its old contents when the record is refused
  // below.
  TRingEntry e;
  e.Number = GetStringField(p, kPointNumberChars);
  e.X = GetF64(p + kPtX);
  e.Y = GetF64(p + kPtY);
  e.NumberX = GetF64(p + kPtNumberX);
  e.NumberY = GetF64(p + kPtNumberY);
  if (!std::isfinite(e.X) || !std::isfinite(e.Y) || !std::isfinite(e.NumberX) || !std::isfinite(e.NumberY))
    return false;
  e.Feature = p[kPtFeature];
  e.Justification = static_cast<std::int8_t>(p[kPtJustification]);
  e.Stabilised = p[kPtStabilised];
  e.Document = GetU32(p + kPtDocument);
  Entry = std::move(e);
  return true;
}

void TLotsImportTemp::EncodeLot(const TTempLotRecord& Lot, std::array<std::uint8_t, kTempLotRecSize>& Rec) {
  using namespace lotsimporttemp;
  Rec.fill(0);
  std::uint8_t* p = Rec.data();
  PutStringField(p, kLotNumberChars, Lot.Number);
  PutU16(p + kLtRingCount, Lot.RingCount);
  p[kLtStatus] = Lot.Status;
}

bool TLotsImportTemp::DecodeLot(const std::array<std::uint8_t, kTempLotRecSize>& Rec, TTempLotRecord& Lot) {
  using namespace lotsimporttemp;
  const std::uint8_t* p = Rec.data();
  // Both checks come before the first assignment, so a refused record leaves Lot unchanged.
  if (!NumberFieldValid(p, kLotNumberChars) || p[kLtStatus] > 2) return false;
  Lot.Number = GetStringField(p, kLotNumberChars);
  Lot.RingCount = GetU16(p + kLtRingCount);
  Lot.Status = p[kLtStatus];
  return true;
}
