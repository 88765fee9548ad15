// The control files of rasters: the raster or graphic file's name with the
// extension ".dan", text lines KEY=value in code page 1250 that describe the
// raster in editable form (keys, line rules and value texts in
// rasters/formats/dankeys.h).
//
// Tiled rasters (tvn): one key a line, in any order; blank lines are
// skipped and unknown keys ignored. The key is the text before the first
// "=", trimmed, in any case; the value at most the 100 characters after it,
// trimmed.
//
//   key              header field                     value
//   GODLO            name, first 13 characters        text
//   OPIS             name, from character 14          text
//   X1 Y1 X2 Y2      stored rectangle                 real
//   RZECZX1 RZECZY1 RZECZX2 RZECZY2   real extent     real
//   POZYSKANIE       acquisition                      integer (low byte)
//   ROZDZIELCZOSC    resolution                       integer (low 16 bits)
//   DATA             date                             "YYYY.MM.DD"
//   UWAGI            remarks                          text, cut at 70
//   JAKOSC           quality                          real
//   WPASOWANIE       fit kind                         integer (low byte)
//   GENERALIZACJA    generalization factor            real
//   KWADRAT          tile side                        integer
//   KOMPRESJA        compression                      written, not read
//
// The name is GODLO padded with blanks to 13 characters (none when longer)
// followed by OPIS, cut at 50. A control file holds when RZECZY1 < RZECZY2,
// RZECZX1 < RZECZX2, the fit kind is at most 6, the generalization factor is
// 0 or within [0.25, 1.0] (for 8 bits per pixel also within [1.25, 2.0] or
// -1), and the tile side (128 when missing or 0) is a power of two from 16
// to 4096.
//
// Old two-colour rasters (tvr): the key and the value lose their leading
// blanks only, so "X1 = 1" is a bad line (the key "X1 "); every key but
// KOMPRESJA and KWADRAT is known, any other is a bad line, and so is a
// value that is no number where a number belongs. The reals must fit the
// 6-byte reals of the raster file. Texts are kept to GODLO 13, OPIS 37, DATA
// 8 and UWAGI 70 characters; POZYSKANIE keeps its low byte, ROZDZIELCZOSC
// its low 16 bits. A key given twice keeps its last value; an absent one
// stays 0 (or empty). A file holds when RZECZY1 < RZECZY2, RZECZX1 <
// RZECZX2, WPASOWANIE is 0..3 and GENERALIZACJA 0..15 (checked in this
// order, the first failure named). Written: GODLO (title characters 1-13 as
// stored) to JAKOSC always, WPASOWANIE from state 2, GENERALIZACJA in state
// 3 (5 for a degree not set), DATA as "YY.MM.DD" (empty for no date).
//
// GUI thread for ReadNewDanFile (it shows its message); the parse and
// format functions are plain functions for any thread.
#pragma once

#include <string>
#include <string_view>

#include "rasters/formats/dankeys.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/tvrformat.h"

namespace tvn {

inline constexpr std::size_t kDanValueLength = dan::kValueLength;

// Reads the lines of a control file (code page 1250 bytes) into Header,
// whose bits per pixel must be set (the generalization ranges depend on
// it). False with the message to show ("Błędna linia: " + the line, "Błędne
// określenie RZECZY1 i RZECZY2", "Błędne określenie RZECZX1 i RZECZX2",
// "Błędny numer wpasowania", "Błędny numer generalizacji", "Błędna wielkość
// kwadratu"); Header may then be changed in part.
bool ParseDanText(std::string_view Text, TTvnHeader& Header, std::string& Message);

// The control file of a tiled raster as its export writes it (code page
// 1250 bytes) from Header: every key of the table in its order, GODLO the
// name's first 13 characters, OPIS the rest of it, UWAGI the remarks (cut
// at 70), DATA "YYYY.MM.DD", the header's reals and integers as the table
// writes them.
std::string NewDanText(const TTvnHeader& Header);

// The control file of a raster file: its name with the extension ".dan".
inline std::string DanFileName(const std::string& RasterName) { return dan::DanFileName(RasterName); }

// Reads the control file of RasterName into Header; False after a message
// box (stop icon, empty caption): "Nie mozna otworzyć pliku: " + the control
// file's name when it cannot be read, else the messages of ParseDanText.
bool ReadNewDanFile(TTvnHeader& Header, const std::string& RasterName);

}  // namespace tvn

namespace tvr {

// What an old raster's control file gives: the description record of an
// import. Texts in UTF-8.
struct TDanRecord {
  std::string Designation;  // GODLO, at most 13 characters
  std::string Description;  // OPIS, at most 37
  double FrameX1 = 0, FrameY1 = 0, FrameX2 = 0, FrameY2 = 0;  // X1 Y1 X2 Y2
  double PlaceX1 = 0, PlaceY1 = 0, PlaceX2 = 0, PlaceY2 = 0;  // RZECZ...
  std::uint8_t Acquisition = 0;                               // POZYSKANIE
  std::uint16_t Resolution = 0;                               // ROZDZIELCZOSC
  std::string Date;                                           // DATA, at most 8
  std::string Remarks;                                        // UWAGI, at most 70
  double MeanError = 0;                                       // JAKOSC
  std::uint8_t FitKind = 0;                                   // WPASOWANIE 0..3
  std::uint8_t Generalization = 0;                            // GENERALIZACJA 0..15
  bool Read = false;  // set once a whole file was read and held
  friend bool operator==(const TDanRecord&, const TDanRecord&) = default;
};

// The longest part of a bad line shown in its message.
inline constexpr std::size_t kBadLineShown = 255;

// Reads the lines of an old raster's control file (code page 1250 bytes)
// into Record, which starts all zero. False with the message to show
// ("Błędna linia: " + the line (its first kBadLineShown characters),
// "Błędne określenie RZECZY1 i RZECZY2", "Błędne określenie RZECZX1 i
// RZECZX2", "Błędny numer wpasowania", "Błędny numer generalizacji");
// Record may then be filled in part and is not marked read.
bool ParseDanText(std::string_view Text, TDanRecord& Record, std::string& Message);

// Puts a record into an old raster's header: the title (GODLO padded with
// blanks to 13 characters, then OPIS, cut at 50), the date word of DATA, the
// frame, the placement, acquisition, resolution, remarks, fit kind and fit
// error, the generalization degree unless it is 0; a fit kind above 0 makes
// the state 2 (fitted, not generalized).
void ApplyDanRecord(const TDanRecord& Record, TTvrHeader& Header);

// The control file of an old raster (code page 1250 bytes) as its writer
// writes it from Header.
std::string DanText(const TTvrHeader& Header);

}  // namespace tvr
