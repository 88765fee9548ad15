// The tiled raster file ".tvn": one image (a scanned sheet, an orthophoto, a
// value grid) as levels of compressed square tiles, level 0 at full size and
// each further level a reduced copy. All integers little-endian; f64 and f32
// IEEE; string[n] is a length byte and n bytes of code page 1250 (bytes past
// the length undefined, written as zeros); offsets absolute from the start.
//
// File as written:
//   0                header (236)
//   236              block of the raster kind, when it has one (size below)
//   236 + block      level 0: record (22), tile table (4 x (n + 1)), tile data
//   following        level 1, and so on
//
// Header (236):
//   off  size  type        contents
//   0    4     bytes       magic "TVC2"
//   4    2     u16         header length 236
//   6    51    string[50]  name: sheet designation padded to 13, description
//   57   71    string[70]  remarks
//   128  4     u32         width of level 0
//   132  4     u32         height of level 0
//   136  1     u8          bits per pixel: 1, 8, 24
//   137  1     u8          compression: 1, 2, 10
//   138  2     u16         tile side, a power of two from 16 to 4096
//   140  8x4   f64         Y1, X1, Y2, X2 of the stored rectangle
//   172  8x4   f64         Y1, X1, Y2, X2 of the real extent
//   204  2     u16         scanning resolution (dpi)
//   206  1     u8          acquisition 0..5
//   207  1     u8          fit kind 0..6
//   208  4     u32         date, packed (foundation/text/datetime.h)
//   212  8     f64         quality, mean fit error in metres (< 0 undetermined)
//   220  4     f32         generalization factor
//   224  4     u32         offset of the palette block (256 colours), or 0
//   228  4     u32         offset of the record of level 0, or 0 (no level)
//   232  4     u32         offset of the true-colour or descriptive block, or 0
//
// Kind by pixel format: 1 bit two-colour (no block); 8 bits compression 1
// 256-colour (palette block at 224); 8 bits compression 2 or 10 descriptive
// (descriptive block at 232); 24 bits true colour (correction block at 232).
//
// Level record (22):
//   0 u16 length 22; 2 u32 width; 6 u32 height; 10 u32 tile table offset
//   (record + 22); 14 u32 tile data offset (table + 4 (n + 1)); 18 u32 next
//   record, 0 for the last level.
// Tiles across a = (w - 1) div s + 1, down d = (h - 1) div s + 1, n = a d.
// The table holds n + 1 u32: entry i is tile i's start relative to the data
// offset, entry n the data length; tile i is [entry i, entry i + 1) and lies
// in tile column i mod a, tile row i div a, row 0 at the top.
// A tile before compression: s rows of s pixels, top row first; a row is s/8
// bytes at 1 bit (most significant bit first, set = painted), s bytes at 8
// bits, 3 s bytes at 24 bits (blue, green, red). A descriptive tile starts
// with a prefix (length in its block, 18: f64 smallest, f64 largest, u16
// value steps) before its s x s codes.
//
// Palette block (8 + 112 count): 0 u16 head length 8; 2 u16 count; 4 u32
// offset of the first entry (block + 8); then count entries of 112:
//   0 u32 display colour; 4 u32 entry colour; 8 string[82] description;
//   91 u8 transparent; 92 u32 pixels of level 0; 96 16 zero bytes.
// Colour-correction block (771): 0 u16 length 771; 2 u8 active; 3 256 bytes
// red table; 259 green; 515 blue.
// Descriptive block (216): 0 u16 length 216; 2 u16 tile prefix length 18;
// 4 f64 pixel size; 12 f64 value resolution; 20 f64 smallest; 28 f64
// largest; 36 string[149] palette file name; 186 string[29] palette name.
//
// Reading clamps every length field: the header is read with at most 236
// bytes, a block with at most its size, a record with at most 22, each into a
// zeroed area, so a short one leaves its later fields zero.
//
// Invariants of a file the reader accepts (anything else is refused as a bad
// structure, never read past its end nor allocated from an unchecked count):
//   1. Magic "TVC2", compression 1, 2 or 10, bits per pixel 1, 8 or 24.
//   2. The tile side is a power of two from 16 to 4096.
//   3. A palette holds at most 256 entries.
//   4. Every level's width and height are at least 1; its data offset is its
//      table offset + 4 (n + 1) for the n its width, height and side give.
//   5. Every level's table lies within the file; its entries never decrease
//      and the data offset + entry n lies within the file.
//   6. The chain of level records never visits an offset twice.
// The writer keeps the order above, so that read, write and read again give
// the same bytes.
//
// Plain values and functions: any thread. A source or sink belongs to its
// caller and is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class File;
}

