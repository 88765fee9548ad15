/*
 * Translates line and text objects between the save record and the packed record of a layer file,
 * and supplies the index, statistics and parameter-block rules in which the two kinds differ.
 * EncodeRecord and DecodeInto must agree on byte offsets, and the other record methods read those
 * same offsets straight from the stored bytes. An index rebuild needs AddToExtent before
 * FillCells, because cells are measured against the finished extent. A query needs SetQueryCells
 * for the packet at hand before EntryInQuery, which compares against the query_ values it left.
 */
#include "layers/store/layerfiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "foundation/storage/bytes.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerstats.h"
#include "platform/files/codepage.h"

using namespace layerfmt;

namespace {

std::array<std::uint8_t, ObjectSaveRecord::kSize> BytesOf(const ObjectSaveRecord& rec) {
  return rec.Bytes();
}

// Flags word and sublayer byte of a decoded record.
void DecodeCommon(const std::uint8_t* f, std::uint8_t* s, int highest, std::uint8_t kindMask) {
  const std::uint32_t state = GetU32(f);
  s[0] = 0;
  s[1] = (state & kRecArchivedBit) ? kRecArchived : 0;
  // A sublayer number above the highest one in use falls back to 0: with highest 3, a stored 7
  // decodes as 0.
  s[2] = f[kRecSublayerByte] > highest ? 0 : f[kRecSublayerByte];
  s[3] = static_cast<std::uint8_t>(state & kindMask);
}


// Both coordinates are read before either is written back, because each result can depend on both.
void TransformPointAt(std::uint8_t* f, int at, const TAffineMatrix& m) {
  const TRealPoint p = AffineTransformPoint(m, {GetF64(f + at), GetF64(f + at + 8)});
  PutF64(f + at, p.X);
  PutF64(f + at + 8, p.Y);
}

void TransformVectorAt(std::uint8_t* f, int at, const TAffineMatrix& m) {
  const TSingleVector v = AffineTransformVectorS(m, {GetF32(f + at), GetF32(f + at + 4)});
  PutF32(f + at, v.X);
  PutF32(f + at + 4, v.Y);
}

void TransformAngleAt(std::uint8_t* f, int at, const TAffineMatrix& m) {
  PutF32(f + at, static_cast<float>(TransformAngle(m, GetF32(f + at))));
}

// Archived records keep their in-use bit, so both bits must be tested. Free slots fail on the
// first, archived states on the second.
bool Live(const std::uint8_t* f) {
  const std::uint32_t state = GetU32(f);
  return (state & kRecInUse) != 0 && (state & kRecArchivedBit) == 0;
}

// Widens the extent (minimum in the packet header, maximum beside it) by a
// point; a coordinate that is not a number widens nothing.
void Extend(PacketHeader& p, TRealPoint& max, double x, double y) {
  // Minimum and maximum are tested independently, without else, so that a single point can set
  // both.
  if (x < p.x0) p.x0 = x;
  if (y < p.y0) p.y0 = y;
  if (x > max.X) max.X = x;
  if (y > max.Y) max.Y = y;
}

}  // namespace

// ---- line files ----

std::unique_ptr<TNewLinWarstwaFile> TNewLinWarstwaFile::CreateNew(ILayerBase* base,
                                                                  const std::string& directory,
                                                                  const TMainWarstwaHeader& h,
                                                                  const std::string& fileName) {
  CreateFile(directory, h, fileName, kKindLine);
  return std::make_unique<TNewLinWarstwaFile>(base, directory, fileName);
}

bool TNewLinWarstwaFile::EncodeRecord(const ObjectSaveRecord& rec, std::uint8_t* f) const {
  const auto s = BytesOf(rec);
  std::memset(f, 0, static_cast<std::size_t>(kLineRecordSize));
  // The state word is built afresh: in use, not archived, with the kind in the low five bits.
  // Bytes 4 to 15 (creator, modifier and times) stay zero from the memset.
  PutU32(f, (s[3] & 0x1Fu) | kRecInUse);
  f[16] = s[2];
  std::memcpy(f + 18, &s[60], 2);
  std::memcpy(f + 20, &s[8], 4);
  std::memcpy(f + 24, &s[12], 16);
  std::memcpy(f + 40, &s[52], 4);
  std::memcpy(f + 44, &s[28], 16);
  std::memcpy(f + 60, &s[56], 4);
  std::memcpy(f + 64, &s[44], 8);
  std::memcpy(f + 72, &s[62], 2);
  // A line has no text that could be cut, so there is no loss to report.
  return false;
}

