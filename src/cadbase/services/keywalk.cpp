/*
 * Moves through an index by calling the engine and reading the outcome from the shared DBOk and
 * DBErrorCode, so each result is tested before the next engine call replaces it. The position
 * lives in the caller's TIndexFile: SeekKeyAtOrLast sets it and StepKeys moves on from there. The
 * two HasKey tests search as well, so they move that position too.
 */
#include "cadbase/services/keywalk.h"

#include "foundation/storage/recordfile.h"

bool KeyFound() { return DBOk && DBErrorCode == DBErrNone; }

namespace {

// A step back from no position gives the last item.
void PreviousFromNoPosition(TIndexFile& Index, std::string& Key, std::int32_t& RecNo) {
  Index.PathDepth = 0;
  PrevKey(Index, RecNo, Key);
}

}  // namespace

bool SeekKeyAtOrLast(TIndexFile& Index, std::string& Key, std::int32_t& RecNo) {
  SearchKey(Index, RecNo, Key);
  if (DBErrorCode != DBErrNone) return false;
  if (DBOk) return true;
  PreviousFromNoPosition(Index, Key, RecNo);
  return KeyFound();
}

bool StepKeys(TIndexFile& Index, std::int32_t Steps, std::string& Key, std::int32_t& RecNo) {
  // Widened before the sign change: negating -2147483648 in 32 bits would overflow.
  const std::int64_t moves = Steps < 0 ? -std::int64_t{Steps} : std::int64_t{Steps};
  for (std::int64_t i = 0; i < moves; ++i) {
    if (Steps > 0) {
      NextKey(Index, RecNo, Key);
    } else {
      PrevKey(Index, RecNo, Key);
    }
    if (!KeyFound()) return false;
  }
  return true;
}

bool HasKeyAfter(TIndexFile& Index, const std::string& Key) {
  std::string key = Key;
  std::int32_t recNo = 0;
  SearchKey(Index, recNo, key);
  if (!KeyFound()) return false;
  // With 5 absent, a search for 5 may land on 7, which is already the greater item; an exact hit
  // needs one step more.
  if (key != Key) return true;
  NextKey(Index, recNo, key);
  return KeyFound();
}

bool HasKeyBefore(TIndexFile& Index, const std::string& Key) {
  std::string key = Key;
  std::int32_t recNo = 0;
  SearchKey(Index, recNo, key);
  if (DBErrorCode != DBErrNone) return false;
  if (DBOk) {
    PrevKey(Index, recNo, key);
  } else {
    // Nothing lies at or after Key, so the last item, if there is one, is smaller.
    PreviousFromNoPosition(Index, key, recNo);
  }
  return KeyFound();
}
