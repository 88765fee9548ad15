/*
 * Converts between the byte images kept in a parcel base's files and the program's structs, and
 * reads, writes and appends those images. Records pass through the record engine, whose outcome is
 * left in DBErrorCode, while rings and links go straight to a platform file and answer with a bool
 * or a TRingResult. Parcel and point records share the layout of their head and stamps, so two
 * templates serve both kinds and each kind adds its own middle fields. A parcel record refers to
 * its ring by offset and entry count; a point record either holds its parcel links itself or names
 * the head of a chain in the link file. No transaction is opened here, so calls that must see one
 * state of the base need the caller's transaction around them.
 */
#include "cadbase/files/basefiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "foundation/storage/bytes.h"
#include "foundation/storage/fileopener.h"
#include "platform/files/codepage.h"

namespace {

// Both records open with the same head: the number, then, from the end of
// the number field, X, Y, the number's X and Y, 8 reserved bytes, the
// justification, a reserved byte and the archive flag. Offsets of the head
// after the number field:
constexpr std::size_t kHdX = 0;
constexpr std::size_t kHdY = 8;
constexpr std::size_t kHdNumberX = 16;
constexpr std::size_t kHdNumberY = 24;
constexpr std::size_t kHdJustification = 40;
constexpr std::size_t kHdArchive = 42;

// Both close with the same 26 bytes of stamps; offsets within them:
constexpr std::size_t kStDocument = 0;
constexpr std::size_t kStCreated = 4;
constexpr std::size_t kStCreatedBy = 8;
constexpr std::size_t kStModified = 10;
constexpr std::size_t kStModifiedBy = 14;
constexpr std::size_t kStArchived = 16;
constexpr std::size_t kStArchivedBy = 20;
constexpr std::size_t kStChanged = 22;
constexpr std::size_t kStampsSize = 26;

// Point record offsets between the two.
constexpr std::size_t kPtStabilised = 63;
constexpr std::size_t kPtFeature = 64;
constexpr std::size_t kPtLinkCount = 65;
constexpr std::size_t kPtLinks = 67;

// Parcel record offsets between the two.
constexpr std::size_t kLtExtent = 69;
constexpr std::size_t kLtRingOffset = 101;
constexpr std::size_t kLtRingCount = 105;

// The fixed middle offsets must meet the end of the shared head. The head is one length byte, the
// number field and 42 bytes up to the archive flag: for a point 1 + 19 + 42 = 62, just before
// offset 63, and for a parcel 1 + 25 + 42 = 68, just before 69.
static_assert(1 + PointNumberLength + kHdArchive == kPtStabilised - 1);
static_assert(1 + LotNumberLength + kHdArchive == kLtExtent - 1);
// The middle fields and the stamps must fill the record exactly: 67 + 16 + 26 = 109 bytes for a
// point, 105 + 2 + 26 = 133 for a parcel. Changing a field's width breaks the build here instead
// of shifting data in existing bases.
static_assert(kPtLinks + 16 + kStampsSize == PointRecSize);
static_assert(kLtRingCount + 2 + kStampsSize == LotRecSize);

// Offsets of the ring and link files are 32-bit: nothing may end past this.
constexpr std::uint64_t kOffsetReach = std::uint64_t{1} << 32;

// Record numbers below 1 are refused here. The caller's code goes into DBErrorCode so that the
// refusal looks like an engine failure to whoever tests that variable.
bool RecNoValid(std::int32_t RecNo, std::uint16_t ErrorCode) {
  if (RecNo >= 1) return true;
  DBErrorCode = ErrorCode;
  return false;
}

// Whether Length bytes at Offset lie inside a file of Size bytes.
bool Inside(std::int64_t Size, std::uint64_t Offset, std::uint64_t Length) {
  // A negative Size is a failed size query and counts as not inside. The sum is made in 64 bits,
  // so a 32-bit offset near its limit cannot wrap round to a small value. A block may end exactly
  // at the end of the file: offset 96 and length 4 fit a size of 100.
  return Size >= 0 && Offset + Length <= static_cast<std::uint64_t>(Size);
}

// Overwrites existing bytes and refuses a range that would make the file longer; growth belongs to
// the append functions. A short write counts as a failure.
bool WriteInPlace(platform::File& File, std::uint32_t Offset,
                  const std::vector<std::uint8_t>& Bytes) {
  if (!Inside(File.Size(), Offset, Bytes.size())) return false;
  return File.WriteAt(Offset, Bytes.data(), Bytes.size()) ==
         static_cast<std::int64_t>(Bytes.size());
}

// Appends Bytes at the end of the file rounded up to Align.
bool AppendAligned(platform::File& File, std::uint32_t Align,
                   const std::vector<std::uint8_t>& Bytes, std::uint32_t& Offset) {
  const std::int64_t size = File.Size();
  if (size < 0) return false;
  // Rounds the size up to a multiple of Align, so that a file with an odd tail still gets its new
  // item on an item boundary. Size 10 with Align 8 gives (10 + 7) / 8 * 8 = 16, while size 16
  // stays 16.
  const std::uint64_t at = (static_cast<std::uint64_t>(size) + Align - 1) / Align * Align;
  if (at + Bytes.size() > kOffsetReach) return false;
  if (File.WriteAt(at, Bytes.data(), Bytes.size()) != static_cast<std::int64_t>(Bytes.size()))
    return false;
  // Offset is set after the whole block has been written, so a caller's variable keeps its old
  // value on failure.
  Offset = static_cast<std::uint32_t>(at);
  return true;
}

std::vector<std::uint8_t> EncodeRing(std::span<const std::uint32_t> Entries) {
  std::vector<std::uint8_t> bytes(Entries.size() * RingEntrySize);
  for (std::size_t i = 0; i < Entries.size(); ++i)
    PutU32(bytes.data() + i * RingEntrySize, Entries[i]);
  return bytes;
}

TRingResult DecodeRing(const std::uint8_t* Bytes, std::uint16_t Count,
                       std::vector<std::uint32_t>& Entries) {
  // Bytes must hold Count entries. A closed ring repeats its first entry as its last, as in 7, 8,
  // 9, 7. A ring that is not closed is still handed over in Entries along with NotClosed, and an
  // empty ring is Ok.
  Entries.resize(Count);
  for (std::size_t i = 0; i < Count; ++i) Entries[i] = GetU32(Bytes + i * RingEntrySize);
  return Count > 0 && Entries.front() != Entries.back() ? TRingResult::NotClosed : TRingResult::Ok;
}

// Walks Count nodes from Head, reading each with ReadNode(offset, node).
template <typename ReadNode>
bool WalkChain(std::uint32_t Head, std::uint16_t Count, std::vector<TLinkChainItem>& Items,
               ReadNode&& Read) {
  Items.clear();
  Items.reserve(Count);
  std::unordered_set<std::uint32_t> walked;
  walked.reserve(Count);
  std::uint32_t offset = Head;
  // Nodes read before a failure stay in Items, so a caller can use the part that was sound. With
  // Count 3 and nodes linked 16, 40, 16, the third step finds 16 already walked and the answer is
  // false with two items. The count ends the walk: the Next of the last counted node is not looked
  // at.
  for (std::uint16_t i = 0; i < Count; ++i) {
    // A chain that ends early, or comes back on itself, is damaged; the
    // count bounds the walk in any case.
    if (offset == LinkChainEnd || !walked.insert(offset).second) return false;
    TLinkChainItem item;
    item.Offset = offset;
    if (!Read(offset, item.Node)) return false;
    Items.push_back(item);
    offset = item.Node.Next;
  }
  return true;
}

}  // namespace

