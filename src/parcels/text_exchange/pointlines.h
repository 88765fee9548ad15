// Point lines: one point of a parcels base as a line of the point text file,
// the exchange format of points with other systems, which the parcel text
// file embeds for its rings. ParsePointLine reads one line, FormatPointLine
// writes one. The file itself is code page 1250 with lines ended by CR LF;
// lines are UTF-8 in memory and cross the boundary with EncodeExchangeLine
// and DecodeExchangeLine.
//
// Written form, each field only when its box is ticked, in this order, with
// no separators but the blanks shown (d decimals, 0..6):
//   Number         the point number right-aligned in 20 characters
//   Coordinates    X, then Y, fixed-point with d decimals, each in 18
//   NCoordinates   X, then Y of the number's text position, the same way
//   Feature        the feature code right-aligned in 4
//   Stabilization  " T" stabilised, " N" not
//   Reference      " T" when the number has a leader (justification < 0)
//   Align          the absolute justification right-aligned in 3
//   Operat         a blank and the survey-document reference ("_" none)
// Longer texts than their width are written whole; a field that fills or
// exceeds its width and is not the line's first gets one blank before it, so
// that it does not run into the field before it.
//
// Forms read (fields split at blanks and tabs by the word-mode tokenizer:
// characters that cannot begin a field are skipped before one):
//   1  number X Y
//   2  number X Y feature stabilisation [leader [justification]] [document]
//   3  number X Y numberX numberY feature stabilisation [leader [justif.]] [doc]
// A single letter as the fifth field makes form 2. The document is required,
// and only read, when a document service is given (form 1 is then refused).
// A number alone is the stored point, for readers that allow existing
// points. Reals must convert completely and be finite, and once rounded lie
// in the base's range (CoordinateInRange); features 0..255; justifications
// 1..9. Fields after the last one read are ignored.
//
// Functions without state: any thread may call them with interfaces that
// thread may use (the base services behind them are GUI-thread only). The
// interfaces are the caller's; nothing here keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"

// The points of the base as the reader needs them.
class TPointLookup {
 public:
  virtual ~TPointLookup() = default;
  // The base's point number format, under which a line's number must fit.
  virtual TNumberFormat PointNumberFormat() = 0;
  // The active point stored under exactly Number; false when there is none
  // or its record cannot be read.
  virtual bool FindPoint(std::string_view Number, TPointRecord& Point) = 0;
};

// The survey documents as the lines name them.
class TOperatRefs {
 public:
  virtual ~TOperatRefs() = default;
  // The reference text of document Number: the kind digit, "#" and the
  // designation with blanks as "_"; "_" when Number < 1, the document base
  // is closed or the record cannot be read.
  virtual std::string OperatRefText(std::int32_t Number) = 0;
  // 0 for a malformed reference (see IsOperatRef) or a closed base, -1 when
  // no such document is stored, else its number.
  virtual std::int32_t FindOperatByRef(const std::string& Ref) = 0;
  // The same, adding a missing document; 0 when adding failed.
  virtual std::int32_t FindOrAddOperatByRef(const std::string& Ref) = 0;
};

// "Ilość cyfr po przecinku" as a point line uses it: a stored value below 0
// counts as 0, above 6 as 6.
int PointLineDecimals(int Stored);
// 10 to the power of PointLineDecimals (Stored): 1 .. 1,000,000.
std::int32_t PointLineResolution(int Stored);

// Whether Ref has the form of a document reference: a kind digit 1..5 and
// "#" as its second character.
bool IsOperatRef(std::string_view Ref);

struct TPointLineOptions {
  // Coordinates are rounded half away from zero to a multiple of
  // 1/Resolution (PointLineResolution).
  std::int32_t Resolution = 100;
  // Form 1 lines take these, justification 7 and the number position equal
  // to the point's.
  std::uint8_t DefaultFeature = 0;
  bool DefaultStabilised = false;
  // A line of the number alone stands for the stored point (not with
  // Documents).
  bool AllowExisting = false;
  // With Documents: a document missing from the document base is added.
  bool AddDocuments = false;
  // When given, every line must end its fields with a document reference.
  TOperatRefs* Documents = nullptr;
};

// Reads one line (UTF-8, no line end) into Point. True when the line is
// accepted. Point starts afresh for every line (survey document 0) and is
// then filled from the line, or from the stored record for a number alone;
// a refused line leaves it in no particular state.
//
// Document, when given, receives the document the line names: 0 none ("_"
// or a malformed reference), -1 a reference to a document the document base
// does not hold (only without AddDocuments), else its number; Point.Document
// holds it when above 0, else 0. With AddDocuments a document the document
// base lacks is added (FindOrAddOperatByRef), and when it cannot be added the
// line is refused, so no point is taken without the document its line names.
bool ParsePointLine(TPointLookup& Points, std::string_view Line, TPointRecord& Point,
                    const TPointLineOptions& Options, std::int32_t* Document = nullptr);

// ParsePointLine that tells why a line is refused: OutOfRange when its
// fields are well formed but a coordinate (X, Y or the number position), as
// rounded, lies outside what the base's check takes as sound
// (CoordinateInRange), which no import may store. Such a line is refused
// before its document is looked up, so it adds no document.
enum class TPointLineRead { Read, Refused, OutOfRange };
TPointLineRead ReadPointLine(TPointLookup& Points, std::string_view Line, TPointRecord& Point,
                             const TPointLineOptions& Options, std::int32_t* Document = nullptr);

// The fields to write; the names are those of the export's boxes. The older
// format leaves out Reference, Align and Operat.
struct TPointLineFields {
  bool Number = true;
  bool Coordinates = true;
  bool NCoordinates = true;
  bool Feature = true;
  bool Stabilization = true;
  bool Reference = true;
  bool Align = true;
  bool Operat = true;
};

// Writes Point's line (UTF-8, no line end) into Line, Decimals as stored
// (PointLineDecimals applies). The document reference comes from Documents
// (OperatRefText), "_" without a service or for a point without a document.
// False, Line empty, when a coordinate to write is not finite (a damaged
// record): such a line could not be read back.
bool FormatPointLine(const TPointRecord& Point, const TPointLineFields& Fields, int Decimals,
                     TOperatRefs* Documents, std::string& Line);

// A line of an exchange file as stored: code page 1250 bytes and CR LF.
std::string EncodeExchangeLine(std::string_view Line);
// A stored line (its bytes, without the LF) in memory: UTF-8, a CR at its end
// dropped.
std::string DecodeExchangeLine(std::string_view Bytes);
