/*
 * Connects each tiled raster kind of a file header with the class that handles it, by handing the
 * raster reader one maker function per kind.
 */
#include "rasters/tiled/tiledkinds.h"

#include <memory>
#include <string>

#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/truecolorraster.h"

// The four makers differ only in the class they build, and they capture nothing, so they depend on
// no state of the caller. A kind left out here has no maker from this function, so a new tiled
// class needs its own call as well.
void RegisterTiledRasterKinds() {
  // The lambda names its return type so that the pointer to the derived class is converted to the
  // base pointer that all makers share.
  RegisterRasterKind(tvn::TRasterKind::Mono,
                     [](const std::string& FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                        TRasterReader& Reader) -> std::unique_ptr<TNewRaster> {
                       return std::make_unique<TMonoRaster>(FileName, Colour, Header, Reader);
                     });
  RegisterRasterKind(tvn::TRasterKind::Color,
                     [](const std::string& FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                        TRasterReader& Reader) -> std::unique_ptr<TNewRaster> {
                       return std::make_unique<TColorRaster>(FileName, Colour, Header, Reader);
                     });
  RegisterRasterKind(tvn::TRasterKind::Descriptive,
                     [](const std::string& FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                        TRasterReader& Reader) -> std::unique_ptr<TNewRaster> {
                       return std::make_unique<TDescriptiveRaster>(FileName, Colour, Header, Reader);
                     });
  RegisterRasterKind(tvn::TRasterKind::TrueColor,
                     [](const std::string& FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                        TRasterReader& Reader) -> std::unique_ptr<TNewRaster> {
                       return std::make_unique<TTrueColorRaster>(FileName, Colour, Header, Reader);
                     });
}
