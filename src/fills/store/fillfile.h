// The fill file ".tvs": one or more saved hatched-area sets as one title, the
// extent of all polygons, a palette of colours with descriptions, a table of
// the fill styles used, and the filled polygons with their points. All
// integers little-endian, unsigned unless said; a double is IEEE 64-bit;
// string[n] is a length byte and n bytes of code page 1250 (bytes past the
// length not significant, written as zeros). Offsets are absolute.
//
// File as written:
//   0                header (160)
//   160              palette: entries of 84
//   palette + len    style table: entries of 4
//   styles + len     polygons: each record (81) followed at once by its points
//
// Header (160):
//   0    4     bytes        magic "TVS2"
//   4    2     u16          header length 160
//   6    2     u16          polygon record length 81
//   8    100   string[99]   title
//   108  4x8   f64          extent: min X, max X, min Y, max Y
//   140  4     u32          palette offset (160)
//   144  4     u32          palette length in bytes (entries x 84)
//   148  4     u32          style table offset
//   152  4     u32          style table length in bytes (entries x 4)
//   156  4     u32          first polygon offset
// Palette entry (84): 0 u32 colour 0x00BBGGRR; 4 string[79] description.
// Style entry (4): i32 fill style number 0..30, each number at most once.
// Polygon record (81): 0 u16 palette index; 2 u16 style-table index; 4 4x8
//   f64 extent min Y, max Y, min X, max X; 36 u32 point count n; 40 u32
//   offset of the points (the record's own offset + 81); 44 string[36]
//   description. Points: n x (f64 Y, f64 X), in ring order.
//
// Reading treats the file as hostile. A header length above 160 is read as
// 160, a record length above 81 as 81 (the points are found through each
// record's offset); a record length below 81 is refused. At most 1001
// palette and 32 style entries are read (longer tables are cut). The file
// is refused (EFillFileError, nothing of it kept) when the magic is missing,
// the palette or style table or a record does not lie within the file, or a
// polygon's points do not lie within the file after their record. Every
// record lies past the one before, so reading ends after at most one pass.
//
// Plain functions and values: any thread may use them on its own data.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/extent.h"

inline constexpr char kFillMagic[4] = {'T', 'V', 'S', '2'};
inline constexpr std::uint32_t kFillHeaderLength = 160;
inline constexpr std::uint32_t kFillRecordLength = 81;
inline constexpr std::uint32_t kFillPaletteEntryLength = 84;
inline constexpr std::uint32_t kFillStyleEntryLength = 4;
inline constexpr std::uint32_t kFillPointLength = 16;
// Colour and style slots of a set, palette and style entries of a file.
inline constexpr int kFillColourSlots = 1001;
inline constexpr int kFillStyleSlots = 32;
// Capacities of the string fields, in code page 1250 characters.
inline constexpr std::size_t kFillTitleLength = 99;
inline constexpr std::size_t kFillColourDescriptionLength = 79;
inline constexpr std::size_t kFillPolygonDescriptionLength = 36;

// A polygon point as the file and the sets keep it: easting first.
struct TFillPoint {
  double Y = 0;
  double X = 0;
  friend bool operator==(const TFillPoint&, const TFillPoint&) = default;
};

// A polygon's extent in the file's order: min Y, max Y, min X, max X.
struct TPolygonExtent {
  double MinY = 0;
  double MaxY = 0;
  double MinX = 0;
  double MaxX = 0;
  friend bool operator==(const TPolygonExtent&, const TPolygonExtent&) = default;
};

// A fill file that cannot be read; the message is Polish.
class EFillFileError : public Exception {
 public:
  using Exception::Exception;
};

// The header of a fill file as read (lengths already clamped).
struct TFillHeader {
  std::uint16_t HeaderLength = 0;   // as stored
  std::uint16_t RecordLength = 0;   // as stored
  std::string Title;                // UTF-8
  TExtent Extent;                   // min X, max X, min Y, max Y
  std::uint32_t PaletteOffset = 0;
  std::uint32_t PaletteLength = 0;  // bytes
  std::uint32_t StyleOffset = 0;
  std::uint32_t StyleLength = 0;    // bytes
  std::uint32_t FirstPolygon = 0;
};

struct TFillPaletteEntry {
  std::uint32_t Colour = 0;
  std::string Description;  // UTF-8
  friend bool operator==(const TFillPaletteEntry&, const TFillPaletteEntry&) = default;
};

struct TFillPolygonRecord {
  std::uint16_t PaletteIndex = 0;
  std::uint16_t StyleIndex = 0;
  TPolygonExtent Extent;
  std::vector<TFillPoint> Points;
  std::string Description;  // UTF-8
  friend bool operator==(const TFillPolygonRecord&, const TFillPolygonRecord&) = default;
};

// A whole fill file as read.
struct TFillFileContent {
  TFillHeader Header;
  std::vector<TFillPaletteEntry> Palette;   // at most kFillColourSlots
  std::vector<std::int32_t> Styles;         // at most kFillStyleSlots
  std::vector<TFillPolygonRecord> Polygons;
};

// True when bytes begin with the magic.
bool HasFillMagic(std::span<const std::uint8_t> Bytes);

// The header of the file whose first bytes are Bytes (160 are enough; a
// shorter file leaves the later fields zero). EFillFileError without the
// magic.
TFillHeader ReadFillHeader(std::span<const std::uint8_t> Bytes);

// The palette and the style table of the file Bytes (whole), cut to their
// capacities. EFillFileError when the magic is missing or a table does not
// lie within the file.
void ReadFillTables(std::span<const std::uint8_t> Bytes, const TFillHeader& Header,
                    std::vector<TFillPaletteEntry>& Palette, std::vector<std::int32_t>& Styles);

// The whole file. EFillFileError as described at the top; Content is then
// left empty.
void ReadFillFile(std::span<const std::uint8_t> Bytes, TFillFileContent& Content);

// Writes a fill file into a byte buffer: first the header with the palette
// and the style table (Begin), then the polygons in order (AddPolygon), then
// Bytes. Strings are cut to their capacities. One thread uses a writer.
class TFillFileWriter {
 public:
  // Title (UTF-8), the extent of the header, the palette and the style
  // numbers, at most kFillColourSlots and kFillStyleSlots entries
  // (EInternalError beyond).
  void Begin(std::string_view Title, const TExtent& Extent, std::span<const TFillPaletteEntry> Palette,
             std::span<const std::int32_t> Styles);
  void AddPolygon(std::uint16_t PaletteIndex, std::uint16_t StyleIndex, const TPolygonExtent& Extent,
                  std::span<const TFillPoint> Points, std::string_view Description);
  // The bytes written so far.
  const std::string& Bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// The bytes of a whole content written back (header offsets recomputed).
std::string WriteFillFile(const TFillFileContent& Content);

// The companion interface list's name: Name with its extension (from the
// last "." of the file-name part) replaced by ".dfa", or ".dfa" appended
// when the file name has none.
std::string DfaFileName(std::string_view FillFileName);
