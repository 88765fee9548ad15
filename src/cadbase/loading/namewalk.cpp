// The typed name expressions of the loading service: one number, a range
// Low:High, a prefix with "*". At the current state they walk Dzialki.idx or
// Punkty.idx with the index cursor; at an archive date (where archived
// records are not in the indexes) they hand the keys to the key-range scans.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/listfile.h"
#include "cadbase/loading/loadsteps.h"
#include "foundation/errors.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "foundation/threads/cancel.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr char kNameErrorCaption[] = "Błąd";
constexpr unsigned kNameStopBox = platform::MB_OK | platform::MB_ICONERROR;
constexpr unsigned kNameInfoBox = platform::MB_OK | platform::MB_ICONINFORMATION;

// More digits than any number component holds (at most 60 characters): the
// walks over longer prefixes end at the number format long before.
constexpr std::int32_t kNameMaxDigits = 64;

constexpr char kNameInvalid[] = "Nieprawidłowa nazwa: ";
constexpr char kNameBadFormat[] = "Nieprawidłowy format nazwy: ";
constexpr char kNameBadBound[] = "Nieprawidłowy format nazwy ";
constexpr char kNameLotMissing[] = "Działki nie znaleziono: ";
constexpr char kNamePointMissing[] = "Punktu nie znaleziono: ";
constexpr char kNameRangeEmpty[] = "Elementów przedziału nie znaleziono: ";
constexpr char kNameNothingFound[] = "Elementów nie znaleziono ";

// Every message goes to LastMessage. It is shown only when Show and the
// service's ShowMessages are set; the cancel window is freed first, so that
// the box is not hidden behind it.
void NameMessage(TDataBaseService& Service, std::unique_ptr<TCancel>& Cancel, std::string Text,
                 const char* Caption, unsigned Flags, bool Show = true) {
  Service.LastMessage = std::move(Text);
  if (!Show || !Service.ShowMessages) return;
  Cancel.reset();
  platform::MessageBox(Service.LastMessage, Caption, Flags);
}

// The loader depth of a named parcel or point: neighbours one level further;
// a point named in point choice alone, elsewhere with its parcels.
std::int32_t NameDepth(const TDataBaseService& Service, bool IsLot, bool Neighbours) {
  if (Neighbours) return 2;
  if (IsLot) return 1;
  return Service.Mode == kModePointChoice ? 0 : 1;
}

void LoadNamed(TDataBaseService& Service, bool IsLot, std::int32_t RecNo, std::int32_t Depth) {
  if (IsLot) {
    Service.LoadLot(RecNo, Depth);
  } else {
    Service.LoadPoint(RecNo, Depth);
  }
}

// A cancelled scan ends the walk; the cancel window keeps its flag for the
// caller.
void LoadNamedKeyRange(TDataBaseService& Service, bool IsLot, const std::string& Low,
                       const std::string& High, TCancel* Cancel, std::int32_t Depth) {
  try {
    if (IsLot) {
      Service.LoadLotsInKeyRange(Low, High, Cancel, Depth);
    } else {
      Service.LoadPointsInKeyRange(Low, High, Cancel, Depth);
    }
  } catch (const ECanceled&) {
  }
}

TIndexFile& NameIndex(TDataBaseService& Service, bool IsLot) {
  return IsLot ? Service.DataBase.LotIndex : Service.DataBase.PointIndex;
}

// Key and RecNo := the item after the one they name; false at the end of
// the index or on an error (LoadIndexFailed then set the code). When something
// searched the index between two steps, the item is found again from its
// key first (keys are unique in the base's indexes).
bool NextNamedItem(TDataBaseService& Service, TIndexFile& Index, std::string& Key,
                   std::int32_t& RecNo) {
  if (Index.PathDepth == 0 || Index.CurrentRec != RecNo) {
    std::string at = Key;
    std::int32_t recNo = 0;
    SearchKey(Index, recNo, at);
    if (LoadIndexFailed(Service.ErrorCode) || !DBOk) return false;
    if (at != Key) {
      // The item is gone; the one found is the next.
      Key = std::move(at);
      RecNo = recNo;
      return true;
    }
  }
  NextKey(Index, RecNo, Key);
  return !LoadIndexFailed(Service.ErrorCode) && DBOk;
}

// Loads every item of the index from Key (RecNo) on, in key order, up to and
// including BoundKey when Bounded, else to the end of the index. Stops at a
// load failure and when cancelled.
void WalkNamedItems(TDataBaseService& Service, bool IsLot, std::string Key, std::int32_t RecNo,
                    bool Bounded, const std::string& BoundKey, TCancel* Cancel,
                    std::int32_t Depth) {
  TIndexFile& index = NameIndex(Service, IsLot);
  TLoadCancelPoll cancel(Cancel);
  for (;;) {
    // A damaged index could step past the bound without meeting it.
    if (Bounded && platform::CompareOrdinal(Key, BoundKey) > 0) return;
    LoadNamed(Service, IsLot, RecNo, Depth);
    if (Service.ErrorCode > 0 || (Bounded && Key == BoundKey) || cancel.Canceled()) return;
    if (!NextNamedItem(Service, index, Key, RecNo)) return;
  }
}

