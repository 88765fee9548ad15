// The two-colour tiled kind: its reduction table, the reduction of four
// tiles against a plain per-pixel count, its row scaling, its
// generalization form and its colour dialog.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "common/fail.h"
#include "foundation/errors.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"

namespace monotiledtest {

constexpr std::uint32_t kSide = 16;
// One bit a pixel: a row of 16 pixels takes 2 bytes and a tile 32.
constexpr std::size_t kRow = kSide / 8;
constexpr std::size_t kTile = kSide * kRow;

// The raster is built over the reader and declared after it, so it is destroyed first. It measures
// 32 x 32, two tiles each way.
struct MonoTiledTest : ::testing::Test {
  TRasterReader reader;
  std::unique_ptr<TMonoRaster> raster =
      std::make_unique<TMonoRaster>("a.tvn", 0x0000FFu, SmallHeader(1, 32, 32, kSide), reader);
};

// The leftmost pixel is the highest bit: X = 0 tests 0x80 of byte 0, X = 9 tests 0x40 of byte 1.
bool Bit(const std::uint8_t* Row, std::size_t X) { return (Row[X / 8] & (0x80u >> (X % 8))) != 0; }

// The table index joins one byte of the upper row (high half) with the byte below it (low half),
// eight by two pixels in all. They reduce to four pixels, the leftmost in bit 7.
TEST_F(MonoTiledTest, TheReductionTableKeepsAPixelOfAtLeastNSetSourcePixels) {
  raster->PrepareGeneralization(2);
  const auto* table = raster->ReductionTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[0xC000], 0x80) << "upper 0xC0, lower 0x00 at 2: bit 7 only";
  EXPECT_EQ((*table)[0x8040], 0x80) << "a diagonal pair at 2";
  // The set pixels are the last of the upper byte and the first of the lower, in different blocks
  // of two by two, so neither block reaches 2.
  EXPECT_EQ((*table)[0x0180], 0x00) << "one pixel each of two reduced pixels";
  raster->PrepareGeneralization(2);
  EXPECT_EQ(raster->ReductionTable(), table) << "the same threshold keeps the table";
  raster->PrepareGeneralization(4);
  EXPECT_EQ((*raster->ReductionTable())[0xC0C0], 0x80);
  // Three of the four source pixels are set, one too few at threshold 4.
  EXPECT_EQ((*raster->ReductionTable())[0xC080], 0x00);
  raster->EndGeneralization();
  EXPECT_EQ(raster->ReductionTable(), nullptr);
  EXPECT_EQ(raster->TableThreshold(), 0);
}

TEST_F(MonoTiledTest, GeneralizeTileCountsTheFourSourcePixelsAtEveryThreshold) {
  // The fixed seed gives the same tiles on each run.
  std::mt19937 rng(209);
  for (int N = 1; N <= 4; ++N) {
    raster->PrepareGeneralization(N);
    for (int round = 0; round < 4; ++round) {
      std::vector<std::uint8_t> src(4 * kTile);
      for (auto& b : src) b = static_cast<std::uint8_t>(rng() & rng());  // about a quarter set
      if (round == 0) {
        // A diagonal pair in the top-left block of tile 0.
        src[0] = 0x80;
        // Whole bytes are overwritten, so the block holds exactly these two pixels whatever the
        // random bits were.
        src[kRow] = 0x40;
      }
      // Filled with 0xEE so that a destination byte that is not written, or is merely combined
      // with its old content, shows up.
      std::vector<std::uint8_t> dest(kTile, 0xEE);
      raster->GeneralizeTile(dest, src, 0);
      // Reads the four tiles as one picture of 32 x 32: tiles 0 and 1 lie side by side on top, 2
      // and 3 below them.
      auto set = [&](std::size_t x, std::size_t y) {
        const std::uint8_t* tile = src.data() + (x / kSide + 2 * (y / kSide)) * kTile;
        return Bit(tile + (y % kSide) * kRow, x % kSide);
      };
      for (std::size_t r = 0; r < kSide; ++r)
        for (std::size_t c = 0; c < kSide; ++c) {
          const int count = set(2 * c, 2 * r) + set(2 * c + 1, 2 * r) + set(2 * c, 2 * r + 1) +
                            set(2 * c + 1, 2 * r + 1);
          ASSERT_EQ(Bit(dest.data() + r * kRow, c), count >= N) << "N " << N << " pixel " << c << "," << r;
        }
      if (round == 0) {
        EXPECT_EQ(Bit(dest.data(), 0), N <= 2) << "the diagonal pair";
      }
    }
  }
  raster->EndGeneralization();
  std::vector<std::uint8_t> dest(kTile);
  // The table exists just between PrepareGeneralization and EndGeneralization, and reducing a tile
  // outside that span throws.
  EXPECT_THROW(raster->GeneralizeTile(dest, std::vector<std::uint8_t>(4 * kTile), 0), EInternalError)
      << "no table";
}

