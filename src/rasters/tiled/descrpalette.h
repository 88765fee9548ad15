// Descriptive palettes: the ordered value intervals through which a
// descriptive raster (descriptiveraster.h) shows its values, each with a
// start colour, an end colour and a fill style, and the palette file (".rcd",
// "Opis kolorów (*.rcd)") beside the raster that holds them, one palette a
// section.
//
// Palette file: an ini file (code page 1250). Every key of a section whose
// first six characters are "Paleta" (any case) is one interval, in key order;
// the writer names them "Paleta0", "Paleta1" ... Its value is five fields
// separated by commas: lower bound (empty: open downwards), upper bound
// (empty: open upwards), start colour, end colour (hexadecimal 0x00BBGGRR,
// written as six upper-case digits) and style (0 to 24, empty or outside: 1).
// An interval holds the values v with lower <= v < upper.
//
// A palette becomes the 256-entry colour table of its rasters: index 0 no
// value (transparent), one index for each single-colour interval and an equal
// run of indices for each gradient. Rasters naming the same file and palette
// share one palette object, so that equal values show in equal colours over
// the common value range of all of them.
//
// Threads: palettes are loaded, reloaded, attached and detached on the GUI
// thread; the redraw thread reads their intervals, reorders them and builds
// and frees their pattern masks while it converts and draws tiles, under the
// reader's lock (TRasterReader::KindLock). So every change of a palette list,
// of a palette's intervals or of a raster's palette reference is made under
// that lock too, and the message boxes and the forgetting of cached tiles are
// done outside it. The colour table a raster draws with is swapped in whole
// (TDescriptiveRaster::InstallColorTable): a drawing keeps the table it
// began with.
//
// Ownership: the reader owns its palette list; the list owns its palettes,
// a palette its intervals and each interval its mask. A palette's raster list
// does not own the rasters; a raster leaves its palette before it is freed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rasters/tiled/colortile.h"

namespace platform {
class TIniFile;
}
class TDescriptiveRaster;
class TRasterReader;

// The bound of an open interval until the colour table is built.
inline constexpr double kOpenBound = 1.7e308;
// At most this many intervals in a palette.
inline constexpr std::size_t kMaxPaletteIntervals = 255;
// The fill styles 0 (none) to 24.
inline constexpr std::int32_t kMaxPaletteStyle = 24;

class TDescriptivePaletteItem {
public:
  // The interval of a palette file's value Line. EConvertError "Błąd
  // konwersji: " + text for an unreadable bound; ETvError "Wartość minimalna
  // większa od maksymalnej: " + Line when the lower bound is above the
  // upper (an empty bound counting as -1.7e308 or +1.7e308).
  explicit TDescriptivePaletteItem(std::string_view Line);
  // Open on both sides, black to white, solid.
  static std::unique_ptr<TDescriptivePaletteItem> CreateDefault();
  TDescriptivePaletteItem() = default;

  // The value as the palette file holds it: "0,10,0000FF,FF0000,1"; open
  // bounds as empty fields.
  std::string ToLine() const;
  // The mask of the interval's style for tiles of side Side: cell (x, y) is
  // 1 when the bit of column x mod 8 (most significant first) of row y mod 8
  // of the pattern is 0 (the foreground). Style 0 masks out every cell,
  // style 1 none.
  void BuildMask(std::uint32_t Side);
  void FreeMask();
  bool HasMask(std::uint32_t Side) const { return !Mask.empty() && MaskSide == Side; }
  // Whether the mask lets cell Index through (no mask: yes).
  bool MaskAllows(std::size_t Index) const { return Mask.empty() || (Index < Mask.size() && Mask[Index] != 0); }
  bool SingleColour() const { return StartColour == EndColour; }

  double Lower = -kOpenBound;
  double Upper = kOpenBound;
  bool OpenLower = true;
  bool OpenUpper = true;
  std::uint32_t StartColour = 0;
  std::uint32_t EndColour = 0xFFFFFF;
  std::int32_t Style = 1;
  std::int32_t FirstIndex = 0;
  std::int32_t LastIndex = 0;
  // Palette steps per value unit of a gradient; 0 for a single colour.
  double Scale = 0;
  std::vector<std::uint8_t> Mask;
  std::uint32_t MaskSide = 0;
};

