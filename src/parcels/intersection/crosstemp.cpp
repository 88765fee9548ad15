/*
 * Keeps scratch data on disk: numbered fixed-size records behind an append buffer and a small read
 * cache, and key indexes run by the record engine. Records below written_ are in the file and the
 * rest wait in pending_, so each read or write splits its range at that border. A failed transfer
 * sets failed_, which only the next Create clears, and reads and writes are refused until then.
 * The index wrapper looks at DBErrorCode and DBOk straight after each engine call and remembers
 * the key it stands on, so that Next can go on from there. The two key functions at the end turn
 * numbers into sortable text and back.
 */
#include "parcels/intersection/crosstemp.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/recordfile.h"
#include "foundation/text/filenames.h"

namespace {

// Appends gather until about this many bytes wait, then go out in one write.
constexpr std::size_t kCrossAppendBlockBytes = 65536;

constexpr char kCrossTempExt[] = ".tmp";

// The blocks a record file keeps for single reads, and their size.
constexpr std::size_t kCrossKeptBlocks = 32;
// A block holds whole records only: 20-byte records give 4096 / 20 = 204 to a block, and a record
// longer than 4096 bytes has a block to itself.
constexpr std::size_t kCrossKeptBlockBytes = 4096;

// Deletes a temporary file by name; true when it is gone.
bool CrossDeleteTemp(const std::string& Path) {
  // An empty path means no file was made or its name is already gone, so there is nothing to
  // delete.
  if (Path.empty()) return true;
  if (platform::DeleteFile(Path)) return true;
  return !platform::FileExists(Path);
}

}  // namespace

// --- TCrossRecords -----------------------------------------------------------------------

TCrossRecords::TCrossRecords(std::uint16_t RecSize)
    : recSize_(RecSize == 0 ? 1 : RecSize),
      blockRecords_(static_cast<std::int32_t>(std::max<std::size_t>(1, kCrossKeptBlockBytes / recSize_))) {}

TCrossRecords::~TCrossRecords() { Remove(); }

