// The reader makes the registered kinds: a small file of each depth opens
// as its kind with its block read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "rasters/common/tiledkind.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"
#include "rasters/tiled/truecolorraster.h"

namespace tiledkindstest {

// A file of 32 x 32 pixels of Bits with Block, one level, lines of value 1.
std::string SmallFile(const ScratchFolder& Dir, std::uint8_t Bits, const tvn::TKindBlock& Block) {
  tvn::TTvnHeader header = SmallHeader(Bits, 32, 32, 16);
  tvn::TZipCoder coder;
  tvn::TLevelBuilder builder(32, 32, 16, Bits, coder);
  // The value 1 is a byte, not a pixel: at 8 bits it is palette index 1, at 24 bits each colour
  // byte is 1, and at 1 bit it sets just the last of every eight pixels.
  for (std::uint32_t y = 0; y < 32; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::size_t i = 0; i < builder.LineBytes(); ++i) line[i] = 1;
  }
  std::vector<tvn::TTvnLevel> levels;
  // Finish gives the built level with its tile table and data. At 32 x 32 pixels and a side of 16
  // that is 2 x 2 tiles.
  levels.push_back(builder.Finish());
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, header, Block, levels);
  return Dir.Put("r" + std::to_string(Bits) + ".tvn",
                 std::string(sink.Bytes().begin(), sink.Bytes().end()));
}

TEST(TiledKinds, EachDepthOpensAsItsKindWithItsBlock) {
  // Registration comes before the first Open, because the reader picks the class of a raster from
  // the registered kinds.
  RegisterTiledRasterKinds();
  EXPECT_TRUE(IsRasterKindRegistered(tvn::TRasterKind::Mono));
  EXPECT_TRUE(IsRasterKindRegistered(tvn::TRasterKind::Color));
  EXPECT_TRUE(IsRasterKindRegistered(tvn::TRasterKind::TrueColor));
  EXPECT_TRUE(IsRasterKindRegistered(tvn::TRasterKind::Descriptive));
  ScratchFolder dir;
  // Declared before the rasters it opens, so it is destroyed after them.
  TRasterReader reader;

  auto mono = reader.Open(SmallFile(dir, 1, std::monostate{}), 0x0000FF);
  ASSERT_NE(dynamic_cast<TMonoRaster*>(mono.get()), nullptr);
  EXPECT_EQ(mono->KindName(), "TMonoRaster");

  tvn::TPaletteBlock palette;
  // Each entry carries different fields, so a palette block read with shifted or swapped fields
  // fails the comparison below.
  palette.Entries.resize(3);
  palette.Entries[1].EntryColor = 0x00FF00;
  palette.Entries[1].Transparent = 1;
  palette.Entries[2].DisplayColor = 0x0000FF;
  palette.Entries[2].PixelCount = 1024;
  auto colour = reader.Open(SmallFile(dir, 8, palette), 0);
  auto* c = dynamic_cast<TColorRaster*>(colour.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Palette.Entries, palette.Entries);
  // Nothing here sets the flag: it has to follow from entry 1, the one marked transparent.
  EXPECT_TRUE(c->HasTransparent) << "the reader asked the kind";

  tvn::TColorCorrectionBlock corrections;
  corrections.Active = 1;
  corrections.Red[255] = 17;
  auto photo = reader.Open(SmallFile(dir, 24, corrections), 0);
  auto* t = dynamic_cast<TTrueColorRaster*>(photo.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Corrections, corrections);
  EXPECT_EQ(t->DisabledCommands, kDisabledTiledRaster);

  // A tile fetched and decoded through the kind's display form is stored as
  // it was written.
  const TTileRef tile = reader.GetTile(*colour, 0, 3, false);
  // Index 3 is the last tile of the 2 x 2 grid. At one byte a pixel it decodes to 16 x 16 = 256
  // bytes, all 1 as SmallFile wrote them.
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(tile->begin(), tile->end()), std::vector<std::uint8_t>(256, 1));
}

}  // namespace tiledkindstest
