/*
 * Builds and checks the bytes of a rollback file in memory, with no file access of its own.
 * EncodeRollbackHead comes first, because the CRC it returns goes into SealRollbackEntry for each
 * page entry. ParseIndexRollback recomputes the same chain, so an entry sealed under a head with
 * another CRC does not verify.
 */
#include "foundation/storage/idxrollback.h"

#include <cstring>
#include <limits>
#include <unordered_set>

#include "foundation/storage/bytes.h"

namespace {

constexpr char kMagic[8] = {'T', 'I', 'D', 'X', 'W', 'Y', 'C', '1'};

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string IndexRollbackPath(const std::string& IndexPath) { return IndexPath + ".WYC"; }

// Crc is the result for the bytes before Data, 0 at the start. The final inversion of one call is
// undone by the first of the next, so chained calls give the CRC of the joined bytes.
std::uint32_t RollbackCrc(std::uint32_t Crc, const std::uint8_t* Data, std::size_t Size) {
  const auto& table = CrcTable();
  std::uint32_t c = Crc ^ 0xFFFFFFFFu;
  for (std::size_t i = 0; i < Size; ++i) c = table[(c ^ Data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t EncodeRollbackHead(std::uint16_t PageSize, std::int64_t OldSize,
                                 const std::uint8_t* OldHeader, std::uint8_t* Out) {
  std::memcpy(Out, kMagic, sizeof kMagic);
  PutU16(Out + 8, PageSize);
  PutU16(Out + 10, 0);
  PutU64(Out + 12, static_cast<std::uint64_t>(OldSize));
  std::memcpy(Out + 20, OldHeader, DBHeaderSize);
  // The CRC covers all that precedes it: 8 + 2 + 2 + 8 + 16 = 36 bytes.
  const std::uint32_t crc = RollbackCrc(0, Out, 36);
  PutU32(Out + 36, crc);
  return crc;
}

void SealRollbackEntry(std::uint32_t HeadCrc, std::uint16_t PageSize, std::uint8_t* Entry) {
  std::uint8_t head[4];
  PutU32(head, HeadCrc);
  // For a page size of 512 this covers entry bytes 0-515 and the CRC lands at 516, ending the
  // 520-byte entry.
  const std::uint32_t crc = RollbackCrc(RollbackCrc(0, head, 4), Entry, std::size_t{PageSize} + 4);
  PutU32(Entry + PageSize + 4, crc);
}

bool ParseIndexRollback(const std::uint8_t* Data, std::size_t Size, std::uint16_t PageSize,
                        TIndexRollback& Out) {
  if (Data == nullptr || Size < IndexRollbackHeadSize || PageSize < DBMinRecSize) return false;
  if (std::memcmp(Data, kMagic, sizeof kMagic) != 0) return false;
  if (GetU16(Data + 8) != PageSize || GetU16(Data + 10) != 0) return false;
  const std::uint32_t headCrc = GetU32(Data + 36);
  if (RollbackCrc(0, Data, 36) != headCrc) return false;
  const std::uint64_t oldSize = GetU64(Data + 12);
  // The old file held at least its header record, and no more pages than a
  // page number can name.
  const std::uint64_t maxSize =
      (static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1) * PageSize;
  if (oldSize < PageSize || oldSize > maxSize) return false;
  // The old header is an index header of this page size.
  if (GetU16(Data + 20 + 12) != PageSize) return false;
  Out.OldSize = static_cast<std::int64_t>(oldSize);
  std::memcpy(Out.OldHeader.data(), Data + 20, DBHeaderSize);
  Out.Pages.clear();
  Out.Images.clear();
  // A partial last page is not counted: 1300 bytes at page size 512 give 2, so only page 1 may
  // have an entry.
  const std::int64_t oldCount = static_cast<std::int64_t>(oldSize / PageSize);
  const std::size_t entry = RollbackEntrySize(PageSize);
  std::uint8_t headBytes[4];
  PutU32(headBytes, headCrc);
  const std::uint32_t seed = RollbackCrc(0, headBytes, 4);
  std::unordered_set<std::int32_t> seen;
  // Size - at cannot wrap: at starts no higher than Size and advances only when a full entry
  // remained.
  for (std::size_t at = IndexRollbackHeadSize; Size - at >= entry; at += entry) {
    const std::uint8_t* e = Data + at;
    const std::int32_t n = GetI32(e);
    if (n < 1 || n >= oldCount) break;
    if (RollbackCrc(seed, e, std::size_t{PageSize} + 4) != GetU32(e + PageSize + 4)) break;
    // A repeated page is skipped without ending the parse, so entries after it still count.
    if (!seen.insert(n).second) continue;
    Out.Pages.push_back(n);
    Out.Images.insert(Out.Images.end(), e + 4, e + 4 + PageSize);
  }
  return true;
}
