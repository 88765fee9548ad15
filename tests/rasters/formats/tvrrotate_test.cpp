// Turns and the mirror of an old raster's level 1, compared pixel by pixel
// with the picture turned by hand, and the name an export writes to.
#include "rasters/formats/tvrrotate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace {

// A one-bit picture, rows of RowBytes(W) bytes.
struct TPicture {
  std::uint32_t W = 0, H = 0;
  std::vector<std::uint8_t> Bits;
  TPicture(std::uint32_t Width, std::uint32_t Height)
      : W(Width), H(Height), Bits(tvr::RowBytes(Width) * Height, 0) {}
  bool Get(std::uint32_t X, std::uint32_t Y) const {
    return (Bits[Y * tvr::RowBytes(W) + X / 8] & (0x80u >> (X % 8))) != 0;
  }
  void Set(std::uint32_t X, std::uint32_t Y) {
    Bits[Y * tvr::RowBytes(W) + X / 8] |= static_cast<std::uint8_t>(0x80u >> (X % 8));
  }
  bool operator==(const TPicture&) const = default;
};

// Scan-like: long white runs, black strokes, and noise (every byte value
// turns up, the code bytes and the escape byte among them).
TPicture Scan(std::uint32_t W, std::uint32_t H, unsigned Seed = 7) {
  TPicture p(W, H);
  std::mt19937 random(Seed);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      const bool stroke = x % 37 < 3 || y % 23 == 0 || (x + 2 * y) % 101 == 0;
      const bool noise = (x / 8 + y) % 5 == 0 && random() % 2 == 0;
      if (stroke || noise) p.Set(x, y);
    }
  return p;
}

tvr::TTvrFile FileOf(const TPicture& P) {
  tvr::TTvrFile file;
  file.Header.PlaceY1 = 100;
  file.Header.PlaceX1 = 200;
  file.Header.PlaceY2 = 100 + P.W;
  file.Header.PlaceX2 = 200 + P.H;
  tvr::BuildLevels(file, P.W, P.H, P.Bits);
  return file;
}

// Level 1 decoded, with the checks every level must pass: sizes, offsets,
// every row of its byte length with its padding bits clear.
TPicture Level1(const tvr::TTvrFile& File) {
  EXPECT_EQ(File.Levels.size(), 1u);
  EXPECT_EQ(File.Header.LevelCount, 1);
  const tvr::TTvrLevel& level = File.Levels.at(0);
  EXPECT_EQ(level.Width, File.Header.Width);
  EXPECT_EQ(level.Height, File.Header.Height);
  EXPECT_EQ(level.Offsets.size(), std::size_t{level.Height} + 1);
  EXPECT_EQ(level.Offsets.back(), level.Data.size());
  TPicture p(level.Width, level.Height);
  const std::size_t n = tvr::RowBytes(level.Width);
  for (std::uint32_t y = 0; y < level.Height; ++y) {
    std::span<std::uint8_t> row(p.Bits.data() + y * n, n);
    EXPECT_EQ(tvr::DecodeRow(level.CodedRow(y), File.Header.Codes, File.Header.Escape, row),
              static_cast<std::int64_t>(n))
        << y;
    if (level.Width % 8 != 0) {
      EXPECT_EQ(row[n - 1] & (0xFFu >> (level.Width % 8)), 0u) << "row " << y;
    }
  }
  return p;
}

enum class TTurn { Clockwise, Anticlockwise, Half, Mirror };

void Turn(tvr::TTvrFile& File, TTurn T) {
  switch (T) {
    case TTurn::Clockwise: tvr::TurnQuarter(File, false); break;
    case TTurn::Anticlockwise: tvr::TurnQuarter(File, true); break;
    case TTurn::Half: tvr::TurnHalf(File, false); break;
    case TTurn::Mirror: tvr::TurnHalf(File, true); break;
  }
}

// The picture turned by hand, pixel by pixel.
TPicture Turned(const TPicture& P, TTurn T) {
  const std::uint32_t l8 = static_cast<std::uint32_t>(8 * tvr::RowBytes(P.W));
  TPicture out = (T == TTurn::Clockwise || T == TTurn::Anticlockwise) ? TPicture(P.H, l8) : TPicture(P.W, P.H);
  for (std::uint32_t y = 0; y < P.H; ++y)
    for (std::uint32_t x = 0; x < P.W; ++x) {
      if (!P.Get(x, y)) continue;
      switch (T) {
        // Old column x is new row x (clockwise) or row l8 - 1 - x; the
        // bottom row comes first (clockwise) or last.
        case TTurn::Clockwise: out.Set(P.H - 1 - y, x); break;
        case TTurn::Anticlockwise: out.Set(y, l8 - 1 - x); break;
        case TTurn::Half: out.Set(P.W - 1 - x, P.H - 1 - y); break;
        case TTurn::Mirror: out.Set(P.W - 1 - x, y); break;
      }
    }
  return out;
}

