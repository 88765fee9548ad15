// The graphic-file library: reads and writes raster images in graphic files
// (BMP, PNG, TIFF; JPEG for reading) one row at a time, for the raster
// import, export and conversion commands. A command loads the library for
// its work (LoadGraphLibrary), looks up the entries it needs (HasEntry: a
// missing format or codec answers as a missing entry does) and frees it at
// its end; no whole image is ever decoded into memory.
//
// Rows:
// - Two-colour reading (OpenGraphFile, GetLine, CloseGraphFile): rows are
//   numbered from 1 in the order the file stores them. RowOrder is 1 when
//   the first stored row is the image's top row and 0 when it is the
//   bottom row (bottom-up files); the import asks rows 1 to H in the first
//   case and H down to 1 in the second, so that it always goes from the top.
//   A row is delivered most significant bit first, 1 = ink (dark), unused
//   bits after the last pixel 0; Invert swaps ink and paper. Colour and grey
//   files are thresholded on their luminance. Any row may be asked in any
//   order (a sequential decoder starts again when asked for an earlier row).
// - Colour reading (OpenColorGraphFile, GetColorLine, CloseColorGraphFile):
//   lines numbered from 0 in stored order, TopDown as RowOrder above; 1, 8
//   or 24 bits a pixel (2- and 4-bit palettes read as 8 bits, 16 bits a
//   channel and alpha reduced to 24), 24-bit pixels as blue, green, red; up
//   to 256 palette colours as 32-bit values with red in the low byte.
//   Invert inverts the palette of indexed files and every byte of 24-bit
//   lines.
// - The real library (MakeGraphFilesLibrary) recognises a file to read by
//   its first bytes and takes the format of a file to write from its
//   extension (".bmp", ".png", ".tif", ".tiff", any case); it takes lines
//   to write from the top in order. Its formats and limits: docs/formats.md,
//   "Graphic files".
// - Two-colour writing (OpenWriteGraphFile, WriteLine, CloseGraphFile):
//   rows from the top, each (W + 7) div 8 bytes, 1 = ink.
// - Colour writing (OpenWriteColorGraphFile, ColorWriteLine,
//   CloseColorGraphFile): lines from the top numbered from 0, 1, 8 or 24
//   bits a pixel as for reading, an 8-bit (or 1-bit) file with its palette.
// Every file read is untrusted: sizes, row counts and palette entries are
// range-checked before they size a buffer; a refused file or row answers
// false. A write's close answers whether the file is whole (the flush and
// the close); a failed write leaves whatever was written, which the caller
// removes or reports.
//
// Threads: one library object serves one thread at a time; two objects are
// independent. Owned by the command that loaded it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace graphfiles {

// The library's entries, as a command looks them up.
enum class TGraphEntry {
  GetGraphInfo,
  GetColorGraphInfo,
  GetWriteGraphInfo,
  GetWriteColorGraphInfo,
  OpenGraphFile,
  GetLine,
  CloseGraphFile,
  OpenWriteGraphFile,
  WriteLine,
  OpenColorGraphFile,
  GetColorLine,
  OpenWriteColorGraphFile,
  ColorWriteLine,
  CloseColorGraphFile,
};

// What OpenColorGraphFile reports of an input file.
struct TColorGraphInfo {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 0;  // 1, 8 or 24
  bool TopDown = true;
  std::int32_t ColorCount = 0;           // palette colours, 0 for 24 bits
  std::uint32_t Palette[256] = {};       // red in the low byte
};

// The library's entries. Every entry of this base answers as a file that
// cannot be opened (false, empty lists), so that tests can override only
// what they exercise.
class TGraphLibrary {
public:
  virtual ~TGraphLibrary();

  // Whether the entry exists (the base: every entry).
  virtual bool HasEntry(TGraphEntry Entry) const;

  // Format lists: readable two-colour and colour formats as texts for the
  // conversion windows; writable formats as comma-separated extensions
  // ("BMP,PNG,TIF").
  virtual std::string GetGraphInfo();
  virtual std::string GetColorGraphInfo();
  virtual std::string GetWriteGraphInfo();
  virtual std::string GetWriteColorGraphInfo();

  // Two-colour reading. Buffer holds at least (Width + 7) / 8 bytes.
  virtual bool OpenGraphFile(const std::string& Name, bool Invert, std::int32_t& Width, std::int32_t& Height,
                             std::uint8_t& RowOrder);
  virtual bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer);
  // Closes the two-colour file open for reading or writing; for a written
  // file, false when it could not be completed.
  virtual bool CloseGraphFile();

  // Two-colour writing: BitsPerPixel 1; Dpi the resolution recorded in the file.
  virtual bool OpenWriteGraphFile(const std::string& Name, std::int32_t BitsPerPixel, std::int32_t Width,
                                  std::int32_t Height, std::int32_t Dpi);
  virtual bool WriteLine(std::span<const std::uint8_t> Row);

  // Colour reading. Buffer holds at least the line's bytes (the callers
  // offer 3 × Width + 3).
  virtual bool OpenColorGraphFile(const std::string& Name, bool Invert, TColorGraphInfo& Info);
  virtual bool GetColorLine(std::int32_t Line, std::span<std::uint8_t> Buffer);

  // Colour writing: BitsPerPixel 1, 8 or 24; Palette the colours of a 1- or
  // 8-bit file (red in the low byte), empty for 24 bits.
  virtual bool OpenWriteColorGraphFile(const std::string& Name, std::int32_t BitsPerPixel, std::int32_t Width,
                                       std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette);
  virtual bool ColorWriteLine(std::int32_t Line, std::span<const std::uint8_t> Data);
  // Closes the colour file open for reading or writing; for a written file,
  // false when it could not be completed.
  virtual bool CloseColorGraphFile();
};

// Loads the library for one command; null when it cannot be had (the
// callers then show "Nie znaleziono pliku: RasGraph.dll").
std::unique_ptr<TGraphLibrary> LoadGraphLibrary();

// Whether a colour (red in the low byte) is dark enough to be ink: its
// luminance below half. The two-colour reading thresholds with it, and the
// conversion of two-colour files into tiled rasters takes their ink by it.
bool IsInkColor(std::uint32_t Color);

// Replaces what LoadGraphLibrary makes (tests: fakes that fail on purpose,
// or a null answer); an empty function restores the real library. GUI
// thread, before the commands run.
using TGraphLibraryFactory = std::function<std::unique_ptr<TGraphLibrary>()>;
void SetGraphLibraryFactory(TGraphLibraryFactory Factory);

// The real library of BMP, PNG, TIFF and JPEG files (graphfiles.cpp).
std::unique_ptr<TGraphLibrary> MakeGraphFilesLibrary();

}  // namespace graphfiles
