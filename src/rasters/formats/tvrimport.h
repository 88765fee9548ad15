// Turning a two-colour graphic file into level 1 of an old raster, row by
// row, without ever holding the decoded image: the rows are read twice from
// a row source (the graphic-file library in the program), first for the
// byte statistics that choose the run code, then to code each row into the
// level's row data.
//
// Sizes: the source reports W x H; a reduction of p percent keeps
// W' = (100 - p) W div 100 columns and H' = (100 - p) H div 100 rows, spread
// evenly by the integer line rule (column 0 and the first delivered row are
// always kept). A row the source does not deliver takes no part in the row
// choice. Level 1 gets exactly H' rows: rows the source did not deliver
// after the last one coded are empty (their offsets equal the data size),
// and rows a second reading delivers beyond H' are left out.
//
// The run code: the byte values of the statistics sorted most used first
// (the exchange order below); from the least used end, the values other
// than 0x00 and 0xFF give the escape byte, then ten codes of 0xFF runs and
// ninety codes of zero runs. 0x00 and 0xFF never become codes: rows made of
// them must decode to themselves.
//
// Memory: three row buffers of the source's width and the coded level; the
// row data grows in steps of 1 MiB.
//
// Plain code: any thread may run it on its own objects and row source.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "rasters/formats/tvrformat.h"

namespace tvr {

// Where the import reads the rows of a graphic file.
class TImportRowSource {
public:
  virtual ~TImportRowSource() = default;
  // Row Row (1 to the height, in the file's stored order) into Buffer, most
  // significant bit first, 1 ink; false when the row is not delivered.
  virtual bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) = 0;
};

// What the import is told of its progress: a phase ("Analiza pliku
// wejściowego", "Konwersja pliku wejściowego") with its maximum, then the
// row reached. Either may be empty.
struct TImportProgress {
  std::function<void(const std::string& Caption, std::int32_t Maximum)> Phase;
  std::function<void(std::int32_t Position)> Step;
};

// What the source reported of the file and how it is to be read.
struct TImportInput {
  std::int32_t Width = 0;   // W
  std::int32_t Height = 0;  // H
  // Not 0: the stored rows run from the top (rows 1 to H are asked); 0:
  // from the bottom (rows H down to 1).
  std::uint8_t RowOrder = 1;
  std::int32_t Reduction = 0;  // p, 0 to 99
  std::uint16_t Date = 0;      // the file's date word
};

// The reduced size, W' x H'; 0 in a direction reduced to nothing.
std::int32_t ReducedSize(std::int32_t Size, std::int32_t Reduction);

// Whether the input can be imported: W and H from 1 to the file's largest
// width and height, p from 0 to 99, and W' and H' at least 1.
bool ImportInputValid(const TImportInput& Input);

// The evenly spread choice of Kept of Total lines (columns or rows): Next()
// answers, for each line in turn from the first, whether it is kept.
class TLineChoice {
public:
  TLineChoice(std::int64_t Total, std::int64_t Kept);
  bool Next();
  void Restart();

private:
  std::int64_t total_, kept_, error_ = 0;
  bool first_ = true;
};

// The source row of W pixels reduced to W' columns (the kept columns
// packed from the left, zero bits after them) into Out (RowBytes(W')).
void ReduceRow(std::span<const std::uint8_t> Source, std::int32_t Width, std::int32_t ReducedWidth,
               std::span<std::uint8_t> Out);

// The code table of the import from the byte statistics (see the head of
// this file): the zero-run codes by increasing byte value get entries 2 to
// 91, the 0xFF-run codes 202 to 211, all other entries 0.
void ChooseImportCode(const std::array<std::uint64_t, 256>& Counts, std::array<std::uint8_t, 256>& Codes,
                      std::uint8_t& Escape);

// The first pass: the statistics of the rows to be coded and how many rows
// were counted.
struct TImportStatistics {
  std::array<std::uint64_t, 256> Counts{};
  std::int32_t Rows = 0;
};
TImportStatistics AnalyseRows(TImportRowSource& Source, const TImportInput& Input, const TImportProgress& Progress);

// The header of a freshly imported raster of W' x H' with the chosen code:
// state 1, frame (0, 0)-(800, 500), placement (0, 0)-(800, 800 H' / W'),
// fit error -1, one level, the date, texts empty.
TTvrHeader ImportHeader(const TImportInput& Input, const std::array<std::uint8_t, 256>& Codes, std::uint8_t Escape);

// The second pass: level 1 of W' x H' coded by Encoder, the row data grown
// in steps of 1 MiB and shrunk to its size at the end.
TTvrLevel ConvertRows(TImportRowSource& Source, const TImportInput& Input, const TRunEncoder& Encoder,
                      const TImportProgress& Progress);

// Both passes: File gets the header and level 1. HeightDifference, when
// H' differs from the rows counted by the first pass, hears H' minus that
// count before the second pass starts. False, File untouched, when the
// input is not valid (ImportInputValid).
bool ImportRows(TImportRowSource& Source, const TImportInput& Input, const TImportProgress& Progress,
                const std::function<void(std::int32_t Difference)>& HeightDifference, TTvrFile& File);

// Makes room in Data for Needed more bytes, growing its capacity by whole
// steps of Step bytes (the row data of the import and the generalization).
void ReserveInSteps(std::vector<std::uint8_t>& Data, std::size_t Needed, std::size_t Step);

}  // namespace tvr