// Mirrors the copies of EncodeRecord with source and destination swapped; an offset changed in one
// must change in the other. Save bytes not named here or in DecodeCommon keep what the caller had
// in them.
void TNewLinWarstwaFile::DecodeInto(const std::uint8_t* f, std::uint8_t* s) const {
  DecodeCommon(f, s, desc_[kDescHighest], 0x1F);
  std::memcpy(&s[60], f + 18, 2);
  std::memcpy(&s[8], f + 20, 4);
  std::memcpy(&s[12], f + 24, 16);
  std::memcpy(&s[52], f + 40, 4);
  std::memcpy(&s[28], f + 44, 16);
  std::memcpy(&s[56], f + 60, 4);
  std::memcpy(&s[44], f + 64, 8);
  std::memcpy(&s[62], f + 72, 2);
}

// Packs one byte per coordinate, lowest first: x1, y1, x2, y2. Cells 2, 3, 4 and 5 give
// 0x05040302. A live record's first two bytes are at least 1, so a zero entry can only mean a slot
// that is free or archived.
std::uint32_t TNewLinWarstwaFile::CellEntry(const std::uint8_t* f, const PacketHeader& p) const {
  if (!Live(f)) return 0;
  // With x0 = 100 and dx = 50, x = 125 gives floor(25 * 252 / 50) + 2 = 128.
  const std::uint32_t x1 = LineCell(GetF64(f + 24), p.x0, p.dx);
  const std::uint32_t y1 = LineCell(GetF64(f + 32), p.y0, p.dy);
  std::uint32_t e = x1 | (y1 << 8);
  if ((f[0] & 0x7) != kLineKindCircle) {
    e |= static_cast<std::uint32_t>(LineCell(GetF64(f + 44), p.x0, p.dx)) << 16;
    e |= static_cast<std::uint32_t>(LineCell(GetF64(f + 52), p.y0, p.dy)) << 24;
  }
  return e;
}

// Overwrites the field that EncodeRecord fills from save bytes 8 to 11.
void TNewLinWarstwaFile::SetArchiveIdent(std::uint8_t* f, std::uint32_t ident) const {
  PutU32(f + 20, ident);
}

// Tests stored points only: a segment that crosses the rectangle with both ends outside it answers
// false.
bool TNewLinWarstwaFile::PointInRect(const std::uint8_t* f, const TLayerRect& r) const {
  if (r.Contains(GetF64(f + 24), GetF64(f + 32))) return true;
  // A circle stores no second point (its field holds zeros): its centre
  // alone counts, as in its index cells and in the query filters, so that a
  // window around the origin does not find every circle of the layer.
  if ((f[0] & 0x7) == kLineKindCircle) return false;
  return r.Contains(GetF64(f + 44), GetF64(f + 52));
}

// Cells are relative to a packet's own extent, so the query must be converted again for each
// packet scanned. X1, Y1 must be the lower corner, because EntryInQuery tests lower <= cell <=
// upper.
void TNewLinWarstwaFile::SetQueryCells(const TLayerRect& r, const PacketHeader& p) {
  query_[0] = LineCell(r.X1, p.x0, p.dx);
  query_[1] = LineCell(r.Y1, p.y0, p.dy);
  query_[2] = LineCell(r.X2, p.x0, p.dx);
  query_[3] = LineCell(r.Y2, p.y0, p.dy);
}

bool TNewLinWarstwaFile::EntryInQuery(std::uint32_t e) const {
  auto in = [&](std::uint8_t x, std::uint8_t y) {
    return query_[0] <= x && x <= query_[2] && query_[1] <= y && y <= query_[3];
  };
  // Query cells start at 1, so the zero upper half of a circle's entry, or a wholly zero entry,
  // cannot match. The match is coarse: points outside the rectangle can share its edge cells,
  // which PointInRect can tell apart.
  return in(e & 0xFF, (e >> 8) & 0xFF) || in((e >> 16) & 0xFF, (e >> 24) & 0xFF);
}

