// The descriptive raster: opened through the reader with its palette, tiles
// shown through the palette's intervals, four tiles generalized into one,
// the value under a point, the palette file moved beside a saved raster (and
// kept when it cannot be), the palette window cancelled, and palettes
// reloaded while another thread converts and draws tiles.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/gui/app/responder.h"
#include "rasters/common/descriptivefile.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"

namespace descriptiverastertest {

using descrtest::DescriptiveFile;
using descrtest::EncodedTile;
using tvn::kNoValue;

// Value of pixel (x, y): x + 12 y (exact at resolution 1 within a tile of
// 16), none in column 5.
double Slope(std::uint32_t X, std::uint32_t Y) { return X == 5 ? kNoValue : X + 12.0 * Y; }

// Takes a listing of the temporary folder, so that a test can compare the names found before and
// after an action and see a palette file left behind.
std::vector<std::string> TempRcdFiles() {
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(platform::TempFolder(), "Rcd*.tmp", entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// Holds what the tests share: a scratch folder, a reader whose messages are collected instead of
// shown, and the forms hook that answers in place of the palette window. gtest builds a new
// fixture for each test, so nothing carries over from one to the next.
class DescriptiveRaster : public ::testing::Test {
protected:
  DescriptiveRaster() {
    // The kinds are registered before a test can call Open, which expects the reader to give back
    // a TDescriptiveRaster.
    RegisterTiledRasterKinds();
    reader.SetMessageShow([this](const std::string& Text) { messages.push_back(Text); });
  }
  std::unique_ptr<TDescriptiveRaster> Open(TRasterReader& Reader, const std::string& Path) {
    // Reader.Open hands over a raster by its base class. When the cast fails, r still owns the
    // raster and frees it, and the caller gets null, which it has to check.
    std::unique_ptr<TNewRaster> r = Reader.Open(Path, 0);
    auto* d = dynamic_cast<TDescriptiveRaster*>(r.get());
    EXPECT_NE(d, nullptr) << Path;
    if (d == nullptr) return nullptr;
    // Ownership is given up only after the cast has succeeded; the same object then goes straight
    // into the returned pointer, so it has one owner throughout.
    r.release();
    return std::unique_ptr<TDescriptiveRaster>(d);
  }
  // The palette of the test files: [0, 10) blue, [10, 20) green.
  void PutPalette(const std::string& Name = "w.rcd", const std::string& Second = "00FF00") {
    // Each entry starts with its lower and upper bound, followed by colours in hexadecimal with
    // blue first: FF0000 is blue and 0000FF red. Second lets a test rewrite the file with another
    // colour for the second interval.
    dir.Put(Name, "[P]\r\nPaleta0=0,10,FF0000,FF0000,1\r\nPaleta1=10,20," + Second + "," + Second + ",1\r\n");
  }

  // Declared first and so destroyed last: the folder outlives the reader that works on files in
  // it.
  ScratchFolder dir;
  TRasterReader reader;
  std::vector<std::string> messages;
  descrtest::TDescriptiveForms forms;
};

TEST_F(DescriptiveRaster, OpensWithItsPaletteAndShowsTilesThroughIt) {
  PutPalette();
  // 40 x 24 pixels in tiles of 16 make three tiles across. The value is the column number in every
  // row, with none in column 3 and from column 32 on, so the third tile is wholly without values.
  const std::string path =
      DescriptiveFile(dir, "d.tvn", 40, 24, 16, 1,
                      [](std::uint32_t X, std::uint32_t Y) { return X >= 32 || X == 3 ? kNoValue : X + 0.0 * Y; },
                      "w.rcd", "P");
  auto r = Open(reader, path);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(r->KindName(), "TDescriptiveRaster");
  EXPECT_EQ(r->DisabledCommands, kDisabledDescriptiveRaster);
  EXPECT_TRUE(r->HasTransparent);
  EXPECT_EQ(r->PaletteName, "P");
  // Columns 32 to 39 hold no value, so the largest one comes from column 31.
  EXPECT_EQ(r->Block.Largest, 31);
  ASSERT_NE(r->DescrPalette(), nullptr);
  // The raster names its palette file as plain w.rcd; the loaded palette carries the full path
  // beside the raster.
  EXPECT_EQ(r->DescrPalette()->FileName, dir / "w.rcd");

  // Tile 0: values 0 to 15 (column 3 none); 10 is the upper bound of the
  // first interval and falls into the second.
  const TTileRef tile = reader.GetTile(*r, 0, 0, false);
  ASSERT_EQ(tile->size(), 256u);
  for (std::uint32_t x = 0; x < 16; ++x) {
    // Index 0 stands for no value, and interval n of the palette gives index n + 1: 9 falls into
    // [0, 10) and gives 1, 10 falls into [10, 20) and gives 2.
    const std::uint8_t expected = x == 3 ? 0 : x < 10 ? 1 : 2;
    EXPECT_EQ((*tile)[16 * 5 + x], expected) << x;
  }
  EXPECT_EQ(r->ColorTable()->Display[1], 0xFF0000u);
  EXPECT_TRUE(r->ColorTable()->Transparent[0]);
  // Tile 1: 16 to 31, past the palette from 20 on: index 0. Tile 2: no
  // value at all.
  const TTileRef second = reader.GetTile(*r, 0, 1, false);
  // Pixel 0 of this tile is 16, inside [10, 20). Pixel 4 is 20, the excluded upper bound, so it
  // matches no interval.
  EXPECT_EQ((*second)[0], 2);
  EXPECT_EQ((*second)[4], 0);
  const TTileRef empty = reader.GetTile(*r, 0, 2, false);
  EXPECT_EQ(*empty, std::vector<std::uint8_t>(256, 0));
  // The masks built for the block go after it.
  EXPECT_TRUE(r->DescrPalette()->Items.front()->HasMask(16));
  r->EndDrawTiles();
  EXPECT_FALSE(r->DescrPalette()->Items.front()->HasMask(16));

  // The block is written back as read.
  tvn::TMemorySink sink;
  EXPECT_EQ(r->KindBlockSize(), 216u);
  // The block lies directly after the four-byte field at 232 that holds its offset.
  EXPECT_EQ(r->Header.BlockOffset, 236u);
  r->WriteKindBlock(sink);
  // An assertion and not an expectation, because the span below has a fixed extent of 216 and must
  // not be laid over fewer bytes.
  ASSERT_EQ(sink.Bytes().size(), 216u);
  EXPECT_EQ(tvn::DecodeDescriptiveBlock(std::span<const std::uint8_t, 216>(sink.Bytes().data(), 216)), r->Block);
}

TEST_F(DescriptiveRaster, AMissingBlockIsRefused) {
  const std::string path = DescriptiveFile(dir, "d.tvn", 16, 16, 16, 1, Slope);
  std::string bytes = ScratchFolder::Get(path);
  // Only the four bytes of the offset are cleared in an otherwise whole file, so the refusal can
  // come from nothing else.
  for (int i = 232; i < 236; ++i) bytes[static_cast<std::size_t>(i)] = 0;  // the block offset
  dir.Put("d.tvn", bytes);
  EXPECT_THROW(reader.Open(path, 0), ETvError);
}

TEST_F(DescriptiveRaster, FourTilesGeneralizeIntoTheirMeans) {
  tvn::TTvnHeader header = SmallHeader(8, 32, 32, 16);
  header.Compression = tvn::kCompressValues;
  TDescriptiveRaster r(dir / "g.tvn", 0, header, reader);
  r.Block.ValueResolution = 1;
  std::vector<std::uint8_t> src;
  // The sources follow one another as top-left, top-right, bottom-left, bottom-right. Tile q holds
  // 100 q + column, with one gap at row 0, column 1, so that each quarter of the result can be
  // told apart by its hundreds.
  for (int q = 0; q < 4; ++q) {
    std::vector<double> values(256, kNoValue);
    if (q != 3)  // the bottom-right tile holds no value
      for (std::size_t i = 0; i < 256; ++i) values[i] = i % 16 == 1 && i < 16 ? kNoValue : 100.0 * q + i % 16;
    const auto tile = EncodedTile(values, 1);
    src.insert(src.end(), tile.begin(), tile.end());
  }
  // Room for the 18-byte prefix and 256 cells. The filling is not zero, so bytes that
  // GeneralizeTile failed to write would not pass for a result.
  std::vector<std::uint8_t> dest(18 + 256, 0xEE);
  r.GeneralizeTile(dest, src, 0);
  tvn::TValueTilePrefix prefix;
  std::vector<double> values(256);
  ASSERT_TRUE(tvn::DecodeValueTile(dest, 18, 1, prefix, values));
  EXPECT_EQ(prefix.Minimum, 0);
  // The largest value is column 15 of the bottom-left tile: 200 + 15.
  EXPECT_EQ(prefix.Maximum, 215) << "from the three tiles holding values";
  EXPECT_DOUBLE_EQ(values[0], 0) << "(0 + 0 + 1) / 3, the cell without value left out, held to the step";
  // Row 3, column 2 of the result is made from rows 6 and 7, columns 4 and 5 of the top-left tile.
  EXPECT_DOUBLE_EQ(values[16 * 3 + 2], 4) << "mean of 4, 5, 4, 5 = 4.5, one step below";
  // This cell also meets a gap: 100, 100 and 101 give 100.33, which the tolerance of 1 admits even
  // when held to a whole step.
  EXPECT_NEAR(values[8], 100.5, 1.0) << "the top-right quarter";
  EXPECT_NEAR(values[16 * 8 + 1], 202.5, 1.0) << "the bottom-left quarter";
  for (std::size_t row = 8; row < 16; ++row)
    for (std::size_t column = 8; column < 16; ++column) EXPECT_EQ(values[row * 16 + column], kNoValue);
}

TEST_F(DescriptiveRaster, TheValueAtCellCentresAndAtTheEdges) {
  const std::string path = DescriptiveFile(dir, "v.tvn", 40, 24, 16, 1, Slope);
  auto r = Open(reader, path);
  ASSERT_NE(r, nullptr);
  // X runs up the rows (row 0 at the top, X 23..24), Y along the columns.
  for (std::uint32_t row = 0; row < 24; ++row)
    for (std::uint32_t column = 0; column < 40; ++column) {
      float v = 0;
      // A cell centre lies half a unit inside its cell: row 0 is asked for at X 23.5 and row 23 at
      // X 0.5.
      const bool held = r->GetValueAt({24 - row - 0.5, column + 0.5}, v);
      EXPECT_EQ(held, column != 5) << row << "," << column;
      if (held) {
        // The values are whole numbers up to 39 + 12 * 23 = 315, which a float holds exactly, so
        // they can be compared without a tolerance.
        EXPECT_EQ(v, Slope(column, row)) << row << "," << column;
      }
    }
  struct Edge {
    const char* Name;
    TRealPoint Point;
    std::uint32_t Column, Row;
  };
  // The lower and left edges are hit exactly, the upper and right ones approached from inside by
  // 1e-9. X 12.5 is 11.5 below the top and so in row 11. No point lies in column 5, since each
  // must give a value.
  const std::vector<Edge> edges = {
      {"lower edge", {0, 10.5}, 10, 23},
      {"within half a cell of the lower edge", {0.3, 10.5}, 10, 23},
      {"upper edge", {24 - 1e-9, 10.5}, 10, 0},
      {"left edge", {12.5, 0}, 0, 11},
      {"right edge", {12.5, 40 - 1e-9}, 39, 11},
      {"within half a cell of the right edge", {12.5, 39.7}, 39, 11},
      {"lower right corner", {0, 40 - 1e-9}, 39, 23},
  };
  for (const Edge& e : edges) {
    float v = 0;
    ASSERT_TRUE(r->GetValueAt(e.Point, v)) << e.Name;
    EXPECT_EQ(v, Slope(e.Column, e.Row)) << e.Name;
  }
}

TEST_F(DescriptiveRaster, TheGroupShowsTheValueUnderThePoint) {
  platform::TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  const std::string path = DescriptiveFile(dir, "v.tvn", 40, 40, 16, 1, Slope);
  TRasters group(dir.Path() + "/", nullptr);
  int index = -1;
  ASSERT_TRUE(group.LoadRasterFile(path, 0, index));
  std::string value, difference;
  // Row 9 comes from 40 - 30.5 = 9.5, and the difference is 115 less the 100 passed in.
  group.DescriptiveValueAt({30.5, 7.5}, 100, 1, value, difference);
  EXPECT_EQ(value, "115.0") << "row 9, column 7: 7 + 108";
  EXPECT_EQ(difference, "15.0");
  // The same strings are passed again, so the texts of the first call must be replaced and not
  // left standing.
  group.DescriptiveValueAt({30.5, 5.5}, 100, 1, value, difference);
  EXPECT_EQ(value, "") << "column 5 holds no value";
}

TEST_F(DescriptiveRaster, PalettesEditedBeforeTheRasterHadAFolderMoveBesideItWhenSaved) {
  const std::string path = DescriptiveFile(dir, "d.tvn", 32, 32, 16, 1, Slope);
  for (const bool renameFails : {false, true}) {
    SCOPED_TRACE(renameFails ? "the rename fails" : "the rename works");
    messages.clear();
    auto r = Open(reader, path);
    ASSERT_NE(r, nullptr);
    r->FileName = "nowy.tvn";  // a new raster, not yet in a folder
    // Plays the user's part in the palette window: writes a palette to the path the raster offers,
    // names it and accepts.
    forms.OnColors = [](TDescriptiveRaster& R) {
      platform::TIniFile ini(R.FullRcdPath());
      ini.WriteString("Teren", "Paleta0", ",,000000,FFFFFF,1");
      ini.UpdateFile();
      R.PaletteName = "Teren";
      return true;
    };
    // Drops whatever the opening reported, so that the count checked below covers only the colour
    // change and the saving.
    messages.clear();
    ASSERT_TRUE(r->ChangeColors());
    // A copy, because the saving may move the palette file, and the old path is needed afterwards
    // to see whether the file is gone.
    const std::string temporary = r->Block.PaletteFile;
    EXPECT_EQ(platform::ExtractFileDir(temporary), platform::TempFolder());
    EXPECT_EQ(platform::ExtractFileName(temporary).substr(0, 3), "Rcd");
    EXPECT_TRUE(r->Changed);
    ASSERT_EQ(r->DescrPalette()->PaletteName, "Teren");

    // Each round has its own names; a palette file left by the first round would otherwise spoil
    // the check that a failed rename creates none.
    const std::string target = dir / (renameFails ? "b.tvn" : "a.tvn");
    const std::string rcd = dir / (renameFails ? "b.rcd" : "a.rcd");
    {
      // The fault is set only in the second round and ends with this block, so the later saving
      // can rename again.
      std::optional<platform::FaultScope> fault;
      if (renameFails) fault.emplace(platform::FaultPlan{platform::FaultOp::Rename, 1, true, "Rcd"});
      ASSERT_TRUE(r->SaveToFile(target)) << "the raster is saved all the same";
    }
    // A separate reader and message list keep what the reopening reports apart from what the
    // saving reported.
    TRasterReader again;
    std::vector<std::string> reopenMessages;
    again.SetMessageShow([&](const std::string& Text) { reopenMessages.push_back(Text); });
    auto saved = Open(again, target);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Block.PaletteName, "Teren");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reopenMessages.empty()) << reopenMessages.front();
    EXPECT_EQ(saved->DescrPalette()->PaletteName, "Teren") << "the palettes are found at the next opening";
    if (!renameFails) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(saved->Block.PaletteFile, "a.rcd") << "only the file name";
      EXPECT_TRUE(platform::FileExists(rcd));
      EXPECT_FALSE(platform::FileExists(temporary));
      // The raster still open follows the move too, not only the copy read back from disk.
      EXPECT_EQ(r->DescrPalette()->FileName, rcd);
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], "Nie można zapisać pliku z paletą: " + rcd);
      EXPECT_EQ(saved->Block.PaletteFile, temporary) << "the temporary file's full path";
      EXPECT_FALSE(platform::FileExists(rcd));
      EXPECT_TRUE(platform::FileExists(temporary));
      // The reopened raster is let go before its file is written over.
      saved.reset();
      // The next saving moves it.
      ASSERT_TRUE(r->SaveToFile(target));
      EXPECT_TRUE(platform::FileExists(rcd));
      EXPECT_FALSE(platform::FileExists(temporary));
    }
  }
}

