// The files of a parcel base and their byte layouts: the point and parcel
// record files (record files of foundation/storage, append-only), the number
// format kept in their user headers, the ring file and the point-to-parcel
// link file. Several workstations read and write these files in place, so
// every byte below is a shared contract. All integers little-endian; f64 is
// IEEE binary64; string[n] is a length byte and at most n characters of code
// page 1250 (bytes after the text are not significant, written as zero);
// dates are packed date-times (0 = unset); record numbers count from 1.
//
// Record 0 of Dzialki.dat and Punkty.dat: the engine's 16 bytes (its count of
// records not in use is, in a base, the number of archived records), then
//   16 u8  number format kind: 0 the file's default format, 1 widths follow
//   17 4u8 widths of the four number components (kind 1 only)
// Defaults: parcels 4, 2, 6, 10 (sum 22); points 4, 4, 6, 2 (sum 16). A kind
// other than 0 or 1, or widths of another sum, make the file unusable. A file
// made with its default format keeps all five bytes zero.
//
// Point record (Punkty.dat, 109 bytes):
//    0 string[19] number;  20 f64 X;  28 f64 Y;  36 f64 number X;
//   44 f64 number Y;  52 8 reserved;  60 i8 justification (negative: the
//   number has a reference line);  61 reserved;  62 u8 archive flag (0 active,
//   1 archived);  63 u8 stabilised;  64 u8 feature code;  65 u16 link count;
//   67 4 x u32 links: with a link count of at most 4 that many parcel record
//   numbers, else the first u32 is the offset of the head node of the point's
//   chain in PunktDz.dat;  83 u32 survey document;  87 created;  91 u16
//   created by;  93 modified;  97 u16 modified by;  99 archived;  103 u16
//   archived by;  105 last significant change.
// Parcel record (Dzialki.dat, 133 bytes):
//    0 string[25] number;  26 f64 X;  34 f64 Y;  42 f64 number X;
//   50 f64 number Y;  58 8 reserved;  66 i8 justification;  67 reserved;
//   68 u8 archive flag;  69 4 x f64 extent of the ring points (MinX, MaxX,
//   MinY, MaxY);  101 u32 ring offset in Polaczen.dat;  105 u16 ring entry
//   count;  107 u32 survey document;  111 created;  115 u16 created by;
//   117 modified;  121 u16 modified by;  123 archived;  127 u16 archived by;
//   129 last significant change.
// Polaczen.dat, no header: rings, each a run of u32 point record numbers
// whose first entry is repeated as the last, starting at a multiple of 4.
// PunktDz.dat, no header: 8-byte nodes at multiples of 8: 0 u32 parcel record
// number, 4 u32 offset of the next node (0xFFFFFFFF ends a chain). A point
// with n > 4 links keeps exactly n nodes from its head, newest first.
//
// Invariants: 1. the record files are append-only: record numbers never
// change and are never reused; 2. an archived record has no key in its index;
// 3. the ring file and the link file only grow; rings and nodes that fell out
// of use stay in them; 4. a ring holds at most 65,535 entries.
//
// Plain values and free functions without state of their own. The record
// functions use the record engine, which one thread uses at a time; the ring
// and link functions use the caller's handle. None takes a transaction: the
// caller holds the base's transaction over the files it reads or writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/files/numbers.h"
#include "foundation/geometry/extent.h"
#include "foundation/storage/recordfile.h"
#include "foundation/text/datetime.h"
#include "platform/files/files.h"

// Files of a base directory.
inline constexpr char LotsDataFileName[] = "Dzialki.dat";
inline constexpr char LotsIndexFileName[] = "Dzialki.idx";
inline constexpr char PointsDataFileName[] = "Punkty.dat";
inline constexpr char PointsIndexFileName[] = "Punkty.idx";
inline constexpr char RingFileName[] = "Polaczen.dat";
inline constexpr char LinkFileName[] = "PunktDz.dat";

// The part of a message that says which file of a base could not be opened
// and the system's reason: "nie można otworzyć pliku <Path>: <reason>" (the
// path without its account mark); Action replaces "otworzyć" for another
// step ("nadać uprawnień").
std::string BaseFileFailure(std::string_view Path, std::uint32_t Code,
                            std::string_view Action = "otworzyć");

inline constexpr std::uint16_t LotRecSize = 133;
inline constexpr std::uint16_t PointRecSize = 109;
// Characters of the number texts of the records (code-page bytes).
inline constexpr std::size_t LotNumberLength = 25;
inline constexpr std::size_t PointNumberLength = 19;

// Archive flag of a record.
inline constexpr std::uint8_t RecordActive = 0;
inline constexpr std::uint8_t RecordArchived = 1;

