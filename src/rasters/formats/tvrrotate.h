// Quarter turns, half turns and the mirror of an old two-colour raster's
// level 1 (rasters/formats/tvrformat.h), worked on its coded rows, and the
// name an export of the raster writes to.
//
// No decoded image is ever held: a half turn or mirror decodes one row at a
// time; a quarter turn decodes the old rows 64 byte columns at a time into
// a strip of 64 x height bytes (each old row decoded about L / 64 times, L
// its byte length) and builds the eight new rows of one byte column from
// it. The new rows are coded with the raster's own code table as they are
// made and appended to row data that grows in steps of 1 MiB, as an
// import's.
//
// A half turn or mirror reverses each row, bytes and bits; the bits that
// pad a row whose width is not a multiple of 8 would then come first, so
// the reversed row is moved left by as many bits, and the picture keeps its
// place (the row keeps its byte length, its padding again at its end).
//
// A quarter turn makes the new height 8 x L: the padding bits of the old
// rows become background rows, at the end of a clockwise turn and at the
// start of an anticlockwise one.
//
// Plain functions: any thread, on its own file. A TCodedLevelWriter serves
// one thread at a time and owns the level it builds; the encoder it codes
// with is the caller's and must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "rasters/formats/tvrformat.h"

namespace tvr {

// Row data grows by this much at a time.
inline constexpr std::size_t kRowDataStep = std::size_t{1} << 20;
// Byte columns a quarter turn decodes at a time.
inline constexpr std::size_t kStripColumns = 64;
// The progress is reported every this many rows (or byte columns).
inline constexpr std::uint32_t kProgressStep = 100;

// Told the position reached (rows of a half turn, byte columns of a quarter
// turn, from 0), every kProgressStep of them.
using TTurnProgress = std::function<void(std::uint32_t Position)>;

// A level written row after row: each row coded by Encoder and appended,
// with its offset, to row data that grows in kRowDataStep steps.
class TCodedLevelWriter {
public:
  // A level of Width x Height pixels; its offset table made for Height + 1.
  TCodedLevelWriter(const TRunEncoder& Encoder, std::uint32_t Width, std::uint32_t Height);
  // Codes the next row (RowBytes(Width) bytes). EOutOfMemory once the data
  // passes 4 GiB (the offsets are 32-bit); EInternalError for a row more
  // than Height.
  void Add(std::span<const std::uint8_t> Row);
  // The level, its data cut to size. EInternalError when rows are missing.
  TTvrLevel Finish();

private:
  const TRunEncoder& encoder_;
  TTvrLevel level_;
};

// Reverses a decoded row of a level Width pixels wide in place, bytes and
// bits, and moves it left by the bits that pad it, so that the row shows
// the picture mirrored about its own middle. Row holds RowBytes(Width)
// bytes, the bits past the last pixel 0.
void ReverseRow(std::span<std::uint8_t> Row, std::uint32_t Width);

// Turns level 1 of File by half a turn (Mirror false) or mirrors it left
// to right (Mirror true): the level's size stays. The further levels are
// dropped (LevelCount 1): the caller builds level 2 again.
void TurnHalf(TTvrFile& File, bool Mirror, const TTurnProgress& Progress = {});

// Turns level 1 of File by a quarter turn, clockwise or anticlockwise: the
// new width is the old height, the new height 8 x RowBytes(old width); the
// header's width and height follow, and the placement turns about its
// lower-left corner (its spans along Y and X exchanged). The further levels
// are dropped (LevelCount 1). ERangeError when the new height would pass
// kMaxHeight; the file is then unchanged.
void TurnQuarter(TTvrFile& File, bool Anticlockwise, const TTurnProgress& Progress = {});

// The file an export writes for the name Chosen in the save dialog and the
// extension Extension of the chosen filter: Chosen's folder (as chosen:
// folder names are case-sensitive here), then its name up to the first
// dot, a dot and the extension, the name and extension in upper case
// ("/mapy/arkusz.x.y" and "TIF" give "/mapy/ARKUSZ.TIF").
std::string ExportFileName(const std::string& Chosen, const std::string& Extension);

// The extensions of a comma-separated list ("BMP,PNG,TIF"), blanks around
// them dropped, empty entries left out.
std::vector<std::string> SplitExtensions(const std::string& List);

}  // namespace tvr
