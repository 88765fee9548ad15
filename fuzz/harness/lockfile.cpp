// The lock file of a parcel base, "tolvika.loc" (cadbase/locks/lockmanager.h): a
// manager opens a hostile file, registers, searches, stores and reads its
// names back and unregisters. A manager that opened the file without an
// error and registered holds a slot; names it locked read back, sorted, and
// its own search finds each of them in its own slot; once it unregisters
// (no other workstation is alive here) the file is back to its 9-byte
// header with no slots.
//
// Input: one choice byte (bit 0: lock points, bit 1: lock parcels, bit 2:
// unlock one name again, bit 3: search before registering), then the file
// (shorter files are filled up to the header's 9 bytes with zeros, since a
// shorter one counts as being made by another workstation).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "fuzz_common.h"

namespace {

void CheckOwnNames(TLockManager& Manager, bool Points, const std::vector<std::string>& Names) {
  std::vector<std::string> locked = Names;
  const bool ok = Points ? Manager.LockPointNames(locked) : Manager.LockLotNames(locked);
  if (!ok) return;
  std::vector<std::string> stored;
  fuzz::Check(Points ? Manager.ReadPointLocks(stored) : Manager.ReadLotLocks(stored),
              "the own names cannot be read back");
  fuzz::Check(stored == locked, "the own names do not read back as locked");
  TObjList result;
  std::vector<std::int32_t> own;
  const bool found = Points ? Manager.FindLockedPoints(Names, result, &own)
                            : Manager.FindLockedLots(Names, result);
  fuzz::Check(found, "the search failed after a successful lock");
  if (Points) fuzz::Check(own.size() == Names.size(), "an own point name is not found");
  fuzz::Check(result.Count() >= static_cast<std::int32_t>(Names.size()),
              "a locked name is not found");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  std::vector<std::uint8_t> file(choices.Rest(), choices.Rest() + choices.RestSize());
  if (file.size() < kLockHeaderSize) file.resize(kLockHeaderSize, 0);
  fuzz::PutFile("tolvika.loc", file.data(), file.size());

  bool registered = false;
  bool clean = true;
  {
    TLockManager manager(fuzz::Scratch(), 5);
    if (manager.Error() != 0) return 0;
    if ((choice & 8) != 0) {
      TObjList result;
      if (!manager.FindLockedPoints({"1-1", "0001.01-2"}, result)) return 0;
    }
    if (!manager.Register()) return 0;
    registered = true;
    fuzz::Check(manager.CurrentSlot() >= 0, "registered without a slot");
    if ((choice & 1) != 0) CheckOwnNames(manager, true, {"1-2", "1-1", "1-2"});
    if ((choice & 2) != 0) CheckOwnNames(manager, false, {"0001.01-7/3", "0001.01-12"});
    if ((choice & 4) != 0) {
      manager.UnlockPointNames({"1-2"});
      manager.UnlockAllLots();
    }
    clean = manager.Unregister();
  }
  if (registered && clean) {
    const std::vector<std::uint8_t> after = fuzz::ReadFile(fuzz::PathOf("tolvika.loc"));
    fuzz::Check(after.size() == kLockHeaderSize, "the last one out left more than the header");
    fuzz::Check(after[2] == 0 && after[3] == 0, "the last one out left slots counted");
  }
  return 0;
}