// The links of a point are kept in its record up to this count.
inline constexpr std::uint16_t MaxInlineLinks = 4;
inline constexpr std::uint32_t LinkNodeSize = 8;
// Next offset of the last node of a chain.
inline constexpr std::uint32_t LinkChainEnd = 0xFFFFFFFFu;
inline constexpr std::uint32_t RingEntrySize = 4;
inline constexpr std::uint32_t MaxRingEntries = 65535;

// --- Number format of a record file (user header) ---------------------------

enum class TBaseFileKind { Lots, Points };

inline constexpr std::uint32_t NumberFormatHeaderSize = 5;
inline constexpr std::uint8_t FormatKindDefault = 0;
inline constexpr std::uint8_t FormatKindWidths = 1;

TNumberFormat DefaultWidths(TBaseFileKind Kind);
// 22 for parcels, 16 for points: the widths of every format add up to it.
unsigned WidthsSum(TBaseFileKind Kind);
// The limits of one width, those the new-base dialog offers: 1 to 19 for
// parcels, 1 to 13 for points. A field of width 0 could hold no component,
// so no number would have a key under such a format.
inline constexpr unsigned MinFormatWidth = 1;
inline constexpr unsigned MaxLotFormatWidth = 19;
inline constexpr unsigned MaxPointFormatWidth = 13;
// Every width within its limits and the sum the file's.
bool ValidWidths(TBaseFileKind Kind, const TNumberFormat& Widths);

// The five header bytes of a format: all zero for the default one.
std::array<std::uint8_t, NumberFormatHeaderSize> EncodeNumberFormatHeader(
    TBaseFileKind Kind, const TNumberFormat& Widths);
// The format stored in five header bytes; false (Widths unchanged) for a kind
// other than 0 or 1, or widths that are not valid (ValidWidths).
bool DecodeNumberFormatHeader(TBaseFileKind Kind, const std::uint8_t* Bytes, TNumberFormat& Widths);

enum class TFormatResult {
  Ok,
  Failed,   // the engine could not transfer the header (its error word tells)
  Invalid,  // the stored header, or the widths given, are no format of this file
};

// Reads the number format from the file's user header.
TFormatResult ReadNumberFormat(TDataFile& File, TBaseFileKind Kind, TNumberFormat& Widths);
// Stores the number format in the user header of a file just made: nothing
// is written for the default format (the header stays zero). Invalid widths
// write nothing.
TFormatResult WriteNumberFormat(TDataFile& File, TBaseFileKind Kind, const TNumberFormat& Widths);

// --- Records ------------------------------------------------------------------

// A point as stored in Punkty.dat. Reserved bytes are not kept; writers
// write them as zero.
struct TPointRecord {
  std::string Number;  // UTF-8; at most PointNumberLength code-page bytes
  double X = 0;
  double Y = 0;
  double NumberX = 0;
  double NumberY = 0;
  std::int8_t Justification = 0;
  std::uint8_t Archive = RecordActive;
  std::uint8_t Stabilised = 0;
  std::uint8_t Feature = 0;
  std::uint16_t LinkCount = 0;
  // LinkCount <= 4: the first LinkCount entries are parcel record numbers.
  // Above 4: Links[0] is the offset of the chain's head node; the rest are
  // not significant (kept as read).
  std::array<std::uint32_t, 4> Links{};
  std::uint32_t Document = 0;
  TPackedDateTime Created = 0;
  std::uint16_t CreatedBy = 0;
  TPackedDateTime Modified = 0;
  std::uint16_t ModifiedBy = 0;
  TPackedDateTime Archived = 0;
  std::uint16_t ArchivedBy = 0;
  TPackedDateTime Changed = 0;  // last significant change

  friend bool operator==(const TPointRecord&, const TPointRecord&) = default;
};

// A parcel as stored in Dzialki.dat. Reserved bytes as for points.
struct TLotRecord {
  std::string Number;  // UTF-8; at most LotNumberLength code-page bytes
  double X = 0;
  double Y = 0;
  double NumberX = 0;
  double NumberY = 0;
  std::int8_t Justification = 0;
  std::uint8_t Archive = RecordActive;
  TExtent Extent;  // of the ring's points
  std::uint32_t RingOffset = 0;
  std::uint16_t RingCount = 0;  // entries, the closing repeat included
  std::uint32_t Document = 0;
  TPackedDateTime Created = 0;
  std::uint16_t CreatedBy = 0;
  TPackedDateTime Modified = 0;
  std::uint16_t ModifiedBy = 0;
  TPackedDateTime Archived = 0;
  std::uint16_t ArchivedBy = 0;
  TPackedDateTime Changed = 0;  // last significant change

  friend bool operator==(const TLotRecord&, const TLotRecord&) = default;
};

