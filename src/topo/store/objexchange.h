// The file side of the objects database's exchanges with interface
// programs (docs/interfaces.md, "Topographic objects"): the object record
// block, the lines of the five query files (object query ".n", marking
// ".nz", approval and notification ".ip", numbering ".ik"), and the readers
// of the approval, marking and numbering answers. Lines are UTF-8 here; the
// caller writes them in code page 1250 with CR LF ends
// (interfaces/protocol.h, WriteExchangeFile) and runs the program.
//
// The readers take the answer's bytes (code page 1250) and treat them as
// hostile: every count and index is checked, a line is cut at
// kMaxExchangeLine bytes, at most kMaxExchangeAnswer bytes of a file are
// read. Pure functions without state: any thread may call them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "topo/store/objrecords.h"

// Extensions of the exchanges.
inline constexpr char kObjectQueryExt[] = ".n";
inline constexpr char kMarkingQueryExt[] = ".nz";
inline constexpr char kApprovalQueryExt[] = ".ip";
inline constexpr char kNotificationQueryExt[] = ".ip";
inline constexpr char kNumberingQueryExt[] = ".ik";

// The bounds of the readers.
inline constexpr std::size_t kMaxExchangeAnswer = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxExchangeLine = 4096;

// Messages of the exchanges (caption "Błąd" unless said otherwise).
inline constexpr char kObjNoIdentifierText[] = "Obiekt nie posiada identyfikatora";            // empty caption
inline constexpr char kObjNoQueryInterfaceText[] = "Brak programu interfejsu dla tego obiektu";  // empty caption
inline constexpr char kObjNoInterfaceText[] = "Brak programu interfejsu";                        // empty caption
inline constexpr char kObjCannotCreateQueryText[] = "Nie można utworzyć pliku zapytania";
inline constexpr char kObjCannotCreateNumberingText[] = "Nie można utworzyć pliku - zapytania";
inline constexpr char kObjCannotOpenAnswerText[] = "Nie można otworzyć zbioru odpowiedzi";
inline constexpr char kObjBadAnswerHeaderText[] = "Niepoprawny nagłówek pliku odpowiedzi";
inline constexpr char kObjPaletteIndexText[] = "Indeks palety kolorów przekroczył maksymalną wartość";
inline constexpr char kObjBadAnswerStructureText[] = "Niepoprawna struktura pliku odpowiedzi";
inline constexpr char kObjBadAnswerBodyText[] = "Błąd w strukturze pliku odpowiedzi";  // empty caption
inline constexpr char kObjErrorCaption[] = "Błąd";

// What the caller of WriteObjectRecord knows beyond the record: its number,
// the decimals of the real numbers, the record before a change (none: no
// lines 92 and 95), and the measures (negative: unknown, not written).
struct TObjectRecordBlock {
  std::int32_t Number = 1;
  int Decimals = 2;
  const TObjectRecord* Previous = nullptr;
  double Length = -1;
  double Area = -1;
  double Volume = -1;
};

// Appends the numbered lines of Record to Lines (code right-aligned in two
// characters, a blank, the value), each only under its condition.
void WriteObjectRecord(std::vector<std::string>& Lines, const TObjectRecord& Record, const TObjectRecordBlock& Block);

// --- Query files -----------------------------------------------------------

// The object query (kind 0): "4 0 65 1", the answer path, the catalogue
// directory, "**", and the identifier line: with FullId the code, a blank
// and the identifier cut to 36 characters in all, else the identifier.
std::vector<std::string> ObjectQueryLines(const std::string& AnswerPath, const std::string& CatalogueDir,
                                          const TObjectRecord& Record, bool FullId);
// The notification (kind 3): "0 3 0", "nul", the catalogue directory, "**",
// the record block as object number 1 without measures, "99 0", "**".
std::vector<std::string> NotificationQueryLines(const std::string& CatalogueDir, const TObjectRecord& Record,
                                                int Decimals);

