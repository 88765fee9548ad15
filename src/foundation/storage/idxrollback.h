// The rollback side file of a shared index: what a writer transaction is
// about to overwrite in the index file, kept beside it (index file name +
// ".WYC") while the transaction writes, so that whoever next holds the index
// can put the old bytes back when the writer died part way through its
// writes. The index file's own layout is untouched.
//
// Layout (little-endian, P = page size of the index):
//
//   offset  size  field
//   0       8     "TIDXWYC1"
//   8       2     P
//   10      2     0
//   12      8     the index file's size in bytes before the transaction
//   20      16    bytes 0-15 of the index file (its header) before it
//   36      4     CRC-32 of bytes 0-35
//   then entries of P + 8 bytes, one per page overwritten:
//   0       4     page number n, 1 .. (old size div P) - 1
//   4       P     page n as it was before the transaction
//   P+4     4     CRC-32 of the four bytes of the head's CRC-32 (as stored)
//                 followed by bytes 0 .. P+3 of the entry
//
// A head that is short or fails its checks (magic, P, the zero field, an
// old size below P, an old header of another page size, the CRC) makes the
// whole file void (the
// writer died while starting it, before it wrote anything to the index). The
// entries count up to the first that is short or fails its checks (the
// writer died while appending it, before it overwrote that page). Pages past
// the old size have no entry: cutting the file back to its old size drops
// them. The full table is in docs/formats.md ("B-tree index file").
//
// Plain functions on caller-owned buffers; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/storage/recordfile.h"

inline constexpr std::size_t IndexRollbackHeadSize = 40;

// The side file of the index file at IndexPath.
std::string IndexRollbackPath(const std::string& IndexPath);

// CRC-32 (the common polynomial 0xEDB88320, as zip files use it).
std::uint32_t RollbackCrc(std::uint32_t Crc, const std::uint8_t* Data, std::size_t Size);

// Writes the head into Out (IndexRollbackHeadSize bytes) and returns its
// CRC-32, which every entry carries.
std::uint32_t EncodeRollbackHead(std::uint16_t PageSize, std::int64_t OldSize,
                                 const std::uint8_t* OldHeader, std::uint8_t* Out);
// Entry size for a page size.
constexpr std::size_t RollbackEntrySize(std::uint16_t PageSize) { return std::size_t{PageSize} + 8; }
// Finishes an entry whose page number (bytes 0-3) and image (bytes 4 ..
// P+3) Entry already holds: its CRC-32 goes into the last 4 bytes.
void SealRollbackEntry(std::uint32_t HeadCrc, std::uint16_t PageSize, std::uint8_t* Entry);

// What a side file says, as parsed.
struct TIndexRollback {
  std::int64_t OldSize = 0;
  std::array<std::uint8_t, DBHeaderSize> OldHeader{};
  std::vector<std::int32_t> Pages;   // pages with an old image, each once
  std::vector<std::uint8_t> Images;  // their images, P bytes each, in that order
};

// Parses a side file's bytes for an index of page size PageSize. False when
// the head is void (Out then unspecified); otherwise Out holds the head and
// every entry up to the first void one, the first image of a page kept when
// it comes twice. The bytes are hostile: every count and offset is checked.
bool ParseIndexRollback(const std::uint8_t* Data, std::size_t Size, std::uint16_t PageSize,
                        TIndexRollback& Out);
