#include "rasters/layers/raster.h"

#include "foundation/errors.h"
#include "shell/config/config.h"

TRaster::TRaster(std::string FileName, std::uint32_t Colour, const TConfig* Settings)
    : TRasterBase(std::move(FileName), Colour, Settings) {
  FastDisplay = this->Settings().FastRasters;
  DisabledCommands = kDisabledOldRaster;
}
TRaster::~TRaster() = default;
TRealRect TRaster::GetObszar() { return {}; }
void TRaster::Draw(TRealCanvas&) {}
int TRaster::GetImageIndex() const { return IsVisible() ? 19 : 20; }
TRealRect TRaster::GetStoredRect() { return {}; }
std::string TRaster::GetName() { return {}; }
std::string TRaster::KindName() const { return "TRaster"; }
std::size_t TRaster::ReadRow(int, std::uint32_t, std::span<std::uint8_t>) const { return 0; }
std::int64_t TRaster::DecodeRow(std::span<const std::uint8_t>, std::span<std::uint8_t>) const { return -1; }

TModRaster::TModRaster(std::string FileName, std::uint32_t Colour, const TConfig* Settings)
    : TRaster(std::move(FileName), Colour, Settings) {}
TModRaster::~TModRaster() = default;
bool TModRaster::LoadFromFile() { return false; }
tvr::TTvrFault TModRaster::ReadFile() { return tvr::TTvrFault::CannotRead; }
bool TModRaster::SaveAs() { return false; }
bool TModRaster::SaveToFile(const std::string&) { return false; }
void TModRaster::SetImage(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) {}
std::size_t TModRaster::EncodeRow(std::span<const std::uint8_t>, std::vector<std::uint8_t>&) const { return 0; }
