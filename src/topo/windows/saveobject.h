// The save window "Zapis obiektu" (TSaveObject) and the numbering interface.
//
// The save of an object shows the window over the working record of the
// object's database: the user sees the description of the code, types or
// fetches the identifier, chooses how the object was acquired ("Pozyskanie")
// and fills the attribute values the code's description asks for. OK writes
// the identifier (24 characters at most), the source and the values back
// into the record; writing the record to the files is the caller's.
//
// "Int. numerujący" asks the code's numbering interface (kind 4) for an
// identifier. An interface path ending in ".so" (lower case) is a numbering
// library, loaded by full path for the one press and freed after its entry
// points were looked up, whatever happens; any other path is a numbering
// program answering the ".ik" query (topo/exchanges.h), while which the
// window refuses to close.
//
// A numbering library exports, as C functions:
//   void InitInterface(const char* Start);
//   int32_t FixNumber(char* Number, const char* Answer, int32_t Found, int32_t Step);
// Number is a buffer of kNumberingBufferSize bytes; texts are code page 1250.
// FixNumber answers 0 (Number holds the identifier), -1 (no number can be
// made) or 1 to 4 (look Number up in the identifier index: find, first key
// not below, next, previous, and call again with the result). A library that
// asks more than kMaxNumberingCalls times is stopped as a failure.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); the window owns
// its controls and refers to the database and the record, which outlive it.
// A numbering program's run window belongs to the program's forms; it clears
// the window's running switch when it is freed, which happens before the
// window can close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/forms/forms.h"
#include "topo/database/objectdb.h"
#include "topo/store/dictlines.h"
#include "topo/store/objrecords.h"

class TLocalSections;
namespace platform {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
}  // namespace platform

inline constexpr char kSaveObjectCaption[] = "Zapis obiektu";
inline constexpr char kIdentifierRequiredText[] = "Identyfikator dla tego obiektu jest wymagany i należy go podać";
inline constexpr char kCannotStartNumberingText[] = "Nie można uruchomić interfejsu numerującego: ";
inline constexpr char kBadNumberingText[] = "Błędny interfejs numerujący: ";
inline constexpr char kNumberingErrorText[] = "Błąd podczas generowania numeru";
// Followed by the row text that is not a number.
inline constexpr char kConvertErrorText[] = "Błąd konwersji: ";

// The identifier and the texts a record holds, in code page 1250 bytes.
inline constexpr std::size_t kSavedIdentifierLength = 24;
// The numbering library's number buffer, and the identifier it may give.
inline constexpr std::size_t kNumberingBufferSize = 1025;
inline constexpr std::size_t kNumberingResultLength = 1001;
// The identifier part of a found key handed back to the library.
inline constexpr std::size_t kNumberingAnswerLength = 100;
// Calls of FixNumber one press makes at most: a library that never answers
// 0 or -1 would otherwise hold the program for good.
inline constexpr std::int32_t kMaxNumberingCalls = 10000;

// The values kept while the program runs: the identifier last confirmed
// with OK and the source last chosen (empty and 0 at start).
struct TSaveObjectChoices {
  std::string Identifier;
  int Source = 0;
};
TSaveObjectChoices& SaveObjectChoices();

// Whether Path names a numbering library (ends in ".so", lower case).
bool IsNumberingLibrary(const std::string& Path);

// The index lookup a numbering library asks for: Operation on Identifier,
// true with the found key's identifier part in Result.
using TNumberingLookup = std::function<bool(TIdLookup Operation, const std::string& Identifier, std::string& Result)>;

// The outcome of asking a numbering library.
struct TNumberingOutcome {
  bool Done = false;
  // Done: the identifier made; else the message to show.
  std::string Text;
};

// Asks the numbering library at Path for an identifier: Start goes to
// InitInterface, Identifier is the one typed so far, Lookup serves the
// library's index questions. The library is freed before it returns.
TNumberingOutcome NumberFromLibrary(const std::string& Path, const std::string& Start, const std::string& Identifier,
                                    const TNumberingLookup& Lookup);

// The start point of the edited object's first element: the manager's first
// shown part when it is an element, else the first painted element of the
// shown sub-objects, found in the database's catalogue; none when the object
// has no element or it is not found.
std::optional<TRealPoint> NumberingStartPoint(TObjectDatabase& Database);

// The start text of a numbering library: the sheet designation of Point in
// Sections (the map view's) at their default scale, empty without a point,
// sections or sheet; upper-cased when the code asks for upper-case
// identifiers.
std::string NumberingStartText(const TLocalSections* Sections, const std::optional<TRealPoint>& Point,
                               const TRecDescrC& Description);

class TSaveObject : public platform::TForm {
 public:
  // Record: the working record, filled on OK. IdRequired: OK refuses an
  // empty identifier.
  TSaveObject(TObjectDatabase& Database, TObjectRecord& Record, const TRecDescrC& Description, bool IdRequired);

  platform::TLabel* Name = nullptr;
  platform::TLabel* DBType = nullptr;
  platform::TEdit* ID = nullptr;
  platform::TLabel* ObjType = nullptr;
  platform::TComboBox* From = nullptr;
  platform::TLabel* CreateDate = nullptr;
  platform::TLabel* ModificationDate = nullptr;
  // Hidden for field type 0.
  platform::TPanel* Attributes = nullptr;
  platform::TLabel* LabelAttr[3] = {nullptr, nullptr, nullptr};
  platform::TEdit* Attr[3] = {nullptr, nullptr, nullptr};
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* InterfButton = nullptr;

  // Asks the numbering interface of the record for an identifier.
  void InterfButtonClick();
  // Whether a numbering program is running.
  bool Running() const { return running_; }

 private:
  // OK: checks the rows and writes the record; false keeps the window.
  bool FormCloseQuery();
  void NumberFromProgram(const TInterfaceODescr& Interface);
  // Puts a number into the identifier edit, the caret at its end.
  void TakeNumber(const std::string& Number);

  TObjectDatabase& database_;
  TObjectRecord& record_;
  TRecDescrC description_;
  bool idRequired_;
  bool running_ = false;
};