TEST_F(MonoTiledTest, ScaleRowSetsTheBitsOfTheScaledPositions) {
  const std::vector<std::uint8_t> src = {0xF0};
  std::vector<std::uint8_t> dst = {0xFF, 0xFF};
  raster->ScaleRow(src, dst, false, 4, 2.0);
  // Four pixels at scale 2 fill 8 bits, so the second byte lies beyond the result and keeps its
  // 0xFF.
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{0xAA, 0xFF})) << "bits 0, 2, 4, 6; one byte cleared";
  std::vector<std::uint8_t> half = {0xFF};
  raster->ScaleRow(std::vector<std::uint8_t>{0x50}, half, false, 4, 0.5);
  // 0x50 sets source bits 1 and 3. Bit 3 lands on 1.5, rounded to the even 2, which is 0x20.
  EXPECT_EQ(half[0], 0x20) << "source bits 0, 2, 3 go to 0, 1, 2; bit 1 (round(0.5) = 0) is dropped";
}

TEST_F(MonoTiledTest, TheGeneralizationFormStartsAtTheStoredCoefficient) {
  TFakeRasterForms forms;
  struct Case {
    float Stored;
    int Start;
  };
  // The form works in percent, so 0.75 starts at 75. A stored 0 or a value above 1 gives the start
  // of 50.
  for (const Case k : {Case{0.0f, 50}, Case{0.75f, 75}, Case{1.5f, 50}}) {
    raster->Header.Generalization = k.Stored;
    // Plays the user: 30 is chosen and confirmed, which is stored as 0.3.
    forms.OnNew = [](std::int32_t& P) {
      P = 30;
      return true;
    };
    EXPECT_TRUE(raster->AskGeneralizationParams(0.0f));
    EXPECT_EQ(forms.Positions.back(), k.Start) << k.Stored;
    EXPECT_FLOAT_EQ(raster->Header.Generalization, 0.3f);
  }
  forms.OnNew = [](std::int32_t& P) {
    P = 90;
    return false;
  };
  EXPECT_FALSE(raster->AskGeneralizationParams(0.0f));
  EXPECT_FLOAT_EQ(raster->Header.Generalization, 0.3f) << "cancel changes nothing";
  // A coefficient other than 0 is stored as it is, without opening the form.
  EXPECT_TRUE(raster->AskGeneralizationParams(0.5f));
  EXPECT_FLOAT_EQ(raster->Header.Generalization, 0.5f);
  // Three accepted and one cancelled; the call with 0.5 added none.
  EXPECT_EQ(forms.Positions.size(), 4u);
}

TEST_F(MonoTiledTest, ChangeColorsTakesTheColourOfTheFullDialog) {
  platform::TScriptedResponder responder(Fail);
  responder.AnswerDialog([](platform::TCommonDialog& Dialog) {
    auto& colour = dynamic_cast<platform::TColorDialog&>(Dialog);
    EXPECT_TRUE(colour.FullOpen());
    EXPECT_EQ(colour.Color(), 0x0000FFu);
    colour.SetColor(0x00AA00);
    return true;
  });
  EXPECT_TRUE(raster->ChangeColors());
  EXPECT_EQ(raster->GetColor(), 0x00AA00u);
  responder.AnswerCancel();
  EXPECT_FALSE(raster->ChangeColors());
  EXPECT_EQ(raster->GetColor(), 0x00AA00u);
  // Starts at 5 so that the 0 checked below must have been written by PickColor.
  std::uint32_t value = 5;
  EXPECT_TRUE(raster->PickColor(value)) << "unpainted background";
  EXPECT_EQ(value, 0u);
}

}  // namespace monotiledtest
