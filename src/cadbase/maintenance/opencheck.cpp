// The checks a base makes of its files when it opens (cheap ones: sizes,
// headers, the record numbers its indexes name) and the refusal of writes
// while a damage they found is not repaired.
#include <cstdint>
#include <string>
#include <utility>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/gui/forms/dialogs.h"

namespace {

std::string Bytes(std::int64_t N) { return std::to_string(N) + " B"; }

// What is wrong with the size or the header of a record file of the base,
// or "". Header as read by the open or by the hold now open.
std::string RecordFileDamage(const TDataFile& File, std::uint16_t RecSize) {
  const std::int64_t size = File.Handle.Size();
  if (size < 0) return "nie można odczytać długości pliku";
  if (size < RecSize) return "plik jest krótszy niż jego nagłówek (" + Bytes(size) + ")";
  if (size % RecSize != 0)
    return "długość pliku (" + Bytes(size) + ") nie jest wielokrotnością długości rekordu (" + Bytes(RecSize) +
           "); plik jest prawdopodobnie obcięty";
  const TDataHeader& h = File.Header;
  const std::int64_t records = size / RecSize;
  // A base never frees a record: the free list stays empty, and the count
  // of records not in use is that of its archived records.
  if (h.FirstFree != -1 || h.RootPage != 0 || h.FreeCount < 0 || h.FreeCount > records - 1)
    return "nagłówek pliku jest błędny";
  return {};
}

// What is wrong with a ring or link file whose items are Unit bytes, or "".
std::string PlainFileDamage(const platform::File& File, std::int64_t Unit) {
  const std::int64_t size = File.Size();
  if (size < 0) return "nie można odczytać długości pliku";
  if (size % Unit != 0)
    return "długość pliku (" + Bytes(size) + ") nie jest wielokrotnością " + Bytes(Unit) +
           "; plik jest prawdopodobnie obcięty";
  return {};
}

// Walks Index (inside the caller's read transaction) and finds how many
// items it holds and the lowest and highest record numbers they name; false
// when the walk failed or went round (a page under two parents): a sound
// tree holds at most its pages' items.
bool IndexRecordRange(TIndexFile& Index, std::int64_t& Items, std::int32_t& Lowest, std::int32_t& Highest) {
  Items = 0;
  Lowest = 0;
  Highest = 0;
  const std::int64_t bound = (static_cast<std::int64_t>(Index.RecCount) + 1) * IndexPageItems + 1;
  std::string key;
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  SearchKey(Index, recNo, key);
  while (DBOk && DBErrorCode == DBErrNone) {
    if (++Items > bound) return false;
    if (Items == 1 || recNo < Lowest) Lowest = recNo;
    if (Items == 1 || recNo > Highest) Highest = recNo;
    NextKey(Index, recNo, key);
  }
  const bool walked = DBErrorCode == DBErrNone;
  DBErrorCode = DBErrNone;
  // The next search starts afresh.
  Index.PathDepth = 0;
  return walked;
}

// Whether Now shows the files as Known saw them.
bool SameFiles(const TOpenCheck& Known, const TOpenCheck& Now) {
  if (!Known.Known) return false;
  for (std::size_t k = 0; k < Now.Headers.size(); ++k) {
    if (Known.Headers[k] != Now.Headers[k]) return false;
  }
  for (std::size_t k = 0; k < Now.Sizes.size(); ++k) {
    if (Now.Sizes[k] < 0 || Known.Sizes[k] != Now.Sizes[k]) return false;
  }
  return true;
}

}  // namespace

std::string TDataBase::DamageText() const {
  if (!Damaged()) return {};
  return "Baza działek w katalogu " + Directory + " jest uszkodzona.\nPlik " + DamagedFile + ": " +
         DamageReason +
         ".\n\nDo czasu naprawy nic nie zostanie w niej zapisane, a przeglądarki działek i punktów się nie "
         "otworzą. Bazę naprawia polecenie „Kontrola danych” z zaznaczonym „Usuwanie problemów w bazie”.";
}

