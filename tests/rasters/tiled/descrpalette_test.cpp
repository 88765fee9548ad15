// Descriptive palettes: interval lines read and written, colour tables of
// single colours and gradients, masks, the palette file, and palettes loaded,
// shared and reloaded for rasters with their messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "platform/files/inifile.h"
#include "rasters/common/descriptivefile.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/descrpalette.h"
#include "rasters/tiled/rasterreader.h"

namespace descrpalettetest {

using descrtest::EncodedTile;

// The items are parsed from Lines here, so a line that cannot be read throws in this helper,
// before the palette reaches a test. The path and name are fixed, which is why the file tests set
// PaletteName themselves.
std::unique_ptr<TDescriptivePalette> PaletteOf(const std::vector<std::string>& Lines) {
  auto p = std::make_unique<TDescriptivePalette>("f.rcd", "P");
  for (const std::string& line : Lines) p->Items.push_back(std::make_unique<TDescriptivePaletteItem>(line));
  return p;
}

// Gives "" when Run returns normally, so comparing with a text that is not empty also proves that
// something was thrown. An exception not derived from Exception passes through to the test
// framework.
std::string MessageOf(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(DescriptivePaletteItem, LinesReadAndWritten) {
  // The fields are lower bound, upper bound, start colour, end colour and style. The empty second
  // field sets OpenUpper and leaves kOpenBound in Upper; the empty last field reads as style 1 and
  // is written out as 1.
  const TDescriptivePaletteItem open("10,,00FF00,00FF00,");
  EXPECT_EQ(open.Lower, 10);
  EXPECT_TRUE(open.OpenUpper);
  EXPECT_FALSE(open.OpenLower);
  EXPECT_EQ(open.Upper, kOpenBound);
  EXPECT_EQ(open.StartColour, 0x00FF00u);
  EXPECT_EQ(open.Style, 1);
  EXPECT_EQ(open.ToLine(), "10,,00FF00,00FF00,1");

  EXPECT_EQ(TDescriptivePaletteItem("1,2,0,0,30").Style, 1) << "a style outside 0 to 24";
  EXPECT_EQ(TDescriptivePaletteItem("1,2,0,0,24").Style, 24);
  EXPECT_EQ(TDescriptivePaletteItem("1,2,ff,0g1,0").StartColour, 0xFFu);
  EXPECT_EQ(TDescriptivePaletteItem("1,2,ff,0g1,0").EndColour, 0x001u) << "a character not a digit counts as 0";
  EXPECT_EQ(TDescriptivePaletteItem(",,,").ToLine(), ",,000000,000000,1") << "missing fields are empty";

  // ToLine leaves a bound empty because of its flag, not its number, so both flags must be cleared
  // for 0 and 10 to be written.
  TDescriptivePaletteItem written;
  written.OpenLower = written.OpenUpper = false;
  written.Lower = 0;
  written.Upper = 10;
  written.StartColour = 0x0000FF;
  written.EndColour = 0xFF0000;
  EXPECT_EQ(written.ToLine(), "0,10,0000FF,FF0000,1");
  // Colours come back in upper case with six digits, so a line read and written again need not
  // match its source character by character.
  EXPECT_EQ(TDescriptivePaletteItem("-2.5,0.125,abcdef,ABCDEF,7").ToLine(), "-2.5,0.125,ABCDEF,ABCDEF,7");

  // Crossed bounds are refused in the constructor and the message quotes the whole line, while the
  // conversion errors below quote just the field that failed.
  EXPECT_EQ(MessageOf([] { TDescriptivePaletteItem("5,1,000000,FFFFFF,1"); }),
            "Wartość minimalna większa od maksymalnej: 5,1,000000,FFFFFF,1");
  EXPECT_EQ(MessageOf([] { TDescriptivePaletteItem("1;5,2,0,0,1"); }), "Błąd konwersji: 1;5");
  // A style that is not a number is an error, unlike the number 30 above, which is out of range
  // and falls back to 1.
  EXPECT_EQ(MessageOf([] { TDescriptivePaletteItem("1,2,0,0,x"); }), "Błąd konwersji: x");
}

// Index 0 is kept transparent and the other 255 are shared out in the order of the lines. An
// interval whose two colours are equal takes one index; what is left is divided evenly among the
// gradients. With one single colour and two gradients that is (255 - 1) / 2 = 127 each, so 2 to
// 128 and 129 to 255.
TEST(DescriptivePalette, ColourTablesOfSingleColoursAndGradients) {
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
    // First and last index expected of the leading items. A case may list fewer pairs than it has
    // lines, as the one with 255 single colours does.
    std::vector<std::pair<int, int>> Indices;  // of the first intervals
    // The highest index used plus one for the transparent entry: three single colours give 4, a
    // full table 256.
    int Count;
  };
  std::vector<std::string> singles;
  // Equal start and end colours make each interval a single colour, so 255 of them fill indices 1
  // to 255 exactly.
  for (int i = 0; i < 255; ++i) singles.push_back(std::to_string(i) + "," + std::to_string(i + 1) + ",10,10,1");
  const std::vector<Case> cases = {
      {"three single colours", {"0,1,FF,FF,1", "1,2,FF00,FF00,1", "2,3,FF0000,FF0000,1"}, {{1, 1}, {2, 2}, {3, 3}}, 4},
      {"one single colour, two gradients",
       {"0,1,FF,FF,1", "1,2,0,FFFFFF,1", "2,3,FFFFFF,0,1"},
       {{1, 1}, {2, 128}, {129, 255}},
       256},
      {"255 single colours", singles, {{1, 1}, {2, 2}}, 256},
  };
  for (const Case& c : cases) {
    auto p = PaletteOf(c.Lines);
    // 255 intervals are still accepted here; the validation test below shows that 256 are not.
    EXPECT_NO_THROW(p->Validate()) << c.Name;
    // None of these lines leaves a bound open, so the range 0 to 300 has no bound to fill.
    const TDescriptiveColorTable table = p->ComputeColorTable(0, 300);
    EXPECT_EQ(table.Count, c.Count) << c.Name;
    for (std::size_t i = 0; i < c.Indices.size(); ++i) {
      EXPECT_EQ(p->Items[i]->FirstIndex, c.Indices[i].first) << c.Name << " " << i;
      EXPECT_EQ(p->Items[i]->LastIndex, c.Indices[i].second) << c.Name << " " << i;
    }
    EXPECT_TRUE(table.Colours.Transparent[0]) << c.Name;
  }
  // The gradient of the second case: black to white over 127 steps, halves
  // rounded to the even neighbour (63 x 255 / 126 = 127.5 -> 128).
  auto p = PaletteOf(cases[1].Lines);
  const TDescriptiveColorTable table = p->ComputeColorTable(0, 3);
  EXPECT_EQ(table.Display[1], 0xFFu);
  EXPECT_EQ(table.Display[2], 0x000000u);
  EXPECT_EQ(table.Display[2 + 63], 0x808080u);
  // Index 128 is step 126, the last one of the gradient: 126 x 255 / 126 = 255, so the end colour
  // is reached exactly.
  EXPECT_EQ(table.Display[128], 0xFFFFFFu);
  // The interval from 1 to 2 is one unit wide and holds 127 indices, which gives a Scale of 127.
  EXPECT_DOUBLE_EQ(p->Items[1]->Scale, 127.0);

  // g = 1: every gradient in its start colour.
  std::vector<std::string> gradients;
  // With no single colours, 255 gradients share 255 indices, one each.
  for (int i = 0; i < 255; ++i) gradients.push_back(std::to_string(i) + "," + std::to_string(i + 1) + ",123,456,1");
  auto ones = PaletteOf(gradients);
  const TDescriptiveColorTable oneTable = ones->ComputeColorTable(0, 300);
  EXPECT_EQ(ones->Items[254]->FirstIndex, 255);
  EXPECT_EQ(oneTable.Display[255], 0x123u);
  // With one index there is no step between the two colours; the divisor used above, indices less
  // one, would be 0. The item therefore keeps its start colour and a Scale of 0.
  EXPECT_EQ(ones->Items[0]->Scale, 0.0);

  // Open bounds take the range.
  auto open = PaletteOf({",5,0,0,1", "5,,0,FFFFFF,1"});
  // The first argument goes into the open lower bound, the second into the open upper one; the
  // bounds given as 5 have nothing to take.
  open->ComputeColorTable(-3, 40);
  EXPECT_EQ(open->Items[0]->Lower, -3);
  EXPECT_EQ(open->Items[1]->Upper, 40);
  EXPECT_EQ(open->Items[1]->ToLine(), "5,,000000,FFFFFF,1") << "the file keeps the bound open";
}

TEST(DescriptivePalette, ValidationRefusesEmptyAndOversizedPalettes) {
  std::vector<std::string> lines;
  // One interval more than the 255 indices available. All of them cover the same values, yet the
  // count is what gets reported.
  for (int i = 0; i < 256; ++i) lines.push_back("0,1,0,0,1");
  auto big = PaletteOf(lines);
  EXPECT_EQ(MessageOf([&] { big->Validate(); }), "Za dużo przedziałów w palecie");
  // Still no index past the table when used unvalidated.
  big->ComputeColorTable(0, 1);
  // Items 0 to 254 use up indices 1 to 255. The 256th gets 0, the transparent entry, and not 256,
  // which a one-byte pixel could not hold.
  EXPECT_EQ(big->Items[255]->FirstIndex, 0);
  auto empty = PaletteOf({});
  EXPECT_EQ(MessageOf([&] { empty->Validate(); }), "Zadeklarowana paleta nie istnieje");
}

TEST(DescriptivePalette, MasksOfStylesNoneSolidAndChecker) {
  for (const int style : {0, 1, 24}) {
    TDescriptivePaletteItem item("0,1,0,0," + std::to_string(style));
    // The mask has one cell for each pixel of a tile, row by row, so a side of 16 gives 16 x 16 =
    // 256 cells.
    item.BuildMask(16);
    ASSERT_EQ(item.Mask.size(), 256u);
    EXPECT_TRUE(item.HasMask(16));
    EXPECT_FALSE(item.HasMask(32)) << "a raster of another tile side builds its own";
    for (std::uint32_t y = 0; y < 16; ++y)
      for (std::uint32_t x = 0; x < 16; ++x) {
        // Style 24 starts with a closed cell: (0,0) is 0, (1,0) and (0,1) are 1, (1,1) is 0 again.
        const int expected = style == 0 ? 0 : style == 1 ? 1 : (x + y) % 2;
        EXPECT_EQ(item.Mask[y * 16 + x], expected) << style << " " << x << "," << y;
      }
    item.FreeMask();
    // This holds even for style 0, whose mask was all zeros a moment ago: once freed, it no longer
    // blocks anything.
    EXPECT_TRUE(item.MaskAllows(3)) << "no mask lets every cell through";
  }
}

TEST(DescriptivePaletteFile, WrittenAndReadBack) {
  ScratchFolder dir;
  const std::string path = dir / "p.rcd";
  // An older section in the file shows whether writing merges with what is there or replaces it.
  dir.Put("p.rcd", "[Stara]\r\nPaleta0=0,1,0,0,1\r\n");
  auto a = PaletteOf({"0,10,0000FF,FF0000,1", "10,,00FF00,00FF00,5"});
  a->PaletteName = "Wysokości";
  auto b = PaletteOf({",0,123456,123456,0"});
  b->PaletteName = "B";
  {
    platform::TIniFile ini(path);
    // Sections that are not among the palettes passed are lost, so a caller has to hand over every
    // palette that the file should keep.
    WritePaletteSections(ini, {a.get(), b.get()});
    ini.UpdateFile();
  }
  const std::string text = ScratchFolder::Get(path);
  EXPECT_EQ(text.find("Stara"), std::string::npos) << "every section of the file is replaced";
  // The keys carry the position of the interval in the palette, so the second one is written as
  // Paleta1.
  EXPECT_NE(text.find("Paleta1=10,,00FF00,00FF00,5"), std::string::npos);
  const platform::TIniFile ini(path);
  // The name is matched without regard to case, and that includes Polish letters: Ś in the
  // argument finds ś in the file.
  auto back = ReadPaletteSection(ini, path, "WYSOKOŚCI");
  ASSERT_EQ(back->Items.size(), 2u);
  EXPECT_EQ(back->Items[0]->ToLine(), "0,10,0000FF,FF0000,1");
  EXPECT_EQ(back->Items[1]->ToLine(), "10,,00FF00,00FF00,5");

  // Keys are "Paleta..." in any case, others and empty values ignored, in
  // file order; a bad line names the palette, the line and the error.
  dir.Put("q.rcd", "[Q]\r\nopis=x\r\npaleta9=1,2,0,0,1\r\nPALETAx=\r\nPaletaA=0,1,0,0,1\r\n[Z]\r\nPaleta0=x,1,0,0,1\r\n");
  const platform::TIniFile q(dir / "q.rcd");
  auto read = ReadPaletteSection(q, dir / "q.rcd", "Q");
  ASSERT_EQ(read->Items.size(), 2u);
  // The bound 1 belongs to paleta9, which stands before PaletaA in the file; the keys are not
  // sorted, and their endings do not matter.
  EXPECT_EQ(read->Items[0]->Lower, 1);
  // The item's own error is wrapped: palette name, then the line, then the original message on the
  // third line.
  EXPECT_EQ(MessageOf([&] { ReadPaletteSection(q, dir / "q.rcd", "Z"); }),
            "Błąd podczas odczytu z palety: Z\r\nLinia: x,1,0,0,1\r\nBłąd konwersji: x");
}

// Rasters made directly over the reader (no file), with a value range and a
// palette file and name.
class DescriptivePalettes : public ::testing::Test {
protected:
  DescriptivePalettes() {
    // Messages are collected instead of shown, so each test can check their number and text.
    reader.SetMessageShow([this](const std::string& Text) { messages.push_back(Text); });
  }
  // The raster is a single 16 x 16 tile. File is given without a folder and is looked up in the
  // folder of the raster, here dir.
  std::unique_ptr<TDescriptiveRaster> Raster(double Smallest, double Largest, double Resolution,
                                             const std::string& File, const std::string& Name) {
    tvn::TTvnHeader header = SmallHeader(8, 16, 16, 16);
    header.Compression = tvn::kCompressValues;
    auto r = std::make_unique<TDescriptiveRaster>(dir / "r.tvn", 0, header, reader);
    // No file is opened, so the value range, the resolution and the palette file that Load needs
    // are filled in by hand.
    r->Block.Smallest = Smallest;
    r->Block.Largest = Largest;
    r->Block.ValueResolution = Resolution;
    r->Block.PaletteFile = File;
    r->PaletteName = Name;
    return r;
  }
  // The index and colour a constant tile of Value shows in.
  static std::pair<std::uint8_t, std::uint32_t> Shown(TDescriptiveRaster& R, double Value) {
    // All 256 cells hold the same value, so the first index speaks for the whole tile. The tile is
    // encoded with the resolution of the raster it is shown through.
    const std::vector<std::uint8_t> tile = EncodedTile(std::vector<double>(256, Value), R.Block.ValueResolution);
    const std::vector<std::uint8_t> shown = R.ToDisplayForm(tile);
    return {shown[0], R.ColorTable()->Display[shown[0]]};
  }