namespace tvn {

inline constexpr char kMagic[4] = {'T', 'V', 'C', '2'};
inline constexpr std::uint16_t kHeaderSize = 236;
inline constexpr std::uint16_t kLevelRecordSize = 22;
inline constexpr std::uint16_t kPaletteHeadSize = 8;
inline constexpr std::uint16_t kColorEntrySize = 112;
inline constexpr std::uint16_t kCorrectionBlockSize = 771;
inline constexpr std::uint16_t kDescriptiveBlockSize = 216;
inline constexpr std::uint16_t kDescriptivePrefixSize = 18;
inline constexpr std::size_t kNameLength = 50;
inline constexpr std::size_t kDesignationLength = 13;
inline constexpr std::size_t kRemarksLength = 70;
inline constexpr std::size_t kColorDescriptionLength = 82;
inline constexpr std::size_t kPaletteFileLength = 149;
inline constexpr std::size_t kPaletteNameLength = 29;
inline constexpr std::uint16_t kMaxPaletteCount = 256;
inline constexpr std::uint16_t kDefaultTileSide = 128;
inline constexpr std::uint16_t kMinTileSide = 16;
inline constexpr std::uint16_t kMaxTileSide = 4096;

// Compression codes, per tile.
inline constexpr std::uint8_t kCompressZip = 1;
inline constexpr std::uint8_t kCompressJpeg = 2;
inline constexpr std::uint8_t kCompressValues = 10;

// Header field offsets.
namespace hdr {
inline constexpr std::size_t Magic = 0, Length = 4, Name = 6, Remarks = 57, Width = 128, Height = 132,
                             Bits = 136, Compression = 137, TileSide = 138, Y1 = 140, X1 = 148, Y2 = 156,
                             X2 = 164, RealY1 = 172, RealX1 = 180, RealY2 = 188, RealX2 = 196,
                             Resolution = 204, Acquisition = 206, FitKind = 207, Date = 208,
                             Quality = 212, Generalization = 220, PaletteOffset = 224, LevelOffset = 228,
                             BlockOffset = 232;
}  // namespace hdr

// The header. Texts are UTF-8 here and code page 1250 in the file, where
// they are cut to their fields.
struct TTvnHeader {
  std::uint16_t HeaderLength = kHeaderSize;
  std::string Name;
  std::string Remarks;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t BitsPerPixel = 0;
  std::uint8_t Compression = 0;
  std::uint16_t TileSide = 0;
  double Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
  double RealY1 = 0, RealX1 = 0, RealY2 = 0, RealX2 = 0;
  std::uint16_t Resolution = 0;
  std::uint8_t Acquisition = 0;
  std::uint8_t FitKind = 0;
  std::uint32_t Date = 0;
  double Quality = 0;
  float Generalization = 0;
  std::uint32_t PaletteOffset = 0;
  std::uint32_t LevelOffset = 0;
  std::uint32_t BlockOffset = 0;
  friend bool operator==(const TTvnHeader&, const TTvnHeader&) = default;
};

// One header, field by field. Decode reads a zero-filled 236-byte area.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const TTvnHeader& h);
TTvnHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> area);

struct TLevelRecord {
  std::uint16_t Length = kLevelRecordSize;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t TableOffset = 0;
  std::uint32_t DataOffset = 0;
  std::uint32_t Next = 0;
  friend bool operator==(const TLevelRecord&, const TLevelRecord&) = default;
};
std::array<std::uint8_t, kLevelRecordSize> EncodeLevelRecord(const TLevelRecord& r);
TLevelRecord DecodeLevelRecord(std::span<const std::uint8_t, kLevelRecordSize> area);