void TNewLinWarstwaFile::FillCells(std::span<const std::uint8_t> records,
                                   std::span<std::uint32_t> cells, const PacketHeader& p) const {
  // Stops at the shorter of the slots held and the cell table; cells past n keep their former
  // values.
  const std::size_t n = std::min(UsedSlots(records, p), cells.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* f = &records[i * static_cast<std::size_t>(kLineRecordSize)];
    std::uint32_t e = 0;
    if (Live(f)) {
      e = LineCellUnclamped(GetF64(f + 24), p.x0, p.dx) |
          (static_cast<std::uint32_t>(LineCellUnclamped(GetF64(f + 32), p.y0, p.dy)) << 8);
      if ((f[0] & 0x7) != kLineKindCircle) {
        e |= static_cast<std::uint32_t>(LineCellUnclamped(GetF64(f + 44), p.x0, p.dx)) << 16;
        e |= static_cast<std::uint32_t>(LineCellUnclamped(GetF64(f + 52), p.y0, p.dy)) << 24;
      }
    }
    // Zero is written for slots without a live record too, so that no entry of an earlier record
    // survives.
    cells[i] = e;
  }
}

// Gathers the minimum in p.x0 and p.y0 and the maximum in max, leaving dx and dy alone. Minimum,
// maximum and the kPacketNoLive flag must hold their starting values on entry, since this method
// only widens the extent and clears that flag.
void TNewLinWarstwaFile::AddToExtent(std::span<const std::uint8_t> records, PacketHeader& p,
                                     TRealPoint& max) {
  const std::size_t n = UsedSlots(records, p);
  // Used slots the file does not hold get no cell.
  if (n < static_cast<std::size_t>(p.Used())) p.flags |= kPacketZeroCell;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* f = &records[i * static_cast<std::size_t>(kLineRecordSize)];
    // Called ahead of the live test, so that free and archived slots are passed to it as well.
    CountRecord(f);
    if (!Live(f)) {
      p.flags |= kPacketZeroCell;
      continue;
    }
    p.flags &= ~kPacketNoLive;
    Extend(p, max, GetF64(f + 24), GetF64(f + 32));
    if ((f[0] & 0x7) != kLineKindCircle) Extend(p, max, GetF64(f + 44), GetF64(f + 52));
  }
}

void TNewLinWarstwaFile::FixHeader() {
  // The base part runs first, and the loop below takes its bound from the descriptor as it stands
  // afterwards.
  TNewTextLinWarstwaFile::FixHeader();
  for (int i = 0; i <= desc_[kDescHighest]; ++i) {
    // Defaults go in first because ReadSizedBlock overlays only the stored length. A block stored
    // with length 13 leaves bytes 13 to 16 alone, so the multiplier stays 1.0.
    LineBlock b = DefaultLineBlock();
    const std::int64_t at = SlotOffset(i) + kParamBlockOffset;
    if (ReadSizedBlock(file_, at, b.data(), b.size()) < 0) throw EDBError(kBadFileStructure);
    // Written back only when a value was repaired; a short length word on its own is corrected in
    // memory but does not cause a write.
    if (RepairLineBlock(b)) WriteExact(at, b.data(), b.size());
  }
}

void TNewLinWarstwaFile::AddToStatistics(const std::uint8_t* f, TDBStatystyka& item) const {
  int k = f[0] & 0x7;
  const double x1 = GetF64(f + 24), y1 = GetF64(f + 32);
  const double x2 = GetF64(f + 44), y2 = GetF64(f + 52);
  const double r = GetF64(f + 64);
  double length = 0;
  switch (k) {
    case 0:
      // A segment whose ends coincide is counted as kind 3, with length 0.
      if (x1 == x2 && y1 == y2) k = 3;
      else length = std::hypot(x2 - x1, y2 - y1);
      break;
    case 1: length = ArcLength(std::hypot(x2 - x1, y2 - y1), r); break;
    case 2: length = 2.0 * std::numbers::pi * r; break;
    default: break;
  }
  // One bit per kind, bits 0 to 7; text records use bits 8 to 15, so the two never collide in one
  // item.
  item.Add(1u << k, 0, length);
}

