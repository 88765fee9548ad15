// A raster kind for the tests of the base, and a raster group that counts
// what its rasters ask of it. Test machinery; GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "layers/tree/layernode.h"
#include "rasters/layers/rasterbase.h"

class TTestRaster : public TRasterBase {
public:
  explicit TTestRaster(std::uint32_t Colour = 0x0000FF, const TConfig* Settings = nullptr,
                       std::uint16_t Disabled = kDisabledTiledRaster)
      : TRasterBase("arkusz.tvr", Colour, Settings) {
    DisabledCommands = Disabled;
    Name = "arkusz";
  }
  void Draw(TRealCanvas&) override {}
  TRealRect GetObszar() override { return Stored; }
  std::string GetName() override { return RasterName; }
  TRealRect GetStoredRect() override { return Stored; }
  std::string KindName() const override { return "TTestRaster"; }

  std::string RasterName = "7.125.30.01";
  TRealRect Stored{};
};

class TFakeRasterGroup : public TGrupaWarstw, public TRasterGroupI {
public:
  TFakeRasterGroup() : TGrupaWarstw("Rastry") {}
  TTestRaster& Add(std::unique_ptr<TTestRaster> Raster) {
    TTestRaster& r = *Raster;
    AddChild(std::move(Raster));
    return r;
  }
  void FillWindowList() override { ++Refills; }
  void RemoveRaster(TRasterBase& Raster) override {
    ++Removed;
    RemoveChild(&Raster);  // freed here
  }
  int Refills = 0;
  int Removed = 0;
};