struct TColorEntry {
  std::uint32_t DisplayColor = 0;
  std::uint32_t EntryColor = 0;
  std::string Description;
  std::uint8_t Transparent = 0;
  std::uint32_t PixelCount = 0;
  friend bool operator==(const TColorEntry&, const TColorEntry&) = default;
};

struct TPaletteBlock {
  std::uint16_t HeadLength = kPaletteHeadSize;
  std::uint32_t EntriesOffset = 0;
  std::vector<TColorEntry> Entries;
  friend bool operator==(const TPaletteBlock&, const TPaletteBlock&) = default;
};

struct TColorCorrectionBlock {
  std::uint16_t Length = kCorrectionBlockSize;
  std::uint8_t Active = 0;
  std::array<std::uint8_t, 256> Red{};
  std::array<std::uint8_t, 256> Green{};
  std::array<std::uint8_t, 256> Blue{};
  friend bool operator==(const TColorCorrectionBlock&, const TColorCorrectionBlock&) = default;
};

struct TDescriptiveBlock {
  std::uint16_t Length = kDescriptiveBlockSize;
  std::uint16_t PrefixLength = kDescriptivePrefixSize;
  double PixelSize = 0;
  double ValueResolution = 0;
  double Smallest = 0;
  double Largest = 0;
  std::string PaletteFile;
  std::string PaletteName;
  friend bool operator==(const TDescriptiveBlock&, const TDescriptiveBlock&) = default;
};

// The block of a file's kind: none (two-colour), palette, correction or
// descriptive.
using TKindBlock = std::variant<std::monostate, TPaletteBlock, TColorCorrectionBlock, TDescriptiveBlock>;

enum class TRasterKind : std::uint8_t { Mono, Color, Descriptive, TrueColor, Unknown };
// The kind a header names by bits per pixel and compression.
TRasterKind KindOf(std::uint8_t BitsPerPixel, std::uint8_t Compression);

// Each block field by field. A palette encodes its head and its entries as
// they follow one another; Decode of a head takes the zeroed 8-byte area.
std::vector<std::uint8_t> EncodePaletteBlock(const TPaletteBlock& b);
std::array<std::uint8_t, kColorEntrySize> EncodeColorEntry(const TColorEntry& e);
TColorEntry DecodeColorEntry(std::span<const std::uint8_t, kColorEntrySize> area);
std::array<std::uint8_t, kCorrectionBlockSize> EncodeCorrectionBlock(const TColorCorrectionBlock& b);
TColorCorrectionBlock DecodeCorrectionBlock(std::span<const std::uint8_t, kCorrectionBlockSize> area);
std::array<std::uint8_t, kDescriptiveBlockSize> EncodeDescriptiveBlock(const TDescriptiveBlock& b);
TDescriptiveBlock DecodeDescriptiveBlock(std::span<const std::uint8_t, kDescriptiveBlockSize> area);

// The size the writer gives a block (0 for none).
std::uint32_t KindBlockSize(const TKindBlock& b);

// Tile geometry.
bool IsValidTileSide(std::uint32_t Side);
std::uint64_t TilesAcross(std::uint32_t Width, std::uint32_t Side);
std::uint64_t TileCount(std::uint32_t Width, std::uint32_t Height, std::uint32_t Side);
// The bytes of one tile before compression; PrefixLength only for the
// descriptive kind.
std::size_t TileBytes(std::uint8_t BitsPerPixel, std::uint32_t Side, std::uint32_t PrefixLength = 0);

// One level: its record's fields, its tile table and, when loaded, its data
// (table entry n bytes).
struct TTvnLevel {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t TableOffset = 0;
  std::uint32_t DataOffset = 0;
  std::vector<std::uint32_t> Table;
  std::vector<std::uint8_t> Data;
  bool Loaded = false;
  std::uint32_t DataLength() const { return Table.empty() ? 0 : Table.back(); }
};

