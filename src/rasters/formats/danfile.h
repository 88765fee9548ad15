// The control file of a tiled raster: the raster file's name with the
// extension ".dan", text lines KEY=value in code page 1250 that describe the
// raster in editable form. One key a line, in any order; blank lines are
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
// GUI thread for ReadNewDanFile (it shows its message); ParseDanText is a
// plain function for any thread.
#pragma once

#include <string>
#include <string_view>

#include "rasters/formats/tvnformat.h"

namespace tvn {

inline constexpr std::size_t kDanValueLength = 100;

// Reads the lines of a control file (code page 1250 bytes) into Header,
// whose bits per pixel must be set (the generalization ranges depend on
// it). False with the message to show ("Błędna linia: " + the line, "Błędne
// określenie RZECZY1 i RZECZY2", "Błędne określenie RZECZX1 i RZECZX2",
// "Błędny numer wpasowania", "Błędny numer generalizacji", "Błędna wielkość
// kwadratu"); Header may then be changed in part.
bool ParseDanText(std::string_view Text, TTvnHeader& Header, std::string& Message);

// The control file of a tiled raster as its export writes it (code page
// 1250, lines ending in CR LF), one KEY=value line each in this order:
// GODLO, OPIS (name characters 14 on), X1, Y1, X2, Y2, RZECZX1, RZECZY1,
// RZECZX2, RZECZY2, POZYSKANIE, ROZDZIELCZOSC, DATA ("YYYY.MM.DD"), UWAGI,
// JAKOSC, WPASOWANIE, GENERALIZACJA, KOMPRESJA, KWADRAT; reals with two
// decimals, at least four characters wide. Control characters of the texts
// become blanks, so that a text never breaks its line.
std::string NewDanText(const TTvnHeader& Header);

// The control file of a raster file: its name with the extension ".dan".
std::string DanFileName(const std::string& RasterName);

// Reads the control file of RasterName into Header; False after a message
// box (stop icon, empty caption): "Nie mozna otworzyć pliku: " + the control
// file's name when it cannot be read, else the messages of ParseDanText.
bool ReadNewDanFile(TTvnHeader& Header, const std::string& RasterName);

}  // namespace tvn