// --- Number format ------------------------------------------------------------

TNumberFormat DefaultWidths(TBaseFileKind Kind) {
  return Kind == TBaseFileKind::Lots ? kDefaultLotNumberFormat : kDefaultPointNumberFormat;
}

// The sum is taken from the default widths, so a changed default also changes what ValidWidths
// accepts.
unsigned WidthsSum(TBaseFileKind Kind) {
  const TNumberFormat w = DefaultWidths(Kind);
  return unsigned{w[0]} + w[1] + w[2] + w[3];
}

// Widths may be shared out differently among the four parts, but each must stay within its limits
// and the total must equal that of the default format of the same kind.
bool ValidWidths(TBaseFileKind Kind, const TNumberFormat& Widths) {
  const unsigned most = Kind == TBaseFileKind::Lots ? MaxLotFormatWidth : MaxPointFormatWidth;
  for (const std::uint8_t width : Widths)
    if (width < MinFormatWidth || width > most) return false;
  return unsigned{Widths[0]} + Widths[1] + Widths[2] + Widths[3] == WidthsSum(Kind);
}

std::array<std::uint8_t, NumberFormatHeaderSize> EncodeNumberFormatHeader(
    TBaseFileKind Kind, const TNumberFormat& Widths) {
  // Byte 0 tells the kind of header and bytes 1 to 4 hold the widths. The default format is
  // encoded as an all-zero header and not as explicit widths, which matches what an untouched new
  // file contains.
  std::array<std::uint8_t, NumberFormatHeaderSize> bytes{};
  if (Widths == DefaultWidths(Kind)) return bytes;
  bytes[0] = FormatKindWidths;
  std::copy(Widths.begin(), Widths.end(), bytes.begin() + 1);
  return bytes;
}

