// The point-number reservation store (cadbase/services/reservationstore.h)
// over hostile reservation files: RezKERG.dat and RezPunkt.dat with their
// headers and records, and the three indexes, each either the input's bytes
// or missing and made anew by the opening from the hostile data files. The
// store of a small base opens them, then the input's numbers are tested
// (reserved for another job, any job, free), every live job is suspended in
// turn, and every index is walked by key.
//
// Oracles: nothing raises or crashes, no walk runs away; a store without both
// data files answers "not reserved" and can check; a store whose files exist
// but did not open answers "reserved" and says it cannot check; an index the
// opening made holds exactly the keys of the live records (and passes the
// tree's invariants); a store freed, or one whose opening failed, leaves no
// descriptor open.
//
// Input: one choice byte (bit 0 shared; bits 1-3 RezKERG.idx, RezKP.idx,
// RezPunkt.idx missing; bit 4 RezKERG.dat missing; bit 5 RezPunkt.dat
// missing), then five parts, each a u16 length and its bytes: RezKERG.dat,
// RezPunkt.dat, RezKERG.idx, RezKP.idx, RezPunkt.idx (a missing file's part
// is read and dropped). The rest: numbers to test, a length byte and the
// text each.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/reservationstore.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "fuzz_common.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr const char* kFiles[] = {kResJobFileName, kResPointFileName, kResJobIndexName, kResJobPointIndexName,
                                  kResPointIndexName};

int OpenDescriptors() {
  int n = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

std::vector<std::pair<std::string, std::int32_t>> Walk(TIndexFile& Index) {
  std::vector<std::pair<std::string, std::int32_t>> items;
  Index.PathDepth = 0;
  std::string key;
  std::int32_t recNo = 0;
  for (int steps = 0; steps < 20000; ++steps) {
    NextKey(Index, recNo, key);
    if (!DBOk || DBErrorCode != DBErrNone) break;
    items.emplace_back(key, recNo);
  }
  return items;
}

// The keys of the live records of a data file, as a rebuild makes them.
std::set<std::pair<std::string, std::int32_t>> LiveKeys(TReservationStore& Store, TDataFile& Data, int Which) {
  std::set<std::pair<std::string, std::int32_t>> keys;
  ForEachRecordImage(Data, [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
    if (Bytes == nullptr || RecNo > 20000) return false;
    if (Bytes[0] != DBRecInUse) return true;
    if (Which == 0) {
      TResJobRecord job;
      DecodeResJobRecord(Bytes, job);
      keys.emplace(TReservationStore::JobKey(job), RecNo);
      return true;
    }
    TResPointRecord point;
    DecodeResPointRecord(Bytes, point);
    std::string field;
    if (!Store.PointKeyField(point.PointNumber, field)) return true;
    keys.emplace(Which == 1 ? TReservationStore::JobPointKey(point.Job, field) : field, RecNo);
    return true;
  });
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::EnsureApplication();
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  const bool shared = (choice & 1) != 0;
  const std::string& directory = fuzz::Scratch();
  static bool made = false;
  if (!made) {
    TDataBase fresh(directory, 1, false, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    fuzz::Check(fresh.Error == 0, "a new base could not be made: " + std::to_string(fresh.Error));
    made = true;
  }
  bool missing[5] = {(choice & 0x10) != 0, (choice & 0x20) != 0, (choice & 2) != 0, (choice & 4) != 0,
                     (choice & 8) != 0};
  for (int i = 0; i < 5; ++i) {
    const std::size_t length = choices.Word();
    const std::size_t take = std::min(length, choices.RestSize());
    std::vector<std::uint8_t> bytes(choices.Rest(), choices.Rest() + take);
    for (std::size_t k = 0; k < take; ++k) choices.Byte();
    fuzz::RemoveFile(kFiles[i]);
    if (!missing[i]) fuzz::PutFile(kFiles[i], bytes.data(), bytes.size());
  }
  std::vector<std::string> numbers;
  while (choices.RestSize() > 0 && numbers.size() < 16) {
    const std::size_t wanted = choices.Byte();
    const std::size_t length = std::min(wanted, choices.RestSize());
    numbers.emplace_back(reinterpret_cast<const char*>(choices.Rest()), length);
    for (std::size_t k = 0; k < length; ++k) choices.Byte();
  }
  numbers.push_back("1-1");

  const int before = OpenDescriptors();
  {
    TDataBase base(directory, 1, shared, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    fuzz::Check(base.Error == 0, "the base did not open: " + std::to_string(base.Error));
    const int withBase = OpenDescriptors();
    TReservationStore store(directory, base, shared, false,
                            [](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
    store.OpenFiles(false);
    const bool both = !missing[0] && !missing[1];
    fuzz::Check(store.IsOpen() || store.Failed() == both, "files present but neither open nor failed");
    if (!store.IsOpen()) {
      fuzz::Check(OpenDescriptors() == withBase, "a failed opening left a descriptor open");
      for (const std::string& n : numbers) {
        fuzz::Check(store.IsReservedForOther(n, false) == both, "a closed store answered wrongly");
        fuzz::Check(store.CannotCheck() == both, "a closed store's check state is wrong");
      }
    } else {
      for (const std::string& n : numbers) {
        std::string key;
        if (!FormatNumberFieldEx(n, base.PointFormat, key)) key = n;
        const bool any = store.IsReservedForOther(key, true);
        const bool other = store.IsReservedForOther(key, false);
        fuzz::Check(any || !other, "reserved for another job but for no job");
        if (store.IsNumberAvailable(key)) fuzz::Check(!store.IsReservedForOther(key, true), "free but reserved");
      }
      // Every live job suspended in turn, and the tests asked again.
      ForEachRecordImage(store.JobFile(), [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
        if (Bytes == nullptr || RecNo > 64) return false;
        TResJobRecord job;
        DecodeResJobRecord(Bytes, job);
        store.ToggleSuspension(job);
        for (const std::string& n : numbers) store.IsReservedForOther(n, false);
        return true;
      });
      // An index the opening made holds exactly the live records' keys.
      TIndexFile* indexes[] = {&store.JobIndex(), &store.JobPointIndex(), &store.PointIndex()};
      for (int i = 0; i < 3; ++i) {
        const auto items = Walk(*indexes[i]);
        if (!missing[2 + i]) continue;
        fuzz::Check(CheckInvariants(*indexes[i]).empty(), "a rebuilt index breaks the tree's invariants");
        const std::set<std::pair<std::string, std::int32_t>> walked(items.begin(), items.end());
        const std::set<std::pair<std::string, std::int32_t>> live =
            LiveKeys(store, i == 0 ? store.JobFile() : store.PointFile(), i);
        // Duplicate keys of damaged files are made once, under the first record.
        std::set<std::string> seen;
        std::set<std::pair<std::string, std::int32_t>> expected;
        std::vector<std::pair<std::int32_t, std::string>> byRecord;
        for (const auto& [key, recNo] : live) byRecord.emplace_back(recNo, key);
        std::sort(byRecord.begin(), byRecord.end());
        for (const auto& [recNo, key] : byRecord)
          if (seen.insert(key).second) expected.emplace(key, recNo);
        fuzz::Check(walked == expected, "a rebuilt index does not hold the live records' keys");
      }
    }
  }
  fuzz::Check(OpenDescriptors() == before, "the store or the base left a descriptor open");
  return 0;
}