bool TDataBase::RefuseDamagedWrite() {
  if (!Damaged()) return false;
  ShowBaseMessage(MessageBox_, DamageText(), kDamagedBaseCaption, platform::MB_OK | platform::MB_ICONERROR);
  return true;
}

void TDataBase::CheckAtOpening() {
  DamagedFile.clear();
  DamageReason.clear();
  const auto found = [this](const char* File, std::string Reason) {
    if (Reason.empty() || Damaged()) return;
    DamagedFile = File;
    DamageReason = std::move(Reason);
  };
  // One read transaction: the sizes, the headers and the indexes are of one
  // state, with no writer of another workstation half way.
  const std::uint16_t before = DBErrorCode;
  LockFiles(false);
  if (Lots.HoldStale || Points.HoldStale || LotIndex.HoldStale || PointIndex.HoldStale) {
    // The transaction could not read the headers afresh: nothing can be
    // judged, and the base cannot be read.
    UnlockFiles(false);
    Error = DBErrRead;
    return;
  }
  // Files as a kept check saw them give what it found.
  TOpenCheck seen;
  seen.Headers = {Lots.Header, Points.Header, LotIndex.Header, PointIndex.Header};
  seen.Sizes = {Lots.Handle.Size(),      Points.Handle.Size(), LotIndex.Handle.Size(),
                PointIndex.Handle.Size(), RingFile.Size(),      LinkFile.Size()};
  if (KnownCheck_ != nullptr && SameFiles(*KnownCheck_, seen)) {
    DamagedFile = KnownCheck_->DamagedFile;
    DamageReason = KnownCheck_->DamageReason;
    // A failed release leaves the kept finding unusable, as the full check
    // does.
    if (UnlockFiles(false))
      DBErrorCode = before;
    else
      KnownCheck_->Known = false;
    return;
  }
  found(LotsDataFileName, RecordFileDamage(Lots, LotRecSize));
  found(PointsDataFileName, RecordFileDamage(Points, PointRecSize));
  found(RingFileName, PlainFileDamage(RingFile, 4));
  found(LinkFileName, PlainFileDamage(LinkFile, LinkNodeSize));
  const auto indexDamage = [&](TIndexFile& Index, const char* IndexName, TDataFile& Data, const char* DataName) {
    const std::int64_t size = Index.Handle.Size();
    if (size < 0 || Index.RecSize == 0 || size % Index.RecSize != 0) {
      found(IndexName, "długość pliku nie jest wielokrotnością długości strony indeksu");
      return;
    }
    std::int64_t items = 0;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    if (!IndexRecordRange(Index, items, lowest, highest)) {
      found(IndexName, "nie udało się odczytać indeksu w całości");
      return;
    }
    if (items == 0) return;
    const std::int32_t last = Data.RecCount > 0 ? Data.RecCount - 1 : 0;
    if (highest > last)
      found(DataName, "indeks " + std::string(IndexName) + " wskazuje rekord " + std::to_string(highest) +
                          ", a plik kończy się na rekordzie " + std::to_string(last) +
                          "; plik jest prawdopodobnie obcięty");
    else if (lowest < 1)
      found(IndexName, "indeks wskazuje nieistniejący rekord " + std::to_string(lowest));
  };
  indexDamage(LotIndex, LotsIndexFileName, Lots, LotsDataFileName);
  indexDamage(PointIndex, PointsIndexFileName, Points, PointsDataFileName);
  // A release that failed leaves its code in Error: the base is not usable,
  // and its check is not kept.
  const bool released = UnlockFiles(false);
  if (released) DBErrorCode = before;
  if (KnownCheck_ != nullptr) {
    seen.Known = released;
    seen.DamagedFile = DamagedFile;
    seen.DamageReason = DamageReason;
    *KnownCheck_ = std::move(seen);
  }
}