bool DecodeNumberFormatHeader(TBaseFileKind Kind, const std::uint8_t* Bytes,
                              TNumberFormat& Widths) {
  if (Bytes[0] == FormatKindDefault) {
    Widths = DefaultWidths(Kind);
    return true;
  }
  // An unknown kind or widths that fail the check leave the caller's Widths as they were, so a
  // half-accepted format cannot reach it.
  if (Bytes[0] != FormatKindWidths) return false;
  const TNumberFormat stored{Bytes[1], Bytes[2], Bytes[3], Bytes[4]};
  if (!ValidWidths(Kind, stored)) return false;
  Widths = stored;
  return true;
}

TFormatResult ReadNumberFormat(TDataFile& File, TBaseFileKind Kind, TNumberFormat& Widths) {
  std::array<std::uint8_t, NumberFormatHeaderSize> bytes{};
  ReadUserHeader(File, bytes.data(), NumberFormatHeaderSize);
  // Failed means that the engine could not read the header, Invalid that it was read but makes no
  // sense. The caller needs the difference, since DBErrorCode explains the first case and not the
  // second.
  if (DBErrorCode != DBErrNone) return TFormatResult::Failed;
  return DecodeNumberFormatHeader(Kind, bytes.data(), Widths) ? TFormatResult::Ok
                                                              : TFormatResult::Invalid;
}

// Expects a file whose user header is still zero. Default widths cause no write, so a header with
// other widths already in the file would stay in force.
TFormatResult WriteNumberFormat(TDataFile& File, TBaseFileKind Kind, const TNumberFormat& Widths) {
  if (!ValidWidths(Kind, Widths)) return TFormatResult::Invalid;
  // A new file's header is zero, which already says "default format".
  if (Widths == DefaultWidths(Kind)) return TFormatResult::Ok;
  const auto bytes = EncodeNumberFormatHeader(Kind, Widths);
  WriteUserHeader(File, bytes.data(), NumberFormatHeaderSize);
  return DBErrorCode == DBErrNone ? TFormatResult::Ok : TFormatResult::Failed;
}

// --- Records ------------------------------------------------------------------

std::string GetStringField(const std::uint8_t* p, std::size_t MaxChars) {
  // The stored length is capped at the field's size, so a damaged length byte cannot lead the read
  // into the next fields: 200 in a field of 19 characters gives 19.
  const std::size_t length = std::min<std::size_t>(p[0], MaxChars);
  return platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), length));
}

// Writes MaxChars + 1 bytes: the length, the text in code page 1250 and zeros up to the end of the
// field, so nothing of a longer earlier text remains. Text that is too long is cut without notice;
// callers that must not lose characters ask FitsStringField first. The length has one byte, so
// MaxChars may not exceed 255.
void PutStringField(std::uint8_t* p, std::size_t MaxChars, std::string_view Text) {
  const std::string cp = platform::Utf8ToCp1250(platform::TruncateCp1250(Text, MaxChars));
  std::memset(p, 0, MaxChars + 1);
  p[0] = static_cast<std::uint8_t>(cp.size());
  std::memcpy(p + 1, cp.data(), cp.size());
}