// The coordinates the base's check takes as sound data (TDataBase::
// PointRecordBad, LotRecordBad): 0, or a number whose magnitude lies within
// [MinCoordinateMagnitude, MaxCoordinateMagnitude]. Not a number, an
// infinity, or a magnitude beyond these bounds marks a record damaged, and
// a repair drops it; writers of outside data refuse such a value before it
// reaches a record.
inline constexpr double MaxCoordinateMagnitude = 1e20;
inline constexpr double MinCoordinateMagnitude = 1e-20;
bool CoordinateInRange(double X);

// Whether a UTF-8 text can be stored in a string field of MaxChars
// characters: code page 1250 holds every character and the text fits.
bool FitsStringField(std::string_view Text, std::size_t MaxChars);
// A string field of MaxChars characters at p (a length byte, then code-page
// characters) as UTF-8; a length byte above MaxChars reads the whole field.
std::string GetStringField(const std::uint8_t* p, std::size_t MaxChars);
// Writes Text into that field, cut to MaxChars characters on a character
// boundary; the bytes after the text are zero.
void PutStringField(std::uint8_t* p, std::size_t MaxChars, std::string_view Text);

// Record images of PointRecSize and LotRecSize bytes. A length byte above
// the field's width reads as the whole field. The encoders write every byte
// of the image; they write nothing and answer false when the number does
// not fit its field (FitsStringField).
void DecodePointRecord(const std::uint8_t* Bytes, TPointRecord& R);
bool EncodePointRecord(const TPointRecord& R, std::uint8_t* Bytes);
void DecodeLotRecord(const std::uint8_t* Bytes, TLotRecord& R);
// The extent field of a parcel record image alone (bytes 69 to 100), for
// the commands that copy records byte for byte and change only it.
TExtent GetLotExtent(const std::uint8_t* Bytes);
void PutLotExtent(std::uint8_t* Bytes, const TExtent& E);
bool EncodeLotRecord(const TLotRecord& R, std::uint8_t* Bytes);
// Marks a point or parcel record image archived (the flag, archived and
// archived by) and leaves every other byte as it is, for the commands that
// copy records byte for byte.
void PutRecordArchived(std::uint8_t* Bytes, TBaseFileKind Kind, TPackedDateTime Archived,
                       std::uint16_t ArchivedBy);

// Records through the engine (Punkty.dat and Dzialki.dat opened with their
// record sizes). Record numbers below 1 are refused with the read or write
// error word. False when the engine reports an error (R unchanged on a read)
// or, for the writes, when the number does not fit its field (nothing
// written, the error word untouched). Adding appends with AddRec: byte 0 of
// these records is the number's length, never a status byte.
bool ReadPointRecord(TDataFile& File, std::int32_t RecNo, TPointRecord& R);
// The point records RecNos, in their order, with the engine's one lock
// question for all of them (GetRecList); false when one could not be read
// (the error word tells; Points then holds those read before it).
bool ReadPointRecords(TDataFile& File, std::span<const std::int32_t> RecNos,
                      std::vector<TPointRecord>& Points);
bool WritePointRecord(TDataFile& File, std::int32_t RecNo, const TPointRecord& R);
bool AddPointRecord(TDataFile& File, const TPointRecord& R, std::int32_t& RecNo);
bool ReadLotRecord(TDataFile& File, std::int32_t RecNo, TLotRecord& R);
bool WriteLotRecord(TDataFile& File, std::int32_t RecNo, const TLotRecord& R);
bool AddLotRecord(TDataFile& File, const TLotRecord& R, std::int32_t& RecNo);

// --- Rings (Polaczen.dat) -----------------------------------------------------

enum class TRingResult {
  Ok,
  Unreadable,  // the ring does not lie whole inside the file, or a read failed
  NotClosed,   // read whole, but its first and last entries differ
};

// Reads Count entries at Offset from the ring file or from an image of the
// whole file. Entries holds the ring on Ok and NotClosed, and is empty on
// Unreadable. An empty ring (Count 0) is Ok.
TRingResult ReadRing(platform::File& RingFile, std::uint32_t Offset, std::uint16_t Count,
                     std::vector<std::uint32_t>& Entries);
TRingResult ReadRing(std::span<const std::uint8_t> Image, std::uint32_t Offset, std::uint16_t Count,
                     std::vector<std::uint32_t>& Entries);
// Rewrites a ring in place; false when it would not lie whole inside the
// file (nothing written), or the write fails.
bool WriteRing(platform::File& RingFile, std::uint32_t Offset,
               std::span<const std::uint32_t> Entries);
// Appends a ring at the end of the file, rounded up to a multiple of 4, and
// gives its offset; false with nothing written when it has more than 65,535
// entries or would end beyond the reach of 32-bit offsets, or when the write
// fails (the file may then hold part of it, which nothing names).
bool AppendRing(platform::File& RingFile, std::span<const std::uint32_t> Entries,
                std::uint32_t& Offset);