// Each kind of turn against the picture turned by hand, on sides that are
// and are not multiples of 8 and widths of one, two and three strips of 64
// byte columns.
TEST(TvrTurn, EachTurnMovesEveryPixelWhereTheTurnTakesIt) {
  struct TCase {
    std::uint32_t W, H;
  };
  for (const TCase c : {TCase{16, 8}, TCase{1001, 13}, TCase{8, 1}, TCase{1, 9}, TCase{520, 70}, TCase{1547, 5}})
    for (const TTurn t : {TTurn::Clockwise, TTurn::Anticlockwise, TTurn::Half, TTurn::Mirror}) {
      const TPicture p = Scan(c.W, c.H);
      tvr::TTvrFile file = FileOf(p);
      Turn(file, t);
      EXPECT_TRUE(Level1(file) == Turned(p, t)) << c.W << " x " << c.H << " turn " << static_cast<int>(t);
    }
}

// A full round of turns gives the rows back when the sides are multiples
// of 8: four clockwise or anticlockwise quarter turns, two half turns, two
// mirrors; and a clockwise turn undone by an anticlockwise one.
TEST(TvrTurn, ARoundOfTurnsGivesTheRowsBack) {
  struct TCase {
    const char* Name;
    std::vector<TTurn> Turns;
  };
  const std::vector<TCase> cases = {
      {"four clockwise", {TTurn::Clockwise, TTurn::Clockwise, TTurn::Clockwise, TTurn::Clockwise}},
      {"four anticlockwise",
       {TTurn::Anticlockwise, TTurn::Anticlockwise, TTurn::Anticlockwise, TTurn::Anticlockwise}},
      {"two half turns", {TTurn::Half, TTurn::Half}},
      {"two mirrors", {TTurn::Mirror, TTurn::Mirror}},
      {"there and back", {TTurn::Clockwise, TTurn::Anticlockwise}},
  };
  const TPicture p = Scan(576, 88);  // 72 byte columns: two strips
  for (const TCase& c : cases) {
    tvr::TTvrFile file = FileOf(p);
    const tvr::TTvrHeader before = file.Header;
    for (const TTurn t : c.Turns) Turn(file, t);
    EXPECT_TRUE(Level1(file) == p) << c.Name;
    EXPECT_EQ(file.Header.PlaceY2, before.PlaceY2) << c.Name;
    EXPECT_EQ(file.Header.PlaceX2, before.PlaceX2) << c.Name;
    EXPECT_EQ(file.Header.Width, 576u) << c.Name;
  }
}

// A quarter turn of a raster 1,001 pixels wide: 1,008 rows, its padding
// bits background rows at the end (clockwise) or the start
// (anticlockwise); the placement turns about its lower-left corner.
TEST(TvrTurn, AQuarterTurnOf1001PixelsGives1008RowsAndTurnsThePlacement) {
  const TPicture p = Scan(1001, 40);
  for (const bool anticlockwise : {false, true}) {
    tvr::TTvrFile file = FileOf(p);
    file.Header.PlaceY2 = 100 + 500.5;  // Y span 500.5, X span 20
    file.Header.PlaceX2 = 200 + 20;
    file.Header.FrameY2 = 77;
    tvr::TurnQuarter(file, anticlockwise);
    const TPicture q = Level1(file);
    EXPECT_EQ(q.W, 40u);
    EXPECT_EQ(q.H, 1008u);
    for (std::uint32_t r = 0; r < 7; ++r) {
      const std::uint32_t row = anticlockwise ? r : 1001 + r;
      for (std::uint32_t x = 0; x < q.W; ++x) EXPECT_FALSE(q.Get(x, row)) << row;
    }
    EXPECT_EQ(file.Header.PlaceY1, 100.0);
    EXPECT_EQ(file.Header.PlaceX1, 200.0);
    EXPECT_EQ(file.Header.PlaceY2, 120.0);
    EXPECT_EQ(file.Header.PlaceX2, 700.5);
    EXPECT_EQ(file.Header.FrameY2, 77.0);  // the sheet frame stays
  }
}