bool ParseNamedRange(TDataBaseService& Service, bool IsLot, const std::string& Low,
                     const std::string& High, std::unique_ptr<TCancel>& Cancel, std::int32_t Step,
                     bool Neighbours) {
  TDataBase& base = Service.DataBase;
  std::string lowKey;
  std::string highKey;
  const bool lowFits = LoadNumberKey(base, IsLot, Low, lowKey);
  if (!lowFits || !LoadNumberKey(base, IsLot, High, highKey)) {
    NameMessage(Service, Cancel, kNameBadBound + (lowFits ? High : Low), kNameErrorCaption,
                kNameStopBox);
    return false;
  }
  if (Step >= 0) {
    if (IsLot) {
      MakeUpperBoundLotKey(highKey, Step);
    } else {
      MakeUpperBoundPointKey(highKey, Step);
    }
  }
  const std::int32_t depth = NameDepth(Service, IsLot, Neighbours);

  TLoadReadScope transaction(base, true);
  Service.RefreshCounts();
  if (Service.ErrorCode > 0) return true;
  if (Service.ArchiveDate != 0) {
    LoadNamedKeyRange(Service, IsLot, lowKey, highKey, Cancel.get(), depth);
    return true;
  }

  // The bound: the item at the high key when it is the number typed, else
  // the one before the first item above it; none when every key is below.
  TIndexFile& index = NameIndex(Service, IsLot);
  std::string boundKey = highKey;
  std::int32_t boundRec = 0;
  SearchKey(index, boundRec, boundKey);
  if (LoadIndexFailed(Service.ErrorCode)) return true;
  const bool bounded = DBOk;
  bool empty = false;
  if (bounded && NormalizeNumberText(boundKey) != NormalizeNumberText(High)) {
    PrevKey(index, boundRec, boundKey);
    if (LoadIndexFailed(Service.ErrorCode)) return true;
    empty = !DBOk;
  }

  std::string key = lowKey;
  std::int32_t recNo = 0;
  SearchKey(index, recNo, key);
  if (LoadIndexFailed(Service.ErrorCode)) return true;
  if (!DBOk || empty || platform::CompareOrdinal(key, highKey) > 0 ||
      (bounded && platform::CompareOrdinal(key, boundKey) > 0)) {
    // Closed before a box can keep the other workstations waiting.
    transaction.End();
    NameMessage(Service, Cancel, kNameRangeEmpty + Low + ":" + High, kNameErrorCaption,
                kNameInfoBox, Step == -1);
    return false;
  }
  WalkNamedItems(Service, IsLot, std::move(key), recNo, bounded, boundKey, Cancel.get(), depth);
  return true;
}

// Runs a name's walk; a memory failure anywhere in it ends the walk as a
// load failure (10001), which the caller reads in ErrorCode.
template <typename TWalk>
bool GuardNameWalk(TDataBaseService& Service, TWalk&& Walk) {
  try {
    return Walk();
  } catch (const std::bad_alloc&) {
  } catch (const EOutOfMemory&) {
  }
  Service.ErrorCode = kLoadErrMemory;
  return true;
}

}  // namespace

bool TDataBaseService::ParseName(const std::string& Name, bool IsLot,
                                 std::unique_ptr<TCancel>& Cancel, bool Neighbours) {
  return GuardNameWalk(*this, [&] {
    ErrorCode = 0;
    if (const std::size_t colon = Name.find(':'); colon != std::string::npos) {
      const std::string low = Name.substr(0, colon);
      const std::string high = Name.substr(colon + 1);
      return IsLot ? ParseLotRange(low, high, Cancel, -1, Neighbours)
                   : ParsePointRange(low, high, Cancel, -1, Neighbours);
    }
    if (const std::size_t star = Name.find('*'); star != std::string::npos) {
      if (star + 1 != Name.size()) {
        NameMessage(*this, Cancel, kNameInvalid + Name, kNameErrorCaption, kNameStopBox);
        return false;
      }
      return ParseWildcard(Name, IsLot, Cancel, Neighbours);
    }

    std::string key;
    if (!LoadNumberKey(DataBase, IsLot, Name, key)) {
      NameMessage(*this, Cancel, kNameBadFormat + Name, kNameErrorCaption, kNameStopBox);
      return false;
    }
    const std::int32_t depth = NameDepth(*this, IsLot, Neighbours);
    if (ArchiveDate != 0) {
      TLoadReadScope transaction(DataBase, true);
      RefreshCounts();
      if (ErrorCode <= 0) LoadNamedKeyRange(*this, IsLot, key, key, Cancel.get(), depth);
      return true;
    }
    std::int32_t recNo = 0;
    FindKey(NameIndex(*this, IsLot), recNo, key);
    if (LoadIndexFailed(ErrorCode)) return true;
    if (!DBOk) {
      NameMessage(*this, Cancel, (IsLot ? kNameLotMissing : kNamePointMissing) + Name,
                  kNameErrorCaption, kNameStopBox);
      return false;
    }
    TLoadReadScope transaction(DataBase, true);
    RefreshCounts();
    LoadNamed(*this, IsLot, recNo, depth);
    return true;
  });
}

