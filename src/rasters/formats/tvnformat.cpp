/*
 * Turns the structures of a tiled raster file into bytes and back, and carries a whole file either
 * way. Reading starts with the header, because its depth, compression, tile side and offsets steer
 * the rest; then come the block that belongs to the raster's kind, the chain of level records with
 * their tile tables, and the levels' data. Writing lays the same parts out one after another and
 * works out their offsets on the way. Reading a file reports trouble as a TTvnFault, writing one
 * raises an exception.
 */
#include "rasters/formats/tvnformat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace tvn {

namespace {

// A text field is a length byte followed by room for n bytes. The stored length is clamped to n,
// so a damaged one cannot reach into the next field: with n = 50, a length byte of 200 gives 50
// characters.
std::string GetText(const std::uint8_t* p, std::size_t n) {
  const std::size_t len = std::min<std::size_t>(p[0], n);
  return platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), len));
}

// Fills n + 1 bytes: the length, the text, then zeros. The cut to n comes after the conversion,
// when each character is one byte, so no character is split. n must not exceed 255, the most the
// length byte can hold.
void PutText(std::uint8_t* p, std::size_t n, const std::string& text) {
  const std::string bytes = platform::Utf8ToCp1250(text);
  const std::size_t len = std::min(bytes.size(), n);
  std::memset(p, 0, n + 1);
  p[0] = static_cast<std::uint8_t>(len);
  std::memcpy(p + 1, bytes.data(), len);
}

// Reads a structure with a length field as the format asks: its u16 length
// (LengthAt bytes into it), clamped to Max, then that many bytes from Offset
// into the zeroed Area. A short file leaves the rest zero.
bool ReadClamped(TByteSource& source, std::uint64_t offset, std::uint8_t* area, std::size_t max,
                 std::size_t lengthAt = 0) {
  std::memset(area, 0, max);
  std::uint8_t len[2] = {0, 0};
  // Only a negative count is a failure. Past the end of the source len stays 0, so the area is
  // left as zeros and the call still succeeds.
  if (source.ReadAt(offset + lengthAt, len, 2) < 0) return false;
  const std::size_t n = std::min<std::size_t>(GetU16(len), max);
  // Starts again at the structure's first byte, length field included. With a Max of 22, a stated
  // length of 10 fills bytes 0 to 9 and leaves the others zero, and a stated length of 500 reads
  // 22.
  return source.ReadAt(offset, area, n) >= 0;
}

}  // namespace

// The array starts zeroed, so bytes that no field covers are written as 0. DecodeHeader uses the
// same hdr offsets, and a field added to one must be added to the other. HeaderLength decides how
// much of the header ReadHeader takes back, so it must reach past the last field.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const TTvnHeader& h) {
  std::array<std::uint8_t, kHeaderSize> a{};
  std::uint8_t* p = a.data();
  std::memcpy(p + hdr::Magic, kMagic, 4);
  PutU16(p + hdr::Length, h.HeaderLength);
  PutText(p + hdr::Name, kNameLength, h.Name);
  PutText(p + hdr::Remarks, kRemarksLength, h.Remarks);
  PutU32(p + hdr::Width, h.Width);
  PutU32(p + hdr::Height, h.Height);
  p[hdr::Bits] = h.BitsPerPixel;
  p[hdr::Compression] = h.Compression;
  PutU16(p + hdr::TileSide, h.TileSide);
  PutF64(p + hdr::Y1, h.Y1);
  PutF64(p + hdr::X1, h.X1);
  PutF64(p + hdr::Y2, h.Y2);
  PutF64(p + hdr::X2, h.X2);
  PutF64(p + hdr::RealY1, h.RealY1);
  PutF64(p + hdr::RealX1, h.RealX1);
  PutF64(p + hdr::RealY2, h.RealY2);
  PutF64(p + hdr::RealX2, h.RealX2);
  PutU16(p + hdr::Resolution, h.Resolution);
  p[hdr::Acquisition] = h.Acquisition;
  p[hdr::FitKind] = h.FitKind;
  PutU32(p + hdr::Date, h.Date);
  PutF64(p + hdr::Quality, h.Quality);
  PutF32(p + hdr::Generalization, h.Generalization);
  PutU32(p + hdr::PaletteOffset, h.PaletteOffset);
  PutU32(p + hdr::LevelOffset, h.LevelOffset);
  PutU32(p + hdr::BlockOffset, h.BlockOffset);
  return a;
}

