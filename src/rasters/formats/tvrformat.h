// The old two-colour raster file ".tvr": one scanned map sheet at one bit a
// pixel, in up to five levels (files hold one or two: level 1 at full size,
// level 2 reduced four times each way). Integers little-endian; reals are
// 6-byte reals (foundation/storage/real48.h); texts a length byte and room
// for the characters, in the Mazovia coding (UTF-8 in memory).
//
// File as written:
//   0       header (475)
//   475     level 1: record (19), row-offset table (4 (h + 1)), row data
//   then    level 2 in the same way, when the header counts two
//
// Header (475):
//   0 magic "eS" (fewer than 16,380 rows) or "TV"; 2 u8 version 1;
//   3 u16 header length 475; 5 u8 state (1 read, 2 fitted, 3 generalized;
//   only 3 opens); 6 4 x real sheet frame Y1 X1 Y2 X2; 30 4 x real placement
//   Y1 X1 (lower left) Y2 X2 (upper right); 54 u8 escape byte; 55 256 bytes
//   run code table; 311 u32 width; 315 u32 height; 319 u16 resolution (dpi);
//   321 u8 acquisition 0..5; 322 u8 fit kind 0..3; 323 u16 date word (bits
//   9-15 year mod 100, 5-8 month, 0-4 day); 325 u8 number of levels;
//   326 5 x u32 position of each level's record (unused 0); 346 string[50]
//   title (designation in its first 13 characters, then the description);
//   397 string[70] remarks; 468 real mean fit error (-1 undefined);
//   474 u8 generalization degree (0 = 5).
// A header length field below 475 reads that many bytes, the rest zero;
// above 475 reads 475.
//
// Level record (19): u16 length 19; u32 width; u32 height; u8 row encoding
// 1; u32 position of the row-offset table (record + 19); u32 position of
// the row data (table + 4 (h + 1)).
// Row-offset table: h + 1 u32 offsets into the row data, the first 0, each
// not below the one before, the last the data's size; row r (0 the top) is
// the bytes [offset r, offset r + 1).
//
// A decoded row is (w + 7) div 8 bytes, most significant bit first, 1 ink,
// the bits past the last pixel 0. A coded row is read byte by byte, t the
// code table's entry of byte b: t = 0 gives b itself, except that b equal
// to the escape byte gives the next byte whatever it is; t = 1..200 gives t
// bytes 0x00; t = 201..255 gives t - 200 bytes 0xFF. The escape byte's
// entry is 0. The writer codes zero runs of 2 to 91 bytes and 0xFF runs of
// 2 to 11 with 100 code bytes, the bytes least used by the image.
//
// Reading checks every number before it sizes a buffer or indexes a table:
// the level count 1..5, each level's record within the file and of length
// 19, its width 1..kMaxWidth and height 1..kMaxHeight, its table and data
// within the file, the offsets ascending from 0 to the data's size; every
// decoded row has exactly the level's row length (DecodeRow never writes
// past its buffer), except a row without coded bytes, which is blank.
//
// Plain functions and values: any thread may use them on its own objects.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rasters/formats/tvnformat.h"

