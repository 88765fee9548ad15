// The true-colour kind: its correction block in the file, the corrections
// on drawing and export without touching the tiles, the redraw of kind 3,
// its reduction, its background colour and its row scaling.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/fail.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/truecolorraster.h"

namespace truecolortest {

// These tests drive a true-colour raster wholly in memory. The fixture builds it from a small
// 24-bit header, and each test changes its Corrections or Header directly before calling a method.
// Blocks travel through memory sinks and sources, so a written block can be read back by a second
// raster that shares the header. Pixels are three bytes in the order blue, green, red, which the
// expected values rely on. Windows and the redraw queue are replaced by fakes and hooks, and the
// queue hook must be removed before the test's locals go.
constexpr std::uint32_t kSide = 16;

struct TrueColorRasterTest : ::testing::Test {
  TRasterReader reader;
  // The reader is declared first, so it is built before the raster that is given it and destroyed
  // after it.
  std::unique_ptr<TTrueColorRaster> raster =
      std::make_unique<TTrueColorRaster>("a.tvn", 0u, SmallHeader(24, 32, 32, kSide, true), reader);
  // Red to 0, the others unchanged, active.
  void RedToZero() {
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int v = 0; v < 256; ++v) {
      raster->Corrections.Red[static_cast<std::size_t>(v)] = 0;
      raster->Corrections.Green[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
      raster->Corrections.Blue[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
    }
    raster->Corrections.Active = 1;
  }
};

TEST_F(TrueColorRasterTest, AFileWithoutABlockOpensWithCorrectionsOffAndSavesOneOf771Bytes) {
  // Start from a block that is visibly not zero, so the read has to clear it and not merely leave
  // it alone.
  raster->Corrections.Active = 1;
  raster->Corrections.Red[5] = 9;
  // Any byte taken from this source would show up as 0xAB in the block; offset 0 means there is
  // none to read.
  const std::vector<std::uint8_t> nothing(300, 0xAB);
  tvn::TMemorySource source(nothing);
  raster->ReadKindBlock(source);  // block offset 0
  tvn::TColorCorrectionBlock zero;
  // The length is cleared too, so the comparison also demands that the block read has length 0.
  zero.Length = 0;
  EXPECT_EQ(raster->Corrections, zero) << "a zero block";
  // 771 = 2 length bytes + 1 active flag + 3 tables of 256 entries.
  EXPECT_EQ(raster->KindBlockSize(), 771u);
  EXPECT_EQ(raster->Header.BlockOffset, 236u);
  tvn::TMemorySink sink;
  raster->WriteKindBlock(sink);
  ASSERT_EQ(sink.Bytes().size(), 771u);
  EXPECT_EQ(sink.Bytes()[0] | (sink.Bytes()[1] << 8), 771);
  EXPECT_EQ(sink.Bytes()[2], 0) << "corrections off";
  // And back, from a file that holds it at offset 236.
  RedToZero();
  tvn::TMemorySink file;
  const std::vector<std::uint8_t> gap(236, 0);
  file.Write(gap.data(), gap.size());
  raster->WriteKindBlock(file);
  // The copied header already carries block offset 236, which is where the gap above places the
  // block.
  TTrueColorRaster back("b.tvn", 0u, raster->Header, reader);
  tvn::TMemorySource written(file.Bytes());
  back.ReadKindBlock(written);
  EXPECT_EQ(back.Corrections, raster->Corrections);
  // A shorter length reads only that many bytes: the rest is zero.
  std::vector<std::uint8_t> bytes = file.Bytes();
  // Length 3 covers the two length bytes and the flag, and no table entry.
  bytes[236] = 3;
  bytes[237] = 0;
  tvn::TMemorySource shortBlock(bytes);
  back.ReadKindBlock(shortBlock);
  EXPECT_EQ(back.Corrections.Active, 1);
  // The file holds 200 here and the earlier read had loaded it, so the second read must clear old
  // entries as well.
  EXPECT_EQ(back.Corrections.Green[200], 0);
}

TEST_F(TrueColorRasterTest, TheTablesChangeTheDrawingAndTheExportNotTheTiles) {
  RedToZero();
  // The block the drawing samples, as it would come from a cached tile.
  const std::vector<std::uint8_t> block = {10, 20, 200, 30, 40, 250, 0, 0};
  const std::vector<std::uint8_t> kept = block;
  platform::TBitmap bitmap(4, 2, 0xFFFFFF);
  TWindowDim dim;
  // X spans 2 and Y spans 4 on a device 4 wide and 2 high: one unit per pixel, with X along the
  // height.
  dim.X1 = 0;
  dim.Y1 = 0;
  dim.X2 = 2;
  dim.Y2 = 4;
  dim.SetDeviceSize(4, 2);
  TRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
  raster->DrawTile(canvas, {0.0, 0.0}, block, 8, TRect{0, 0, 1, 0});
  // Bytes 10, 20, 200 are blue, green, red: red 200 goes through its table to 0, the other two
  // stay.
  EXPECT_EQ(bitmap.Pixel(0, 0), platform::RGB(0, 20, 10));
  EXPECT_EQ(bitmap.Pixel(1, 0), platform::RGB(0, 40, 30));
  EXPECT_EQ(block, kept);
  std::vector<std::uint8_t> tile = {10, 20, 200};
  raster->ApplyColorTables(tile);
  EXPECT_EQ(tile, (std::vector<std::uint8_t>{10, 20, 0})) << "the export's tile";
  raster->Corrections.Active = 0;
  tile = {10, 20, 200};
  raster->ApplyColorTables(tile);
  EXPECT_EQ(tile, (std::vector<std::uint8_t>{10, 20, 200})) << "off: unchanged";
}

TEST_F(TrueColorRasterTest, EffectsKind3SwitchesTheCorrectionsOffAndQueuesOneRedraw) {
  TFakeRasterForms forms;
  std::vector<TNewRaster*> queued;
  // The hook holds a reference to the local vector, so it has to be taken out again at the end of
  // the test.
  SetRasterRedrawQueue([&](TNewRaster& R) { queued.push_back(&R); });
  // Nothing has switched the corrections on yet; kind 3 still answers true and queues the redraw.
  EXPECT_TRUE(raster->ShowRasterEffects(3));
  EXPECT_EQ(queued, std::vector<TNewRaster*>{raster.get()});
  RedToZero();
  EXPECT_TRUE(raster->ShowRasterEffects(3));
  EXPECT_EQ(raster->Corrections.Active, 0);
  EXPECT_EQ(raster->Corrections.Red[7], 0) << "the tables stay";
  EXPECT_FALSE(raster->ShowRasterEffects(1)) << "the window cancelled";
  forms.Answer = true;
  EXPECT_TRUE(raster->ShowRasterEffects(2));
  EXPECT_FALSE(raster->ShowRasterEffects(4));
  // Kind 4 is refused without asking for a window, and kind 3 needs none.
  EXPECT_EQ(forms.EffectKinds, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(queued.size(), 2u);
  SetRasterRedrawQueue(nullptr);
}

TEST_F(TrueColorRasterTest, GeneralizeTileKeepsTheTopLeftPixel) {
  const std::size_t tile = 3 * kSide * kSide;
  std::vector<std::uint8_t> src(4 * tile);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  std::vector<std::uint8_t> dest(tile, 0xEE);
  raster->Header.Generalization = 0.5f;
  raster->GeneralizeTile(dest, src, 3);
  for (std::size_t r = 0; r < kSide; ++r)
    for (std::size_t c = 0; c < kSide; ++c) {
      const std::size_t x = 2 * c, y = 2 * r;
      // The four source tiles lie left to right, then top to bottom. For c = 9, r = 3 the source
      // pixel is x = 18, y = 6: tile 1, byte 768 + 3 * (6 * 16 + 2) = 1062.
      const std::size_t from = (x / kSide + 2 * (y / kSide)) * tile + 3 * ((y % kSide) * kSide + x % kSide);
      for (std::size_t b = 0; b < 3; ++b) ASSERT_EQ(dest[3 * (r * kSide + c) + b], src[from + b]) << c << "," << r;
    }
  // One byte short of a tile must throw rather than be written past its end.
  std::vector<std::uint8_t> shortDest(tile - 1);
  EXPECT_THROW(raster->GeneralizeTile(shortDest, src, 0), EInternalError);
}

TEST_F(TrueColorRasterTest, PickColorAnswersTheColourInThePixelsOrder) {
  platform::TScriptedResponder responder(Fail);
  responder.AnswerDialog([](platform::TCommonDialog& Dialog) {
    auto& colour = dynamic_cast<platform::TColorDialog&>(Dialog);
    EXPECT_TRUE(colour.FullOpen());
    EXPECT_EQ(colour.Color(), 0xFFFFFFu) << "starts at white";
    // The dialog keeps red in the low byte, while the answer has it in bits 16 to 23, so 0x0000FF
    // becomes 0xFF0000.
    colour.SetColor(0x0000FF);  // pure red
    return true;
  });
  std::uint32_t value = 0;
  EXPECT_TRUE(raster->PickColor(value));
  EXPECT_EQ(value, 0xFF0000u);
  responder.AnswerCancel();
  EXPECT_FALSE(raster->PickColor(value));
}

TEST_F(TrueColorRasterTest, ScaleRowTakesThreeBytesOrOneWithTheOtherDepth) {
  const std::vector<std::uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<std::uint8_t> dst(9, 0);
  // At scale 0.5 the targets 0, 1, 2 want source pixels 0, 2, 4; 4 is past the last of the four
  // and is held at 3.
  raster->ScaleRow(src, dst, false, 4, 0.5);
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{1, 2, 3, 7, 8, 9, 10, 11, 12}));
  std::vector<std::uint8_t> bytes(3, 0);
  raster->ScaleRow(src, bytes, true, 4, 0.5);
  // Now the count of 4 means bytes: indexes 0, 2 and 3. The last is 4 and not 5, so the count sets
  // the limit, not the size of the source.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 3, 4}));
}

}  // namespace truecolortest