  ScratchFolder dir;
  // Destroying a raster changes the palettes kept by the reader, so rasters must go first. The
  // tests hold them as locals, which end before the fixture does.
  TRasterReader reader;
  std::vector<std::string> messages;
};

TEST_F(DescriptivePalettes, ASharedPaletteSpansTheRangeOfAllItsRasters) {
  // One gradient open at both ends, so its bounds are exactly the range of the rasters using it.
  dir.Put("w.rcd", "[P]\r\nPaleta0=,,000000,FFFFFF,1\r\n");
  auto a = Raster(0, 50, 1, "w.rcd", "P");
  auto b = Raster(40, 120, 2, "w.rcd", "p");
  TDescriptivePalettes& palettes = reader.DescriptivePalettes();
  TDescriptivePalette* pa = palettes.Load(*a);
  TDescriptivePalette* pb = palettes.Load(*b);
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(pa, pb) << "one file and name (any case): one palette";
  // The default palette counts as one, the shared palette as the other.
  EXPECT_EQ(palettes.Count(), 2u);
  EXPECT_EQ(pa->Items[0]->Lower, 0);
  // The top is the largest value plus half a resolution step of that raster: 120 + 2 / 2 = 121.
  // The bottom is the smaller of 0 and 40.
  EXPECT_EQ(pa->Items[0]->Upper, 121) << "120 plus half the second raster's resolution";
  EXPECT_EQ(Shown(*a, 45), Shown(*b, 45));
  // Index 0 is the transparent entry; without this check the comparison above would also pass if
  // neither raster found an interval.
  EXPECT_NE(Shown(*a, 45).first, 0);

  // b leaves: a's table spans its own range again.
  const auto before = Shown(*a, 45);
  // Destroying the raster is enough to narrow the range and recompute the table; Load is not
  // called again. The palette itself stays, since a still uses it, so pa remains valid.
  b.reset();
  // 50 + 1 / 2. The value 45 now lies at 45 / 50.5, about 0.89 of the gradient, instead of 45 /
  // 121, about 0.37, so its index and colour change.
  EXPECT_EQ(pa->Items[0]->Upper, 50.5);
  EXPECT_NE(Shown(*a, 45), before);
}

TEST_F(DescriptivePalettes, PalettesThatCannotBeHadGiveTheDefaultWithAMessage) {
  // Zla has crossed bounds, and Pusta exists but holds no palette line.
  dir.Put("w.rcd", "[P]\r\nPaleta0=,,000000,FFFFFF,1\r\n[Zla]\r\nPaleta0=5,1,0,0,1\r\n[Pusta]\r\nx=1\r\n");
  struct Case {
    std::string File;
    std::string Name;
    std::string Message;
  };
  // In order: no such file, no palette name, no such section, a section without intervals, and a
  // line that cannot be used. The third and fourth give the same text apart from the name.
  const std::vector<Case> cases = {
      {"brak.rcd", "P", "Zadeklarowany plik: " + (dir / "brak.rcd") + " z paletą nie istnieje"},
      {"w.rcd", "", "Brak domyślnej palety"},
      {"w.rcd", "Inna", "Błąd podczas odczytu palety: Inna\r\nZadeklarowana paleta nie istnieje"},
      {"w.rcd", "Pusta", "Błąd podczas odczytu palety: Pusta\r\nZadeklarowana paleta nie istnieje"},
      {"w.rcd", "Zla",
       "Błąd podczas odczytu z palety: Zla\r\nLinia: 5,1,0,0,1\r\nWartość minimalna większa od maksymalnej: 5,1,0,0,1"},
  };
  for (const Case& c : cases) {
    messages.clear();
    auto r = Raster(0, 10, 1, c.File, c.Name);
    TDescriptivePalette* p = reader.DescriptivePalettes().Load(*r);
    // Load does not return null on failure; it gives item 0, the default palette, so the raster
    // can still be drawn.
    EXPECT_EQ(p, &reader.DescriptivePalettes().Item(0)) << c.Name;
    ASSERT_EQ(messages.size(), 1u) << c.Name;
    EXPECT_EQ(messages[0], c.Message);
    // The default palette: a grey ramp over the raster's range.
    EXPECT_EQ(Shown(*r, 0).second, 0x000000u) << c.Name;
    // 10 is the top of the raster's values and must land near the end of the ramp, just as 0 lands
    // on its black start.
    EXPECT_GT(Shown(*r, 10).first, 200) << c.Name;
  }
  // Just the default palette is left after five failures.
  EXPECT_EQ(reader.DescriptivePalettes().Count(), 1u) << "nothing failed was kept";
}

TEST_F(DescriptivePalettes, ReloadingAFileGivesItsRastersNewPalettes) {
  dir.Put("w.rcd", "[P]\r\nPaleta0=,,0000FF,0000FF,1\r\n[Q]\r\nPaleta0=,,00FF00,00FF00,1\r\n");
  // The same section name as in w.rcd but another file, hence a separate palette that a reload of
  // w.rcd must not touch.
  dir.Put("v.rcd", "[P]\r\nPaleta0=,,FF0000,FF0000,1\r\n");
  auto a = Raster(0, 10, 1, "w.rcd", "P");
  auto b = Raster(0, 10, 1, "w.rcd", "Q");
  auto c = Raster(0, 10, 1, "v.rcd", "P");
  TDescriptivePalettes& palettes = reader.DescriptivePalettes();
  for (auto* r : {a.get(), b.get(), c.get()}) palettes.Load(*r);
  const TDescriptivePalette* oldC = c->DescrPalette();
  EXPECT_EQ(Shown(*a, 5).second, 0x0000FFu);

  dir.Put("w.rcd", "[P]\r\nPaleta0=,,000001,000001,1\r\n[Q]\r\nPaleta0=,,000002,000002,1\r\n");
  // The result tells whether the given raster uses the file, not whether anything was reloaded: a
  // and b get their new colours although the answer is false. The path is matched in any case.
  EXPECT_FALSE(palettes.ReloadFile(dir / "W.RCD", *c)) << "c uses another file";
  EXPECT_EQ(Shown(*a, 5).second, 0x000001u);
  EXPECT_EQ(Shown(*b, 5).second, 0x000002u);
  // The same object as before, not merely an equal one.
  EXPECT_EQ(c->DescrPalette(), oldC);
  EXPECT_TRUE(palettes.ReloadFile(dir / "w.rcd", *b));
  // The default, P and Q of w.rcd and P of v.rcd. Two reloads have replaced palettes and added
  // none.
  EXPECT_EQ(palettes.Count(), 4u);
  EXPECT_TRUE(messages.empty());
}

}  // namespace descrpalettetest