// Decodes without judging the values; ReadHeader checks them afterwards.
TTvnHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> area) {
  const std::uint8_t* p = area.data();
  TTvnHeader h;
  h.HeaderLength = GetU16(p + hdr::Length);
  h.Name = GetText(p + hdr::Name, kNameLength);
  h.Remarks = GetText(p + hdr::Remarks, kRemarksLength);
  h.Width = GetU32(p + hdr::Width);
  h.Height = GetU32(p + hdr::Height);
  h.BitsPerPixel = p[hdr::Bits];
  h.Compression = p[hdr::Compression];
  h.TileSide = GetU16(p + hdr::TileSide);
  h.Y1 = GetF64(p + hdr::Y1);
  h.X1 = GetF64(p + hdr::X1);
  h.Y2 = GetF64(p + hdr::Y2);
  h.X2 = GetF64(p + hdr::X2);
  h.RealY1 = GetF64(p + hdr::RealY1);
  h.RealX1 = GetF64(p + hdr::RealX1);
  h.RealY2 = GetF64(p + hdr::RealY2);
  h.RealX2 = GetF64(p + hdr::RealX2);
  h.Resolution = GetU16(p + hdr::Resolution);
  h.Acquisition = p[hdr::Acquisition];
  h.FitKind = p[hdr::FitKind];
  h.Date = GetU32(p + hdr::Date);
  h.Quality = GetF64(p + hdr::Quality);
  h.Generalization = GetF32(p + hdr::Generalization);
  h.PaletteOffset = GetU32(p + hdr::PaletteOffset);
  h.LevelOffset = GetU32(p + hdr::LevelOffset);
  h.BlockOffset = GetU32(p + hdr::BlockOffset);
  return h;
}

// Packed without padding: a 2-byte length, then five 4-byte fields at 2, 6, 10, 14 and 18, ending
// at byte 22. DecodeLevelRecord repeats these numbers, so the two must change together.
std::array<std::uint8_t, kLevelRecordSize> EncodeLevelRecord(const TLevelRecord& r) {
  std::array<std::uint8_t, kLevelRecordSize> a{};
  PutU16(a.data(), r.Length);
  PutU32(a.data() + 2, r.Width);
  PutU32(a.data() + 6, r.Height);
  PutU32(a.data() + 10, r.TableOffset);
  PutU32(a.data() + 14, r.DataOffset);
  PutU32(a.data() + 18, r.Next);
  return a;
}

TLevelRecord DecodeLevelRecord(std::span<const std::uint8_t, kLevelRecordSize> area) {
  TLevelRecord r;
  r.Length = GetU16(area.data());
  r.Width = GetU32(area.data() + 2);
  r.Height = GetU32(area.data() + 6);
  r.TableOffset = GetU32(area.data() + 10);
  r.DataOffset = GetU32(area.data() + 14);
  r.Next = GetU32(area.data() + 18);
  return r;
}

// The description has bytes 8 to 90, its length byte included, up to the transparency byte at 91.
// The pixel count takes bytes 92 to 95.
std::array<std::uint8_t, kColorEntrySize> EncodeColorEntry(const TColorEntry& e) {
  std::array<std::uint8_t, kColorEntrySize> a{};
  PutU32(a.data(), e.DisplayColor);
  PutU32(a.data() + 4, e.EntryColor);
  PutText(a.data() + 8, kColorDescriptionLength, e.Description);
  a[91] = e.Transparent;
  PutU32(a.data() + 92, e.PixelCount);
  return a;
}

