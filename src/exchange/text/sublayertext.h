// The sublayer text format: one map element a line, in the numbers-only
// form (geometry, texts and symbol names) or in the current form (with a
// kind prefix, the attribute number, the style part, the text flags, the
// reference point of a text and the survey-document reference; in the full
// or the DOS-compatible variant). This file writes the line of one element
// record (ObjectSaveRecord, objects/saverecord.h) and parses a line back
// into a record; the exporters and importers (exchange/sublayer/) run the
// loops, the error report and the matching.
//
// Lines are bytes in code page 1250, as the record keeps its texts: nothing
// is converted. The writers append one line without its line end (the
// caller writes CR LF). Numbers: textnumbers.h.
//
// Texts are written between double quotes: a character of code 0 (the
// line break of a multi-line text) as "|", a "|" as "||", the others as
// they are. A symbol is written as a text whose first character is the
// marker byte 254 followed by its escaped name. The reader decodes the
// characters between the first and the last quote of the rest of the line.
//
// With 0 decimals the X of a current-form text line is an integer, as is a
// line prefix. The current-form text reader takes a leading integer for a
// prefix only when the line holds one number more before its opening quote
// than the text needs (five, or seven with the reference bit 32 in the text
// flags), so that such lines read back; every line with decimals reads as
// before.
//
// Plain functions and values; any thread, each on its own records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ObjectSaveRecord;

// The marker byte that begins a symbol name inside the quotes.
inline constexpr unsigned char kSymbolMarker = 254;
// The longest decoded text (and symbol name with its marker).
inline constexpr std::size_t kExchangeTextMax = 47;

// The text flags bit that announces a reference point, and the overline bit
// that the DOS-compatible variant drops.
inline constexpr std::uint8_t kFlagsRefPoint = 0x20;
inline constexpr std::uint8_t kFlagsOverline = 0x40;

// The attribute number of a linear element of Kind (0 line, 1 arc, 2
// circle) with style Variant (0, 1 or 2, the kind byte's bits 3-4) and
// Style: in the full variant bit 2 always, bit 3 for variant 2, bit 4 for
// variant 0; in the DOS-compatible variant bit 3 for variant 2 and the
// style number in bits 4-7 (all four set from 15 up).
std::int32_t LinearAttribute(int Kind, int Variant, std::uint16_t Style, bool Dos);
// The style variant an attribute gives; HasStyle tells whether the
// attribute carries a style number (no bit 2), which Style then holds.
struct TAttributeMeaning {
  std::uint8_t Variant = 1;
  bool HasStyle = false;
  std::uint16_t Style = 0;
};
TAttributeMeaning DecodeAttribute(std::int32_t Attribute);
// The text flags written for a record: its flags byte with bit 5 set for a
// text with a reference point and cleared otherwise; the DOS-compatible
// variant also clears bit 6.
std::uint8_t TextFlagsToWrite(std::uint8_t Flags, bool RefPoint, bool Dos);
// The style scale word of a scale read in units: a value up to 65.535 is
// units (its thousandths stored), a larger one is already thousandths;
// both kept to their low 16 bits.
std::uint16_t ScaleWordFromText(double Scale);

// Appends the escaped text between quotes; a symbol with its marker.
void AppendQuotedText(std::string& Out, std::string_view Text, bool Symbol);
// The text bytes of a record (length byte at 28, at most 47 characters).
std::string_view RecordTextBytes(const ObjectSaveRecord& Rec);
// Stores Text (at most 47 bytes) as the record's text field.
void SetRecordTextBytes(ObjectSaveRecord& Rec, std::string_view Text);

// --- Writers of the numbers-only form ---------------------------------------
// The record's reals with D decimals; lines and circles carry the real 0 in
// the columns they do not use, texts their angle in degrees.
void WritePlainLine(std::string& Out, const ObjectSaveRecord& Rec, int D);
void WritePlainCircle(std::string& Out, const ObjectSaveRecord& Rec, int D);
void WritePlainArc(std::string& Out, const ObjectSaveRecord& Rec, int D);
// Any text kind (a text with a reference point loses it).
void WritePlainText(std::string& Out, const ObjectSaveRecord& Rec, int D);
void WritePlainSymbol(std::string& Out, const ObjectSaveRecord& Rec, int D);

