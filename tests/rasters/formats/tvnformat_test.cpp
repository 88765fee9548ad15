/*
 * Checks the reader and writer of tiled raster files: a 236-byte header, an optional block that
 * depends on the raster's kind, and a chain of levels, each with a record, a tile table and tile
 * data. HandFile builds such files from plain offsets without using the writer, and Read runs them
 * through the reader from memory; most cases then spoil one field and expect a certain fault.
 * Other tests compare an encoded header with bytes laid out by hand, and write, read and write
 * again each kind of raster. The last one goes through a real file and makes a write fail.
 */
#include "rasters/formats/tvnformat.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "common/scratch_folder.h"
#include "foundation/storage/bytes.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"

namespace {

using tvn::TTvnFault;
using Bytes = std::vector<std::uint8_t>;

// A file made by hand, not by the writer: header, one level record at 236,
// its table and one byte of data per tile. Offsets are written as numbers
// so that the reader's own constants are checked against them.
struct HandFile {
  Bytes bytes;
  std::uint32_t tiles = 0;

  HandFile(std::uint32_t width, std::uint32_t height, std::uint16_t side, std::uint8_t bits = 1,
           std::uint8_t compression = 1) {
    // Fields not set here stay zero, among them the offsets of the palette and the kind's block,
    // so a file from this constructor has neither.
    bytes.assign(236, 0);
    std::memcpy(bytes.data(), "TVC2", 4);
    PutU16(&bytes[4], 236);
    PutU32(&bytes[128], width);
    PutU32(&bytes[132], height);
    bytes[136] = bits;
    bytes[137] = compression;
    PutU16(&bytes[138], side);
    PutU32(&bytes[228], 236);
    // Tiles needed to cover the width, rounded up: 32 at side 16 gives 31 / 16 + 1 = 2 and 33
    // gives 3. Width, height and side must be at least 1, as 0 - 1 wraps around in unsigned
    // numbers and a side of 0 divides by zero.
    const std::uint32_t across = (width - 1) / side + 1;
    const std::uint32_t down = (height - 1) / side + 1;
    tiles = across * down;
    // The record starts right behind the header, at the 236 stored in the level offset above.
    AddLevel(236, width, height, tiles);
  }