void TNewLinWarstwaFile::TransformRecord(std::uint8_t* f, const TAffineMatrix& m) const {
  const int k = f[0] & 0x7;
  TransformPointAt(f, 24, m);
  if (k == 3) return;
  if (k != kLineKindCircle) TransformPointAt(f, 44, m);
  // Bytes 64 to 71 hold the radius for arcs and circles, which grows with the scale of the matrix.
  // Kind 0 has no use for it, and kind 3 has already returned.
  if (k != 0) PutF64(f + 64, GetF64(f + 64) * m.s);
}

std::unique_ptr<TNewTextLinWarstwaFile> TNewLinWarstwaFile::CreateSame(
    const std::string& directory, const std::string& fileName) const {
  // Builds only the object for the given name; unlike CreateNew it does not write a file.
  return std::make_unique<TNewLinWarstwaFile>(Base(), directory, fileName);
}

void TNewLinWarstwaFile::ReadParamBlock(TWarstwaHeader& h, int i) {
  LineBlock b = DefaultLineBlock();
  // Sublayers past the highest one in use are answered with the defaults, without touching the
  // file.
  if (i <= desc_[kDescHighest]) {
    if (ReadSizedBlock(file_, SlotOffset(i) + kParamBlockOffset, b.data(), b.size()) < 0)
      throw EDBError(kBadFileStructure);
    CheckLineBlock(b);
  }
  h.StyleMultiplier = GetF32(&b[13]);
  h.StyleNumber = GetU16(&b[2]);
  h.ScreenWidth = b[12];
  h.Width1 = GetF32(&b[4]);
  h.Width2 = GetF32(&b[8]);
}

void TNewLinWarstwaFile::WriteParamBlock(const TWarstwaHeader& h, int i) {
  LineBlock b = DefaultLineBlock();
  // The stored block is read first to keep its length word. A length above 17 survives, and bytes
  // past the 17 written here stay as they are in the file.
  if (ReadSizedBlock(file_, SlotOffset(i) + kParamBlockOffset, b.data(), b.size()) < 0)
    throw EDBError(kBadFileStructure);
  PutF32(&b[13], h.StyleMultiplier);
  PutU16(&b[2], h.StyleNumber);
  b[12] = h.ScreenWidth;
  PutF32(&b[4], h.Width1);
  PutF32(&b[8], h.Width2);
  // Values are limited rather than refused: a width of 1500 is stored as 1000 and a multiplier of
  // 0 as 1. The result is ignored because the block is written in any case.
  RepairLineBlock(b);
  WriteExact(SlotOffset(i) + kParamBlockOffset, b.data(), b.size());
}

// ---- text files ----

namespace {
// Indexed by text kind 0 to 4. The characters start at byte 26, so the point lies at 26 + length,
// the angle 16 bytes later and the flags 4 after that: for kind 0, 60, 76 and 80. Kind 4 has no
// flags byte; its 0 is a filler that must not be used as an offset, since byte 0 belongs to the
// state word.
constexpr int kTextLength[5] = {34, 18, 47, 39, 25};
constexpr int kPointAt[5] = {60, 44, 73, 65, 51};
constexpr int kAngleAt[5] = {76, 60, 89, 81, 67};
constexpr int kFlagsAt[5] = {80, 64, 93, 85, 0};
constexpr std::size_t kSaveSecondX = 93;
constexpr std::size_t kSaveSecondY = 101;
constexpr std::size_t kSaveAngle2 = 109;
constexpr std::size_t kSaveByte113 = 113;
constexpr std::size_t kSaveVector = 114;
}  // namespace

int TNewTextWarstwaFile::TextLength(int kind) { return kind >= 0 && kind < 5 ? kTextLength[kind] : 0; }
// An answer of 0 means no insertion point, not an offset to read from.
int TNewTextWarstwaFile::PointOffset(int kind) { return kind >= 0 && kind < 5 ? kPointAt[kind] : 0; }

std::unique_ptr<TNewTextWarstwaFile> TNewTextWarstwaFile::CreateNew(ILayerBase* base,
                                                                    const std::string& directory,
                                                                    const TMainWarstwaHeader& h,
                                                                    const std::string& fileName) {
  CreateFile(directory, h, fileName, kKindText);
  return std::make_unique<TNewTextWarstwaFile>(base, directory, fileName);
}