TEST_F(DescriptiveRaster, CancellingThePaletteWindowLeavesNoPaletteFile) {
  const std::string path = DescriptiveFile(dir, "d.tvn", 32, 32, 16, 1, Slope);
  auto r = Open(reader, path);
  ASSERT_NE(r, nullptr);
  const std::vector<std::string> before = TempRcdFiles();
  // The first name has no folder and the second has one, which decides where the palette would go.
  // The same raster serves both rounds, so the first cancelling must leave nothing that the second
  // would notice.
  for (const std::string& name : {std::string("nowy.tvn"), path}) {
    r->FileName = name;
    std::string offered;
    forms.OnColors = [&](TDescriptiveRaster& R) {
      // Noted inside the hook, while the window would be open; after a cancel the raster no longer
      // has this path to show.
      offered = R.FullRcdPath();
      return false;
    };
    EXPECT_FALSE(r->ChangeColors());
    EXPECT_EQ(r->Block.PaletteFile, "") << name;
    EXPECT_FALSE(r->Changed) << name;
    EXPECT_EQ(TempRcdFiles(), before) << name;
    if (name == path) {
      EXPECT_EQ(offered, dir / "d.rcd") << "beside the raster";
    } else {
      EXPECT_EQ(platform::ExtractFileName(offered).substr(0, 3), "Rcd") << "a temporary file";
    }
  }
}