namespace tvr {

inline constexpr std::size_t kHeaderSize = 475;
inline constexpr std::size_t kLevelRecordSize = 19;
inline constexpr int kMaxLevels = 5;
// Rows from which the magic is "TV".
inline constexpr std::uint32_t kTvMagicRows = 16380;
inline constexpr std::size_t kTitleLength = 50;
inline constexpr std::size_t kRemarksLength = 70;
// The largest width and height taken (2^24 - 1 pixels each way).
inline constexpr std::uint32_t kMaxWidth = 0xFFFFFF;
inline constexpr std::uint32_t kMaxHeight = 0xFFFFFF;

// The decoded row length in bytes of a level Width pixels wide.
inline std::size_t RowBytes(std::uint32_t Width) { return (std::size_t{Width} + 7) / 8; }

// The header, texts in UTF-8.
struct TTvrHeader {
  std::array<char, 2> Magic{'e', 'S'};
  std::uint8_t Version = 1;
  std::uint16_t HeaderLength = kHeaderSize;
  std::uint8_t State = 3;
  // Sheet frame and placement: Y1, X1, Y2, X2.
  double FrameY1 = 0, FrameX1 = 0, FrameY2 = 0, FrameX2 = 0;
  double PlaceY1 = 0, PlaceX1 = 0, PlaceY2 = 0, PlaceX2 = 0;
  std::uint8_t Escape = 0;
  std::array<std::uint8_t, 256> Codes{};
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint16_t Resolution = 0;
  std::uint8_t Acquisition = 0;
  std::uint8_t FitKind = 0;
  std::uint16_t Date = 0;
  std::uint8_t LevelCount = 0;
  std::array<std::uint32_t, kMaxLevels> LevelPos{};
  std::string Title;
  std::string Remarks;
  double MeanError = -1;
  std::uint8_t Generalization = 0;
};

// The header from the first bytes of a file (fewer than 475: the rest
// zero); the texts recoded from Mazovia.
TTvrHeader DecodeHeader(std::span<const std::uint8_t> Bytes);
// The 475 bytes of Header, texts in Mazovia cut to 50 and 70 bytes.
// EConvertError when a real cannot be held in 6 bytes.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const TTvrHeader& Header);

// One level: its record's numbers, its row-offset table and row data.
struct TTvrLevel {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t Encoding = 1;
  std::uint32_t TablePos = 0;
  std::uint32_t DataPos = 0;
  std::vector<std::uint32_t> Offsets;  // Height + 1
  std::vector<std::uint8_t> Data;
  // The coded bytes of row Row (< Height).
  std::span<const std::uint8_t> CodedRow(std::uint32_t Row) const {
    return std::span<const std::uint8_t>(Data).subspan(Offsets[Row], Offsets[Row + 1] - Offsets[Row]);
  }
};

// Decodes Coded into Out by the code table and escape byte; the count of
// bytes produced, or -1 when the row would run past Out's end (nothing is
// written past it) or ends in an escape byte without its byte. A row of no
// coded bytes is a blank row (an import leaves such rows for the rows a
// graphic file did not deliver): Out is cleared whole and its size
// answered, so Out is to be the row's length.
std::int64_t DecodeRow(std::span<const std::uint8_t> Coded, const std::array<std::uint8_t, 256>& Codes,
                       std::uint8_t Escape, std::span<std::uint8_t> Out);

// The first Out.size() bytes of a row (fewer when the row is shorter): as
// DecodeRow, stopping once Out is full (a blank row clears Out whole); -1
// for an escape byte ending the row.
std::int64_t DecodeRowPrefix(std::span<const std::uint8_t> Coded, const std::array<std::uint8_t, 256>& Codes,
                             std::uint8_t Escape, std::span<std::uint8_t> Out);

// The writing side of a code table: the code byte of each run length.
struct TRunEncoder {
  std::array<std::uint8_t, 256> Codes{};
  std::uint8_t Escape = 0;
  std::array<std::uint8_t, 256> ZeroCode{};  // by run length
  std::array<std::uint8_t, 256> OnesCode{};  // by run length
  std::int32_t MaxZeroRun = 0;
  std::int32_t MaxOnesRun = 0;
};
// The encoder of a code table: a run of length t is coded by the byte whose
// entry is t (zero runs 1..200, 0xFF runs entry 200 + t); a lone 0xFF is
// the byte 0xFF, a lone 0x00 the byte 0x00 unless some byte codes a run of
// one. The longest runs are the counts of entries in 1..200 and 201..255.
TRunEncoder MakeEncoder(const std::array<std::uint8_t, 256>& Codes, std::uint8_t Escape);
// Appends the code of Row to Out; the count appended (at most 2 x the row).
std::size_t EncodeRow(const TRunEncoder& Encoder, std::span<const std::uint8_t> Row, std::vector<std::uint8_t>& Out);
// The code table the writer picks for rows: the escape byte and 100 code
// bytes (zero runs 2..91, 0xFF runs 2..11) from the bytes other than 0x00
// and 0xFF used least in Rows, fewest first.
void ChooseRunCode(std::span<const std::uint8_t> Rows, std::array<std::uint8_t, 256>& Codes, std::uint8_t& Escape);

// What a reading found wrong; TvrFaultMessage gives the text to show.
enum class TTvrFault : std::uint8_t {
  None,
  CannotRead,      // "Nie można odczytać pliku: " + file
  BadStructure,    // "Błędna struktura pliku: " + file
  NotFitted,       // state 1: "Nie dokonano wpasowania i generalizacji"
  NotGeneralized,  // state 2: "Nie dokonano generalizacji"
  NoMemory,        // "Brak pamięci"
};
std::string TvrFaultMessage(TTvrFault Fault, const std::string& FileName);

// A whole file in memory.
struct TTvrFile {
  TTvrHeader Header;
  std::vector<TTvrLevel> Levels;  // Header.LevelCount of them
};

// Reads a file: the header, then exactly the levels it counts, every row
// decoded once to check its length. A read error gives CannotRead.
TTvrFault ReadTvrFile(tvn::TByteSource& Source, TTvrFile& File);
// Reads the file Path (CannotRead when it cannot be opened).
TTvrFault ReadTvrFile(const std::string& Path, TTvrFile& File);

// Sets the header's length, magic, level count and level positions and the
// levels' table and data positions, as the file is laid out.
void LayOut(TTvrFile& File);
// Writes File laid out (LayOut first). Raises as the sink does.
void WriteTvrFile(tvn::TByteSink& Sink, TTvrFile& File);
// Writes File to Path through a temporary file in Path's folder, flushed
// and then renamed over Path: Path is replaced only by a whole file. False,
// Path untouched and no temporary file left, with Error telling why.
bool SaveTvrFile(const std::string& Path, TTvrFile& File, std::string& Error);

// Level 1 and the four times reduced level 2 (a pixel ink when any of its
// 4 x 4 block is) of a one-bit image (Rows: Height rows of RowBytes(Width)
// bytes, top row first), coded by a table chosen for it; Header gets the
// table, the width, the height and the level count 2. For the example set
// and the tests.
void BuildLevels(TTvrFile& File, std::uint32_t Width, std::uint32_t Height, std::span<const std::uint8_t> Rows);

// The date word as "YY.MM.DD" and back (a part without digits stops the
// reading: 0).
std::string DateWordToText(std::uint16_t Date);
std::uint16_t TextToDateWord(const std::string& Text);

}  // namespace tvr