  // A level record at Offset (the end of the file) with n one-byte tiles.
  void AddLevel(std::uint32_t offset, std::uint32_t width, std::uint32_t height, std::uint32_t n) {
    // Room for the 22-byte record, n + 1 table entries of four bytes and n bytes of data. With one
    // tile at 236 the file ends at 236 + 22 + 8 + 1 = 267. An offset before the end of the file
    // would cut off what is there.
    bytes.resize(offset + 22 + 4 * (n + 1) + n, 0);
    // Taken after the resize, which may move the bytes and leave an earlier pointer dangling.
    std::uint8_t* r = &bytes[offset];
    PutU16(r, 22);
    PutU32(r + 2, width);
    PutU32(r + 6, height);
    // The record gives the places of the table and of the data as offsets in the file, not
    // relative to the record.
    PutU32(r + 10, offset + 22);
    PutU32(r + 14, offset + 22 + 4 * (n + 1));
    // Zero for the next record ends the chain; a test that wants two levels writes the second
    // one's offset here itself.
    PutU32(r + 18, 0);
    // Entry i is where tile i starts in the data, and the extra last entry is the whole length.
    // With one byte per tile the table is simply 0, 1, ..., n.
    for (std::uint32_t i = 0; i <= n; ++i) PutU32(&bytes[offset + 22 + 4 * i], i);
    for (std::uint32_t i = 0; i < n; ++i) bytes[offset + 22 + 4 * (n + 1) + i] = static_cast<std::uint8_t>(i);
  }
  // Place of table entry i in the first level only; entry 2 is at 236 + 22 + 8 = 266.
  std::uint32_t TableAt(std::uint32_t i) const { return 236 + 22 + 4 * i; }
};

struct ReadResult {
  TTvnFault fault;
  tvn::TTvnFile file;
};

ReadResult Read(const Bytes& bytes) {
  tvn::TMemorySource source(bytes);
  ReadResult r;
  // The fault is kept beside the file, so a test can check the fault first and look at the fields
  // only when there is none.
  r.fault = tvn::ReadTvnFile(source, r.file);
  return r;
}

struct FormatCase {
  const char* name;
  // A function and not ready bytes, so each case can build a file and then change single fields in
  // it.
  std::function<Bytes()> make;
  TTvnFault fault;
  std::vector<std::uint32_t> tilesPerLevel;  // when read
};

TEST(TvnFormat, HandMadeFilesReadAsTheLayoutSays) {
  const std::vector<FormatCase> cases = {
      {"one pixel: one tile, table 0 and its length", [] { return HandFile(1, 1, 16).bytes; }, TTvnFault::None,
       {1}},
      {"width a multiple of the side", [] { return HandFile(32, 16, 16).bytes; }, TTvnFault::None, {2}},
      {"one pixel more: a whole column more", [] { return HandFile(33, 16, 16).bytes; }, TTvnFault::None, {3}},
      {"header length 300 reads 236",
       [] {
         HandFile f(20, 20, 16);
         // A stated length above the known header must not shift the fields or make the reader
         // take more than it knows; 20 pixels at side 16 still give 2 x 2 tiles.
         PutU16(&f.bytes[4], 300);
         return f.bytes;
       },
       TTvnFault::None, {4}},
      {"record length above 22 reads 22",
       [] {
         HandFile f(16, 16, 16);
         PutU16(&f.bytes[236], 400);
         return f.bytes;
       },
       TTvnFault::None, {1}},
      {"record length 18 leaves next zero",
       [] {
         HandFile f(16, 16, 16);
         const auto second = static_cast<std::uint32_t>(f.bytes.size());
         f.AddLevel(second, 8, 8, 1);
         // A valid link to a second level is stored first, and the length of 18 then ends the
         // record just before it. The link must be ignored, so one level is read, not two.
         PutU32(&f.bytes[236 + 18], second);
         PutU16(&f.bytes[236], 18);
         return f.bytes;
       },
       TTvnFault::None, {1}},
      {"next 0 ends the chain with data after it",
       [] {
         HandFile f(16, 16, 16);
         // The second level is well formed but nothing points to it, so it must not be found by
         // reading on from the first.
         f.AddLevel(static_cast<std::uint32_t>(f.bytes.size()), 8, 8, 1);
         return f.bytes;
       },
       TTvnFault::None, {1}},
      {"two levels chained",
       [] {
         HandFile f(40, 40, 16);
         const auto second = static_cast<std::uint32_t>(f.bytes.size());
         // At side 16, 40 x 40 pixels take 3 x 3 = 9 tiles and 20 x 20 take 2 x 2 = 4. The link at
         // byte 18 of the first record joins the two.
         f.AddLevel(second, 20, 20, 4);
         PutU32(&f.bytes[236 + 18], second);
         return f.bytes;
       },
       TTvnFault::None, {9, 4}},
      {"no magic", [] { Bytes b = HandFile(1, 1, 16).bytes; b[3] = '1'; return b; }, TTvnFault::BadStructure, {}},
      {"five bytes", [] { return Bytes{'T', 'V', 'C', '2', 236}; }, TTvnFault::BadStructure, {}},
      {"compression 3", [] { return HandFile(1, 1, 16, 1, 3).bytes; }, TTvnFault::UnknownCompression, {}},
      {"4 bits per pixel", [] { return HandFile(1, 1, 16, 4, 1).bytes; }, TTvnFault::BadBitsPerPixel, {}},
      // The faults mended: nothing past the end, no unchecked count.
      {"side 0", [] { Bytes b = HandFile(1, 1, 16).bytes; PutU16(&b[138], 0); return b; }, TTvnFault::BadStructure,
       {}},
      {"side 8: one-bit rows of one byte", [] { Bytes b = HandFile(1, 1, 16).bytes; PutU16(&b[138], 8); return b; },
       TTvnFault::BadStructure, {}},
      {"side 32768", [] { Bytes b = HandFile(1, 1, 16).bytes; PutU16(&b[138], 32768); return b; },
       TTvnFault::BadStructure, {}},
      {"side 48, not a power of two",
       [] { Bytes b = HandFile(1, 1, 16).bytes; PutU16(&b[138], 48); return b; }, TTvnFault::BadStructure, {}},
      {"table entry past the file",
       [] {
         HandFile f(32, 16, 16);
         // Entry 2 is the end of the second tile, so its data would reach far past the end of the
         // file.
         PutU32(&f.bytes[f.TableAt(2)], 1000);
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
      {"decreasing table",
       [] {
         HandFile f(48, 16, 16);
         // The table becomes 0, 2, 1, 3. Each entry lies within the data, but the second tile
         // would start at 2 and end at 1, a negative length.
         PutU32(&f.bytes[f.TableAt(1)], 2);
         PutU32(&f.bytes[f.TableAt(2)], 1);
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
      {"chain that loops",
       [] {
         HandFile f(16, 16, 16);
         // The only record names itself as the next one; a reader that just followed the links
         // would not finish.
         PutU32(&f.bytes[236 + 18], 236);
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
      {"tile count other than width, height and side give",
       [] {
         HandFile f(16, 16, 16);
         PutU32(&f.bytes[236 + 2], 17);  // two tiles, the table holds one
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
      {"table beyond the file",
       [] {
         HandFile f(16, 16, 16);
         // Each side needs 2^27 tiles of 16 pixels, 2^54 together. In 32 bits that product wraps
         // to 0, so the count must be worked out in a wider type before it is compared with the
         // file's size.
         PutU32(&f.bytes[236 + 2], 0x7FFFFFFF);
         PutU32(&f.bytes[236 + 6], 0x7FFFFFFF);
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
      {"level of width 0",
       [] {
         HandFile f(16, 16, 16);
         PutU32(&f.bytes[236 + 2], 0);
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
      {"record past the end",
       [] {
         HandFile f(16, 16, 16);
         // The header itself points past the end, so the fault must be found before the first
         // record is read.
         PutU32(&f.bytes[228], 100000);
         return f.bytes;
       },
       TTvnFault::BadStructure, {}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = Read(c.make());
    EXPECT_EQ(r.fault, c.fault);
    // A refused file has no levels to compare, so such a case ends with the fault.
    if (c.fault != TTvnFault::None) continue;
    ASSERT_EQ(r.file.Levels.size(), c.tilesPerLevel.size());
    for (std::size_t i = 0; i < c.tilesPerLevel.size(); ++i) {
      const tvn::TTvnLevel& level = r.file.Levels[i];
      ASSERT_EQ(level.Table.size(), c.tilesPerLevel[i] + 1);
      EXPECT_EQ(level.Table.front(), 0u);
      EXPECT_EQ(level.DataLength(), c.tilesPerLevel[i]);
      // The last tile lies between the last two table entries, so its span shows that the closing
      // entry is used as an end.
      EXPECT_EQ(tvn::TileSpan(level, c.tilesPerLevel[i] - 1).size(), 1u);
    }
  }
}

TEST(TvnFormat, ShortHeaderReadsZerosBeyondItsLength) {
  HandFile f(16, 16, 16);
  // The width is at byte 128 and the level offset at 228, both after the stated 100 bytes,
  // although the file does hold values there.
  PutU16(&f.bytes[4], 100);
  tvn::TMemorySource source(f.bytes);
  tvn::TTvnHeader h;
  // Compression and everything after byte 100 read as 0.
  EXPECT_EQ(tvn::ReadHeader(source, h), TTvnFault::UnknownCompression);
  // The length is reported as the file states it, and the header is filled in even though a fault
  // comes back.
  EXPECT_EQ(h.HeaderLength, 100);
  EXPECT_EQ(h.Width, 0u);
  EXPECT_EQ(h.LevelOffset, 0u);
}

TEST(TvnFormat, KindsAndTheirBlocks) {
  EXPECT_EQ(tvn::KindOf(1, 2), tvn::TRasterKind::Mono);
  // With 8 bits the compression decides the kind: code 1 is a colour raster with a palette, codes
  // 2 and 10 a descriptive one.
  EXPECT_EQ(tvn::KindOf(8, 1), tvn::TRasterKind::Color);
  EXPECT_EQ(tvn::KindOf(8, 2), tvn::TRasterKind::Descriptive);
  EXPECT_EQ(tvn::KindOf(8, 10), tvn::TRasterKind::Descriptive);
  EXPECT_EQ(tvn::KindOf(24, 10), tvn::TRasterKind::TrueColor);

  // 8 bits with compression 2 is descriptive: without its block offset the
  // block cannot be read.
  HandFile desc(16, 16, 16, 8, 2);
  EXPECT_EQ(Read(desc.bytes).fault, TTvnFault::BlockRead);
  HandFile color(16, 16, 16, 8, 1);
  // The palette offset is 0 here. A colour raster cannot do without its palette, so this is a
  // fault, and a different one from the missing descriptive block.
  EXPECT_EQ(Read(color.bytes).fault, TTvnFault::PaletteRead);
  // A true-colour file without its block reads with corrections off.
  HandFile trueColor(16, 16, 16, 24, 2);
  const ReadResult r = Read(trueColor.bytes);
  ASSERT_EQ(r.fault, TTvnFault::None);
  ASSERT_TRUE(std::holds_alternative<tvn::TColorCorrectionBlock>(r.file.Block));
  EXPECT_EQ(std::get<tvn::TColorCorrectionBlock>(r.file.Block).Active, 0);

  // A palette of 300 entries is refused; one of 256 read, its entries past
  // the end of the file as zeros.
  for (const std::uint16_t count : {std::uint16_t{300}, std::uint16_t{256}}) {
    HandFile pal(16, 16, 16, 8, 1);
    const auto at = static_cast<std::uint32_t>(pal.bytes.size());
    // Space for the 8-byte head of the palette and only 112 bytes of entries. The display colour
    // alone takes four bytes per entry, so 256 entries would need more than 1024.
    pal.bytes.resize(at + 8 + 112, 0);
    PutU16(&pal.bytes[at], 8);
    // The head holds its own length, the number of entries and the offset of the first entry,
    // which here follows at once.
    PutU16(&pal.bytes[at + 2], count);
    PutU32(&pal.bytes[at + 4], at + 8);
    PutU32(&pal.bytes[at + 8], 0x00112233);
    // The header's palette offset is what leads the reader to the block; without it the result
    // would be PaletteRead again.
    PutU32(&pal.bytes[224], at);
    const ReadResult p = Read(pal.bytes);
    if (count == 300) {
      EXPECT_EQ(p.fault, TTvnFault::BadStructure);
    } else {
      ASSERT_EQ(p.fault, TTvnFault::None);
      const auto& entries = std::get<tvn::TPaletteBlock>(p.file.Block).Entries;
      ASSERT_EQ(entries.size(), 256u);
      EXPECT_EQ(entries[0].DisplayColor, 0x00112233u);
      // An entry wholly beyond the end of the file must equal one with its default values.
      EXPECT_EQ(entries[255], tvn::TColorEntry{});
    }
  }
}

TEST(TvnFormat, FaultMessages) {
  EXPECT_EQ(tvn::TvnFaultMessage(TTvnFault::BadStructure, "a.tvn"), "Błędna struktura pliku: a.tvn");
  EXPECT_EQ(tvn::TvnFaultMessage(TTvnFault::UnknownCompression, "a.tvn"), "Nieznany typ kompresji rastra: a.tvn");
  EXPECT_EQ(tvn::TvnFaultMessage(TTvnFault::BadBitsPerPixel, "a.tvn"),
            "Nieodpowiednia ilość kolorów rastra: a.tvn");
  EXPECT_EQ(tvn::TvnFaultMessage(TTvnFault::CannotRead, "a.tvn"), "Nie można odczytać pliku: a.tvn");
  // The messages for the two block faults leave out the file's name, although it is passed in.
  EXPECT_EQ(tvn::TvnFaultMessage(TTvnFault::PaletteRead, "a.tvn"), "Błąd podczas odczytu palety kolorów rastra");
  EXPECT_EQ(tvn::TvnFaultMessage(TTvnFault::BlockRead, "a.tvn"), "Błąd podczas odczytu nagłówka rastra");
}

// A header with every field set, written and compared with bytes laid out
// by hand.
TEST(TvnFormat, KnownHeaderBytes) {
  tvn::TTvnHeader h;
  h.Name = "ABC";
  // Four letters that take six bytes in UTF-8 but four in code page 1250, so the length byte
  // expected below is 4.
  h.Remarks = "łąka";
  h.Width = 0x01020304;
  h.Height = 5;
  h.BitsPerPixel = 24;
  h.Compression = 2;
  h.TileSide = 128;
  h.Y1 = 1.0;
  h.RealX2 = -2.0;
  h.Resolution = 300;
  h.Acquisition = 3;
  h.FitKind = 6;
  h.Date = 0xAABBCCDD;
  h.Quality = -1.0;
  h.Generalization = 0.5f;
  h.PaletteOffset = 7;
  h.LevelOffset = 1007;
  h.BlockOffset = 236;
  Bytes expected(236, 0);
  // Writes over part of the zeros prepared above. What is not written stays zero, so the
  // comparison also demands zeros in the unused ends of the texts and in fields left at 0.
  const auto put = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(0, {'T', 'V', 'C', '2', 236, 0});
  // Each text has a length byte in front. The name starts at 6 and the remarks at 57, which leaves
  // 50 characters for the name.
  put(6, {3, 'A', 'B', 'C'});
  put(57, {4, 0xB3, 0xB9, 'k', 'a'});  // code page 1250
  // Numbers are stored low byte first. After width and height come the bits and the compression
  // with one byte each, then the side in two.
  put(128, {4, 3, 2, 1, 5, 0, 0, 0, 24, 2, 128, 0});
  put(140, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});       // Y1 = 1.0
  // The eight corner values take eight bytes each from 140 on, so the last one starts at 140 + 7 *
  // 8 = 196.
  put(196, {0, 0, 0, 0, 0, 0, 0, 0xC0});          // RZECZX2 = -2.0
  // The resolution 300 is 0x012C, followed by one byte each for the acquisition and the fit and
  // four for the date.
  put(204, {0x2C, 0x01, 3, 6, 0xDD, 0xCC, 0xBB, 0xAA});
  put(212, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF});       // -1.0
  put(220, {0, 0, 0, 0x3F});                      // 0.5f
  // The offsets of the palette, the levels and the block, in this order; 1007 is 0x03EF.
  put(224, {7, 0, 0, 0, 0xEF, 3, 0, 0, 236, 0, 0, 0});
  const auto written = tvn::EncodeHeader(h);
  EXPECT_EQ(Bytes(written.begin(), written.end()), expected);
  EXPECT_EQ(tvn::DecodeHeader(written), h);
}

// A file of each kind written, read and written again gives the same bytes;
// the fields read are those written.
TEST(TvnFormat, WriteReadWriteGivesTheSameBytes) {
  tvn::TTileCoders coders;
  tvn::TPaletteBlock palette;
  for (int i = 0; i < 3; ++i)
    palette.Entries.push_back({0x10203u * static_cast<std::uint32_t>(i), 0xFFu, "kolor żółty " + std::to_string(i),
                               static_cast<std::uint8_t>(i == 1), 77u});
  tvn::TColorCorrectionBlock correction;
  correction.Active = 1;
  // A falling table, 255 down to 0, so that entries lost, moved or reversed would be noticed.
  for (int i = 0; i < 256; ++i) correction.Red[i] = static_cast<std::uint8_t>(255 - i);
  tvn::TDescriptiveBlock descriptive;
  descriptive.PixelSize = 0.5;
  descriptive.ValueResolution = 0.01;
  descriptive.Smallest = -3;
  descriptive.Largest = 1e300;
  descriptive.PaletteFile = "teren.rcd";
  descriptive.PaletteName = "wysokości";
  struct Kind {
    std::uint8_t bits, compression;
    tvn::TKindBlock block;
  };
  const std::vector<Kind> kinds = {{1, 1, std::monostate{}}, {8, 1, palette}, {8, 10, descriptive},
                                   {24, 2, correction}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.bits));
    tvn::TTvnHeader h;
    h.Name = "7.125.30.25.3.1 opis";
    h.BitsPerPixel = k.bits;
    h.Compression = k.compression;
    h.TileSide = 16;
    h.Width = 40;
    h.Height = 20;
    std::vector<tvn::TTvnLevel> levels;
    // Two levels, 40 x 20 and 20 x 10, so the writer has to link the first record to the second.
    for (std::uint32_t w : {40u, 20u}) {
      const std::uint32_t height = w / 2;
      tvn::TLevelBuilder builder(w, height, 16, k.bits, *coders.ForCompression(k.compression));
      for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = builder.Line(y);
        // The values depend on both column and line, so the tiles differ from each other and a
        // mix-up of tiles would change the data.
        for (std::size_t x = 0; x < builder.LineBytes(); ++x) line[x] = static_cast<std::uint8_t>(x * 7 + y);
      }
      levels.push_back(builder.Finish());
    }
    tvn::TMemorySink first;
    tvn::WriteTvnFile(first, h, k.block, levels);
    // The writer fills the offsets into the caller's header. The levels start straight after the
    // kind's block, or at 236 when the kind has none.
    EXPECT_EQ(h.LevelOffset, 236 + tvn::KindBlockSize(k.block));
    const ReadResult r = Read(first.Bytes());
    ASSERT_EQ(r.fault, TTvnFault::None);
    // The header read is compared with h after the write, so the offsets filled in by the writer
    // are part of the check.
    EXPECT_EQ(r.file.Header, h);
    ASSERT_EQ(r.file.Block.index(), k.block.index());
    if (const auto* p = std::get_if<tvn::TPaletteBlock>(&r.file.Block)) {
      EXPECT_EQ(p->Entries, palette.Entries);
      // The entries come after the 236 bytes of the header and the 8 of the palette's head: 236 +
      // 8 = 244.
      EXPECT_EQ(p->EntriesOffset, 244u);
    }
    if (const auto* d = std::get_if<tvn::TDescriptiveBlock>(&r.file.Block)) {
      EXPECT_EQ(*d, descriptive);
    }
    if (const auto* c = std::get_if<tvn::TColorCorrectionBlock>(&r.file.Block)) {
      EXPECT_EQ(*c, correction);
    }
    ASSERT_EQ(r.file.Levels.size(), 2u);
    EXPECT_EQ(r.file.Levels[1].Data, levels[1].Data);
    // A copy, because writing may change the header it is given.
    tvn::TTvnFile again = r.file;
    tvn::TMemorySink second;
    tvn::WriteTvnFile(second, again.Header, again.Block, again.Levels);
    // Equal bytes also cover what is not compared field by field above, such as the records, the
    // tables and the first level's data.
    EXPECT_EQ(second.Bytes(), first.Bytes());
  }
}

TEST(TvnFormat, WriterRefusesALevelWithoutItsData) {
  tvn::TTvnHeader h;
  h.BitsPerPixel = 1;
  h.Compression = 1;
  h.TileSide = 16;
  std::vector<tvn::TTvnLevel> levels(1);
  levels[0].Width = 16;
  levels[0].Height = 16;
  // The table promises five bytes of tile data while Data is empty.
  levels[0].Table = {0, 5};
  tvn::TMemorySink sink;
  EXPECT_THROW(tvn::WriteTvnFile(sink, h, std::monostate{}, levels), EInternalError);
  // The sink must still be empty, so the level has to be checked before the header goes out and no
  // half-written file is left behind.
  EXPECT_TRUE(sink.Bytes().empty());
}

// A file written through a file and read back through it; a write the disk
// refuses reaches the caller with the system's error.
TEST(TvnFormat, FileSinkAndSource) {
  ScratchFolder folder;
  tvn::TTileCoders coders;
  tvn::TLevelBuilder builder(20, 20, 16, 1, coders.Zip());
  // No line is filled in before Finish, as the picture does not matter here; the test needs only a
  // complete level.
  std::vector<tvn::TTvnLevel> levels{builder.Finish()};
  tvn::TTvnHeader h;
  h.BitsPerPixel = 1;
  h.Compression = 1;
  h.TileSide = 16;
  h.Width = h.Height = 20;
  const std::string path = folder / "Raster.tvn";
  {
    // Opened for reading and writing since the sink and the source share it. The inner block ends
    // its life before the same path is opened again below with writing by others denied.
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::FileAccess::ReadWrite, platform::FileShare::DenyWrite,
                          platform::FileCreation::CreateAlways));
    tvn::TFileSink sink(file);
    tvn::WriteTvnFile(sink, h, std::monostate{}, levels);
    // Reads through the file just written, whose position has moved, so the source has to find the
    // start of the file for itself.
    tvn::TFileSource source(file);
    tvn::TTvnFile read;
    ASSERT_EQ(tvn::ReadTvnFile(source, read), TTvnFault::None);
    EXPECT_EQ(read.Header, h);
    EXPECT_EQ(read.Levels[0].Data, levels[0].Data);
  }
  platform::File file;
  // CreateAlways empties the file from the first part, so the failing write starts from nothing.
  ASSERT_TRUE(file.Open(path, platform::FileAccess::ReadWrite, platform::FileShare::DenyWrite,
                        platform::FileCreation::CreateAlways));
  tvn::TFileSink sink(file);
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  plan.Nth = 3;  // the level's tile table
  // Made only now, after the good write and read, and in force until the end of the test.
  platform::FaultScope fault(plan);
  try {
    tvn::WriteTvnFile(sink, h, std::monostate{}, levels);
    ADD_FAILURE() << "a refused write went unnoticed";
  } catch (const EWindowsIOError& e) {
    // The plan sets no error code of its own, so the write fails with the disk-full one, and that
    // code must reach the caller unchanged.
    EXPECT_EQ(e.ErrorCode, platform::kErrorDiskFull);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(std::string(e.what()).rfind("Błąd podczas tworzenia pliku z rastrem", 0), 0u);
  }
}

}  // namespace
