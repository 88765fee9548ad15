/*
 * Reads and writes catalogues of rasters, text lines of four numbers and a path, and takes titles,
 * sizes and extents from the raster files themselves. Catalogue bytes are cut into lines,
 * converted from code page 1250 to UTF-8 and parsed one by one; CatalogueBytes goes the other way
 * and feeds both the rewriting and the appending of a file. For a raster, the extension picks the
 * kind, ReadRasterSummary loads just the head of the file, and the parser for that kind checks the
 * magic before it decodes.
 */
#include "rasters/formats/rastercatalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/smallfile.h"
#include "platform/files/textfile.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/tvrformat.h"

namespace rastercat {

namespace {

// The next word of Text from Pos (blanks and tabs skipped); empty at the end.
std::string_view NextWord(std::string_view Text, std::size_t& Pos) {
  while (Pos < Text.size() && IsBlankOrTab(Text[Pos])) ++Pos;
  const std::size_t start = Pos;
  while (Pos < Text.size() && !IsBlankOrTab(Text[Pos])) ++Pos;
  return Text.substr(start, Pos - start);
}

// A whole word as a finite number.
bool WordToNumber(std::string_view Word, double& Value) {
  if (Word.empty()) return false;
  // from_chars takes no leading plus sign.
  if (Word.front() == '+') Word.remove_prefix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(Word.data(), Word.data() + Word.size(), v);
  // The word must be used up: "12,5" stops at the comma and is refused. from_chars also accepts
  // "nan" and "inf", which the comparisons turn away.
  if (error != std::errc() || end != Word.data() + Word.size() || !(v == v) || v > 1e308 || v < -1e308) return false;
  Value = v;
  return true;
}

std::uint16_t Word16(std::span<const std::uint8_t> B, std::size_t At) {
  // Low byte first: 0x34 0x12 gives 0x1234. The caller must have checked that At + 1 is inside B.
  return static_cast<std::uint16_t>(B[At] | (B[At + 1] << 8));
}

bool ParseOldSummary(std::span<const std::uint8_t> Bytes, TRasterSummary& Summary) {
  if (Bytes.size() < 5) return false;
  const bool magic = (Bytes[0] == 'e' && Bytes[1] == 'S') || (Bytes[0] == 'T' && Bytes[1] == 'V');
  if (!magic) return false;
  // The stated length comes from the file, so it is capped by the header size and by the bytes
  // present; first() must not be asked for more than the span holds.
  const std::size_t length = std::min<std::size_t>({Word16(Bytes, 3), tvr::kHeaderSize, Bytes.size()});
  const tvr::TTvrHeader h = tvr::DecodeHeader(Bytes.first(length));
  TRasterSummary s;
  s.Title = h.Title;
  s.Remarks = h.Remarks;
  s.Width = static_cast<std::int32_t>(h.Width);
  s.Height = static_cast<std::int32_t>(h.Height);
  s.FrameY1 = h.FrameY1;
  s.FrameX1 = h.FrameX1;
  s.FrameY2 = h.FrameY2;
  s.FrameX2 = h.FrameX2;
  s.RealY1 = h.PlaceY1;
  s.RealX1 = h.PlaceX1;
  s.RealY2 = h.PlaceY2;
  s.RealX2 = h.PlaceX2;
  Summary = std::move(s);
  return true;
}

bool ParseTiledSummary(std::span<const std::uint8_t> Bytes, TRasterSummary& Summary) {
  if (Bytes.size() < 6 || std::memcmp(Bytes.data(), tvn::kMagic, 4) != 0) return false;
  const std::size_t length = std::min<std::size_t>({Word16(Bytes, tvn::hdr::Length), tvn::kHeaderSize, Bytes.size()});
  // Only length bytes are copied into this zeroed area, so fields beyond the stated length are
  // decoded from zeros.
  std::array<std::uint8_t, tvn::kHeaderSize> area{};
  std::copy_n(Bytes.begin(), length, area.begin());
  const tvn::TTvnHeader h = tvn::DecodeHeader(area);
  TRasterSummary s;
  s.Title = h.Name;
  s.Remarks = h.Remarks;
  s.Width = static_cast<std::int32_t>(h.Width);
  s.Height = static_cast<std::int32_t>(h.Height);
  s.FrameY1 = h.Y1;
  s.FrameX1 = h.X1;
  s.FrameY2 = h.Y2;
  s.FrameX2 = h.X2;
  s.RealY1 = h.RealY1;
  s.RealX1 = h.RealX1;
  s.RealY2 = h.RealY2;
  s.RealX2 = h.RealX2;
  Summary = std::move(s);
  return true;
}

}  // namespace

bool ParseCatalogueLine(std::string_view Text, TCatalogueLine& Line) {
  std::size_t pos = 0;
  std::array<double, 4> v{};
  for (double& number : v)
    if (!WordToNumber(NextWord(Text, pos), number)) return false;
  // The path is the rest of the line, trimmed: it may hold blanks.
  const std::string_view path = TrimBlanks(Text.substr(pos));
  if (path.empty()) return false;
  // Line is set only here, once all parts hold: "0 0 10 20 my maps/a.tvn" gives X2 10, Y2 20 and
  // the path "my maps/a.tvn".
  Line = TCatalogueLine{v[0], v[1], v[2], v[3], std::string(path)};
  return true;
}

std::string FormatCatalogueLine(const TCatalogueLine& Line) {
  char numbers[4 * 64];
  std::snprintf(numbers, sizeof numbers, "%12.2f%12.2f%12.2f%12.2f", Line.X1, Line.Y1, Line.X2, Line.Y2);
  // The blank keeps the path apart from the last number; ParseCatalogueLine trims it off again.
  return std::string(numbers) + " " + Line.Path;
}

std::vector<TCatalogueLine> ParseCatalogue(std::string_view Bytes) {
  std::vector<TCatalogueLine> lines;
  std::string_view line;
  while (NextLine(Bytes, line)) {
    TCatalogueLine entry;
    // A line that does not parse is left out, so an index in the result need not match the line
    // number in the file.
    if (ParseCatalogueLine(platform::Cp1250ToUtf8(line), entry)) lines.push_back(std::move(entry));
  }
  return lines;
}

bool ReadCatalogueFile(const std::string& Path, std::vector<TCatalogueLine>& Lines) {
  std::string bytes;
  if (platform::ReadSmallFile(platform::ResolvePath(Path), kMaxCatalogueBytes, bytes) != platform::TSmallFileRead::Read)
    return false;
  Lines = ParseCatalogue(bytes);
  return true;
}

std::string CatalogueBytes(const std::vector<TCatalogueLine>& Lines) {
  std::string bytes;
  // The last line gets its CR LF too; AppendCatalogueLine relies on it, as it writes straight
  // after the last byte.
  for (const TCatalogueLine& line : Lines) bytes += platform::Utf8ToCp1250(FormatCatalogueLine(line)) + "\r\n";
  return bytes;
}

std::string CataloguePathKey(std::string_view Path) {
  std::error_code error;
  // Makes paths comparable as text: "maps/../a.tvn" and "A.TVN" give one key under the same
  // current directory. The normalizing works on the names alone and follows no links.
  std::filesystem::path path = std::filesystem::absolute(platform::ResolvePath(Path), error);
  if (error) path = platform::ResolvePath(Path);
  return platform::UpperCase(path.lexically_normal().string());
}

bool RewriteCatalogueFile(const std::string& Path, const std::vector<TCatalogueLine>& Lines, std::uint32_t& Code) {
  Code = 0;
  return platform::ReplaceSharedFile(Path, CatalogueBytes(Lines), "~cnf", Code);
}

bool AppendCatalogueLine(const std::string& Path, const TCatalogueLine& Line, std::uint32_t& Code) {
  Code = 0;
  const std::string bytes = CatalogueBytes({Line});
  platform::File file;
  bool ok = file.Open(platform::ResolvePath(Path), platform::FileAccess::Write, platform::FileShare::DenyWrite);
  // Only a missing file is created; another failure to open, such as a sharing conflict, ends in
  // the error return below.
  if (!ok && platform::LastError() == platform::kErrorFileNotFound)
    ok = file.Open(platform::ResolvePath(Path), platform::FileAccess::Write, platform::FileShare::DenyWrite,
                   platform::FileCreation::CreateNew);
  if (ok) {
    // Other writers are denied while the file is open, so the end found here stays the end until
    // the bytes are written.
    const std::int64_t end = file.Size();
    ok = end >= 0 && file.WriteAt(static_cast<std::uint64_t>(end), bytes.data(), bytes.size()) ==
                         static_cast<std::int64_t>(bytes.size());
  }
  if (!ok) {
    Code = platform::LastError();
    return false;
  }
  if (!file.Close()) {
    Code = platform::LastError();
    return false;
  }
  return true;
}

TRasterFileKind RasterFileKindOf(std::string_view FileName) {
  const std::string ext = UpperAsciiText(platform::ExtractFileExt(FileName));
  if (ext == ".TVR") return TRasterFileKind::Old;
  if (ext == ".TVN") return TRasterFileKind::Tiled;
  return TRasterFileKind::None;
}

bool ParseRasterSummary(TRasterFileKind Kind, std::span<const std::uint8_t> Bytes, TRasterSummary& Summary) {
  switch (Kind) {
    case TRasterFileKind::Old: return ParseOldSummary(Bytes, Summary);
    case TRasterFileKind::Tiled: return ParseTiledSummary(Bytes, Summary);
    case TRasterFileKind::None: break;
  }
  return false;
}

bool ReadRasterSummary(const std::string& Path, TRasterSummary& Summary) {
  const TRasterFileKind kind = RasterFileKindOf(Path);
  if (kind == TRasterFileKind::None) return false;
  std::ifstream file(platform::ResolvePath(Path), std::ios::binary);
  if (!file) return false;
  // One buffer serves both kinds, so it takes the larger header size.
  std::array<std::uint8_t, std::max<std::size_t>(tvr::kHeaderSize, tvn::kHeaderSize)> head{};
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer ends the read early, which is no error here: the parsers get
  // the bytes that arrived and check the count themselves.
  const auto got = static_cast<std::size_t>(file.gcount());
  return ParseRasterSummary(kind, std::span<const std::uint8_t>(head.data(), got), Summary);
}

}  // namespace rastercat