bool CoordinateInRange(double X) {
  if (std::isnan(X)) return false;
  const double magnitude = std::fabs(X);
  // Zero is accepted on its own, because it lies below the smallest magnitude allowed for other
  // values.
  return magnitude <= MaxCoordinateMagnitude && (X == 0 || magnitude >= MinCoordinateMagnitude);
}

bool FitsStringField(std::string_view Text, std::size_t MaxChars) {
  const std::string cp = platform::Utf8ToCp1250(Text);
  // Length is counted in code page 1250 bytes, not in UTF-8 bytes: "Łąka" takes 6 bytes in UTF-8
  // but 4 in the field. Converting back and comparing catches characters the code page lacks,
  // which would otherwise be stored as something else.
  return cp.size() <= MaxChars && platform::Cp1250ToUtf8(cp) == Text;
}

namespace {

// The head and the stamps of a point or parcel record (the same fields,
// the same layout) at p, a record image whose number field holds NumberLength
// characters.
template <typename TRecord>
void DecodeHeadAndStamps(const std::uint8_t* p, std::size_t NumberLength, std::size_t RecSize, TRecord& R) {
  R.Number = GetStringField(p, NumberLength);
  // The head is found from the front of the record, past the length byte and the number field, and
  // the stamps from its end. The kinds differ in number length and in the middle part, so neither
  // position is one constant for both.
  const std::uint8_t* h = p + 1 + NumberLength;
  R.X = GetF64(h + kHdX);
  R.Y = GetF64(h + kHdY);
  R.NumberX = GetF64(h + kHdNumberX);
  R.NumberY = GetF64(h + kHdNumberY);
  R.Justification = static_cast<std::int8_t>(h[kHdJustification]);
  R.Archive = h[kHdArchive];
  const std::uint8_t* t = p + RecSize - kStampsSize;
  R.Document = GetU32(t + kStDocument);
  R.Created = GetU32(t + kStCreated);
  R.CreatedBy = GetU16(t + kStCreatedBy);
  R.Modified = GetU32(t + kStModified);
  R.ModifiedBy = GetU16(t + kStModifiedBy);
  R.Archived = GetU32(t + kStArchived);
  R.ArchivedBy = GetU16(t + kStArchivedBy);
  R.Changed = GetU32(t + kStChanged);
}

// Clears the whole image and writes the head and the stamps; false (nothing
// written) when the number does not fit its field.
template <typename TRecord>
bool EncodeHeadAndStamps(const TRecord& R, std::size_t NumberLength, std::size_t RecSize, std::uint8_t* p) {
  // The number is tested before the image is touched, which keeps the promise that nothing is
  // written on false. The clearing that follows also sets the reserved bytes to zero, so whatever
  // a record held there is lost when it is decoded and encoded again.
  if (!FitsStringField(R.Number, NumberLength)) return false;
  std::memset(p, 0, RecSize);
  PutStringField(p, NumberLength, R.Number);
  std::uint8_t* h = p + 1 + NumberLength;
  PutF64(h + kHdX, R.X);
  PutF64(h + kHdY, R.Y);
  PutF64(h + kHdNumberX, R.NumberX);
  PutF64(h + kHdNumberY, R.NumberY);
  h[kHdJustification] = static_cast<std::uint8_t>(R.Justification);
  h[kHdArchive] = R.Archive;
  std::uint8_t* t = p + RecSize - kStampsSize;
  PutU32(t + kStDocument, R.Document);
  PutU32(t + kStCreated, R.Created);
  PutU16(t + kStCreatedBy, R.CreatedBy);
  PutU32(t + kStModified, R.Modified);
  PutU16(t + kStModifiedBy, R.ModifiedBy);
  PutU32(t + kStArchived, R.Archived);
  PutU16(t + kStArchivedBy, R.ArchivedBy);
  PutU32(t + kStChanged, R.Changed);
  return true;
}

}  // namespace

