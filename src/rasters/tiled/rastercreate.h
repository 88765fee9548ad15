// The making of new tiled rasters: from a graphic file (a scan, an
// orthophoto) read through the graphic-file library, and a descriptive
// raster computed from a value source over a chosen extent. Both build level
// 0 in memory, let the raster build its reduced levels (Generalize with the
// kind's own question) and let the user complete the description; the new
// raster, named as the caller says ("Raster.tvn") and marked changed, is
// then the caller's, to be added to a raster group and saved later.
//
// A creation that fails or is cancelled leaves nothing behind: the raster,
// its level buffers, the library's open file and the palette are freed on
// every path, and the main window is enabled again.
//
// Threads: GUI thread only (the routines show progress windows, message
// boxes and modal windows). The functions of the fixed palette and the
// colour mapping are plain functions for any thread.
//
// Ownership: the returned raster is the caller's; the reader and the value
// source are the caller's and are only used during the call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/geometry/extent.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/valuetile.h"

class TNewRaster;
class TRasterReader;

// The bounds the smallest and largest values of a descriptive raster start
// from (the no-value marker is tvn::kNoValue, -1.7e308).
inline constexpr double kValueFloor = -1.7e308;
inline constexpr double kValueCeiling = 1.7e308;

// The fixed 256-colour palette that true-colour input is reduced to: index
// b x 64 + g x 8 + r (b 0..3, g 0..7, r 0..7) holds red r x 32, green g x 32,
// blue b x 64; indexes 248 to 255 hold grey (160, 160, 164), red, green,
// yellow, blue, magenta, cyan and white. Colours as 0x00BBGGRR.
const std::array<std::uint32_t, 256>& FixedPalette256();

// The index of the fixed palette a 24-bit pixel maps to: the first of the
// colours 248 to 255 whose sum of absolute differences from the pixel is
// below 16, else min((Blue + 32) div 64, 3) x 64 + min((Green + 16) div 32,
// 7) x 8 + min((Red + 16) div 32, 7), lowered by 8 when that is 248 or more.
std::uint8_t MapToFixedPalette(std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red);

// The description of a converted graphic file without a control file: tile
// side 128, stored rectangle Y 0..800, X 0..500, real extent Y 0..800 and X
// from 0 by 800 x Height / Width (the image's proportions), date FileDate,
// quality -1.
void SetDefaultDescription(tvn::TTvnHeader& Header, std::uint32_t Width, std::uint32_t Height,
                           std::uint32_t FileDate);

// Converts the graphic file InputFile into a new tiled raster named
// OutputFile in Colour, made by Reader: two-colour, 256-colour or true
// colour after the file's depth (1, 8 or 24 bits), with To16M an 8-bit file
// made true colour through its palette, with To256 a 24-bit file reduced to
// the fixed palette; ReducePercent (0 to 99) makes it that much smaller;
// Invert asks the library for inverted colours; ReadControlFile describes
// it from the control file beside InputFile (".dan"), else by default.
// Only one row of tiles of the new raster is held besides the compressed
// level, never the image. Null after a message box (stop icon, empty
// caption): "Błędna redukcja rozdzielczości: " + the percent (before the
// library is loaded), "Nie znaleziono pliku: RasGraph.dll", "Nie można
// otworzyć pliku: " + InputFile, "Błędny plik: RasGraph.dll", "Brak lub
// błędny plik rastra", "Błąd podczas odczytywania rastra", those of the
// control file; null without one when the generalization or the
// description window is cancelled. ETvError "Błąd podczas kompresji" when a
// tile cannot be compressed (nothing is left behind then either).
std::unique_ptr<TNewRaster> ConvertGraphicFileToTvn(TRasterReader& Reader, const std::string& InputFile, bool Invert,
                                                    bool ReadControlFile, std::int32_t ReducePercent, bool To256,
                                                    bool To16M, const std::string& OutputFile, std::uint32_t Colour);

// A source of values over the world (a terrain description): the value at a
// point, or NoValue where it has none (a hole in the raster). Called on the
// GUI thread during a creation.
class TValueSource {
public:
  virtual ~TValueSource() = default;
  // The value at the world point (X northing, Y easting; Y given first), or
  // NoValue.
  virtual double ValueAt(double Y, double X) = 0;

  double NoValue = tvn::kNoValue;
};

class TDescriptiveRaster;

// Computes a new descriptive raster named "Raster.tvn" in Colour, made by
// Reader, over Extent (normalised here) with square cells of PixelSize and
// values kept to ValueResolution: cell (column j, row i from the top) takes
// Source's value at its centre, no value where Source has none (its NoValue
// is set to tvn::kNoValue first; a value that is not finite is a hole too).
// The main window is disabled while the raster is computed, under the
// progress window "Tworzenie rastra" whose "Przerwij" stops it; then the
// reduced levels are built, the descriptive description window is shown
// (RasterForms().DescriptiveDescription) and the palette it named is looked
// up in the reader's palettes. Null, leaving nothing behind and the main
// window enabled again, for a pixel size that is not above 0, an extent
// narrower or lower than half a cell, a raster wider or higher than
// kMaxComputedSide cells (after the message "Zbyt duży raster"), when
// stopped, and when the description window is cancelled.
inline constexpr std::uint32_t kMaxComputedSide = 1u << 20;
std::unique_ptr<TDescriptiveRaster> CreateDescriptiveRaster(TRasterReader& Reader, TValueSource& Source,
                                                            const TExtent& Extent, double PixelSize,
                                                            double ValueResolution, std::uint32_t Colour);