// Any earlier file is dropped first, so one object can serve several passes. The error flag is
// cleared here and not in Remove, so a failure can still be asked for after the file is gone.
bool TCrossRecords::Create(std::string_view Prefix) {
  Remove();
  failed_ = false;
  written_ = 0;
  count_ = 0;
  pending_.clear();
  std::string name;
  if (!CreateTempFile(Prefix, kCrossTempExt, name)) {
    failed_ = true;
    return false;
  }
  // The path is stored before the open, so that Remove can delete the file even when opening it
  // fails.
  path_ = name;
  if (!file_.Open(path_, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                  platform::FileCreation::OpenExisting)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool TCrossRecords::CreateUnnamed(std::string_view Prefix) {
  if (!Create(Prefix)) return false;
  // If the name cannot be deleted the file is given up altogether. The flag is set after that, and
  // the caller sees a failed object, not one with a named file.
  if (!CrossDeleteTemp(path_)) {
    Remove();
    failed_ = true;
    return false;
  }
  // With the path empty, a later Remove only has to close the handle.
  path_.clear();
  return true;
}

// The record gets its number before any flush, so RecNo is set even when the flush then fails.
// With 20-byte records the 3277th append brings the buffer to 65540 bytes and sends it out.
bool TCrossRecords::Append(const void* Rec, std::int32_t& RecNo) {
  if (failed_ || !file_.IsOpen() || count_ == INT32_MAX) {
    failed_ = true;
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(Rec);
  pending_.insert(pending_.end(), bytes, bytes + recSize_);
  RecNo = count_++;
  if (pending_.size() >= kCrossAppendBlockBytes) return Flush();
  return true;
}

bool TCrossRecords::AppendBlock(const void* Recs, std::int32_t Count) {
  if (Count < 0) return false;
  // Subtracting from INT32_MAX keeps the test itself from overflowing, which count_ + Count could
  // do.
  if (failed_ || !file_.IsOpen() || Count > INT32_MAX - count_) {
    failed_ = true;
    return false;
  }
  if (Count == 0) return true;
  // Whatever waits goes first, then the block in one write of its own.
  if (!Flush()) return false;
  const std::size_t size = static_cast<std::size_t>(Count) * recSize_;
  const std::uint64_t at = static_cast<std::uint64_t>(written_) * recSize_;
  if (file_.WriteAt(at, Recs, size) != static_cast<std::int64_t>(size)) {
    failed_ = true;
    return false;
  }
  written_ += Count;
  count_ += Count;
  return true;
}

// Serves one record that is already on disk; Read makes sure of that before calling. With 16-byte
// records a block has 256 of them, so record 9000 is in block 35 (first record 8960), at place 40,
// and block 35 uses slot 35 % 32 = 3.
bool TCrossRecords::ReadKept(std::int32_t RecNo, std::uint8_t* Rec) {
  if (blocks_.empty()) blocks_.resize(kCrossKeptBlocks);
  const std::int64_t number = RecNo / blockRecords_;
  TBlock& block = blocks_[static_cast<std::size_t>(number % static_cast<std::int64_t>(kCrossKeptBlocks))];
  const auto at = static_cast<std::int32_t>(RecNo - number * blockRecords_);
  // A block read while the file was still short holds fewer records than a full one. When a flush
  // has since added the wanted record, the second test makes the block be read again.
  if (block.Number != number || at >= block.Records) {
    // The block as far as the disk holds it.
    const auto first = static_cast<std::int32_t>(number * blockRecords_);
    const std::int32_t records = std::min(blockRecords_, written_ - first);
    const std::size_t size = static_cast<std::size_t>(records) * recSize_;
    // The slot is marked empty before the read, so a failed read cannot leave half-changed bytes
    // under a valid number.
    block.Number = -1;
    block.Bytes.resize(size);
    if (file_.ReadAt(static_cast<std::uint64_t>(first) * recSize_, block.Bytes.data(), size) !=
        static_cast<std::int64_t>(size)) {
      failed_ = true;
      return false;
    }
    block.Number = number;
    block.Records = records;
  }
  std::memcpy(Rec, block.Bytes.data() + static_cast<std::size_t>(at) * recSize_, recSize_);
  return true;
}

bool TCrossRecords::Read(std::int32_t RecNo, void* Rec, std::int32_t Count) {
  // Comparing with count_ - Count avoids an overflow of RecNo + Count. A number out of range only
  // answers false and does not mark the file as failed.
  if (failed_ || !file_.IsOpen() || RecNo < 0 || Count < 0 || RecNo > count_ - Count) return false;
  auto* out = static_cast<std::uint8_t*>(Rec);
  if (Count == 1 && RecNo < written_) return ReadKept(RecNo, out);
  // The part on disk, then the part still waiting in the buffer.
  const std::int32_t fromDisk = std::max(0, std::min(RecNo + Count, written_) - RecNo);
  if (fromDisk > 0) {
    const std::size_t size = static_cast<std::size_t>(fromDisk) * recSize_;
    const std::uint64_t at = static_cast<std::uint64_t>(RecNo) * recSize_;
    if (file_.ReadAt(at, out, size) != static_cast<std::int64_t>(size)) {
      failed_ = true;
      return false;
    }
  }
  // For example, with written_ = 10, reading 5 records from 8 takes 2 from the disk and 3 from the
  // start of the buffer. When RecNo is at or past written_, fromDisk is 0 and the whole range
  // comes from the buffer.
  const std::int32_t fromBuffer = Count - fromDisk;
  if (fromBuffer > 0) {
    const std::size_t first = static_cast<std::size_t>(RecNo + fromDisk - written_) * recSize_;
    std::memcpy(out + static_cast<std::size_t>(fromDisk) * recSize_, pending_.data() + first,
                static_cast<std::size_t>(fromBuffer) * recSize_);
  }
  return true;
}

bool TCrossRecords::Write(std::int32_t RecNo, const void* Rec) {
  if (failed_ || !file_.IsOpen() || RecNo < 0 || RecNo >= count_) return false;
  // A record still waiting is changed in the buffer and reaches the disk with the next flush.
  if (RecNo >= written_) {
    std::memcpy(pending_.data() + static_cast<std::size_t>(RecNo - written_) * recSize_, Rec, recSize_);
    return true;
  }
  const std::uint64_t at = static_cast<std::uint64_t>(RecNo) * recSize_;
  if (file_.WriteAt(at, Rec, recSize_) != static_cast<std::int64_t>(recSize_)) {
    failed_ = true;
    return false;
  }
  // The kept copy is changed only after the disk write succeeded, and only if the block was loaded
  // far enough to hold this record.
  if (!blocks_.empty()) {
    const std::int64_t number = RecNo / blockRecords_;
    TBlock& block = blocks_[static_cast<std::size_t>(number % static_cast<std::int64_t>(kCrossKeptBlocks))];
    const auto within = static_cast<std::int32_t>(RecNo - number * blockRecords_);
    if (block.Number == number && within < block.Records)
      std::memcpy(block.Bytes.data() + static_cast<std::size_t>(within) * recSize_, Rec, recSize_);
  }
  return true;
}

bool TCrossRecords::WriteBlock(std::int32_t RecNo, const void* Recs, std::int32_t Count) {
  if (failed_ || !file_.IsOpen() || RecNo < 0 || Count < 0 || RecNo > count_ - Count) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(Recs);
  // The part on disk, then the part still waiting in the buffer.
  const std::int32_t toDisk = std::max(0, std::min(RecNo + Count, written_) - RecNo);
  if (toDisk > 0) {
    const std::size_t size = static_cast<std::size_t>(toDisk) * recSize_;
    if (file_.WriteAt(static_cast<std::uint64_t>(RecNo) * recSize_, bytes, size) != static_cast<std::int64_t>(size)) {
      failed_ = true;
      return false;
    }
    // Kept blocks show the file as it is now.
    for (TBlock& block : blocks_) {
      if (block.Number < 0) continue;
      // Only the overlap of the block and the written range is copied. With 256 records to a
      // block, writing 10 records from 250 puts 6 into block 0 and 4 into block 1, if those are
      // kept.
      const std::int64_t first = block.Number * blockRecords_;
      const std::int64_t from = std::max<std::int64_t>(first, RecNo);
      const std::int64_t to = std::min<std::int64_t>(first + block.Records, std::int64_t{RecNo} + toDisk);
      if (from < to)
        std::memcpy(block.Bytes.data() + static_cast<std::size_t>(from - first) * recSize_,
                    bytes + static_cast<std::size_t>(from - RecNo) * recSize_,
                    static_cast<std::size_t>(to - from) * recSize_);
    }
  }
  const std::int32_t toBuffer = Count - toDisk;
  if (toBuffer > 0) {
    std::memcpy(pending_.data() + static_cast<std::size_t>(RecNo + toDisk - written_) * recSize_,
                bytes + static_cast<std::size_t>(toDisk) * recSize_, static_cast<std::size_t>(toBuffer) * recSize_);
  }
  return true;
}

bool TCrossRecords::Flush() {
  if (failed_ || !file_.IsOpen()) {
    failed_ = true;
    return false;
  }
  if (pending_.empty()) return true;
  // The first waiting record has the number written_, so the buffer belongs exactly at this
  // offset. After the write written_ equals count_, which is what an empty buffer means.
  const std::uint64_t at = static_cast<std::uint64_t>(written_) * recSize_;
  if (file_.WriteAt(at, pending_.data(), pending_.size()) != static_cast<std::int64_t>(pending_.size())) {
    failed_ = true;
    return false;
  }
  written_ = count_;
  pending_.clear();
  return true;
}

bool TCrossRecords::Remove() {
  if (file_.IsOpen()) file_.Close();
  pending_.clear();
  pending_.shrink_to_fit();
  blocks_ = std::vector<TBlock>();
  const bool gone = CrossDeleteTemp(path_);
  // When the deletion fails the path stays, so that a later Remove can try again.
  if (gone) path_.clear();
  written_ = 0;
  count_ = 0;
  return gone;
}

// --- TCrossIndex -------------------------------------------------------------------------

TCrossIndex::~TCrossIndex() { Remove(); }

bool TCrossIndex::Create(std::string_view Prefix, int KeyLength, bool Duplicates) {
  Remove();
  error_ = false;
  atEnd_ = false;
  // The length is checked before the temporary file is made, so a bad length leaves nothing on
  // disk.
  if (KeyLength < 1 || KeyLength > IndexMaxKeyLength) {
    error_ = true;
    return false;
  }
  std::string name;
  if (!CreateTempFile(Prefix, kCrossTempExt, name)) {
    error_ = true;
    return false;
  }
  path_ = name;
  // The file is ours alone: no region locks, whatever the bases do.
  MakeIndex(index_, nullptr, path_, KeyLength, Duplicates, false);
  if (DBErrorCode != DBErrNone || !index_.IsOpen) {
    error_ = true;
    return false;
  }
  return true;
}

bool TCrossIndex::Add(const std::string& Key, std::int32_t RecNo, bool& Added) {
  Added = false;
  if (error_ || !index_.IsOpen) return false;
  std::string key = Key;
  AddKey(index_, RecNo, key);
  if (DBErrorCode != DBErrNone) {
    error_ = true;
    return false;
  }
  // No error but DBOk false means that the key was refused as already there.
  Added = DBOk;
  // An insertion loses any position of a scan.
  atEnd_ = true;
  return true;
}

bool TCrossIndex::Find(const std::string& Key, std::int32_t& RecNo, bool& Found) {
  Found = false;
  if (error_ || !index_.IsOpen) return false;
  std::string key = Key;
  std::int32_t recNo = 0;
  FindKey(index_, recNo, key);
  if (DBErrorCode != DBErrNone) {
    error_ = true;
    return false;
  }
  Found = DBOk;
  // The caller's RecNo changes only on a hit.
  if (Found) RecNo = recNo;
  atEnd_ = !Found;
  return true;
}

bool TCrossIndex::Search(const std::string& Key, std::string& Found, std::int32_t& RecNo) {
  if (error_ || !index_.IsOpen) return false;
  // A copy goes in because the engine gives back in it the key it landed on, which Landed then
  // stores and returns.
  std::string key = Key;
  std::int32_t recNo = 0;
  SearchKey(index_, recNo, key);
  return Landed(key, recNo, Found, RecNo);
}

bool TCrossIndex::First(std::string& Found, std::int32_t& RecNo) {
  if (error_ || !index_.IsOpen) return false;
  // Every key is at or after the empty key.
  return Search(std::string(), Found, RecNo);
}

bool TCrossIndex::Next(std::string& Found, std::int32_t& RecNo) {
  // Past the end the engine would start again from the first key.
  if (error_ || !index_.IsOpen || atEnd_) return false;
  std::string key = current_;
  std::int32_t recNo = 0;
  NextKey(index_, recNo, key);
  return Landed(key, recNo, Found, RecNo);
}

// The common end of Search and Next. An error and a plain end both close the scan, but only an
// error sets error_; in both cases the caller's Found and Rec stay as they were.
bool TCrossIndex::Landed(const std::string& Key, std::int32_t RecNo, std::string& Found, std::int32_t& Rec) {
  if (DBErrorCode != DBErrNone) {
    error_ = true;
    atEnd_ = true;
    return false;
  }
  if (!DBOk) {
    atEnd_ = true;
    return false;
  }
  atEnd_ = false;
  current_ = Key;
  Found = Key;
  Rec = RecNo;
  return true;
}

bool TCrossIndex::Remove() {
  // Nothing of the file is kept: its cached pages are dropped unwritten.
  // The engine's error word and flag stay as the caller's last operation
  // left them.
  if (index_.IsOpen || index_.Handle.IsOpen()) {
    const std::uint16_t error = DBErrorCode;
    const bool ok = DBOk;
    EraseIndex(index_);
    DBErrorCode = error;
    DBOk = ok;
  }
  // If the file no longer exists at this point, CrossDeleteTemp still answers true and the path is
  // cleared.
  const bool gone = CrossDeleteTemp(path_);
  if (gone) path_.clear();
  atEnd_ = true;
  current_.clear();
  return gone;
}

// --- Keys --------------------------------------------------------------------------------

void AppendCrossKeyValue(std::string& Key, std::uint32_t Value) {
  // Values above 24 bits all become the greatest key. For example, 5000 is 0, 1, 14, 8 in base 64
  // and is appended as "01>8".
  const std::uint32_t v = std::min(Value, kCrossKeyMaxValue);
  for (int i = kCrossKeyDigits - 1; i >= 0; --i) Key.push_back(static_cast<char>('0' + ((v >> (6 * i)) & 63u)));
}

std::uint32_t CrossKeyValue(std::string_view Key, std::size_t At) {
  std::uint32_t v = 0;
  for (int i = 0; i < kCrossKeyDigits; ++i) {
    const std::size_t at = At + static_cast<std::size_t>(i);
    // Characters past the end of the key count as digit 0, so a lone "1" reads as 1 << 18 =
    // 262144. The mask below keeps a stray character from spilling into the digits before it.
    const unsigned digit = at < Key.size() ? static_cast<unsigned char>(Key[at]) - static_cast<unsigned>('0') : 0u;
    v = (v << 6) | (digit & 63u);
  }
  return v;
}