bool TNewTextWarstwaFile::EncodeRecord(const ObjectSaveRecord& rec, std::uint8_t* f) const {
  const auto s = BytesOf(rec);
  std::memset(f, 0, static_cast<std::size_t>(kTextRecordSize));
  PutU32(f, (s[3] & 0x17u) | kRecInUse);
  f[16] = s[2];
  std::memcpy(f + 17, &s[8], 4);
  std::memcpy(f + 21, &s[76], 4);
  const int k = s[3] & 0x7;
  // Kinds 5 to 7 have no layout here, so only the common part and the two fields before the text
  // are stored.
  if (k > 4) return false;
  const int n = kTextLength[k];
  // The save record has room for 47 characters, at bytes 29 to 75; a larger length byte would run
  // into the next field.
  const int given = std::min<int>(s[28], 47);
  const int len = std::min(given, n);
  f[25] = static_cast<std::uint8_t>(len);
  std::memcpy(f + 26, &s[29], static_cast<std::size_t>(len));
  const int p = kPointAt[k];
  std::memcpy(f + p, &s[12], 16);
  std::memcpy(f + kAngleAt[k], &s[80], 4);
  if (k <= 3) f[kFlagsAt[k]] = s[84];
  // The second point is kept as a 32-bit offset from the insertion point, half the size of two
  // doubles. With x = 1000 and second x = 1002.5, 2.5 is stored. Large offsets are rounded to
  // float precision.
  auto offsets = [&](int at) {
    PutF32(f + at, static_cast<float>(GetF64(&s[kSaveSecondX]) - GetF64(&s[12])));
    PutF32(f + at + 4, static_cast<float>(GetF64(&s[kSaveSecondY]) - GetF64(&s[20])));
  };
  switch (k) {
    case 0:
      offsets(81);
      std::memcpy(f + 89, &s[kSaveAngle2], 4);
      f[93] = s[kSaveByte113];
      break;
    case 1:
      std::memcpy(f + 65, &s[85], 8);
      offsets(73);
      std::memcpy(f + 81, &s[kSaveAngle2], 4);
      f[85] = s[kSaveByte113];
      std::memcpy(f + 86, &s[kSaveVector], 8);
      break;
    case 3: std::memcpy(f + 86, &s[85], 8); break;
    default: break;
  }
  // Kind 1 with 30 characters stores 18 and answers true. The second test catches a length byte
  // above 47, which the first misses for kind 2, where both given and len are 47.
  return given > len || s[28] > 47;
}

void TNewTextWarstwaFile::DecodeInto(const std::uint8_t* f, std::uint8_t* s) const {
  DecodeCommon(f, s, desc_[kDescHighest], 0x17);
  std::memcpy(&s[8], f + 17, 4);
  std::memcpy(&s[76], f + 21, 4);
  const int k = f[0] & 0x7;
  if (k <= 4) {
    // The stored length is limited to the kind's own, or the copy would take the bytes of the
    // point for text.
    const int len = std::min<int>(f[25], kTextLength[k]);
    // Clears the length byte and all 47 characters, so nothing of a longer earlier text remains
    // behind a shorter one.
    std::memset(&s[28], 0, 48);
    s[28] = static_cast<std::uint8_t>(len);
    std::memcpy(&s[29], f + 26, static_cast<std::size_t>(len));
    const int p = kPointAt[k];
    std::memcpy(&s[12], f + p, 16);
    std::memcpy(&s[80], f + kAngleAt[k], 4);
    if (k <= 3) s[84] = f[kFlagsAt[k]];
    // Undoes the offsets of EncodeRecord by adding them to the stored insertion point.
    auto second = [&](int at) {
      PutF64(&s[kSaveSecondX], GetF64(f + p) + GetF32(f + at));
      PutF64(&s[kSaveSecondY], GetF64(f + p + 8) + GetF32(f + at + 4));
    };
    switch (k) {
      case 0:
        second(81);
        std::memcpy(&s[kSaveAngle2], f + 89, 4);
        s[kSaveByte113] = f[93];
        break;
      case 1:
        std::memcpy(&s[85], f + 65, 8);
        second(73);
        std::memcpy(&s[kSaveAngle2], f + 81, 4);
        s[kSaveByte113] = f[85];
        std::memcpy(&s[kSaveVector], f + 86, 8);
        break;
      case 3: std::memcpy(&s[85], f + 86, 8); break;
      default: break;
    }
  }
}