void DecodePointRecord(const std::uint8_t* p, TPointRecord& R) {
  DecodeHeadAndStamps(p, PointNumberLength, PointRecSize, R);
  R.Stabilised = p[kPtStabilised];
  R.Feature = p[kPtFeature];
  R.LinkCount = GetU16(p + kPtLinkCount);
  // The link words are copied as they stand. Whether they are parcel numbers or the offset of a
  // chain depends on LinkCount and is settled in PointLinks.
  for (std::size_t i = 0; i < R.Links.size(); ++i) R.Links[i] = GetU32(p + kPtLinks + 4 * i);
}

bool EncodePointRecord(const TPointRecord& R, std::uint8_t* p) {
  // This has to come first, because it clears the whole image and would wipe the fields set below.
  if (!EncodeHeadAndStamps(R, PointNumberLength, PointRecSize, p)) return false;
  p[kPtStabilised] = R.Stabilised;
  p[kPtFeature] = R.Feature;
  PutU16(p + kPtLinkCount, R.LinkCount);
  for (std::size_t i = 0; i < R.Links.size(); ++i) PutU32(p + kPtLinks + 4 * i, R.Links[i]);
  return true;
}

// Reads the extent straight from a record image, so a caller that needs nothing else can skip
// decoding the number and the stamps. The stored order is MinX, MaxX, MinY, MaxY, both X values
// before the Y values.
TExtent GetLotExtent(const std::uint8_t* p) {
  TExtent e;
  e.MinX = GetF64(p + kLtExtent);
  e.MaxX = GetF64(p + kLtExtent + 8);
  e.MinY = GetF64(p + kLtExtent + 16);
  e.MaxY = GetF64(p + kLtExtent + 24);
  return e;
}

void PutLotExtent(std::uint8_t* p, const TExtent& E) {
  PutF64(p + kLtExtent, E.MinX);
  PutF64(p + kLtExtent + 8, E.MaxX);
  PutF64(p + kLtExtent + 16, E.MinY);
  PutF64(p + kLtExtent + 24, E.MaxY);
}

// Marks a record image as archived by changing the flag, the archive time and the client in place.
// The other bytes, reserved ones and the Changed stamp included, stay as they were, unlike after a
// decode and a fresh encode. In a parcel image the flag is at 1 + 25 + 42 = 68 and the stamps
// start at 133 - 26 = 107.
void PutRecordArchived(std::uint8_t* p, TBaseFileKind Kind, TPackedDateTime Archived,
                       std::uint16_t ArchivedBy) {
  const bool lots = Kind == TBaseFileKind::Lots;
  const std::size_t numberLength = lots ? LotNumberLength : PointNumberLength;
  std::uint8_t* t = p + (lots ? LotRecSize : PointRecSize) - kStampsSize;
  p[1 + numberLength + kHdArchive] = RecordArchived;
  PutU32(t + kStArchived, Archived);
  PutU16(t + kStArchivedBy, ArchivedBy);
}

void DecodeLotRecord(const std::uint8_t* p, TLotRecord& R) {
  DecodeHeadAndStamps(p, LotNumberLength, LotRecSize, R);
  R.Extent = GetLotExtent(p);
  R.RingOffset = GetU32(p + kLtRingOffset);
  R.RingCount = GetU16(p + kLtRingCount);
}

bool EncodeLotRecord(const TLotRecord& R, std::uint8_t* p) {
  if (!EncodeHeadAndStamps(R, LotNumberLength, LotRecSize, p)) return false;
  PutLotExtent(p, R.Extent);
  PutU32(p + kLtRingOffset, R.RingOffset);
  PutU16(p + kLtRingCount, R.RingCount);
  return true;
}