// --- Writers of the current form --------------------------------------------
// Prefix: the kind prefix (KindPrefix of the exporter); DocRef: the
// document reference of the record's identifier word, written with a blank
// before it in the full variant (the DOS-compatible variant writes none).
struct TCurrentFormat {
  int Decimals = 2;
  bool Dos = false;
  // Lines written with Z1 and Z2.
  bool ThreeD = false;
};
void WriteCurrentLine(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                      const TCurrentFormat& F, std::string_view DocRef);
void WriteCurrentArc(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                     const TCurrentFormat& F, std::string_view DocRef);
void WriteCurrentCircle(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                        const TCurrentFormat& F, std::string_view DocRef);
// A plain text (any text kind written without its reference point).
void WriteCurrentText(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                      const TCurrentFormat& F, std::string_view DocRef);
// A text with its reference point (anchor plus the stored offset).
void WriteCurrentText2(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                       const TCurrentFormat& F, std::string_view DocRef);
void WriteCurrentSymbol(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                        const TCurrentFormat& F, std::string_view DocRef);

// --- Reading ----------------------------------------------------------------
// What a parser found wrong; the codes are those of the importers' report.
inline constexpr int kParseOk = 0;
inline constexpr int kParseMalformed = 2;
inline constexpr int kParseBadText = 3;
inline constexpr int kParseWrongLinearKind = 4;
inline constexpr int kParseMissingZ = 5;

struct TParseContext {
  // The target's dimension field is 1: two-dimensional current-form lines
  // are refused.
  bool ZRequired = false;
  // Current form: a document reference must follow the style part of a
  // linear line and the closing quote of a text line.
  bool TakeDocuments = false;
};

struct TParseResult {
  int Code = kParseOk;
  // What the report quotes: the whole line, or for a bad text of the
  // current form the rest after the numbers.
  std::string_view Detail;
  // The document reference read (TakeDocuments), empty when none was.
  std::string_view DocRef;
};

// One line split into tokens as the exchange files are read: blanks and
// tabs separate tokens, and a token begins at the next character of the
// word start set (foundation/text/tokenizer.h, WordChars), so that what
// stands before it otherwise ("+") is skipped. Views point into the line.
class TExchangeCursor {
 public:
  explicit TExchangeCursor(std::string_view Line) : line_(Line) {}
  std::string_view Line() const { return line_; }
  // The next token; false when none is left (the position stays at the end).
  bool NextToken(std::string_view& Token);
  // A real beyond kMaxRecordCoordinate (objects/saverecord.h) in
  // magnitude does not convert: no map holds it.
  bool NextReal(double& V);
  // Any finite real (the style scale, which has no such bound).
  bool NextAnyReal(double& V);
  bool NextInt(std::int32_t& V);
  // The raw rest of the line from the position.
  std::string_view Rest() const { return line_.substr(pos_); }
  // True when the rest holds a character other than a blank or a tab.
  bool AnythingLeft() const;
  std::size_t Position() const { return pos_; }
  void SetPosition(std::size_t Pos) { pos_ = Pos < line_.size() ? Pos : line_.size(); }

 private:
  // I := the start of the next token at or after I; false (the position
  // at the end) when there is none.
  bool SkipToToken(std::size_t& I);
  template <class T>
  bool NextNumber(T& V, bool Bounded);

  std::string_view line_;
  std::size_t pos_ = 0;
};

// The decoded text between the first and the last quote of Rest; false for
// a bad text (fewer than two quotes, more than 47 decoded characters).
// MultiLine tells whether a "|" stood for a line break; Tail is what
// follows the last quote.
bool DecodeQuotedText(std::string_view Rest, std::string& Text, bool& MultiLine, std::string_view& Tail);

// The parsers fill the fields of Rec that the line gives (the caller clears
// it and sets its sublayer and identifier first) and return the code of
// Result. Numbers-only: a linear line and a text line.
int ParsePlainLinear(std::string_view Line, ObjectSaveRecord& Rec, TParseResult& Result);
int ParsePlainText(std::string_view Line, ObjectSaveRecord& Rec, TParseResult& Result);
// Current form: a linear line (kind K, attribute, coordinates, style part,
// document reference) and a text line (optional prefix, X Y H A, flags,
// reference point, quoted text, document reference).
int ParseCurrentLinear(std::string_view Line, const TParseContext& Ctx, ObjectSaveRecord& Rec,
                       TParseResult& Result);
int ParseCurrentText(std::string_view Line, const TParseContext& Ctx, ObjectSaveRecord& Rec,
                     TParseResult& Result);
// The parts after the kind and attribute, for readers whose lines carry
// other prefixes (the multi-layer and object-layer files): K is the linear
// kind (0 line, 1 arc, 2 circle, 3 line with Z), Attribute the attribute
// number read; the cursor stands after the attribute.
int ParseCurrentLinearFields(TExchangeCursor& C, int K, std::int32_t Attribute, const TParseContext& Ctx,
                             ObjectSaveRecord& Rec, TParseResult& Result);
// From X on; the cursor stands before X.
int ParseCurrentTextFields(TExchangeCursor& C, const TParseContext& Ctx, ObjectSaveRecord& Rec,
                           TParseResult& Result);
