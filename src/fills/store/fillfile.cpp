/*
 * Converts between the bytes of a fill file and TFillFileContent. ReadFillFile takes the header,
 * then the two tables, then walks the polygon records, where the end of one record's points is the
 * start of the next record. TFillFileWriter goes the other way: Begin lays down header and tables
 * in a fresh buffer and AddPolygon appends to it, so Begin has to come first. Field positions are
 * literal numbers in both the reader and the writer and must change in both together.
 */
#include "fills/store/fillfile.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"

namespace {

// A string field of capacity N at P: the length byte (at most N counts) and
// the characters, code page 1250.
std::string GetText(const std::uint8_t* p, std::size_t n) {
  // The stored length is not relied on: a length byte of 200 in the title field gives 99
  // characters, so the read stays inside the field.
  const std::size_t len = std::min<std::size_t>(p[0], n);
  return platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), len));
}

// Writes Text (UTF-8) cut to N code-page characters into the N + 1 zeroed
// bytes at P.
void PutText(std::uint8_t* p, std::size_t n, std::string_view text) {
  // Converted before the cut: in the code page a character is one byte, so cutting cannot split a
  // UTF-8 sequence.
  const std::string bytes = platform::Utf8ToCp1250(text);
  const std::size_t len = std::min(bytes.size(), n);
  p[0] = static_cast<std::uint8_t>(len);
  std::memcpy(p + 1, bytes.data(), len);
}

[[noreturn]] void Refuse(const char* what) {
  throw EFillFileError(std::string("Błędna struktura pliku ze szrafurą: ") + what);
}

// Whether Length bytes at Offset lie within a file of Size bytes.
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // The order matters: the first test keeps the subtraction from wrapping, and offset + length is
  // never formed. With size 100, offset 90 and length 20, 20 is compared with 10 and refused.
  return offset <= size && length <= size - offset;
}

// Writes the values in the order given, because the header stores X before Y and a polygon record
// Y before X.
void PutExtent(std::uint8_t* p, double a, double b, double c, double d) {
  PutF64(p, a);
  PutF64(p + 8, b);
  PutF64(p + 16, c);
  PutF64(p + 24, d);
}

}  // namespace

bool HasFillMagic(std::span<const std::uint8_t> Bytes) {
  return Bytes.size() >= 4 && std::memcmp(Bytes.data(), kFillMagic, 4) == 0;
}

TFillHeader ReadFillHeader(std::span<const std::uint8_t> Bytes) {
  if (!HasFillMagic(Bytes)) Refuse("brak znacznika TVS2");
  std::uint8_t h[kFillHeaderLength] = {};
  // The first 8 bytes give the lengths; the header is then read with at most
  // 160 bytes, a shorter one leaving the later fields zero.
  std::memcpy(h, Bytes.data(), std::min<std::size_t>(Bytes.size(), 8));
  // A stored length of 200 reads 160 bytes, one of 140 reads title and extent and leaves the table
  // offsets zero, and one of 4 still reads the first 8 bytes.
  const std::size_t length = std::min<std::size_t>(GetU16(h + 4), kFillHeaderLength);
  std::memcpy(h, Bytes.data(), std::min(Bytes.size(), std::max<std::size_t>(length, 8)));
  TFillHeader r;
  r.HeaderLength = GetU16(h + 4);
  r.RecordLength = GetU16(h + 6);
  r.Title = GetText(h + 8, kFillTitleLength);
  r.Extent = TExtent{GetF64(h + 108), GetF64(h + 116), GetF64(h + 124), GetF64(h + 132)};
  r.PaletteOffset = GetU32(h + 140);
  r.PaletteLength = GetU32(h + 144);
  r.StyleOffset = GetU32(h + 148);
  r.StyleLength = GetU32(h + 152);
  r.FirstPolygon = GetU32(h + 156);
  return r;
}

