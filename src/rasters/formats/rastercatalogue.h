// The raster catalogue "rastry.cnf" of a raster folder, and the summary of a
// raster file's header that the catalogue scan reads.
//
// The catalogue is a text file in code page 1250, one line per raster file,
// with no header and in no order:
//
//   X1 Y1 X2 Y2 path
//
// the four real-world corners of the raster each written right-aligned in
// 12 characters with 2 decimals, one blank, and the raster file's full path
// to the end of the line. On reading, the first four words (split at blanks
// and tabs) must be numbers; the path is the rest of the line after the
// fourth number, trimmed, so a path may hold blanks. A line without the four
// numbers or without a path is skipped without a message. The entry's
// extent is MinX = X1, MaxX = X2, MinY = Y1, MaxY = Y2.
//
// The header summary reads the first bytes of a raster file of either
// format: an old two-colour file (".TVR", magic "eS" or "TV", header length
// at bytes 3-4, at most 475 bytes read; texts in the Mazovia code) or a
// tiled file (".TVN", magic "TVC2", header length at bytes 4-5, at most 236
// bytes read). A header shorter than its fields leaves the missing ones 0.
//
// Plain functions over bytes and files: any thread (a catalogue file is
// written by one thread at a time). Texts in memory are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rastercat {

inline constexpr char kCatalogueName[] = "rastry.cnf";
// A catalogue larger than this is not read (it would list millions of
// rasters).
inline constexpr std::size_t kMaxCatalogueBytes = 64u << 20;

struct TCatalogueLine {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Path;
  friend bool operator==(const TCatalogueLine&, const TCatalogueLine&) = default;
};

// One line (UTF-8, without its line end); false when it is not a valid
// catalogue line (Line then unchanged).
bool ParseCatalogueLine(std::string_view Text, TCatalogueLine& Line);
// The line as written (UTF-8, without its line end).
std::string FormatCatalogueLine(const TCatalogueLine& Line);

// Every valid line of a catalogue's bytes (code page 1250).
std::vector<TCatalogueLine> ParseCatalogue(std::string_view Bytes);
// The lines of the catalogue file Path (resolved the Windows way); false
// when it cannot be read (missing, unreadable, or above the cap).
bool ReadCatalogueFile(const std::string& Path, std::vector<TCatalogueLine>& Lines);
// The bytes of Lines as the file holds them (code page 1250, CR LF ends).
std::string CatalogueBytes(const std::vector<TCatalogueLine>& Lines);

// --- Keeping the catalogue up to date after a raster was saved ---
// The key under which a raster file's path and a catalogue path are
// compared: the path resolved as the group resolves it on loading (a
// relative path against the current folder, the set's folder; '\' as '/';
// any letter case on disk), made absolute and upper-cased. A catalogue's
// "rastry\arkusz.tvr" and a raster opened as ".../RASTRY/Arkusz.TVR" give
// the same key.
std::string CataloguePathKey(std::string_view Path);
// The whole catalogue Path anew with Lines in their order: written to a
// temporary file in the catalogue's folder, which replaces the file only
// once complete. False with the error code when it cannot be written; the
// old file is then left as it was.
bool RewriteCatalogueFile(const std::string& Path, const std::vector<TCatalogueLine>& Lines, std::uint32_t& Code);
// Line appended to the end of the catalogue Path (made when missing). False
// with the error code when it cannot be opened or written in full.
bool AppendCatalogueLine(const std::string& Path, const TCatalogueLine& Line, std::uint32_t& Code);

// The header summary of a raster file.
struct TRasterSummary {
  std::string Title;    // at most 50 characters
  std::string Remarks;  // at most 70 characters
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // The sheet frame's corners and the real-world corners.
  double FrameY1 = 0, FrameX1 = 0, FrameY2 = 0, FrameX2 = 0;
  double RealY1 = 0, RealX1 = 0, RealY2 = 0, RealX2 = 0;
};

enum class TRasterFileKind { None, Old, Tiled };
// The kind a file name's extension gives (".TVR", ".TVN", any case).
TRasterFileKind RasterFileKindOf(std::string_view FileName);

// The summary from the first bytes of a file of Kind; false when the bytes
// are not such a header (too short, wrong magic, or Kind None).
bool ParseRasterSummary(TRasterFileKind Kind, std::span<const std::uint8_t> Bytes, TRasterSummary& Summary);
// The summary of the raster file Path (its kind from its extension); false
// when it cannot be opened or read, or is not a raster header.
bool ReadRasterSummary(const std::string& Path, TRasterSummary& Summary);

}  // namespace rastercat