namespace {

// A record through the engine, Size bytes decoded and encoded by the layout's
// pair; the record number is checked before the engine sees it.
template <std::size_t Size, typename TRecord>
bool ReadRecord(TDataFile& File, std::int32_t RecNo, TRecord& R, void (*Decode)(const std::uint8_t*, TRecord&)) {
  // R is filled after a successful read, so on false it still has its earlier contents and
  // DBErrorCode tells why.
  if (!RecNoValid(RecNo, DBErrRead)) return false;
  std::array<std::uint8_t, Size> bytes{};
  GetRecRaw(File, RecNo, bytes.data());
  if (DBErrorCode != DBErrNone) return false;
  Decode(bytes.data(), R);
  return true;
}

template <std::size_t Size, typename TRecord>
bool WriteRecord(TDataFile& File, std::int32_t RecNo, const TRecord& R,
                 bool (*Encode)(const TRecord&, std::uint8_t*)) {
  std::array<std::uint8_t, Size> bytes{};
  // A number that does not fit its field ends the call before the engine is asked and without an
  // error code being set here. False with no engine error therefore points at the number.
  if (!Encode(R, bytes.data())) return false;
  if (!RecNoValid(RecNo, DBErrWrite)) return false;
  PutRec(File, RecNo, bytes.data());
  return DBErrorCode == DBErrNone;
}

template <std::size_t Size, typename TRecord>
bool AddRecord(TDataFile& File, const TRecord& R, std::int32_t& RecNo,
               bool (*Encode)(const TRecord&, std::uint8_t*)) {
  std::array<std::uint8_t, Size> bytes{};
  if (!Encode(R, bytes.data())) return false;
  // The engine puts the new number into a local variable first, so the caller's RecNo changes only
  // when the record was really added.
  std::int32_t n = -1;
  AddRec(File, n, bytes.data());
  if (DBErrorCode != DBErrNone) return false;
  RecNo = n;
  return true;
}

}  // namespace

bool ReadPointRecord(TDataFile& File, std::int32_t RecNo, TPointRecord& R) {
  return ReadRecord<PointRecSize>(File, RecNo, R, DecodePointRecord);
}

bool ReadPointRecords(TDataFile& File, std::span<const std::int32_t> RecNos,
                      std::vector<TPointRecord>& Points) {
  Points.clear();
  // The buffer is laid out in the file's record size.
  if (File.RecSize != PointRecSize) {
    DBErrorCode = DBErrRead;
    return false;
  }
  std::vector<std::uint8_t> bytes(RecNos.size() * PointRecSize);
  const auto count = static_cast<std::int32_t>(RecNos.size());
  const std::int32_t read = GetRecList(File, RecNos.data(), count, bytes.data());
  // After a partial read the records that did arrive are kept and the answer is false: with 5
  // asked for and 3 read, Points holds 3 items. The caller must check the result before matching
  // Points to RecNos by index.
  Points.resize(static_cast<std::size_t>(read));
  for (std::size_t i = 0; i < Points.size(); ++i) DecodePointRecord(bytes.data() + i * PointRecSize, Points[i]);
  return read == count && DBErrorCode == DBErrNone;
}

bool WritePointRecord(TDataFile& File, std::int32_t RecNo, const TPointRecord& R) {
  return WriteRecord<PointRecSize>(File, RecNo, R, EncodePointRecord);
}

bool AddPointRecord(TDataFile& File, const TPointRecord& R, std::int32_t& RecNo) {
  return AddRecord<PointRecSize>(File, R, RecNo, EncodePointRecord);
}

bool ReadLotRecord(TDataFile& File, std::int32_t RecNo, TLotRecord& R) {
  return ReadRecord<LotRecSize>(File, RecNo, R, DecodeLotRecord);
}

bool WriteLotRecord(TDataFile& File, std::int32_t RecNo, const TLotRecord& R) {
  return WriteRecord<LotRecSize>(File, RecNo, R, EncodeLotRecord);
}

bool AddLotRecord(TDataFile& File, const TLotRecord& R, std::int32_t& RecNo) {
  return AddRecord<LotRecSize>(File, R, RecNo, EncodeLotRecord);
}

// --- Rings ----------------------------------------------------------------------

TRingResult ReadRing(platform::File& RingFile, std::uint32_t Offset, std::uint16_t Count,
                     std::vector<std::uint32_t>& Entries) {
  Entries.clear();
  std::vector<std::uint8_t> bytes(std::size_t{Count} * RingEntrySize);
  // An empty ring is not read at all, so its offset does not matter. After Unreadable, Entries is
  // empty; after NotClosed it holds the ring as stored.
  if (Count > 0 && RingFile.ReadAt(Offset, bytes.data(), bytes.size()) !=
                       static_cast<std::int64_t>(bytes.size()))
    return TRingResult::Unreadable;
  return DecodeRing(bytes.data(), Count, Entries);
}