void ReadFillTables(std::span<const std::uint8_t> Bytes, const TFillHeader& Header,
                    std::vector<TFillPaletteEntry>& Palette, std::vector<std::int32_t>& Styles) {
  if (!HasFillMagic(Bytes)) Refuse("brak znacznika TVS2");
  // Emptied before the range checks, so a table outside the file leaves both vectors empty rather
  // than with old entries.
  Palette.clear();
  Styles.clear();
  // Longer tables than a set can hold are cut; what is read must lie within
  // the file.
  const std::uint64_t paletteBytes =
      std::min<std::uint64_t>(Header.PaletteLength, std::uint64_t{kFillColourSlots} * kFillPaletteEntryLength);
  // The cut comes before the range check: a table of 40 styles (160 bytes) counts as 128 bytes,
  // and just those must lie within the file.
  const std::uint64_t styleBytes =
      std::min<std::uint64_t>(Header.StyleLength, std::uint64_t{kFillStyleSlots} * kFillStyleEntryLength);
  if (!Within(Header.PaletteOffset, paletteBytes, Bytes.size())) Refuse("paleta kolorów poza plikiem");
  if (!Within(Header.StyleOffset, styleBytes, Bytes.size())) Refuse("paleta stylów poza plikiem");
  const std::uint8_t* p = Bytes.data() + Header.PaletteOffset;
  // The division drops an incomplete last entry: 200 palette bytes give two entries of 84, and the
  // remaining 32 are ignored.
  for (std::uint64_t k = 0; k < paletteBytes / kFillPaletteEntryLength; ++k, p += kFillPaletteEntryLength)
    Palette.push_back({GetU32(p), GetText(p + 4, kFillColourDescriptionLength)});
  p = Bytes.data() + Header.StyleOffset;
  for (std::uint64_t k = 0; k < styleBytes / kFillStyleEntryLength; ++k, p += kFillStyleEntryLength)
    Styles.push_back(GetI32(p));
}

void ReadFillFile(std::span<const std::uint8_t> Bytes, TFillFileContent& Content) {
  // The caller's content is emptied first and replaced at the very end; a refusal in between
  // throws away the local copy.
  Content = TFillFileContent{};
  TFillFileContent c;
  c.Header = ReadFillHeader(Bytes);
  if (c.Header.RecordLength < kFillRecordLength) Refuse("za krótki rekord wielokąta");
  ReadFillTables(Bytes, c.Header, c.Palette, c.Styles);
  const std::uint64_t size = Bytes.size();
  std::uint64_t pos = c.Header.FirstPolygon;
  // A start equal to the file size is valid and means a file without polygons.
  if (pos > size) Refuse("początek wielokątów poza plikiem");
  while (pos < size) {
    if (!Within(pos, kFillRecordLength, size)) Refuse("niepełny rekord wielokąta");
    const std::uint8_t* r = Bytes.data() + pos;
    // Held in 64 bits so that points + count * 16 below cannot overflow.
    const std::uint64_t count = GetU32(r + 36);
    const std::uint64_t points = GetU32(r + 40);
    // The points lie after their record and within the file, so every
    // record starts past the one before.
    if (points < pos + kFillRecordLength || count > (size - std::min(points, size)) / kFillPointLength)
      Refuse("punkty wielokąta poza plikiem");
    TFillPolygonRecord poly;
    poly.PaletteIndex = GetU16(r);
    poly.StyleIndex = GetU16(r + 2);
    poly.Extent = TPolygonExtent{GetF64(r + 4), GetF64(r + 12), GetF64(r + 20), GetF64(r + 28)};
    poly.Description = GetText(r + 44, kFillPolygonDescriptionLength);
    // The check above bounds count by the bytes left in the file, so a false count cannot cause a
    // huge allocation.
    poly.Points.resize(static_cast<std::size_t>(count));
    const std::uint8_t* q = Bytes.data() + points;
    for (auto& pt : poly.Points) {
      pt.Y = GetF64(q);
      pt.X = GetF64(q + 8);
      q += kFillPointLength;
    }
    c.Polygons.push_back(std::move(poly));
    // A record at 332 with 3 points at 413 puts the next record at 413 + 48 = 461.
    pos = points + count * kFillPointLength;
  }
  Content = std::move(c);
}