TColorEntry DecodeColorEntry(std::span<const std::uint8_t, kColorEntrySize> area) {
  TColorEntry e;
  e.DisplayColor = GetU32(area.data());
  e.EntryColor = GetU32(area.data() + 4);
  e.Description = GetText(area.data() + 8, kColorDescriptionLength);
  e.Transparent = area[91];
  e.PixelCount = GetU32(area.data() + 92);
  return e;
}

// Returns the head and the entries as one run, which fits only an EntriesOffset pointing just past
// the head. WriteTvnFile sets it so before the call.
std::vector<std::uint8_t> EncodePaletteBlock(const TPaletteBlock& b) {
  std::vector<std::uint8_t> out(kPaletteHeadSize);
  PutU16(out.data(), b.HeadLength);
  PutU16(out.data() + 2, static_cast<std::uint16_t>(b.Entries.size()));
  PutU32(out.data() + 4, b.EntriesOffset);
  for (const TColorEntry& e : b.Entries) {
    const auto a = EncodeColorEntry(e);
    out.insert(out.end(), a.begin(), a.end());
  }
  return out;
}

// The three tables of 256 bytes follow the length and the flag: red at 3, green at 3 + 256 = 259,
// blue at 259 + 256 = 515, ending before byte 771.
std::array<std::uint8_t, kCorrectionBlockSize> EncodeCorrectionBlock(const TColorCorrectionBlock& b) {
  std::array<std::uint8_t, kCorrectionBlockSize> a{};
  PutU16(a.data(), b.Length);
  a[2] = b.Active;
  std::copy(b.Red.begin(), b.Red.end(), a.begin() + 3);
  std::copy(b.Green.begin(), b.Green.end(), a.begin() + 259);
  std::copy(b.Blue.begin(), b.Blue.end(), a.begin() + 515);
  return a;
}

// An all-zero area, which ReadKindBlock passes for a raster without this block, gives Length 0,
// Active 0 and tables of zeros.
TColorCorrectionBlock DecodeCorrectionBlock(std::span<const std::uint8_t, kCorrectionBlockSize> area) {
  TColorCorrectionBlock b;
  b.Length = GetU16(area.data());
  b.Active = area[2];
  std::copy_n(area.begin() + 3, 256, b.Red.begin());
  std::copy_n(area.begin() + 259, 256, b.Green.begin());
  std::copy_n(area.begin() + 515, 256, b.Blue.begin());
  return b;
}

// Four 8-byte numbers follow the two lengths and fill bytes 4 to 35. The palette file's text has
// bytes 36 to 185, its length byte included, and the palette's name begins at 186.
std::array<std::uint8_t, kDescriptiveBlockSize> EncodeDescriptiveBlock(const TDescriptiveBlock& b) {
  std::array<std::uint8_t, kDescriptiveBlockSize> a{};
  PutU16(a.data(), b.Length);
  PutU16(a.data() + 2, b.PrefixLength);
  PutF64(a.data() + 4, b.PixelSize);
  PutF64(a.data() + 12, b.ValueResolution);
  PutF64(a.data() + 20, b.Smallest);
  PutF64(a.data() + 28, b.Largest);
  PutText(a.data() + 36, kPaletteFileLength, b.PaletteFile);
  PutText(a.data() + 186, kPaletteNameLength, b.PaletteName);
  return a;
}

// A block whose stated length ends before byte 186 decodes with an empty palette name, because
// GetText then finds a length byte of 0.
TDescriptiveBlock DecodeDescriptiveBlock(std::span<const std::uint8_t, kDescriptiveBlockSize> area) {
  TDescriptiveBlock b;
  b.Length = GetU16(area.data());
  b.PrefixLength = GetU16(area.data() + 2);
  b.PixelSize = GetF64(area.data() + 4);
  b.ValueResolution = GetF64(area.data() + 12);
  b.Smallest = GetF64(area.data() + 20);
  b.Largest = GetF64(area.data() + 28);
  b.PaletteFile = GetText(area.data() + 36, kPaletteFileLength);
  b.PaletteName = GetText(area.data() + 186, kPaletteNameLength);
  return b;
}