// Mend: reversing whole bytes put the padding bits of a row first, and a
// half turn or mirror of a raster 1,001 pixels wide moved the picture 7
// pixels right. Every pixel lands where the turn takes it, the row keeps
// its byte length and its padding stays at its end.
TEST(TvrTurn, AHalfTurnOrMirrorOf1001PixelsKeepsThePictureInPlace) {
  TPicture p(1001, 2);
  p.Set(0, 0);     // left edge, top row
  p.Set(1000, 1);  // right edge, bottom row
  p.Set(500, 0);   // the middle column stays
  for (const bool mirror : {false, true}) {
    tvr::TTvrFile file = FileOf(p);
    tvr::TurnHalf(file, mirror);
    const TPicture q = Level1(file);
    ASSERT_EQ(q.W, 1001u);
    TPicture want(1001, 2);
    want.Set(1000, mirror ? 0 : 1);
    want.Set(0, mirror ? 1 : 0);
    want.Set(500, mirror ? 0 : 1);
    EXPECT_TRUE(q == want) << (mirror ? "mirror" : "half turn");
  }
  // One row by hand: 11 pixels, the first and the fourth inked.
  std::vector<std::uint8_t> row = {0x90, 0x00};
  tvr::ReverseRow(row, 11);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0x01, 0x20}));  // pixels 10 and 7
}

// The progress hears every hundredth row of a half turn and every
// hundredth byte column of a quarter turn.
TEST(TvrTurn, ProgressEveryHundredSteps) {
  std::vector<std::uint32_t> heard;
  tvr::TTvrFile file = FileOf(Scan(16, 250));
  tvr::TurnHalf(file, false, [&](std::uint32_t At) { heard.push_back(At); });
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{0, 100, 200}));
  heard.clear();
  file = FileOf(Scan(1608, 3));  // 201 byte columns
  tvr::TurnQuarter(file, true, [&](std::uint32_t At) { heard.push_back(At); });
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{0, 100, 200}));
}

// A level whose rows do not decode to their length is refused before
// anything of the file changes.
// Rows an import left without coded bytes (a file that delivered fewer
// rows than it announced) are blank rows: every turn takes them as such.
TEST(TvrTurn, RowsWithoutCodedBytesTurnAsBlankRows) {
  const TPicture p = Scan(70, 9);
  TPicture blanked = p;
  for (std::uint32_t y = 6; y < 9; ++y)
    for (std::size_t i = 0; i < tvr::RowBytes(p.W); ++i) blanked.Bits[y * tvr::RowBytes(p.W) + i] = 0;
  for (const TTurn t : {TTurn::Clockwise, TTurn::Anticlockwise, TTurn::Half, TTurn::Mirror}) {
    tvr::TTvrFile file = FileOf(p);
    tvr::TTvrLevel& level = file.Levels[0];
    level.Data.resize(level.Offsets[6]);
    for (std::size_t r = 7; r <= 9; ++r) level.Offsets[r] = level.Offsets[6];
    Turn(file, t);
    EXPECT_TRUE(Level1(file) == Turned(blanked, t)) << "turn " << static_cast<int>(t);
  }
}

TEST(TvrTurn, ABrokenRowLeavesTheFileAsItWas) {
  for (const bool quarter : {false, true}) {
    tvr::TTvrFile file = FileOf(Scan(64, 8));
    // Row 3 coded as a lone escape byte, which ends without its byte.
    tvr::TTvrLevel& level = file.Levels[0];
    const std::uint32_t from = level.Offsets[3], to = level.Offsets[4];
    level.Data.erase(level.Data.begin() + from, level.Data.begin() + to);
    level.Data.insert(level.Data.begin() + from, file.Header.Escape);
    for (std::size_t r = 4; r <= 8; ++r) level.Offsets[r] = level.Offsets[r] - (to - from) + 1;
    const std::vector<std::uint8_t> data = file.Levels[0].Data;
    if (quarter)
      EXPECT_THROW(tvr::TurnQuarter(file, false), EInternalError);
    else
      EXPECT_THROW(tvr::TurnHalf(file, true), EInternalError);
    EXPECT_EQ(file.Levels.size(), 2u);
    EXPECT_EQ(file.Levels[0].Data, data);
  }
}

TEST(TvrExport, TheNameIsTheChosenNameUpToItsFirstDotWithTheFiltersExtensionInUpperCase) {
  struct TCase {
    const char* Chosen;
    const char* Ext;
    const char* Want;
  };
  for (const TCase c : {
           TCase{"/mapy/arkusz.x.y", "TIF", "/mapy/ARKUSZ.TIF"},
           TCase{"/MAPY/arkusz.x.y", "tif", "/MAPY/ARKUSZ.TIF"},
           TCase{"C:\\MAPY\\arkusz.x.y", "TIF", "C:\\MAPY\\ARKUSZ.TIF"},
           TCase{"/mapy/łąka", "png", "/mapy/ŁĄKA.PNG"},
           TCase{"arkusz.bmp", "BMP", "ARKUSZ.BMP"},
       })
    EXPECT_EQ(tvr::ExportFileName(c.Chosen, c.Ext), c.Want) << c.Chosen;
  EXPECT_EQ(tvr::SplitExtensions("BMP, PNG,,TIF"), (std::vector<std::string>{"BMP", "PNG", "TIF"}));
  EXPECT_TRUE(tvr::SplitExtensions("").empty());
}

}  // namespace
