// The dictionaries beside a topographic objects database: the line formats
// of "OPISY.TXT" (object codes), "KODPOCZ.TXT" (labels of elements per layer
// and sublayer), "KODATR.TXT" (labels of a code) and "PLIKI.TXT" (interface
// programs), their line parsers and the readers that fill a database's
// dictionary lists when it opens (docs/formats.md, "Objects dictionaries").
//
// Files are code page 1250 on disk, every text here is UTF-8; the widths of
// the record fields are counted in code-page bytes. Codes are upper-cased
// with the platform's case mapping, Polish letters included.
//
// GUI thread only (the readers may show a message box). The records are
// plain values; the lists belong to whoever passes them in (the objects
// database). A TInterfaceODescr's DLL descriptor is not owned by the entry:
// the objects manager's list owns it (topo/objinterfaces.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/maintenance/basemessages.h"

class TObjInterfInDescr;

// File names of the dictionaries, as they lie in the catalogue directory
// ("PLIKI.TXT" in the objects interface directory, InterfaceDirectory).
inline constexpr char kDescriptionsFile[] = "OPISY.TXT";
inline constexpr char kLayerLabelsFile[] = "KODPOCZ.TXT";
inline constexpr char kLabelCodesFile[] = "KODATR.TXT";
inline constexpr char kInterfacesFile[] = "PLIKI.TXT";
inline constexpr char kCatalogueLayersFile[] = "baza.cnf";

// Error words of the dictionary readers (those of the objects database).
inline constexpr std::uint32_t kDictErrorNoDescriptions = 12001;  // "OPISY.TXT" cannot be read
inline constexpr std::uint32_t kDictErrorBadLine = 12099;         // a bad dictionary line

// The longest line of "OPISY.TXT", "KODPOCZ.TXT" and "KODATR.TXT" in
// code-page characters; a longer line is a bad line.
inline constexpr std::size_t kDictLineMax = 255;

// Kind flags of a code (TRecDescrC::KindFlags).
inline constexpr std::uint16_t kCodeUpperCaseId = 0x01;    // identifier converted to upper case
inline constexpr std::uint16_t kCodeArea = 0x02;           // area object
inline constexpr std::uint16_t kCodeIdRequired = 0x04;     // the object must have an identifier
inline constexpr std::uint16_t kCodePolyline = 0x08;       // polyline
inline constexpr std::uint16_t kCodeGraph = 0x10;          // graph
inline constexpr std::uint16_t kCodeMixedSublayers = 0x20; // elements from different sublayers

// Widths of the record texts in code-page bytes.
inline constexpr std::size_t kCodeWidth = 11;
inline constexpr std::size_t kDescriptionWidth = 50;
inline constexpr std::size_t kBaseTypeWidth = 4;
inline constexpr std::size_t kValueNameWidth = 12;
inline constexpr std::size_t kLabelCodeWidth = 3;
inline constexpr std::size_t kLabelDescriptionWidth = 30;
inline constexpr std::size_t kLayerLabelCount = 50;

// One "OPISY.TXT" line: an object code and how its objects behave.
struct TRecDescrC {
  std::string Code;          // upper case, 11 bytes at most
  std::uint16_t KindFlags = 0;
  std::string Description;   // 50 bytes at most
  std::string BaseType;      // "~" and up to three upper-case letters; "~" alone: none
  std::uint8_t Reserved1 = 0;
  std::uint8_t Reserved2 = 0;
  std::uint8_t VolumeKind = 0;  // 0 none, 1 to 3 area times value 1 to 3
  std::uint8_t Rights = 0;      // rights class, 1 to 16
  std::uint8_t FieldType = 0;   // 0 none ... 6 a text of 17 characters
  std::array<std::string, 3> ValueNames;  // 12 bytes at most each
  bool operator==(const TRecDescrC&) const = default;
};

// One "KODPOCZ.TXT" line: the labels an element of a code may carry on a
// layer and sublayer.
struct TRecCodeC {
  std::string Code;            // upper case, 11 bytes at most
  std::uint16_t Layer = 0;     // "baza.cnf" numbering (low 16 bits of the field)
  std::uint8_t Sublayer = 0;
  std::uint8_t Count = 0;      // label numbers used, at most 50
  std::array<std::uint8_t, kLayerLabelCount> Labels{};
  bool operator==(const TRecCodeC&) const = default;
};

// One "KODATR.TXT" line: a label of a code.
struct TRecCodeAttrC {
  std::string Code;            // upper case, 11 bytes at most
  std::uint8_t Number = 0;     // "Nr etykiety"
  std::string LabelCode;       // upper case, 3 bytes at most
  std::string Description;     // 30 bytes at most
  std::uint16_t Priority = 0;  // a byte value
  std::uint8_t LabelType = 0;  // 0 any text ... 5 a symbol built of the layer's elements
  bool operator==(const TRecCodeAttrC&) const = default;
};