// The depth alone settles 1 and 24 bits. With 8 bits the compression decides: kCompressZip means a
// palette raster, any other code a descriptive one. Whether the code is a known one is not checked
// here but in ReadHeader.
TRasterKind KindOf(std::uint8_t BitsPerPixel, std::uint8_t Compression) {
  switch (BitsPerPixel) {
    case 1: return TRasterKind::Mono;
    case 8: return Compression == kCompressZip ? TRasterKind::Color : TRasterKind::Descriptive;
    case 24: return TRasterKind::TrueColor;
    default: return TRasterKind::Unknown;
  }
}

// Must equal the number of bytes the matching Encode function yields, because WriteTvnFile places
// the first level by this size before the block is written. A raster without a block gives 0.
std::uint32_t KindBlockSize(const TKindBlock& b) {
  if (const auto* p = std::get_if<TPaletteBlock>(&b))
    return kPaletteHeadSize + kColorEntrySize * static_cast<std::uint32_t>(p->Entries.size());
  if (std::holds_alternative<TColorCorrectionBlock>(b)) return kCorrectionBlockSize;
  if (std::holds_alternative<TDescriptiveBlock>(b)) return kDescriptiveBlockSize;
  return 0;
}

// A power of two has a single bit set: 256 & 255 is 0, while 384 & 383 is 256. Zero passes the bit
// test too, so the lower bound has to keep it out; TilesAcross divides by the side.
bool IsValidTileSide(std::uint32_t Side) {
  return Side >= kMinTileSide && Side <= kMaxTileSide && (Side & (Side - 1)) == 0;
}

// Rounds up, so a partly covered last tile counts: at a side of 256, a width of 1024 gives 1023 /
// 256 + 1 = 4 tiles and 1025 gives 5. Zero is handled apart because Width - 1 would wrap. Side
// must not be 0.
std::uint64_t TilesAcross(std::uint32_t Width, std::uint32_t Side) {
  return Width == 0 ? 0 : (std::uint64_t{Width} - 1) / Side + 1;
}

// 1000 x 600 pixels at a side of 256 make 4 x 3 = 12 tiles. The product is 0 when either dimension
// is 0.
std::uint64_t TileCount(std::uint32_t Width, std::uint32_t Height, std::uint32_t Side) {
  return TilesAcross(Width, Side) * TilesAcross(Height, Side);
}

// The raster's own size plays no part, so a tile at its edge counts as a full one. A side of 256
// has 65536 pixels: 8192 bytes at 1 bit, 65536 plus the prefix at 8 bits, 196608 at 24. Other
// depths fall into the 3-byte case, so the depth must be checked beforehand, as ReadHeader does.
std::size_t TileBytes(std::uint8_t BitsPerPixel, std::uint32_t Side, std::uint32_t PrefixLength) {
  const std::size_t pixels = std::size_t{Side} * Side;
  switch (BitsPerPixel) {
    case 1: return pixels / 8;
    case 8: return pixels + PrefixLength;
    default: return pixels * 3;
  }
}

// The palette and block texts leave out FileName. The return after the switch serves a value
// outside the enumeration.
std::string TvnFaultMessage(TTvnFault Fault, const std::string& FileName) {
  switch (Fault) {
    case TTvnFault::None: return {};
    case TTvnFault::CannotRead: return "Nie można odczytać pliku: " + FileName;
    case TTvnFault::BadStructure: return "Błędna struktura pliku: " + FileName;
    case TTvnFault::UnknownCompression: return "Nieznany typ kompresji rastra: " + FileName;
    case TTvnFault::BadBitsPerPixel: return "Nieodpowiednia ilość kolorów rastra: " + FileName;
    case TTvnFault::PaletteRead: return "Błąd podczas odczytu palety kolorów rastra";
    case TTvnFault::BlockRead: return "Błąd podczas odczytu nagłówka rastra";
  }
  return {};
}