// Appends rings to a ring file that only this object writes (a new file
// of a rewrite), kept in memory and written in pieces of 64 KiB: each ring
// lies where AppendRing would put it. The file's end is taken at the first
// Append. Flush writes what is kept; the destructor drops it unwritten (a
// rewrite that failed deletes its files). One thread; the file is the
// caller's and must outlive this.
class TRingAppender {
 public:
  explicit TRingAppender(platform::File& RingFile) : File_(RingFile) {}
  // False as AppendRing (the write that failed may be that of earlier rings).
  bool Append(std::span<const std::uint32_t> Entries, std::uint32_t& Offset);
  bool Flush();

 private:
  platform::File& File_;
  std::vector<std::uint8_t> Kept_;
  std::uint64_t KeptAt_ = 0;  // file offset of Kept_[0]
  bool Started_ = false;
  bool Failed_ = false;
};

// --- Point-to-parcel links (PunktDz.dat) --------------------------------------

struct TLinkNode {
  std::uint32_t Lot = 0;  // parcel record number
  std::uint32_t Next = LinkChainEnd;

  friend bool operator==(const TLinkNode&, const TLinkNode&) = default;
};

// One node of a chain as walked, with the offset it was read from.
struct TLinkChainItem {
  std::uint32_t Offset = 0;
  TLinkNode Node;
};

void DecodeLinkNode(const std::uint8_t* Bytes, TLinkNode& Node);
void EncodeLinkNode(const TLinkNode& Node, std::uint8_t* Bytes);

// False when the node does not lie whole inside the file or the read fails.
bool ReadLinkNode(platform::File& LinkFile, std::uint32_t Offset, TLinkNode& Node);
// Rewrites a node in place; false as WriteRing.
bool WriteLinkNode(platform::File& LinkFile, std::uint32_t Offset, const TLinkNode& Node);
// Appends a node at the end of the file, rounded up to a multiple of 8; false
// as AppendRing.
bool AppendLinkNode(platform::File& LinkFile, const TLinkNode& Node, std::uint32_t& Offset);

// Walks exactly Count nodes from Head, whatever the last next offset says.
// False when a node cannot be read (outside the file), a chain ends early
// (next 0xFFFFFFFF) or comes back to a node it has already walked; Items
// then holds the nodes walked before the failure.
bool ReadLinkChain(platform::File& LinkFile, std::uint32_t Head, std::uint16_t Count,
                   std::vector<TLinkChainItem>& Items);
bool ReadLinkChain(std::span<const std::uint8_t> Image, std::uint32_t Head, std::uint16_t Count,
                   std::vector<TLinkChainItem>& Items);

// The parcel record numbers a point links to: its inline links, or the
// nodes of its chain (newest first). False as ReadLinkChain, Lots then
// holding the links read before the failure.
bool ReadPointLinks(const TPointRecord& Point, platform::File& LinkFile,
                    std::vector<std::uint32_t>& Lots);
bool ReadPointLinks(const TPointRecord& Point, std::span<const std::uint8_t> LinkImage,
                    std::vector<std::uint32_t>& Lots);

// Records read at a time by the walks of whole record files.
inline constexpr std::int32_t kRecordBlock = 512;

// Visits records 1 .. FileLen(File) - 1 in their order, read in blocks of
// kRecordBlock; the records of a block that cannot be read whole (a failed
// read, or another workstation's record lock in a shared append-only file)
// are read again one by one as GetRec reads them, so that a record that
// cannot be read is met alone and a locked one is marked as GetRec marks
// it. Visit(RecNo, Bytes) gets null Bytes for a record that cannot be read
// (the error word then tells why; RecSize bytes otherwise, valid during the
// call) and answers false to stop the walk, which then answers false too.
// Inside the caller's hold, if any; the thread of the file's owner.
template <typename TVisit>
bool ForEachRecordImage(TDataFile& File, TVisit&& Visit) {
  const std::int32_t recs = FileLen(File);
  const std::size_t size = File.RecSize;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kRecordBlock) * size);
  for (std::int32_t first = 1; first < recs;) {
    const std::int32_t want = std::min(kRecordBlock, recs - first);
    DBErrorCode = DBErrNone;
    const std::int32_t got = GetRecBlock(File, first, want, block.data());
    const bool whole = DBErrorCode == DBErrNone && got == want;
    for (std::int32_t i = 0; i < want; ++i) {
      std::uint8_t* bytes = block.data() + static_cast<std::size_t>(i) * size;
      if (!whole) {
        DBErrorCode = DBErrNone;
        GetRec(File, first + i, bytes);
        if (DBErrorCode != DBErrNone) bytes = nullptr;
      }
      if (!Visit(first + i, static_cast<const std::uint8_t*>(bytes))) return false;
    }
    first += want;
  }
  DBErrorCode = DBErrNone;
  return true;
}