std::uint32_t TNewTextWarstwaFile::CellEntry(const std::uint8_t* f, const PacketHeader& p) const {
  const int k = f[0] & 0x7;
  if (!Live(f) || k > 4) return 0;
  const int at = kPointAt[k];
  // Texts index one point, so each coordinate gets 16 bits, x in the low half. With x0 = 0 and dx
  // = 100, x = 50 gives floor(50 * 65532 / 100) + 2 = 32768.
  return TextCell(GetF64(f + at), p.x0, p.dx) |
         (static_cast<std::uint32_t>(TextCell(GetF64(f + at + 8), p.y0, p.dy)) << 16);
}

void TNewTextWarstwaFile::SetArchiveIdent(std::uint8_t* f, std::uint32_t ident) const {
  PutU32(f + 17, ident);
}

// Only the insertion point counts; neither the length of the text nor a second point is
// considered.
bool TNewTextWarstwaFile::PointInRect(const std::uint8_t* f, const TLayerRect& r) const {
  const int k = f[0] & 0x7;
  if (k > 4) return false;
  return r.Contains(GetF64(f + kPointAt[k]), GetF64(f + kPointAt[k] + 8));
}

void TNewTextWarstwaFile::SetQueryCells(const TLayerRect& r, const PacketHeader& p) {
  query_[0] = TextCell(r.X1, p.x0, p.dx);
  query_[1] = TextCell(r.Y1, p.y0, p.dy);
  query_[2] = TextCell(r.X2, p.x0, p.dx);
  query_[3] = TextCell(r.Y2, p.y0, p.dy);
}

bool TNewTextWarstwaFile::EntryInQuery(std::uint32_t e) const {
  const std::uint16_t x = static_cast<std::uint16_t>(e & 0xFFFF);
  const std::uint16_t y = static_cast<std::uint16_t>(e >> 16);
  // Query cells are at least 1, so the zero entry of a free, archived or pointless slot fails
  // here.
  return query_[0] <= x && x <= query_[2] && query_[1] <= y && y <= query_[3];
}

void TNewTextWarstwaFile::FillCells(std::span<const std::uint8_t> records,
                                    std::span<std::uint32_t> cells, const PacketHeader& p) const {
  const std::size_t n = std::min(UsedSlots(records, p), cells.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* f = &records[i * static_cast<std::size_t>(kTextRecordSize)];
    const int k = f[0] & 0x7;
    std::uint32_t e = 0;
    if (Live(f) && k <= 4) {
      const int at = kPointAt[k];
      e = TextCellUnclamped(GetF64(f + at), p.x0, p.dx) |
          (static_cast<std::uint32_t>(TextCellUnclamped(GetF64(f + at + 8), p.y0, p.dy)) << 16);
    }
    cells[i] = e;
  }
}

void TNewTextWarstwaFile::AddToExtent(std::span<const std::uint8_t> records, PacketHeader& p,
                                      TRealPoint& max) {
  const std::size_t n = UsedSlots(records, p);
  if (n < static_cast<std::size_t>(p.Used())) p.flags |= kPacketZeroCell;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* f = &records[i * static_cast<std::size_t>(kTextRecordSize)];
    CountRecord(f);
    const int k = f[0] & 0x7;
    // Kinds 5 to 7 carry no insertion point: like free and archived
    // records they get a zero cell.
    if (!Live(f) || k > 4) {
      p.flags |= kPacketZeroCell;
      continue;
    }
    p.flags &= ~kPacketNoLive;
    // Only the insertion point widens the extent, matching the single point that FillCells
    // indexes.
    Extend(p, max, GetF64(f + kPointAt[k]), GetF64(f + kPointAt[k] + 8));
  }
}

