// What the tests of the tiled raster kinds share: a header of a small file
// of a given depth, and forms that answer as a test tells them and record
// what they were shown, installed for the test's scope. Test machinery; GUI
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/rasterforms.h"

// A header of Width x Height pixels of BitsPerPixel, tiles of Side, zlib
// (JPEG for 24 bits when Jpeg).
inline tvn::TTvnHeader SmallHeader(std::uint8_t BitsPerPixel, std::uint32_t Width = 32, std::uint32_t Height = 32,
                                   std::uint16_t Side = 16, bool Jpeg = false) {
  tvn::TTvnHeader h;
  h.Name = "arkusz";
  h.Width = Width;
  h.Height = Height;
  h.BitsPerPixel = BitsPerPixel;
  h.Compression = Jpeg ? tvn::kCompressJpeg : tvn::kCompressZip;
  h.TileSide = Side;
  h.X2 = Height;
  h.Y2 = Width;
  h.RealX2 = Height;
  h.RealY2 = Width;
  return h;
}

class TFakeRasterForms : public TRasterFormsI {
public:
  TFakeRasterForms() { SetRasterForms(this); }
  ~TFakeRasterForms() override { SetRasterForms(nullptr); }
  TFakeRasterForms(const TFakeRasterForms&) = delete;
  TFakeRasterForms& operator=(const TFakeRasterForms&) = delete;

  bool ColorGeneralization(TColorGeneralizationState& State) override {
    Shown.push_back(State);
    return OnColor ? OnColor(State) : false;
  }
  bool NewGeneralization(std::int32_t& Position) override {
    Positions.push_back(Position);
    return OnNew ? OnNew(Position) : false;
  }
  bool RasterColors(TNewRaster&) override { return Answer; }
  bool SelectRasterColor(TNewRaster&, std::int32_t& Index) override {
    Index = SelectedIndex;
    return Answer;
  }
  bool Effects(TNewRaster&, std::int32_t Kind) override {
    EffectKinds.push_back(Kind);
    return Answer;
  }

  std::function<bool(TColorGeneralizationState&)> OnColor;
  std::function<bool(std::int32_t&)> OnNew;
  bool Answer = false;
  std::int32_t SelectedIndex = 0;
  std::vector<TColorGeneralizationState> Shown;
  std::vector<std::int32_t> Positions;
  std::vector<std::int32_t> EffectKinds;
};
