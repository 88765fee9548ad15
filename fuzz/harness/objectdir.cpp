// A topographic objects database directory (topo/store/objectstore.h) of
// hostile record files: OBIEKTY.DAN and ELEMENTY.DAN of any bytes, without
// their four indexes, so that opening walks every record in the four
// re-indexing phases (blank records freed, bad ones freed or kept as the
// answer says, the owner range and liveness tests). Nothing may crash,
// raise, report to a sanitizer or walk without end.
//
// Oracles: the error word is 0 or an engine code of a failed opening; the
// bad-records question is asked at most once; an opened database has four
// indexes that pass the engine's invariant check, under their own names
// with no file of a rebuild left beside them; every ELEMENTY.1 key names an
// element record in use whose owner is that key's object number and lies
// inside OBIEKTY.DAN; when the answer was yes, no indexed record is bad;
// every OBIEKTY.2 key is the key of the record it names.
//
// Input: one choice byte (bit 0 answer yes, bit 1 multi-user, bit 2 keep the
// record sizes in the headers as given), then two parts, each a u16 length
// and its bytes: OBIEKTY.DAN and ELEMENTY.DAN.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/storage/bytes.h"
#include "fuzz_common.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "store_common.h"
#include "topo/store/objectstore.h"

namespace {

// The bytes of a record file with its record size put right (unless kept),
// so that opening goes on to the records.
std::vector<std::uint8_t> RecordFile(std::vector<std::uint8_t> bytes, std::uint16_t recSize, bool keep) {
  if (!keep) {
    if (bytes.size() < DBHeaderSize) bytes.resize(DBHeaderSize);
    PutU16(bytes.data() + 12, recSize);
  }
  return bytes;
}

template <typename TRecord, typename TDecode>
bool ReadRecord(TDataFile& File, std::int32_t RecNo, TRecord& R, TDecode Decode, std::uint16_t Size) {
  std::vector<std::uint8_t> bytes(Size);
  DBErrorCode = 0;
  GetRec(File, RecNo, bytes.data());
  if (DBErrorCode != 0) return false;
  Decode(bytes.data(), R);
  return true;
}

void CheckIndexes(TObjectStore& Store, bool DeleteBad) {
  TIndexFile* indexes[4] = {&Store.ObjectIndex2, &Store.ObjectIndex3, &Store.ElementIndex1, &Store.ElementIndex2};
  const char* names[4] = {ObjectIndex2Name, ObjectIndex3Name, ElementIndex1Name, ElementIndex2Name};
  for (int k = 0; k < 4; ++k) {
    fuzz::Check(indexes[k]->IsOpen, std::string(names[k]) + " is not open");
    const std::string broken = CheckInvariants(*indexes[k]);
    fuzz::Check(broken.empty(), std::string(names[k]) + ": " + broken);
    fuzz::Check(!std::filesystem::exists(fuzz::PathOf(std::string(names[k]) + ObjRebuildSuffix)),
                std::string(names[k]) + ": a rebuild's file left");
  }
  const std::int32_t objects = FileLen(Store.ObjectFile);
  std::string key;
  std::int32_t rec = 0;
  // OBIEKTY.2: each key is its record's own.
  Store.ObjectIndex2.PathDepth = 0;
  for (std::int32_t steps = 0; steps <= objects; ++steps) {
    NextKey(Store.ObjectIndex2, rec, key);
    if (!DBOk || DBErrorCode != 0) break;
    TObjectRecord r;
    fuzz::Check(ReadRecord(Store.ObjectFile, rec, r, DecodeObjectRecord, ObjectRecSize),
                "an OBIEKTY.2 key names no record: " + std::to_string(rec));
    fuzz::Check(KeyBytes(key) == ObjectRecordIdKey(r), "an OBIEKTY.2 key of another record");
    // Status 2 is what a read of a record locked elsewhere gives: such a
    // record is indexed as in use (here only a stored 2 can give it).
    fuzz::Check((r.Status == 0 || r.Status == 2) && !IsBlankObjectRecord(r),
                "an OBIEKTY.2 key of a free or blank record");
    fuzz::Check(!DeleteBad || !IsBadObjectRecord(r), "a bad object record kept after yes");
  }
  // ELEMENTY.1: owners inside the object file.
  const std::int32_t elements = FileLen(Store.ElementFile);
  Store.ElementIndex1.PathDepth = 0;
  for (std::int32_t steps = 0; steps <= elements; ++steps) {
    NextKey(Store.ElementIndex1, rec, key);
    if (!DBOk || DBErrorCode != 0) break;
    TObjectElementRecord r;
    fuzz::Check(ReadRecord(Store.ElementFile, rec, r, DecodeElementRecord, ElementRecSize),
                "an ELEMENTY.1 key names no record: " + std::to_string(rec));
    fuzz::Check(r.Status == 0 || r.Status == 2, "an ELEMENTY.1 key of a free record");
    fuzz::Check(!DeleteBad || (r.Owner >= 1 && r.Owner < objects), "an element record of an owner outside the file kept after yes");
    fuzz::Check(KeyBytes(key) == ObjectNumberKey(static_cast<std::uint32_t>(r.Owner)),
                "an ELEMENTY.1 key of another owner");
    fuzz::Check(!DeleteBad || !IsBadElementRecord(r), "a bad element record kept after yes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::EnsureApplication();
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const bool yes = (choice & 1) != 0;
  const bool multiUser = (choice & 2) != 0;
  const bool keepSizes = (choice & 4) != 0;
  const auto parts = fuzz::TakeParts<2>(in);

  fuzz::EmptyScratch();
  fuzz::ResetEngine(false);
  const auto objects = RecordFile(parts[0], ObjectRecSize, keepSizes);
  const auto elements = RecordFile(parts[1], ElementRecSize, keepSizes);
  fuzz::PutFile(ObjectFileName, objects.data(), objects.size());
  fuzz::PutFile(ElementFileName, elements.data(), elements.size());

  int questions = 0;
  TObjectStoreNeighbours neighbours;
  neighbours.MessageBox = [&](const std::string& text, const std::string&, unsigned) {
    if (text == ObjMsgBadRecords) {
      ++questions;
      return yes ? platform::IDYES : platform::IDNO;
    }
    return platform::IDNO;
  };
  TObjectStore store(fuzz::Scratch(), "fuzz", multiUser, std::move(neighbours));
  const std::int32_t error = store.Open();
  static const std::int32_t known[] = {0, 2, 100, 101, 1000, 1001, 1002, 1003, 1004, 1005};
  fuzz::Check(std::find(std::begin(known), std::end(known), error) != std::end(known),
              "an error word of no table: " + std::to_string(error));
  fuzz::Check(questions <= 1, "the bad-records question asked twice");
  if (error != 0) return 0;
  CheckIndexes(store, yes);
  return 0;
}