void TNewTextWarstwaFile::FixHeader() {
  TNewTextLinWarstwaFile::FixHeader();
  for (int i = 0; i <= desc_[kDescHighest]; ++i) {
    TextBlock b = DefaultTextBlock();
    const std::int64_t at = SlotOffset(i) + kParamBlockOffset;
    if (ReadSizedBlock(file_, at, b.data(), b.size()) < 0) throw EDBError(kBadFileStructure);
    if (RepairTextBlock(b)) WriteExact(at, b.data(), b.size());
  }
}

void TNewTextWarstwaFile::AddToStatistics(const std::uint8_t* f, TDBStatystyka& item) const {
  const int k = f[0] & 0x7;
  const int flags = k <= 3 ? f[kFlagsAt[k]] : 0;
  // Text kinds take bits 8 to 15: kind 1 gives 1 << 9 = 512. Only the low four flag bits are
  // passed on, and the length is 0.
  item.Add(1u << (k + 8), flags & 0x0F, 0.0);
}

void TNewTextWarstwaFile::TransformRecord(std::uint8_t* f, const TAffineMatrix& m) const {
  const int k = f[0] & 0x7;
  if (k > 4) return;
  TransformPointAt(f, kPointAt[k], m);
  TransformAngleAt(f, kAngleAt[k], m);
  switch (k) {
    case 0:
      // The second point is transformed as a vector because DecodeInto adds it to the insertion
      // point, which has already been moved above.
      TransformVectorAt(f, 81, m);
      TransformAngleAt(f, 89, m);
      break;
    case 1:
      TransformVectorAt(f, 65, m);
      TransformVectorAt(f, 73, m);
      TransformAngleAt(f, 81, m);
      TransformVectorAt(f, 86, m);
      break;
    case 3: TransformVectorAt(f, 86, m); break;
    default: break;
  }
}

std::unique_ptr<TNewTextLinWarstwaFile> TNewTextWarstwaFile::CreateSame(
    const std::string& directory, const std::string& fileName) const {
  return std::make_unique<TNewTextWarstwaFile>(Base(), directory, fileName);
}

void TNewTextWarstwaFile::ReadParamBlock(TWarstwaHeader& h, int i) {
  TextBlock b = DefaultTextBlock();
  if (i <= desc_[kDescHighest]) {
    if (ReadSizedBlock(file_, SlotOffset(i) + kParamBlockOffset, b.data(), b.size()) < 0)
      throw EDBError(kBadFileStructure);
    CheckTextBlock(b);
  }
  h.SizeMultiplier = GetF32(&b[4]);
  h.Justification = b[2];
  // The four sizes lie at bytes 8, 12, 16 and 20.
  for (int j = 0; j < 4; ++j) h.Sizes[static_cast<std::size_t>(j)] = GetF32(&b[8 + 4 * j]);
  h.TextParam = platform::Cp1250ToUtf8(GetShortString(&b[24], 13));
  h.Param38 = GetU32(&b[38]);
  h.Param42 = GetU32(&b[42]);
  h.Param46 = GetU16(&b[46]);
  h.Param48 = b[48];
}

void TNewTextWarstwaFile::WriteParamBlock(const TWarstwaHeader& h, int i) {
  TextBlock b = DefaultTextBlock();
  // Reading first keeps what the header has no field for: byte 3 and a length word above 49.
  if (ReadSizedBlock(file_, SlotOffset(i) + kParamBlockOffset, b.data(), b.size()) < 0)
    throw EDBError(kBadFileStructure);
  PutF32(&b[4], h.SizeMultiplier);
  b[2] = h.Justification;
  for (int j = 0; j < 4; ++j) PutF32(&b[8 + 4 * j], h.Sizes[static_cast<std::size_t>(j)]);
  // Converted before it is cut, so the limit of 13 counts code page bytes, not UTF-8 bytes. A
  // longer text is shortened without notice.
  PutShortString(&b[24], 13, platform::Utf8ToCp1250(h.TextParam));
  PutU32(&b[38], h.Param38);
  PutU32(&b[42], h.Param42);
  PutU16(&b[46], h.Param46);
  b[48] = h.Param48;
  // A size multiplier of 0 becomes 1 here, since CheckTextBlock would refuse the block on the next
  // read.
  RepairTextBlock(b);
  WriteExact(SlotOffset(i) + kParamBlockOffset, b.data(), b.size());
}