TRingResult ReadRing(std::span<const std::uint8_t> Image, std::uint32_t Offset, std::uint16_t Count,
                     std::vector<std::uint32_t>& Entries) {
  Entries.clear();
  const std::uint64_t length = std::uint64_t{Count} * RingEntrySize;
  if (Count > 0 && !Inside(static_cast<std::int64_t>(Image.size()), Offset, length))
    return TRingResult::Unreadable;
  // The offset of an empty ring was not checked above and may lie outside the image, so it is not
  // added to the pointer.
  return DecodeRing(Image.data() + (Count > 0 ? Offset : 0), Count, Entries);
}

bool WriteRing(platform::File& RingFile, std::uint32_t Offset,
               std::span<const std::uint32_t> Entries) {
  // The entry count is kept in 16 bits in the parcel record, so a ring longer than the limit must
  // not reach the file.
  if (Entries.size() > MaxRingEntries) return false;
  return WriteInPlace(RingFile, Offset, EncodeRing(Entries));
}

// Asks for the file size and writes once for each ring. For many rings in a row TRingAppender
// gathers them into larger writes.
bool AppendRing(platform::File& RingFile, std::span<const std::uint32_t> Entries,
                std::uint32_t& Offset) {
  if (Entries.size() > MaxRingEntries) return false;
  return AppendAligned(RingFile, RingEntrySize, EncodeRing(Entries), Offset);
}

// Offset is handed out while the ring may still be only in memory, so the caller must end with
// Flush and check its answer before relying on the offsets. The file size is asked for once, at
// the first ring, so nothing else may append to the file while the appender is in use.
bool TRingAppender::Append(std::span<const std::uint32_t> Entries, std::uint32_t& Offset) {
  if (Failed_ || Entries.size() > MaxRingEntries) return false;
  if (!Started_) {
    const std::int64_t size = File_.Size();
    if (size < 0) return false;
    KeptAt_ = (static_cast<std::uint64_t>(size) + RingEntrySize - 1) / RingEntrySize * RingEntrySize;
    Started_ = true;
  }
  // Every ring is a whole number of entries: the end stays aligned.
  const std::uint64_t at = KeptAt_ + Kept_.size();
  if (at + Entries.size() * RingEntrySize > kOffsetReach) return false;
  const std::size_t from = Kept_.size();
  Kept_.resize(from + Entries.size() * RingEntrySize);
  for (std::size_t i = 0; i < Entries.size(); ++i) PutU32(Kept_.data() + from + i * RingEntrySize, Entries[i]);
  Offset = static_cast<std::uint32_t>(at);
  constexpr std::size_t kPiece = 64 * 1024;
  // The block is written once it reaches 65536 bytes. A failed write makes this call false
  // although Offset has been set and earlier rings of the block were accepted.
  return Kept_.size() < kPiece || Flush();
}

bool TRingAppender::Flush() {
  if (Failed_) return false;
  if (Kept_.empty()) return true;
  if (File_.WriteAt(KeptAt_, Kept_.data(), Kept_.size()) != static_cast<std::int64_t>(Kept_.size())) {
    // The failure is final: later calls answer false, because offsets already given out refer to
    // data that may not be in the file.
    Failed_ = true;
    return false;
  }
  // The position moves on by exactly what leaves the buffer, so their sum, the place of the next
  // ring, is the same before and after a flush.
  KeptAt_ += Kept_.size();
  Kept_.clear();
  return true;
}

// --- Links ----------------------------------------------------------------------

void DecodeLinkNode(const std::uint8_t* Bytes, TLinkNode& Node) {
  // A node is two 32-bit words: the parcel's record number, then the offset of the next node in
  // the link file or LinkChainEnd.
  Node.Lot = GetU32(Bytes);
  Node.Next = GetU32(Bytes + 4);
}

void EncodeLinkNode(const TLinkNode& Node, std::uint8_t* Bytes) {
  PutU32(Bytes, Node.Lot);
  PutU32(Bytes + 4, Node.Next);
}