bool TDataBaseService::ParseLotRange(const std::string& Low, const std::string& High,
                                     std::unique_ptr<TCancel>& Cancel, std::int32_t Step,
                                     bool Neighbours) {
  return GuardNameWalk(
      *this, [&] { return ParseNamedRange(*this, true, Low, High, Cancel, Step, Neighbours); });
}

bool TDataBaseService::ParsePointRange(const std::string& Low, const std::string& High,
                                       std::unique_ptr<TCancel>& Cancel, std::int32_t Step,
                                       bool Neighbours) {
  return GuardNameWalk(
      *this, [&] { return ParseNamedRange(*this, false, Low, High, Cancel, Step, Neighbours); });
}

bool TDataBaseService::ParseWildcard(const std::string& Name, bool IsLot,
                                     std::unique_ptr<TCancel>& Cancel, bool Neighbours) {
  return GuardNameWalk(*this, [&] {
    const std::string nothingFound = kNameNothingFound + Name;
    if (Name == "*") {
      // The whole base in key order; neighbours would add nothing.
      const std::int32_t depth = NameDepth(*this, IsLot, false);
      TLoadReadScope transaction(DataBase, true);
      RefreshCounts();
      if (ErrorCode > 0) return true;
      // The empty key is below every key: the walk starts at the first one.
      std::string key;
      if (ArchiveDate != 0) {
        LoadNamedKeyRange(*this, IsLot, key, std::string(), Cancel.get(), depth);
        return true;
      }
      std::int32_t recNo = 0;
      SearchKey(NameIndex(*this, IsLot), recNo, key);
      if (LoadIndexFailed(ErrorCode)) return true;
      if (!DBOk) {
        // An empty index: nothing is shown, the text is there for a caller
        // that reports names it could not load.
        NameMessage(*this, Cancel, nothingFound, "", kNameInfoBox, false);
        return false;
      }
      WalkNamedItems(*this, IsLot, std::move(key), recNo, false, std::string(), Cancel.get(),
                     depth);
      return true;
    }

    const std::string prefix = Name.substr(0, Name.size() - 1);
    // The character before the asterisk: the start of the last UTF-8
    // character of the prefix.
    std::size_t last = 0;
    for (std::size_t i = 0; i < prefix.size(); i += platform::Utf8CharLength(prefix, i)) last = i;
    const bool letterOrDigit = NameLetterOrDigitLength(prefix, last) != 0;

    bool found = false;
    {
      TLoadReadScope transaction(DataBase, true);
      RefreshCounts();
      std::string key;
      if (letterOrDigit) {
        // The prefix itself, then each longer number: 12, 120 to 129, 1200 to
        // 1299 ... while the number still fits its component.
        std::string p = prefix;
        for (std::int32_t k = 0;
             k < kNameMaxDigits && ErrorCode <= 0 && LoadNumberKey(DataBase, IsLot, p, key); ++k) {
          if (IsLot ? ParseLotRange(p, p, Cancel, k, Neighbours)
                    : ParsePointRange(p, p, Cancel, k, Neighbours)) {
            found = true;
          }
          if (Cancel != nullptr && Cancel->Canceled()) break;
          p += '0';
        }
      } else if (ErrorCode <= 0) {
        // After a separator: every number that begins with the prefix,
        // whatever follows, as one range up to the widest number that fits.
        std::string high = prefix;
        std::int32_t k = 0;
        while (k < kNameMaxDigits && LoadNumberKey(DataBase, IsLot, high + '0', key)) {
          high += '0';
          ++k;
        }
        found = IsLot ? ParseLotRange(prefix, high, Cancel, k, Neighbours)
                      : ParsePointRange(prefix, high, Cancel, k, Neighbours);
      }
    }
    if (found || ErrorCode > 0) return true;
    NameMessage(*this, Cancel, nothingFound, "", kNameInfoBox);
    return false;
  });
}
