// The temporary files of one pass of the base intersection: files of
// fixed-size records and key indexes, each made exclusively under a unique
// name in the program's temporary folder and deleted by Remove (and by the
// destructor, on every path). Nobody else ever opens them, so their layout is
// this program's own.
//
// TCrossRecords: records numbered from 0, no header. Appends gather in a
// buffer written out in blocks; Read and Write see the buffered records.
// Single records are read through a few blocks kept in memory. A
// failed write, read or flush answers false and stays reported by Failed();
// the file is then of no further use.
//
// TCrossIndex: an index of the record engine (foundation/storage/btree.h)
// with keys of a fixed greatest length. Keys pass through it as ASCII: binary
// values are written with CrossKeyDigits, so that no byte is taken for a
// code-page character.
//
// GUI thread only (the record engine is used by one thread at a time). Each
// object owns its file and its buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/storage/btree.h"
#include "platform/files/files.h"

class TCrossRecords {
 public:
  explicit TCrossRecords(std::uint16_t RecSize);
  ~TCrossRecords();
  TCrossRecords(const TCrossRecords&) = delete;
  TCrossRecords& operator=(const TCrossRecords&) = delete;

  // Makes the file "<Prefix><unique>.tmp" in the temporary folder; false when it
  // cannot be made.
  bool Create(std::string_view Prefix);
  // The same, then the name is deleted at once: the file lives only as long
  // as its handle, and nothing of it can stay behind whatever ends the run.
  bool CreateUnnamed(std::string_view Prefix);
  // Appends one record (RecNo := its number) or Count records.
  bool Append(const void* Rec, std::int32_t& RecNo);
  bool AppendBlock(const void* Recs, std::int32_t Count);
  // Reads (writes) records RecNo .. RecNo + Count - 1; false for a number
  // outside the file.
  bool Read(std::int32_t RecNo, void* Rec, std::int32_t Count = 1);
  bool Write(std::int32_t RecNo, const void* Rec);
  // Writes records RecNo .. RecNo + Count - 1 (those on disk in one write);
  // false for a number outside the file.
  bool WriteBlock(std::int32_t RecNo, const void* Recs, std::int32_t Count);
  // Writes out the buffered appends.
  bool Flush();
  std::int32_t Count() const { return count_; }
  std::uint16_t RecSize() const { return recSize_; }
  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }
  // Closes and deletes the file; true when it is gone (or was never made).
  bool Remove();

 private:
  std::uint16_t recSize_;
  std::string path_;
  platform::File file_;
  std::vector<std::uint8_t> pending_;  // appends not yet written
  std::int32_t written_ = 0;           // records on disk
  std::int32_t count_ = 0;             // records on disk and pending
  bool failed_ = false;

  // Single records read from the disk are served from blocks of about
  // 4 KiB kept in memory, each block in the slot its number gives (the
  // overlay follows chains of trapezoids written near each other). Write
  // keeps a kept block as the file is; records on disk change no other way.
  struct TBlock {
    std::int64_t Number = -1;
    std::int32_t Records = 0;  // of the block, read from the disk
    std::vector<std::uint8_t> Bytes;
  };
  bool ReadKept(std::int32_t RecNo, std::uint8_t* Rec);
  std::int32_t blockRecords_;
  std::vector<TBlock> blocks_;
};

class TCrossIndex {
 public:
  TCrossIndex() = default;
  ~TCrossIndex();
  TCrossIndex(const TCrossIndex&) = delete;
  TCrossIndex& operator=(const TCrossIndex&) = delete;

  // Makes the index file "<Prefix><unique>.tmp" with keys of up to KeyLength
  // (at most 35) bytes, equal keys allowed with Duplicates.
  bool Create(std::string_view Prefix, int KeyLength, bool Duplicates);
  // Adds Key with RecNo. Added := false when it was there already (nothing
  // changes); the result is false only for an engine error.
  bool Add(const std::string& Key, std::int32_t RecNo, bool& Added);
  // Exact search: Found and RecNo; false only for an engine error.
  bool Find(const std::string& Key, std::int32_t& RecNo, bool& Found);
  // Positions at the first key equal to or greater than Key (First: the
  // first key of all) and gives it; then Next gives the following keys in
  // key order. Both answer false at the end, with Error() set when an engine
  // error ended them.
  bool Search(const std::string& Key, std::string& Found, std::int32_t& RecNo);
  bool First(std::string& Found, std::int32_t& RecNo);
  bool Next(std::string& Found, std::int32_t& RecNo);
  bool Error() const { return error_; }
  const std::string& Path() const { return path_; }
  bool Remove();

 private:
  // The position of a scan: past its end (or never started) Next answers
  // false; otherwise the key it stands on.
  bool Landed(const std::string& Key, std::int32_t RecNo, std::string& Found, std::int32_t& Rec);

  TIndexFile index_;
  std::string path_;
  bool error_ = false;
  bool atEnd_ = true;
  std::string current_;
};

// Digits of a value in an ASCII key: 6 bits each, most significant first,
// as the characters '0' + 0 .. '0' + 63, so that keys of equal length
// compare as the values. Four digits hold 24 bits.
inline constexpr int kCrossKeyDigits = 4;
inline constexpr std::uint32_t kCrossKeyMaxValue = (1u << 24) - 1;
void AppendCrossKeyValue(std::string& Key, std::uint32_t Value);
std::uint32_t CrossKeyValue(std::string_view Key, std::size_t At);
