// The lines of a layers-description file and the header of a multi-layer
// file, taken apart without the layer tree: what a line names (kind, layer,
// the sublayers and their numbers in the file), the export type line, the
// layer line of a block and what its layer code says.
//
// Plain values and free functions: any thread. Lines are UTF-8 (the caller
// converts from code page 1250 at the file).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/text/sublayertext.h"

// Layer kinds of a description (the bits of a layer's type mask).
inline constexpr int kDescrTextLayer = 1;
inline constexpr int kDescrLineLayer = 2;

// One line of a layers-description file:
//   kind name [(s1,s2,...) [name-in-file [(n1,n2,...)]]]
// or kind name name-in-file. Names as written (the caller compares them in
// upper case).
struct TLayerDescrLine {
  int Kind = kDescrLineLayer;  // a first token beginning with t or T: text
  std::string Name;
  // The sublayer list was given: only the listed sublayers are exchanged.
  bool HasList = false;
  std::vector<std::int32_t> Sublayers;
  // Empty: the layer's own name.
  std::string NameInFile;
  // The numbers the listed sublayers get in the file, in their order (the
  // sublayer list itself when no output list was given); shorter than
  // Sublayers leaves the rest under their own numbers.
  std::vector<std::int32_t> Outputs;
  // False when an entry of a list is not a number.
  bool ListsValid = true;
};

// False when the line has no kind token or no name (an empty or malformed
// line). The lists are checked into ListsValid, not into the result.
bool ParseLayerDescrLine(std::string_view Line, TLayerDescrLine& Out);

// The sublayer map of a described layer of Count sublayers into Map: the
// number of each sublayer in the file, -1 for those not exchanged. Listed
// sublayers at or beyond Count (or negative) are passed over. False when a
// sublayer would get a number outside 0 to 255 (a file names sublayers 0
// to 255 only).
bool LayerDescrMap(const TLayerDescrLine& Line, int Count, std::vector<std::int32_t>& Map);

// --- The multi-layer file ---

inline constexpr char kExportTypeKey[] = "mtTypExportu";
inline constexpr char kBlocksStart[] = "****";
inline constexpr char kBlockEnd[] = "**";
// Added to the layer code of every block of a file of type 2.
inline constexpr int kModifyingCodeBit = 128;

// "mtTypExportu=" and the type.
std::string ExportTypeLine(int Type);
// True when Line (leading blanks skipped) is a type line: its first twelve
// characters are the key in any case. Type takes the number from the
// fourteenth character on; a number that does not convert leaves Type.
bool ReadExportTypeLine(std::string_view Line, int& Type);

// A block's layer line (bytes of the file): the name and the code. False
// when either is missing or the code is not an integer.
bool ParseLayerLine(std::string_view Line, std::string& Name, std::int32_t& Code);

// What a layer code says. Valid for 12, 13, 22, 23, 111 and 121 (after the
// type 2 bit was taken off by the caller).
struct TLayerCode {
  bool Valid = false;
  bool NewFormat = false;  // element lines carry their sublayer number
  bool ThreeD = false;     // lines carry Z
  bool LineLayer = false;
};
TLayerCode DecodeLayerCode(std::int32_t Code);
// The code written for a layer: 22 a line layer written with Z, 23 another
// line layer, 121 a text layer; plus 128 in a modifying file.
std::int32_t LayerCodeFor(bool LineLayer, bool ThreeD, bool Modifying);

// --- Element lines of the multi-layer and objects database files ---

// The part of an element line after its own prefix (the archive mark of a
// modifying file, the object number of the objects database's file), as
// the layer code says: with the new format the sublayer number, then for a
// line layer the attribute and the current-form fields of its kind (a line
// with Z when the code is three-dimensional; kind bits 3 are a wrong
// linear kind), for a text layer the current-form text fields from X on.
// A missing integer is a malformed line.
//
// ZOf[n] tells what sublayer number n of the line demands: 1 Z, 0 none,
// -1 the number is not taken (a line-layer line is then left unread and
// the result is kParseOk); numbers outside 0 to 255 get OutOfRange.
// Sublayer is the number read (0 for the old format). The caller clears
// Rec and sets its identifier first.
using TSublayerZ = std::array<signed char, 256>;
int ParseElementFields(TExchangeCursor& C, const TLayerCode& Code, TParseContext Ctx, const TSublayerZ& ZOf,
                       signed char OutOfRange, ObjectSaveRecord& Rec, std::int32_t& Sublayer,
                       TParseResult& Result);

// The archive mark of a modifying file's element line: "0" a removed
// element; any other token a current one. False when there is no token.
bool ReadArchiveMark(TExchangeCursor& C, bool& Removed);