// The operations an approval asks about (the value after "99 ").
enum class TApprovalOperation : std::int32_t { Change = 1, Delete = 2, Add = 3 };
// The approval query (kind 2): "100 2 0", the answer path, the catalogue
// directory, "**", the record block, "99 " and the operation, "**".
std::vector<std::string> ApprovalQueryLines(const std::string& AnswerPath, const std::string& CatalogueDir,
                                            const TObjectRecord& Record, const TObjectRecordBlock& Block,
                                            TApprovalOperation Operation);
// The marking query (kind 1): "0 0", the answer path, the catalogue
// directory of the interface's database, "**".
std::vector<std::string> MarkingQueryLines(const std::string& AnswerPath, const std::string& CatalogueDir);
// The numbering query (kind 4, a program): "0", "3" for a new object or "1",
// the code, the catalogue directory, the identifier typed so far, "0", the
// start point "X Y" (none: "0 0"), "**".
std::vector<std::string> NumberingQueryLines(bool NewObject, const std::string& Code,
                                             const std::string& CatalogueDir, const std::string& Identifier,
                                             const std::optional<std::pair<double, double>>& StartPoint,
                                             int Decimals);

// --- Answers ---------------------------------------------------------------

// The file's bytes, at most kMaxExchangeAnswer of them; false when it
// cannot be opened or read.
bool ReadExchangeAnswerBytes(const std::string& Path, std::string& Bytes);

// The approval answer: approved only when the first line begins with the
// integer 100 (blanks before it allowed); anything else refuses, silently.
bool ParseApprovalAnswer(std::string_view Bytes);

// The marking answer.
inline constexpr std::size_t kMarkingPaletteSize = 1000;
inline constexpr std::size_t kMaxMarkingIdentifier = 100;
inline constexpr std::size_t kMaxMarkingFilter = 200;
enum class TMarkingError : std::uint8_t {
  None = 0,
  BadHeader,     // "Niepoprawny nagłówek pliku odpowiedzi": nothing to mark
  PaletteIndex,  // "Indeks palety kolorów przekroczył maksymalną wartość": nothing to mark
  BadBody,       // "Błąd w strukturze pliku odpowiedzi": the items before it are marked
};
// One object to mark: its colour (0x00BBGGRR) and its code and identifier.
struct TMarkingItem {
  std::uint32_t Colour = 0;
  std::string Code;
  std::string Identifier;
  friend bool operator==(const TMarkingItem&, const TMarkingItem&) = default;
};
struct TMarkingAnswer {
  TMarkingError Error = TMarkingError::None;
  // Set by a "STATYSTYKA" or "MARKERY" line; unset: the window's own choice.
  std::optional<bool> Statistics;
  std::optional<bool> Markers;
  // The filter plug-in named by a "FILTR" line (empty: none).
  std::string Filter;
  std::string DefaultCode;
  // Entries 0 to 15 the standard colours, the rest black until set.
  std::array<std::uint32_t, kMarkingPaletteSize> Palette{};
  std::vector<TMarkingItem> Items;
};
// Reads the answer's header, palette and body pairs (an empty or blank
// file gives no items and no error). A palette line whose entry or colour
// is not an integer, or whose entry is negative, is skipped; a body line
// without two integers is skipped alone; a body pair whose colour entry
// lies outside the palette is skipped whole. A colour line whose name line
// is missing (the end of the file or "**" in its place) is a body error:
// the reading stops there, the items before it stay.
TMarkingAnswer ParseMarkingAnswer(std::string_view Bytes);

// The numbering answer: line 1 two integers, the second the status; line 2
// the number. False when the first two lines cannot be read so.
struct TNumberingAnswer {
  std::int32_t Status = 0;
  std::string Number;
};
bool ParseNumberingAnswer(std::string_view Bytes, TNumberingAnswer& Answer);

// The lines of Bytes (code page 1250) as UTF-8, each cut at
// kMaxExchangeLine bytes; CR LF, LF or a lone CR ends a line; a last line
// without an end is a line. At most kMaxExchangeAnswer bytes are looked at.
std::vector<std::string> ExchangeAnswerLines(std::string_view Bytes);