// What a reading found wrong; TvnFaultMessage gives the text to show.
enum class TTvnFault : std::uint8_t {
  None,
  CannotRead,          // "Nie można odczytać pliku: " + file
  BadStructure,        // "Błędna struktura pliku: " + file
  UnknownCompression,  // "Nieznany typ kompresji rastra: " + file
  BadBitsPerPixel,     // "Nieodpowiednia ilość kolorów rastra: " + file
  PaletteRead,         // "Błąd podczas odczytu palety kolorów rastra"
  BlockRead,           // "Błąd podczas odczytu nagłówka rastra"
};
std::string TvnFaultMessage(TTvnFault Fault, const std::string& FileName);

// Bytes to read: a file, or memory in the tests and fuzz harnesses.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Up to Count bytes at Offset; the count read (short at the end), -1 on a
  // read error.
  virtual std::int64_t ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) = 0;
};

class TMemorySource : public TByteSource {
 public:
  explicit TMemorySource(std::span<const std::uint8_t> Bytes) : bytes_(Bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Over an open file the caller keeps open.
class TFileSource : public TByteSource {
 public:
  explicit TFileSource(platform::File& File) : file_(File) {}
  std::uint64_t Size() const override;
  std::int64_t ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) override;

 private:
  platform::File& file_;
};

// Bytes to write, in order. Write raises on failure (a file sink: EInOutError
// "Błąd podczas tworzenia pliku z rastrem" with the system error).
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(const void* Bytes, std::size_t Count) = 0;
  virtual std::uint64_t Position() const = 0;
};

class TMemorySink : public TByteSink {
 public:
  void Write(const void* Bytes, std::size_t Count) override;
  std::uint64_t Position() const override { return bytes_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Writes into an open file from Start on, one write after the other; the
// file stays the caller's.
class TFileSink : public TByteSink {
 public:
  explicit TFileSink(platform::File& File, std::uint64_t Start = 0) : file_(File), position_(Start) {}
  void Write(const void* Bytes, std::size_t Count) override;
  std::uint64_t Position() const override { return position_; }

 private:
  platform::File& file_;
  std::uint64_t position_;
};

// Reads the header: magic and length first, then at most 236 bytes into a
// zeroed area; checks the compression, the bits per pixel and the tile side
// (invariants 1 and 2).
TTvnFault ReadHeader(TByteSource& Source, TTvnHeader& Header);

// Reads the block of the header's kind. A 256-colour file without a palette
// offset gives PaletteRead, a descriptive one without a block offset
// BlockRead; a true-colour one without it gets a zero block (corrections
// off). More than 256 palette entries give BadStructure.
TTvnFault ReadKindBlock(TByteSource& Source, const TTvnHeader& Header, TKindBlock& Block);

// Reads the chain of level records and their tile tables from the header's
// level offset (invariants 4 to 6); the data is not read.
TTvnFault ReadLevels(TByteSource& Source, const TTvnHeader& Header, std::vector<TTvnLevel>& Levels);

// Reads a level's data whole (after ReadLevels checked it lies in the file).
TTvnFault LoadLevelData(TByteSource& Source, TTvnLevel& Level);

// The compressed bytes of tile Index of a level whose data is loaded.
std::span<const std::uint8_t> TileSpan(const TTvnLevel& Level, std::size_t Index);

// A whole file in memory: header, block and levels with their data.
struct TTvnFile {
  TTvnHeader Header;
  TKindBlock Block;
  std::vector<TTvnLevel> Levels;
};
// Reads everything above and loads every level.
TTvnFault ReadTvnFile(TByteSource& Source, TTvnFile& File);

// Writes a file in the order above: the header gets length 236, its block
// offsets and the level offset; every level's data must be loaded and its
// table of n + 1 entries (EInternalError otherwise). Header and levels get
// the offsets written.
void WriteTvnFile(TByteSink& Sink, TTvnHeader& Header, const TKindBlock& Block, std::vector<TTvnLevel>& Levels);

// Writes one level at the sink's position (Start: the file's first byte in
// the sink): its record (pointing to the next level right after its data,
// or 0 when Last), its table and its data. The record written; EInOutError
// "Błąd podczas tworzenia pliku z rastrem" when an offset passes 32 bits.
TLevelRecord WriteLevel(TByteSink& Sink, std::uint64_t Start, std::uint32_t Width, std::uint32_t Height,
                        std::span<const std::uint32_t> Table, std::span<const std::uint8_t> Data, bool Last);

}  // namespace tvn