// Gives fewer bytes than asked for at the end of the data: 6 bytes wanted at offset 8 of 10 return
// 2. The first test also keeps the subtraction below it from wrapping.
std::int64_t TMemorySource::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) {
  if (Offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(Count, bytes_.size() - Offset);
  std::memcpy(Buffer, bytes_.data() + Offset, n);
  return static_cast<std::int64_t>(n);
}

// A size that cannot be had counts as 0, so the bounds checks in ReadLevels then refuse the
// levels.
std::uint64_t TFileSource::Size() const {
  const std::int64_t size = file_.Size();
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

std::int64_t TFileSource::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) {
  return file_.ReadAt(Offset, Buffer, Count);
}

void TMemorySink::Write(const void* Bytes, std::size_t Count) {
  const auto* p = static_cast<const std::uint8_t*>(Bytes);
  bytes_.insert(bytes_.end(), p, p + Count);
}

void TFileSink::Write(const void* Bytes, std::size_t Count) {
  const std::int64_t n = file_.WriteAt(position_, Bytes, Count);
  // A short write comes without a system error of its own, so it is reported as a full disk.
  if (n < 0 || static_cast<std::size_t>(n) != Count) {
    const std::uint32_t code = n < 0 ? platform::LastError() : platform::ErrorOfErrno(ENOSPC);
    throw EWindowsIOError("Błąd podczas tworzenia pliku z rastrem", code);
  }
  // Moves only after a full write, so after an exception it still marks the end of the last
  // complete one.
  position_ += Count;
}

// The order of the checks decides which fault is reported: compression, then depth, then tile
// side. Header is already filled when they run, so after one of these faults it holds the refused
// values.
TTvnFault ReadHeader(TByteSource& Source, TTvnHeader& Header) {
  std::array<std::uint8_t, kHeaderSize> area{};
  // Six bytes cover the magic and the length field behind it. A source with fewer is badly built,
  // not unreadable, hence the two different faults.
  const std::int64_t got = Source.ReadAt(0, area.data(), 6);
  if (got < 0) return TTvnFault::CannotRead;
  if (got < 6 || std::memcmp(area.data(), kMagic, 4) != 0) return TTvnFault::BadStructure;
  if (!ReadClamped(Source, 0, area.data(), kHeaderSize, hdr::Length)) return TTvnFault::CannotRead;
  Header = DecodeHeader(area);
  const std::uint8_t c = Header.Compression;
  if (c != kCompressZip && c != kCompressJpeg && c != kCompressValues) return TTvnFault::UnknownCompression;
  if (KindOf(Header.BitsPerPixel, c) == TRasterKind::Unknown) return TTvnFault::BadBitsPerPixel;
  if (!IsValidTileSide(Header.TileSide)) return TTvnFault::BadStructure;
  return TTvnFault::None;
}

// Expects a header that ReadHeader has accepted. Block is assigned only on success, so a fault
// leaves its earlier content in place.
TTvnFault ReadKindBlock(TByteSource& Source, const TTvnHeader& Header, TKindBlock& Block) {
  switch (KindOf(Header.BitsPerPixel, Header.Compression)) {
    case TRasterKind::Mono:
      Block = std::monostate{};
      return TTvnFault::None;
    case TRasterKind::Color: {
      // A palette raster must have its palette and a descriptive one its block, so an offset of 0
      // is a fault for both. A true-colour raster may lack its block.
      if (Header.PaletteOffset == 0) return TTvnFault::PaletteRead;
      std::array<std::uint8_t, kPaletteHeadSize> head;
      if (!ReadClamped(Source, Header.PaletteOffset, head.data(), head.size())) return TTvnFault::CannotRead;
      TPaletteBlock b;
      b.HeadLength = GetU16(head.data());
      const std::uint16_t count = GetU16(head.data() + 2);
      b.EntriesOffset = GetU32(head.data() + 4);
      // Checked before the entries are allocated, so that a damaged count cannot ask for more than
      // kMaxPaletteCount of them.
      if (count > kMaxPaletteCount) return TTvnFault::BadStructure;
      // The entries are read as one area; what lies past the end reads zero.
      std::vector<std::uint8_t> entries(std::size_t{count} * kColorEntrySize, 0);
      // EntriesOffset counts from the start of the source, not from the palette head, and is
      // ignored when there are no entries.
      if (count > 0 && Source.ReadAt(b.EntriesOffset, entries.data(), entries.size()) < 0)
        return TTvnFault::CannotRead;
      for (std::size_t i = 0; i < count; ++i)
        b.Entries.push_back(DecodeColorEntry(std::span<const std::uint8_t, kColorEntrySize>(
            entries.data() + i * kColorEntrySize, kColorEntrySize)));
      Block = std::move(b);
      return TTvnFault::None;
    }
    case TRasterKind::Descriptive: {
      if (Header.BlockOffset == 0) return TTvnFault::BlockRead;
      std::array<std::uint8_t, kDescriptiveBlockSize> area;
      if (!ReadClamped(Source, Header.BlockOffset, area.data(), area.size())) return TTvnFault::CannotRead;
      Block = DecodeDescriptiveBlock(area);
      return TTvnFault::None;
    }
    case TRasterKind::TrueColor: {
      std::array<std::uint8_t, kCorrectionBlockSize> area{};
      if (Header.BlockOffset != 0 && !ReadClamped(Source, Header.BlockOffset, area.data(), area.size()))
        return TTvnFault::CannotRead;
      Block = DecodeCorrectionBlock(area);
      return TTvnFault::None;
    }
    case TRasterKind::Unknown: break;
  }
  return TTvnFault::BadBitsPerPixel;
}

// Follows the chain of records from LevelOffset until a Next of 0; a LevelOffset of 0 gives no
// levels and no fault. After a fault Levels holds those that passed before it. Tile data is not
// read here, only checked to lie inside the source.
TTvnFault ReadLevels(TByteSource& Source, const TTvnHeader& Header, std::vector<TTvnLevel>& Levels) {
  Levels.clear();
  if (!IsValidTileSide(Header.TileSide)) return TTvnFault::BadStructure;
  const std::uint64_t size = Source.Size();
  std::set<std::uint32_t> visited;
  for (std::uint32_t offset = Header.LevelOffset; offset != 0;) {
    // A record whose Next leads back to an earlier one would make the loop endless, so an offset
    // may be visited once.
    if (!visited.insert(offset).second) return TTvnFault::BadStructure;
    std::array<std::uint8_t, kLevelRecordSize> area;
    if (!ReadClamped(Source, offset, area.data(), area.size())) return TTvnFault::CannotRead;
    const TLevelRecord r = DecodeLevelRecord(area);
    if (r.Width == 0 || r.Height == 0) return TTvnFault::BadStructure;
    const std::uint64_t n = TileCount(r.Width, r.Height, Header.TileSide);
    // n tiles need n + 1 offsets, the last one marking where the last tile ends: 12 tiles take 4 x
    // 13 = 52 bytes.
    const std::uint64_t tableBytes = 4 * (n + 1);
    // Compared in 64 bits, and before the buffer for the table is allocated, as the level's width
    // and height come straight from the file.
    if (std::uint64_t{r.TableOffset} + tableBytes > size) return TTvnFault::BadStructure;
    // The data must begin right behind the table, the way WriteLevel lays it out; a gap or an
    // overlap is refused.
    if (std::uint64_t{r.DataOffset} != std::uint64_t{r.TableOffset} + tableBytes) return TTvnFault::BadStructure;
    std::vector<std::uint8_t> raw(tableBytes);
    const std::int64_t got = Source.ReadAt(r.TableOffset, raw.data(), raw.size());
    if (got < 0) return TTvnFault::CannotRead;
    if (static_cast<std::uint64_t>(got) != tableBytes) return TTvnFault::BadStructure;
    TTvnLevel level;
    level.Width = r.Width;
    level.Height = r.Height;
    level.TableOffset = r.TableOffset;
    level.DataOffset = r.DataOffset;
    level.Table.resize(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
      level.Table[i] = GetU32(raw.data() + 4 * i);
      // Two equal neighbours are allowed and mean an empty tile. A falling offset is not, since
      // TileSpan subtracts neighbours as unsigned numbers.
      if (i > 0 && level.Table[i] < level.Table[i - 1]) return TTvnFault::BadStructure;
    }
    // The offsets never fall, so the last is the largest, and checking it bounds all the tiles.
    if (std::uint64_t{r.DataOffset} + level.Table.back() > size) return TTvnFault::BadStructure;
    Levels.push_back(std::move(level));
    offset = r.Next;
  }
  return TTvnFault::None;
}

// Loaded is set only once the full length has arrived, and TileSpan and WriteTvnFile refuse a
// level without it. Unlike in ReadClamped, a short read is a fault here.
TTvnFault LoadLevelData(TByteSource& Source, TTvnLevel& Level) {
  const std::uint32_t length = Level.DataLength();
  if (std::uint64_t{Level.DataOffset} + length > Source.Size()) return TTvnFault::BadStructure;
  Level.Data.assign(length, 0);
  const std::int64_t got = length == 0 ? 0 : Source.ReadAt(Level.DataOffset, Level.Data.data(), length);
  if (got < 0) return TTvnFault::CannotRead;
  if (static_cast<std::uint64_t>(got) != length) return TTvnFault::BadStructure;
  Level.Loaded = true;
  return TTvnFault::None;
}

// A table of 0, 120, 120, 300 gives tile 0 120 bytes, tile 1 none and tile 2 180; index 3 is
// refused because no offset marks its end. The span points into Level.Data and is valid only as
// long as that buffer is.
std::span<const std::uint8_t> TileSpan(const TTvnLevel& Level, std::size_t Index) {
  if (!Level.Loaded || Index + 1 >= Level.Table.size()) throw EListError::IndexOutOfBounds(static_cast<long long>(Index));
  const std::uint32_t first = Level.Table[Index];
  const std::uint32_t last = Level.Table[Index + 1];
  if (last > Level.Data.size()) throw EListError::IndexOutOfBounds(static_cast<long long>(Index));
  return std::span<const std::uint8_t>(Level.Data.data() + first, last - first);
}

// A step runs only when those before it succeeded. After a fault File keeps the parts already
// read, so its content counts only when None is returned.
TTvnFault ReadTvnFile(TByteSource& Source, TTvnFile& File) {
  TTvnFault f = ReadHeader(Source, File.Header);
  if (f == TTvnFault::None) f = ReadKindBlock(Source, File.Header, File.Block);
  if (f == TTvnFault::None) f = ReadLevels(Source, File.Header, File.Levels);
  for (std::size_t i = 0; f == TTvnFault::None && i < File.Levels.size(); ++i)
    f = LoadLevelData(Source, File.Levels[i]);
  return f;
}

// Changes its arguments: Header gets its length and offsets, and each level the offsets at which
// it was placed, so that they describe the written file. Block stays as it is; its length fields
// are set on copies.
void WriteTvnFile(TByteSink& Sink, TTvnHeader& Header, const TKindBlock& Block, std::vector<TTvnLevel>& Levels) {
  if (!IsValidTileSide(Header.TileSide)) throw EInternalError("WriteTvnFile: tile side " + std::to_string(Header.TileSide));
  // The levels are all checked before the first byte goes out. Data may be longer than DataLength,
  // in which case the surplus is not written.
  for (const TTvnLevel& level : Levels) {
    const std::uint64_t n = TileCount(level.Width, level.Height, Header.TileSide);
    if (!level.Loaded || n == 0 || level.Table.size() != n + 1 || level.Data.size() < level.DataLength())
      throw EInternalError("WriteTvnFile: a level without its data or table");
  }
  // The file's offsets count from this position, so the sink need not stand at 0.
  const std::uint64_t start = Sink.Position();
  const std::uint32_t blockSize = KindBlockSize(Block);
  Header.HeaderLength = kHeaderSize;
  if (std::holds_alternative<TPaletteBlock>(Block)) Header.PaletteOffset = kHeaderSize;
  if (std::holds_alternative<TColorCorrectionBlock>(Block) || std::holds_alternative<TDescriptiveBlock>(Block))
    Header.BlockOffset = kHeaderSize;
  // The header is written before the levels, so the place of the first one is worked out from
  // sizes: header, then block. Without a block the level follows the header directly.
  Header.LevelOffset = Levels.empty() ? 0 : kHeaderSize + blockSize;
  const auto head = EncodeHeader(Header);
  Sink.Write(head.data(), head.size());
  if (const auto* p = std::get_if<TPaletteBlock>(&Block)) {
    TPaletteBlock b = *p;
    b.HeadLength = kPaletteHeadSize;
    b.EntriesOffset = kHeaderSize + kPaletteHeadSize;
    const auto bytes = EncodePaletteBlock(b);
    Sink.Write(bytes.data(), bytes.size());
  } else if (const auto* c = std::get_if<TColorCorrectionBlock>(&Block)) {
    TColorCorrectionBlock b = *c;
    b.Length = kCorrectionBlockSize;
    const auto bytes = EncodeCorrectionBlock(b);
    Sink.Write(bytes.data(), bytes.size());
  } else if (const auto* d = std::get_if<TDescriptiveBlock>(&Block)) {
    TDescriptiveBlock b = *d;
    b.Length = kDescriptiveBlockSize;
    const auto bytes = EncodeDescriptiveBlock(b);
    Sink.Write(bytes.data(), bytes.size());
  }
  for (std::size_t i = 0; i < Levels.size(); ++i) {
    TTvnLevel& level = Levels[i];
    const TLevelRecord r = WriteLevel(Sink, start, level.Width, level.Height, level.Table,
                                      std::span<const std::uint8_t>(level.Data.data(), level.DataLength()),
                                      i + 1 == Levels.size());
    level.TableOffset = r.TableOffset;
    level.DataOffset = r.DataOffset;
  }
}

// Writes record, table and data as one run and returns the record with the offsets it chose. Next
// names the byte just behind this level's data, so the following level must be written there with
// nothing in between. Last makes Next 0, which ends the chain for ReadLevels.
TLevelRecord WriteLevel(TByteSink& Sink, std::uint64_t Start, std::uint32_t Width, std::uint32_t Height,
                        std::span<const std::uint32_t> Table, std::span<const std::uint8_t> Data, bool Last) {
  const std::uint64_t p = Sink.Position() - Start;
  const std::uint64_t tableOffset = p + kLevelRecordSize;
  const std::uint64_t dataOffset = tableOffset + 4 * std::uint64_t{Table.size()};
  const std::uint64_t next = Last ? 0 : dataOffset + Data.size();
  // Offsets are stored in 32 bits. The sums are made in 64 and tested before anything of this
  // level is written; the second test also covers the last level, whose Next is 0.
  if (next > UINT32_MAX || dataOffset + Data.size() > UINT32_MAX)
    throw EInOutError("Błąd podczas tworzenia pliku z rastrem");
  // Length is not set here and keeps the value TLevelRecord starts with, which tells ReadClamped
  // how much of the record to take back.
  TLevelRecord r;
  r.Width = Width;
  r.Height = Height;
  r.TableOffset = static_cast<std::uint32_t>(tableOffset);
  r.DataOffset = static_cast<std::uint32_t>(dataOffset);
  r.Next = static_cast<std::uint32_t>(next);
  const auto rec = EncodeLevelRecord(r);
  Sink.Write(rec.data(), rec.size());
  std::vector<std::uint8_t> table(4 * Table.size());
  for (std::size_t k = 0; k < Table.size(); ++k) PutU32(table.data() + 4 * k, Table[k]);
  Sink.Write(table.data(), table.size());
  Sink.Write(Data.data(), Data.size());
  return r;
}

}  // namespace tvn