TEST_F(DescriptiveRaster, ADrawingKeepsTheColourTableItBeganWith) {
  PutPalette();
  auto r = Open(reader, DescriptiveFile(dir, "d.tvn", 32, 32, 16, 1, Slope, "w.rcd", "P"));
  ASSERT_NE(r, nullptr);
  const std::shared_ptr<const TTileColours> held = r->ColorTable();
  EXPECT_EQ(held->Display[2], 0x00FF00u);
  PutPalette("w.rcd", "0000FF");
  // The window changes nothing itself. Accepting is enough to have the rewritten file read again.
  forms.OnColors = [](TDescriptiveRaster&) { return true; };
  ASSERT_TRUE(r->ChangeColors());
  EXPECT_EQ(held->Display[2], 0x00FF00u) << "the table held is not changed";
  // The reload puts a new table in place instead of altering the old one, so a drawing under way
  // does not change colours halfway.
  EXPECT_EQ(r->ColorTable()->Display[2], 0x0000FFu);
}

TEST(DescriptiveThreads, PalettesReloadWhileTilesAreConvertedAndDrawn) {
  RegisterTiledRasterKinds();
  ScratchFolder dir;
  TRasterReader reader;
  reader.SetMessageShow([](const std::string& Text) { ADD_FAILURE() << Text; });
  dir.Put("w.rcd", "[P]\r\nPaleta0=,,000000,FFFFFF,5\r\n");
  const std::string path = DescriptiveFile(dir, "d.tvn", 64, 64, 16, 1, Slope, "w.rcd", "P");
  std::unique_ptr<TNewRaster> opened = reader.Open(path, 0);
  auto* r = dynamic_cast<TDescriptiveRaster*>(opened.get());
  ASSERT_NE(r, nullptr);
  std::atomic<bool> stop{false};
  // Starts before the first reload and runs until told to stop. 64 x 64 pixels in tiles of 16 give
  // 16 tiles, which i % 16 goes round.
  std::thread redraw([&] {
    // As the drawing does: tiles converted under the reader's lock, a table
    // taken for the block, the masks freed after it.
    for (int i = 0; !stop.load(); ++i) {
      const TTileRef tile = reader.GetTile(*r, 0, i % 16, false);
      // A reload may come between the two calls, so the table can be newer than the palette that
      // gave the tile its indexes.
      const std::shared_ptr<const TTileColours> table = r->ColorTable();
      // Volatile, so that the compiler cannot drop the read, which is what the test is there to
      // exercise.
      volatile std::uint32_t sink = table->Display[(*tile)[i % 256]];
      (void)sink;
      if (i % 4 == 3) r->EndDrawTiles();
    }
  });
  // No ASSERT belongs between the thread's start and its join: leaving the test early would
  // destroy a joinable std::thread, which ends the program.
  for (int round = 0; round < 40; ++round) {
    dir.Put("w.rcd", "[P]\r\nPaleta0=0,300," + std::string(round % 2 ? "FF" : "FF00") +
                         ",000000," + std::to_string(round % 25) + "\r\nPaleta1=300,,0,FFFFFF,1\r\n");
    reader.DescriptivePalettes().ReloadFile(dir / "w.rcd", *r);
  }
  // Set before the join, which would otherwise wait for ever.
  stop = true;
  redraw.join();
  // The file first opened had one entry and the rewritten ones have two, so this count shows that
  // the reloads took effect.
  EXPECT_EQ(r->DescrPalette()->Items.size(), 2u);
}

}  // namespace descriptiverastertest