bool ReadLinkNode(platform::File& LinkFile, std::uint32_t Offset, TLinkNode& Node) {
  std::array<std::uint8_t, LinkNodeSize> bytes{};
  if (LinkFile.ReadAt(Offset, bytes.data(), bytes.size()) !=
      static_cast<std::int64_t>(bytes.size()))
    return false;
  DecodeLinkNode(bytes.data(), Node);
  return true;
}

// Changes a node that already exists; an offset at or past the end of the file is refused. New
// nodes come from AppendLinkNode, which returns the offset to store in the preceding node or in
// the point record.
bool WriteLinkNode(platform::File& LinkFile, std::uint32_t Offset, const TLinkNode& Node) {
  std::vector<std::uint8_t> bytes(LinkNodeSize);
  EncodeLinkNode(Node, bytes.data());
  return WriteInPlace(LinkFile, Offset, bytes);
}

bool AppendLinkNode(platform::File& LinkFile, const TLinkNode& Node, std::uint32_t& Offset) {
  std::vector<std::uint8_t> bytes(LinkNodeSize);
  EncodeLinkNode(Node, bytes.data());
  return AppendAligned(LinkFile, LinkNodeSize, bytes, Offset);
}

bool ReadLinkChain(platform::File& LinkFile, std::uint32_t Head, std::uint16_t Count,
                   std::vector<TLinkChainItem>& Items) {
  // Each node costs one read of the file, so a caller that walks many chains does better to load
  // the file and use the overload for an image.
  return WalkChain(Head, Count, Items, [&](std::uint32_t Offset, TLinkNode& Node) {
    return ReadLinkNode(LinkFile, Offset, Node);
  });
}

bool ReadLinkChain(std::span<const std::uint8_t> Image, std::uint32_t Head, std::uint16_t Count,
                   std::vector<TLinkChainItem>& Items) {
  return WalkChain(Head, Count, Items, [&](std::uint32_t Offset, TLinkNode& Node) {
    // Every offset after the head comes from the data itself, so each one is checked against the
    // image before it is used.
    if (!Inside(static_cast<std::int64_t>(Image.size()), Offset, LinkNodeSize)) return false;
    DecodeLinkNode(Image.data() + Offset, Node);
    return true;
  });
}

namespace {

// The links of a point from its record, or from its chain in Source (the
// link file or an image of it).
template <typename Source>
bool PointLinks(const TPointRecord& Point, Source& Links, std::vector<std::uint32_t>& Lots) {
  Lots.clear();
  // Few links are stored in the record itself. With more, the first link word is not a parcel but
  // the offset of the chain's head: for LinkCount 6 and Links[0] 240 the walk starts at byte 240
  // of the link file.
  if (Point.LinkCount <= MaxInlineLinks) {
    Lots.assign(Point.Links.begin(), Point.Links.begin() + Point.LinkCount);
    return true;
  }
  std::vector<TLinkChainItem> items;
  const bool walked = ReadLinkChain(Links, Point.Links[0], Point.LinkCount, items);
  // Parcels from the sound part of a broken chain are still returned, together with false, so a
  // caller that needs the full list must look at the answer.
  for (const TLinkChainItem& item : items) Lots.push_back(item.Node.Lot);
  return walked;
}

}  // namespace

bool ReadPointLinks(const TPointRecord& Point, platform::File& LinkFile,
                    std::vector<std::uint32_t>& Lots) {
  return PointLinks(Point, LinkFile, Lots);
}

bool ReadPointLinks(const TPointRecord& Point, std::span<const std::uint8_t> LinkImage,
                    std::vector<std::uint32_t>& Lots) {
  return PointLinks(Point, LinkImage, Lots);
}

// Action is a Polish infinitive that completes the sentence: "otworzyć" gives "nie można otworzyć
// pliku", followed by the path, a colon and the system's text for Code. The account mark is a sign
// for the file opener and not part of the path, so it is taken off before the user sees it.
std::string BaseFileFailure(std::string_view Path, std::uint32_t Code, std::string_view Action) {
  std::string text = "nie można ";
  text += Action;
  text += " pliku ";
  text += StripAccountMark(Path);
  text += ": ";
  text += platform::ErrorText(Code);
  return text;
}