// The colour table a palette gives its rasters: the drawing's colours and
// the entries of the 256-colour palette (head count = Count).
struct TDescriptiveColorTable {
  TTileColours Colours;
  std::array<std::uint32_t, 256> Display{};
  std::int32_t Count = 1;
};

class TDescriptivePalette {
public:
  TDescriptivePalette(std::string FileName, std::string PaletteName);
  ~TDescriptivePalette();
  TDescriptivePalette(const TDescriptivePalette&) = delete;
  TDescriptivePalette& operator=(const TDescriptivePalette&) = delete;

  // ETvError "Zadeklarowana paleta nie istnieje" without intervals, "Za dużo
  // przedziałów w palecie" with more than 255.
  void Validate() const;
  // The table of the intervals over the value range Low to High: open bounds
  // take Low and High, every interval its indices and scale. Pure but for
  // the intervals' fields; the caller holds the reader's lock when the
  // palette is in use.
  TDescriptiveColorTable ComputeColorTable(double Low, double High);
  // Builds the table over the common range of the palette's rasters and
  // installs it in every one of them, then has the reader forget their
  // cached tiles. Nothing without rasters. GUI thread, without the reader's
  // lock held (it takes it).
  void BuildColorTable();
  // The common value range of the rasters: the smallest minimum, and the
  // largest (maximum + resolution / 2).
  void CommonRange(double& Low, double& High) const;

  // Full path of the file it came from; both names empty for the default.
  std::string FileName;
  std::string PaletteName;
  std::vector<std::unique_ptr<TDescriptivePaletteItem>> Items;
  std::vector<TDescriptiveRaster*> Rasters;
};

// Reads palette PaletteName from the palette file Ini: one interval for every
// non-empty "Paleta..." value. Errors of the intervals are raised with the
// message "Błąd podczas odczytu z palety: " + name + CR LF + "Linia: " +
// value + CR LF + the error's own text; the palette is not validated.
std::unique_ptr<TDescriptivePalette> ReadPaletteSection(const platform::TIniFile& Ini, const std::string& FileName,
                                                        const std::string& PaletteName);
// Writes Palettes into Ini as its whole content (every section erased
// first); UpdateFile is the caller's. EIniFileError as the ini file raises.
void WritePaletteSections(platform::TIniFile& Ini, const std::vector<const TDescriptivePalette*>& Palettes);

class TDescriptivePalettes {
public:
  // The list with the built-in default palette as item 0, for the rasters of
  // Reader.
  explicit TDescriptivePalettes(TRasterReader& Reader);
  ~TDescriptivePalettes();
  TDescriptivePalettes(const TDescriptivePalettes&) = delete;
  TDescriptivePalettes& operator=(const TDescriptivePalettes&) = delete;

  // The palette Raster shows (from the list, or read from its palette file,
  // or the default: after a message box when the file or palette cannot be
  // had, silently when the raster names no palette file); Raster joins it and leaves the one
  // it used before, and the colour tables of both are rebuilt. GUI thread.
  TDescriptivePalette* Load(TDescriptiveRaster& Raster);
  // Reads again every palette that came from FileName for the rasters that
  // use one; true when Raster was among them. GUI thread.
  bool ReloadFile(const std::string& FileName, TDescriptiveRaster& Raster);
  // Raster leaves its palette, whose colour table is rebuilt for the rasters
  // left. GUI thread (the raster's destructor).
  void Detach(TDescriptiveRaster& Raster);
  // Every palette whose file is OldName (any case) takes NewName (saving
  // moves a temporary palette file beside its raster). GUI thread.
  void RenameFile(const std::string& OldName, const std::string& NewName);

  std::size_t Count() const;
  TDescriptivePalette& Item(std::size_t Index) const;

private:
  TRasterReader& reader_;
  std::vector<std::unique_ptr<TDescriptivePalette>> palettes_;
};