void TFillFileWriter::Begin(std::string_view Title, const TExtent& Extent,
                            std::span<const TFillPaletteEntry> Palette, std::span<const std::int32_t> Styles) {
  if (Palette.size() > static_cast<std::size_t>(kFillColourSlots) ||
      Styles.size() > static_cast<std::size_t>(kFillStyleSlots))
    throw EInternalError("TFillFileWriter.Begin: za duża paleta");
  // Two colours and three styles take 168 and 12 bytes, which puts the first polygon at 160 + 168
  // + 12 = 340.
  const std::uint32_t paletteLength = static_cast<std::uint32_t>(Palette.size()) * kFillPaletteEntryLength;
  const std::uint32_t styleLength = static_cast<std::uint32_t>(Styles.size()) * kFillStyleEntryLength;
  // Drops whatever an earlier Begin wrote. The zero fill also supplies the padding that PutText
  // leaves untouched.
  bytes_.assign(kFillHeaderLength + paletteLength + styleLength, '\0');
  auto* h = reinterpret_cast<std::uint8_t*>(bytes_.data());
  std::memcpy(h, kFillMagic, 4);
  PutU16(h + 4, kFillHeaderLength);
  PutU16(h + 6, kFillRecordLength);
  PutText(h + 8, kFillTitleLength, Title);
  PutExtent(h + 108, Extent.MinX, Extent.MaxX, Extent.MinY, Extent.MaxY);
  PutU32(h + 140, kFillHeaderLength);
  PutU32(h + 144, paletteLength);
  PutU32(h + 148, kFillHeaderLength + paletteLength);
  PutU32(h + 152, styleLength);
  PutU32(h + 156, kFillHeaderLength + paletteLength + styleLength);
  std::uint8_t* p = h + kFillHeaderLength;
  for (const TFillPaletteEntry& e : Palette) {
    PutU32(p, e.Colour);
    PutText(p + 4, kFillColourDescriptionLength, e.Description);
    p += kFillPaletteEntryLength;
  }
  for (std::int32_t s : Styles) {
    PutI32(p, s);
    p += kFillStyleEntryLength;
  }
}

void TFillFileWriter::AddPolygon(std::uint16_t PaletteIndex, std::uint16_t StyleIndex,
                                 const TPolygonExtent& Extent, std::span<const TFillPoint> Points,
                                 std::string_view Description) {
  const std::size_t at = bytes_.size();
  const std::uint64_t pointsAt = at + kFillRecordLength;
  // Offsets and counts are 32-bit fields.
  if (pointsAt + std::uint64_t{Points.size()} * kFillPointLength > 0xFFFFFFFFu)
    throw EInOutError("Plik ze szrafurą przekracza 4 GB");
  bytes_.resize(at + kFillRecordLength + Points.size() * kFillPointLength, '\0');
  // Taken after the resize, which may move the buffer; a pointer from before it would dangle. The
  // size check stands before the resize, so a refused polygon leaves the buffer as it was.
  auto* r = reinterpret_cast<std::uint8_t*>(bytes_.data()) + at;
  PutU16(r, PaletteIndex);
  PutU16(r + 2, StyleIndex);
  PutExtent(r + 4, Extent.MinY, Extent.MaxY, Extent.MinX, Extent.MaxX);
  PutU32(r + 36, static_cast<std::uint32_t>(Points.size()));
  PutU32(r + 40, static_cast<std::uint32_t>(pointsAt));
  PutText(r + 44, kFillPolygonDescriptionLength, Description);
  std::uint8_t* q = r + kFillRecordLength;
  for (const TFillPoint& pt : Points) {
    PutF64(q, pt.Y);
    PutF64(q + 8, pt.X);
    q += kFillPointLength;
  }
}

// Only the title and extent of Content.Header are used; Begin computes the lengths and offsets
// anew from the tables.
std::string WriteFillFile(const TFillFileContent& Content) {
  TFillFileWriter w;
  w.Begin(Content.Header.Title, Content.Header.Extent, Content.Palette, Content.Styles);
  for (const TFillPolygonRecord& p : Content.Polygons)
    w.AddPolygon(p.PaletteIndex, p.StyleIndex, p.Extent, p.Points, p.Description);
  return w.TakeBytes();
}

std::string DfaFileName(std::string_view FillFileName) {
  const std::size_t slash = FillFileName.find_last_of("\\/");
  const std::size_t dot = FillFileName.rfind('.');
  // A dot before the last separator belongs to a folder: "maps.v2\area" becomes
  // "maps.v2\area.dfa", while "area.old.tvs" becomes "area.old.dfa".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(FillFileName) + ".dfa";
  return std::string(FillFileName.substr(0, dot)) + ".dfa";
}