// Interface types of "PLIKI.TXT".
inline constexpr std::int32_t kInterfaceQuery1 = 0;
inline constexpr std::int32_t kInterfaceMarking = 1;
inline constexpr std::int32_t kInterfaceModifying = 2;
inline constexpr std::int32_t kInterfaceQuery2 = 3;
inline constexpr std::int32_t kInterfaceNumbering = 4;
inline constexpr std::int32_t kInterfaceHatching = 5;
inline constexpr std::int32_t kInterfaceLibrary = 6;  // an object-interface library

// One "PLIKI.TXT" line: an interface program serving a code or base type.
struct TInterfaceODescr {
  std::string Code;            // code or "~" base type; upper case unless the type is 1 or 5
  std::string Program;         // program or library path
  std::int32_t Type = -1;      // 0 to 6; -1 when not a number
  std::uint8_t FullId = 1;     // 1: the query names the object by code and identifier
  std::uint8_t Modal = 1;      // 1: the program is waited for
  std::string FontName = "Courier New";
  std::int32_t FontSize = 10;
  std::int32_t Charset = 238;
  // Type 6: the library's descriptor, owned by the objects manager's list.
  TObjInterfInDescr* Dll = nullptr;
};

// --- The field scanner of the first three files ------------------------------

// The next field of Line from Position (0-based): characters up to a blank
// or a comma outside double quotes (each quote toggles and is kept); then
// every following blank and comma is skipped, leaving Position at the next
// field. False when the line ends inside quotes.
bool NextConfigField(std::string& Field, std::string_view Line, std::size_t& Position);
// Text := Field without its enclosing quotes; Error is set when Field does
// not begin and end with a double quote (an empty field included).
void UnquoteConfigField(std::string_view Field, bool& Error, std::string& Text);
// A decimal field (optional sign, digits) as a byte or as a 32-bit integer;
// Error is set (and 0 answered) for anything else, a byte out of 0..255
// included.
std::uint8_t ConfigFieldToByte(std::string_view Field, bool& Error);
std::int32_t ConfigFieldToInt(std::string_view Field, bool& Error);

// The line parsers: Rec is reset, then filled field by field. False for a
// bad line: a field that does not convert, a line ending inside quotes, too
// few fields (KODPOCZ needs 2, KODATR 3, OPISY 1) or a line over
// kDictLineMax characters. Fields past the record's last are ignored; a
// missing OPISY field reads as 0 or empty, the base type as "~".
bool ParseDescriptionLine(std::string_view Line, TRecDescrC& Rec);
bool ParseLayerLabelLine(std::string_view Line, TRecCodeC& Rec);
bool ParseLabelCodeLine(std::string_view Line, TRecCodeAttrC& Rec);

// --- "PLIKI.TXT" lines --------------------------------------------------------

// Line cut at every comma (quotes do not protect), padded to nine fields.
std::vector<std::string> SplitInterfaceLine(std::string_view Line);
// Entry := the fields as the interface-entry table reads them (enclosing
// quotes removed, the code upper-cased unless the type is 1 or 5, defaults
// for what is not a number). Dll is left null: a type-6 entry needs its
// library resolved (topo/objinterfaces.h).
void ParseInterfaceFields(const std::vector<std::string>& Fields, TInterfaceODescr& Entry);
// Field without its enclosing quotes: when it begins with a double quote,
// that quote is dropped, and its last character when it is a quote too.
std::string StripEnclosingQuotes(std::string_view Field);

// --- Reading the files --------------------------------------------------------

// The directory of "PLIKI.TXT": ObjectsConfig (the catalogue's
// "ObjInterfKonf") with a separator appended when it is set, else Directory.
std::string InterfaceDirectory(std::string_view Directory, std::string_view ObjectsConfig);

// Directory + "OPISY.TXT" into List (emptied first). 0 when read;
// kDictErrorNoDescriptions, without a message, when the file cannot be
// opened or read; kDictErrorBadLine after the message "Błąd w pliku: " and
// the path (without the account mark; empty caption, stop icon) for a bad
// line. Hook answers the message (empty: the platform's message box).
std::uint32_t ReadDescriptionFile(std::string_view Directory, std::vector<TRecDescrC>& List,
                                  const TBaseMessageBox& Hook);
// Directory + "KODPOCZ.TXT" and "KODATR.TXT" likewise, except that a file
// that cannot be opened gives no entries and 0; a read failure after it
// opened is said as a bad line is.
std::uint32_t ReadLayerLabelFile(std::string_view Directory, std::vector<TRecCodeC>& List,
                                 const TBaseMessageBox& Hook);
std::uint32_t ReadLabelCodeFile(std::string_view Directory, std::vector<TRecCodeAttrC>& List,
                                const TBaseMessageBox& Hook);
// The non-blank lines of Path ("PLIKI.TXT"), leading blanks dropped; none
// when it cannot be opened or read.
std::vector<std::string> ReadInterfaceLines(std::string_view Path);
