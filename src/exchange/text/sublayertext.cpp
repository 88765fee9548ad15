/*
 * Converts single text lines of drawing elements to and from ObjectSaveRecord, in a numbers-only
 * form and in a current form that adds attributes, styles and document references. The writers
 * append to a caller's string and add no line end, taking coordinates, flags and text out of the
 * record. The parsers move a TExchangeCursor from left to right, so the order of the reads is the
 * layout of the line, and they report through TParseResult. A parser sets the fields it reads and
 * does not clear the record, which therefore has to be prepared by the caller. A current-form
 * parser that fails may already have changed some fields.
 */
#include "exchange/text/sublayertext.h"

#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <numbers>

#include "exchange/text/textnumbers.h"
#include "foundation/text/tokenizer.h"
#include "objects/saverecord.h"

namespace {

// Records hold angles in radians and lines hold degrees: TextNumbers multiplies by this and
// SetTextPlace divides by it.
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Field widths of the layouts.
constexpr int kWide = 17;    // coordinates, radius of the numbers-only form
constexpr int kNarrow = 9;   // heights, angles, Z, radius of the current form
constexpr int kAttr = 4;     // attribute number, text flags
constexpr int kStyle = 7;    // style number and scale

// The separating blank comes before the number, so a field that fills its whole width still stands
// apart from the one before it. The first number of a line is therefore written with AppendFixed
// directly.
void Field(std::string& Out, double V, int Width, int D) {
  Out += ' ';
  AppendFixed(Out, V, Width, D);
}

void IntField(std::string& Out, std::int64_t V, int Width) {
  Out += ' ';
  AppendInteger(Out, V, Width);
}

std::uint8_t Variant(const ObjectSaveRecord& Rec) { return Rec.GetThickness(); }

// The style part: the style number and the scale in units.
void StylePart(std::string& Out, const ObjectSaveRecord& Rec) {
  IntField(Out, Rec.GetStyleNumber(), kStyle);
  // The record keeps the scale as whole thousandths in a word: 1234 is written as 1.2340, and
  // ScaleWordFromText turns it back into 1234.
  Field(Out, Rec.GetWord(kRecMultiplier) * 0.001, kStyle, 4);
}

// Outside the DOS form the style part and the document reference are always written, in the order
// in which LinearTail reads them. The DOS form has no reference, and gets the style part only when
// the caller asks for it through DosStyle.
void EndLinear(std::string& Out, const ObjectSaveRecord& Rec, const TCurrentFormat& F, std::string_view DocRef,
               bool DosStyle) {
  if (!F.Dos) {
    StylePart(Out, Rec);
    Out += ' ';
    Out += DocRef;
  } else if (DosStyle) {
    StylePart(Out, Rec);
  }
}

void BeginLinear(std::string& Out, const ObjectSaveRecord& Rec, int Kind, std::string_view Prefix,
                 const TCurrentFormat& F) {
  // No blank is put between the prefix and the attribute here: whatever separates them comes from
  // the prefix itself or from the padding of the attribute to its width.
  Out += Prefix;
  AppendInteger(Out, LinearAttribute(Kind, Variant(Rec), Rec.GetStyleNumber(), F.Dos), kAttr);
}

// X1 Y1 X2 Y2 of the numbers-only form, then Last (the radius, or 0).
void PlainSegment(std::string& Out, const ObjectSaveRecord& Rec, int D, double Last) {
  AppendFixed(Out, Rec.GetDouble(kRecP1X), 0, D);
  Field(Out, Rec.GetDouble(kRecP1Y), kWide, D);
  Field(Out, Rec.GetDouble(kRecP2X), kWide, D);
  Field(Out, Rec.GetDouble(kRecP2Y), kWide, D);
  Field(Out, Last, kWide, D);
}

// X Y H A of a text or symbol, X with width 0.
void TextNumbers(std::string& Out, const ObjectSaveRecord& Rec, int D) {
  AppendFixed(Out, Rec.GetDouble(kRecAnchorX), 0, D);
  Field(Out, Rec.GetDouble(kRecAnchorY), kWide, D);
  Field(Out, Rec.GetHeight(), kNarrow, D);
  Field(Out, static_cast<double>(Rec.GetAngle()) * kDegreesPerRadian, kNarrow, D);
}

void CurrentTextLine(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                     const TCurrentFormat& F, std::string_view DocRef, bool RefPoint, bool Symbol) {
  Out += Prefix;
  TextNumbers(Out, Rec, F.Decimals);
  // The reference bit written must agree with RefPoint, not with the record's own flags:
  // ParseCurrentTextFields decides by this bit whether two more numbers stand before the text.
  IntField(Out, TextFlagsToWrite(Rec.GetTextFlags(), RefPoint, F.Dos), kAttr);
  if (RefPoint) {
    const TSingleVector Offset = Rec.GetRefOffset();
    // The record keeps the reference point as an offset from the anchor, the line holds it as a
    // full coordinate. An anchor X of 500000 with an offset of 12.5 is written as 500012.5.
    Field(Out, Rec.GetDouble(kRecAnchorX) + Offset.X, kWide, F.Decimals);
    Field(Out, Rec.GetDouble(kRecAnchorY) + Offset.Y, kWide, F.Decimals);
  }
  Out += ' ';
  AppendQuotedText(Out, RecordTextBytes(Rec), Symbol);
  if (!F.Dos) {
    Out += ' ';
    Out += DocRef;
  }
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Returns the code it stores, so that a parser can record the failure and leave in one statement.
int Fail(TParseResult& Result, int Code, std::string_view Detail) {
  Result.Code = Code;
  Result.Detail = Detail;
  return Code;
}

// The style part and the document reference after the coordinates of a
// current-form linear line.
int LinearTail(TExchangeCursor& C, const TParseContext& Ctx, ObjectSaveRecord& Rec, TParseResult& Result) {
  // The tail is optional as a whole: a line ending after its coordinates is complete, keeps the
  // style its attribute gave, and gets no document reference even when Ctx asks for one. Once a
  // tail has begun, a missing part makes the line malformed.
  if (!C.AnythingLeft()) return kParseOk;
  std::int32_t Style = 0;
  double Scale = 0;
  // The scale is read without the coordinate limit, since ScaleWordFromText brings a finite value
  // of whatever size into a word.
  if (!C.NextInt(Style) || !C.NextAnyReal(Scale)) return Fail(Result, kParseMalformed, C.Line());
  // Replaces a style number that ParseCurrentLinearFields may have set from the attribute, so the
  // style part wins over the attribute.
  Rec.SetStyleNumber(static_cast<std::uint16_t>(Style));
  Rec.SetWord(kRecMultiplier, ScaleWordFromText(Scale));
  if (Ctx.TakeDocuments) {
    std::string_view Ref;
    if (!C.NextToken(Ref)) return Fail(Result, kParseMalformed, C.Line());
    Result.DocRef = Ref;
  }
  return kParseOk;
}

// The quoted text of a text line into the record: the kind from Base (2 or
// 3), multi-line and the symbol marker.
int TextBody(std::string_view Rest, std::string_view BadDetail, std::uint8_t Base, ObjectSaveRecord& Rec,
             TParseResult& Result, std::string_view& Tail) {
  std::string Text;
  bool MultiLine = false;
  // Up to here the record is untouched, so a text that does not decode leaves its kind and text
  // bytes as they were.
  if (!DecodeQuotedText(Rest, Text, MultiLine, Tail)) return Fail(Result, kParseBadText, BadDetail);
  std::uint8_t Kind = Base;
  std::string_view Stored = Text;
  // Several lines take precedence over the symbol marker: a text with a line break that begins
  // with the marker keeps the marker as a character and stays a text.
  if (MultiLine) {
    Kind = static_cast<std::uint8_t>(Base + kTextKindFractionBit);
  } else if (!Stored.empty() && static_cast<unsigned char>(Stored[0]) == kSymbolMarker) {
    Kind = kTextKindSymbol;
    // The marker exists only in the file; the record says the same by its kind, and
    // AppendQuotedText puts the marker back when a symbol is written.
    Stored.remove_prefix(1);
  }
  Rec.SetKindByte(Kind);
  SetRecordTextBytes(Rec, Stored);
  return kParseOk;
}

// The anchor stays in double precision; the height and the angle are narrowed to float, and A
// comes in degrees.
void SetTextPlace(ObjectSaveRecord& Rec, double X, double Y, double H, double A) {
  Rec.SetDouble(kRecAnchorX, X);
  Rec.SetDouble(kRecAnchorY, Y);
  Rec.SetHeight(static_cast<float>(H));
  Rec.SetAngle(static_cast<float>(A / kDegreesPerRadian));
}

// Whether Token is a decimal integer as TokenToInt reads it.
bool IsInteger(std::string_view Token) {
  std::int32_t V = 0;
  return TokenToInt(Token, V);
}

}  // namespace

// --- Bits -------------------------------------------------------------------

std::int32_t LinearAttribute(int Kind, int Variant, std::uint16_t Style, bool Dos) {
  // Bits 0 and 1 hold the kind and bit 3 marks variant 2. Bit 2 tells the two forms apart: set,
  // bit 4 marks variant 0; clear, the bits from 4 up are a style number. Outside the DOS form, a
  // line of variant 0 gives 4 + 16 = 20.
  std::int32_t A = Kind & 3;
  if (Variant == 2) A |= 8;
  if (!Dos) {
    A |= 4;
    if (Variant == 0) A |= 16;
  } else {
    // Style numbers from 15 up share the value 15. An arc (kind 1) of variant 2 and style 7 gives
    // 1 + 8 + 112 = 121, which DecodeAttribute takes apart into variant 2 and style 121 >> 4 = 7.
    A |= (Style < 15 ? Style : 15) << 4;
  }
  return A;
}

TAttributeMeaning DecodeAttribute(std::int32_t Attribute) {
  TAttributeMeaning M;
  // Bit 2 has to be tested first, because bit 4 means variant 0 when it is set and belongs to the
  // style number when it is clear. The kind bits are not looked at: the caller gets the kind
  // separately.
  if ((Attribute & 4) != 0) {
    M.Variant = (Attribute & 16) != 0 ? 0 : ((Attribute & 8) != 0 ? 2 : 1);
  } else {
    M.Variant = (Attribute & 8) != 0 ? 2 : 1;
    M.HasStyle = true;
    // The shift is done unsigned so that a negative attribute does not drag its sign into the
    // upper bits; the result is then cut to 16 bits.
    M.Style = static_cast<std::uint16_t>(static_cast<std::uint32_t>(Attribute) >> 4);
  }
  return M;
}

std::uint8_t TextFlagsToWrite(std::uint8_t Flags, bool RefPoint, bool Dos) {
  // The bit is forced both ways, so a flag left in the record cannot announce a reference point
  // that the line does not have.
  std::uint8_t F = RefPoint ? static_cast<std::uint8_t>(Flags | kFlagsRefPoint)
                            : static_cast<std::uint8_t>(Flags & ~kFlagsRefPoint);
  if (Dos) F = static_cast<std::uint8_t>(F & ~kFlagsOverline);
  return F;
}

std::uint16_t ScaleWordFromText(double Scale) {
  // The writer gives four decimals: the thousandths are taken from the
  // value rounded to ten-thousandths, so that 1.2340 is 1234 and not the
  // 1233 of a product just below it.
  const double Thousandths =
      std::fabs(Scale) <= kMultiplierMax ? std::trunc(std::round(Scale * 10000.0) / 10.0) : std::trunc(Scale);
  // The remainder is taken before the conversion because a double too large for the integer type
  // has no defined conversion. Thousandths past a word wrap around: 70000 becomes 4464, and -1
  // becomes 65535.
  return static_cast<std::uint16_t>(static_cast<std::int64_t>(std::fmod(Thousandths, 65536.0)) & 0xFFFF);
}

// --- Texts ------------------------------------------------------------------

void AppendQuotedText(std::string& Out, std::string_view Text, bool Symbol) {
  Out += '"';
  if (Symbol) Out += static_cast<char>(kSymbolMarker);
  for (char C : Text) {
    // A zero byte separates the lines of a text in the record and is a single bar in the file, so
    // a real bar is doubled: A|B is written as A||B. Quotes inside the text are written as they
    // are, since DecodeQuotedText goes by the outermost ones.
    if (C == '\0') {
      Out += '|';
    } else if (C == '|') {
      Out += "||";
    } else {
      Out += C;
    }
  }
  Out += '"';
}

std::string_view RecordTextBytes(const ObjectSaveRecord& Rec) {
  const auto& B = Rec.Bytes();
  // The text is stored as a length byte followed by its characters. The length is capped so that a
  // damaged byte cannot make the view run past the text field. The view points into the record and
  // must not outlive it or a change of its text.
  std::size_t Length = B[kRecText];
  if (Length > kRecTextMax) Length = kRecTextMax;
  return std::string_view(reinterpret_cast<const char*>(B.data() + kRecText + 1), Length);
}

void SetRecordTextBytes(ObjectSaveRecord& Rec, std::string_view Text) {
  if (Text.size() > kRecTextMax) Text = Text.substr(0, kRecTextMax);
  Rec.SetByte(kRecText, static_cast<std::uint8_t>(Text.size()));
  // The whole field is written, with zeros after the text, so no characters of a longer earlier
  // text remain behind the new one.
  for (std::size_t I = 0; I < kRecTextMax; ++I) {
    Rec.SetByte(kRecText + 1 + I, I < Text.size() ? static_cast<std::uint8_t>(Text[I]) : 0);
  }
}

bool DecodeQuotedText(std::string_view Rest, std::string& Text, bool& MultiLine, std::string_view& Tail) {
  Text.clear();
  MultiLine = false;
  // The first and the last quote of Rest enclose the text, so quotes in between belong to it. A
  // lone quote is found by both searches and is refused; two adjacent quotes give an empty text,
  // which is accepted.
  const std::size_t First = Rest.find('"');
  const std::size_t Last = Rest.rfind('"');
  if (First == std::string_view::npos || Last == First) return false;
  const std::string_view Inside = Rest.substr(First + 1, Last - First - 1);
  Tail = Rest.substr(Last + 1);
  for (std::size_t I = 0; I < Inside.size(); ++I) {
    if (Inside[I] == '|') {
      if (I + 1 < Inside.size() && Inside[I + 1] == '|') {
        Text += '|';
        ++I;
      } else {
        Text += '\0';
        MultiLine = true;
      }
    } else {
      Text += Inside[I];
    }
    // Checked after each decoded character, so a doubled bar counts once and a text of exactly
    // kExchangeTextMax characters still passes. On failure Text holds the part decoded so far.
    if (Text.size() > kExchangeTextMax) return false;
  }
  return true;
}

// --- Writers ----------------------------------------------------------------

void WritePlainLine(std::string& Out, const ObjectSaveRecord& Rec, int D) { PlainSegment(Out, Rec, D, 0.0); }

void WritePlainCircle(std::string& Out, const ObjectSaveRecord& Rec, int D) {
  AppendFixed(Out, Rec.GetDouble(kRecP1X), 0, D);
  Field(Out, Rec.GetDouble(kRecP1Y), kWide, D);
  // Zeros in place of the second point are what ParsePlainLinear recognises a circle by, together
  // with a radius other than 0.
  Field(Out, 0.0, kWide, D);
  Field(Out, 0.0, kWide, D);
  Field(Out, Rec.GetRadius(), kWide, D);
}

void WritePlainArc(std::string& Out, const ObjectSaveRecord& Rec, int D) {
  PlainSegment(Out, Rec, D, Rec.GetRadius());
}

void WritePlainText(std::string& Out, const ObjectSaveRecord& Rec, int D) {
  TextNumbers(Out, Rec, D);
  Out += ' ';
  AppendQuotedText(Out, RecordTextBytes(Rec), false);
}

void WritePlainSymbol(std::string& Out, const ObjectSaveRecord& Rec, int D) {
  TextNumbers(Out, Rec, D);
  Out += ' ';
  AppendQuotedText(Out, RecordTextBytes(Rec), true);
}

void WriteCurrentLine(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                      const TCurrentFormat& F, std::string_view DocRef) {
  const int D = F.Decimals;
  // The kind bits of the attribute are 0 with and without Z. The kind that tells a reader whether
  // Z follows is not taken from the attribute by DecodeAttribute.
  BeginLinear(Out, Rec, 0, Prefix, F);
  Field(Out, Rec.GetDouble(kRecP1X), kWide, D);
  Field(Out, Rec.GetDouble(kRecP1Y), kWide, D);
  if (F.ThreeD) Field(Out, Rec.GetSingle(kRecZ1), kNarrow, D);
  Field(Out, Rec.GetDouble(kRecP2X), kWide, D);
  Field(Out, Rec.GetDouble(kRecP2Y), kWide, D);
  if (F.ThreeD) Field(Out, Rec.GetSingle(kRecZ2), kNarrow, D);
  // A style from 15 up does not fit the DOS attribute and needs the style part. Style 40 puts 15
  // into the attribute and 40 into the tail; on reading, 15 is set first and LinearTail replaces
  // it with 40.
  EndLinear(Out, Rec, F, DocRef, Rec.GetStyleNumber() >= 15);
}

void WriteCurrentArc(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                     const TCurrentFormat& F, std::string_view DocRef) {
  const int D = F.Decimals;
  BeginLinear(Out, Rec, 1, Prefix, F);
  Field(Out, Rec.GetDouble(kRecP1X), kWide, D);
  Field(Out, Rec.GetDouble(kRecP1Y), kWide, D);
  Field(Out, Rec.GetDouble(kRecP2X), kWide, D);
  Field(Out, Rec.GetDouble(kRecP2Y), kWide, D);
  Field(Out, Rec.GetRadius(), kNarrow, D);
  EndLinear(Out, Rec, F, DocRef, false);
}

void WriteCurrentCircle(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                        const TCurrentFormat& F, std::string_view DocRef) {
  const int D = F.Decimals;
  BeginLinear(Out, Rec, 2, Prefix, F);
  Field(Out, Rec.GetDouble(kRecP1X), kWide, D);
  Field(Out, Rec.GetDouble(kRecP1Y), kWide, D);
  Field(Out, Rec.GetRadius(), kNarrow, D);
  EndLinear(Out, Rec, F, DocRef, false);
}

void WriteCurrentText(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                      const TCurrentFormat& F, std::string_view DocRef) {
  CurrentTextLine(Out, Rec, Prefix, F, DocRef, false, false);
}

void WriteCurrentText2(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                       const TCurrentFormat& F, std::string_view DocRef) {
  CurrentTextLine(Out, Rec, Prefix, F, DocRef, true, false);
}

void WriteCurrentSymbol(std::string& Out, const ObjectSaveRecord& Rec, std::string_view Prefix,
                        const TCurrentFormat& F, std::string_view DocRef) {
  CurrentTextLine(Out, Rec, Prefix, F, DocRef, false, true);
}

// --- Cursor -----------------------------------------------------------------

bool TExchangeCursor::NextToken(std::string_view& Token) {
  // Works on a copy of the position. A token starts at a character of the word start set, so other
  // characters before it are dropped even when they are not blanks, and it then runs to the next
  // blank.
  std::size_t I = pos_;
  if (!SkipToToken(I)) return false;
  std::size_t E = I;
  while (E < line_.size() && !IsBlank(line_[E])) ++E;
  Token = line_.substr(I, E - I);
  pos_ = E;
  return true;
}

bool TExchangeCursor::SkipToToken(std::size_t& I) {
  // The word start set as a table of the bytes, made once.
  static const std::array<bool, 256> Start = [] {
    std::array<bool, 256> T{};
    const TCharSet& Set = WordChars();
    for (std::size_t C = 0; C < T.size(); ++C) T[C] = Set.test(C);
    return T;
  }();
  while (I < line_.size() && !Start[static_cast<unsigned char>(line_[I])]) ++I;
  if (I < line_.size()) return true;
  // With no token left the cursor goes to the end of the line, so later reads fail as well. On
  // success pos_ is left alone and the caller moves it.
  pos_ = line_.size();
  return false;
}

namespace {

// A decimal of at most 15 digits ("-" allowed, no exponent) converted directly: its digits as an integer are exact in a
// double, and so is the power of ten, so their quotient is the correctly
// rounded value, the same as from_chars gives. Null when the text is of
// another shape (from_chars then converts it).
const char* FastDecimal(const char* First, const char* Last, double& V) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* P = First;
  const bool Negative = P < Last && *P == '-';
  if (Negative) ++P;
  // More than 15 digits go to from_chars: the loops stop at the 16th.
  std::uint64_t Digits = 0;
  // Count covers the digits on both sides of the point and so bounds the integer, while Decimals
  // picks the divisor. "-12.50" gives Digits 1250 and Decimals 2, hence -(1250 / 100) = -12.5.
  int Count = 0, Decimals = 0;
  // The unsigned comparison tests both ends at once: a character below '0' wraps to a large value
  // and fails it.
  while (P < Last && static_cast<unsigned>(*P - '0') < 10u) {
    if (++Count > 15) return nullptr;
    Digits = Digits * 10 + static_cast<unsigned>(*P++ - '0');
  }
  if (Count == 0) return nullptr;
  if (P < Last && *P == '.') {
    ++P;
    while (P < Last && static_cast<unsigned>(*P - '0') < 10u) {
      if (++Count > 15) return nullptr;
      Digits = Digits * 10 + static_cast<unsigned>(*P++ - '0');
      ++Decimals;
    }
    if (Decimals == 0) return nullptr;
  }
  // The number must end at a blank or at the end of the line; an exponent such as the one in 1e5
  // sends the text to from_chars.
  if (P < Last && !IsBlank(*P)) return nullptr;
  const double X = static_cast<double>(Digits) / kPowers[Decimals];
  V = Negative ? -X : X;
  return P;
}

}  // namespace

// The number is converted where the token begins; it converts completely
// when the conversion stops at the token's end (a blank or the end of the
// line), else the token is passed over as a whole.
template <class T>
bool TExchangeCursor::NextNumber(T& V, bool Bounded) {
  // V is written only on success. A failure still moves the cursor past the token, so a caller
  // that wants to try another reading has to save the position first, as ParsePlainText does.
  std::size_t I = pos_;
  if (!SkipToToken(I)) return false;
  const char* First = line_.data() + I;
  const char* Last = line_.data() + line_.size();
  T X{};
  std::from_chars_result R;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars would take "inf" and "nan": a coordinate is a plain number.
    const char C = *First == '-' && First + 1 < Last ? First[1] : *First;
    if (!((C >= '0' && C <= '9') || C == '.')) {
      R = {First, std::errc::invalid_argument};
    } else if (const char* End = FastDecimal(First, Last, X)) {
      R = {End, std::errc()};
    } else {
      R = std::from_chars(First, Last, X, std::chars_format::general);
    }
  } else {
    R = std::from_chars(First, Last, X);
  }
  // The comparison with Last has to come first, because at the end of the line there is no
  // character to look at.
  const bool AtEnd = R.ptr == Last || IsBlank(*R.ptr);
  if (R.ec != std::errc() || !AtEnd) {
    std::size_t E = I;
    while (E < line_.size() && !IsBlank(line_[E])) ++E;
    pos_ = E;
    return false;
  }
  // The cursor moves before the range check, so a number that is too large is consumed although it
  // is refused.
  pos_ = static_cast<std::size_t>(R.ptr - line_.data());
  if constexpr (std::is_floating_point_v<T>) {
    // A value beyond any map is damage: a record holding it would be passed
    // over by every loader of the layer file.
    if (!std::isfinite(X) || (Bounded && std::fabs(X) > kMaxRecordCoordinate)) return false;
  }
  V = X;
  return true;
}

bool TExchangeCursor::NextReal(double& V) { return NextNumber(V, true); }

bool TExchangeCursor::NextAnyReal(double& V) { return NextNumber(V, false); }

// The coordinate limit plays no part for integers; a number that does not fit 32 bits fails in
// from_chars.
bool TExchangeCursor::NextInt(std::int32_t& V) { return NextNumber(V, false); }

bool TExchangeCursor::AnythingLeft() const {
  for (std::size_t I = pos_; I < line_.size(); ++I) {
    // Line ends do not count as content, so a line passed with its ending still attached is seen
    // as finished.
    if (!IsBlank(line_[I]) && line_[I] != '\r' && line_[I] != '\n') return true;
  }
  return false;
}

// --- Parsers ----------------------------------------------------------------

int ParsePlainLinear(std::string_view Line, ObjectSaveRecord& Rec, TParseResult& Result) {
  Result = TParseResult{};
  TExchangeCursor C(Line);
  double V[6] = {};
  if (!C.NextReal(V[0]) || !C.NextReal(V[1])) return Fail(Result, kParseMalformed, Line);
  // Two numbers alone are a point, kept as a line whose two ends are the same.
  if (!C.AnythingLeft()) {
    Rec.SetKindByte(kLineKindLine);
    Rec.SetDouble(kRecP1X, V[0]);
    Rec.SetDouble(kRecP1Y, V[1]);
    Rec.SetDouble(kRecP2X, V[0]);
    Rec.SetDouble(kRecP2Y, V[1]);
    return kParseOk;
  }
  if (!C.NextReal(V[2]) || !C.NextReal(V[3]) || !C.NextReal(V[4])) return Fail(Result, kParseMalformed, Line);
  const double* P = V;
  // Six numbers mean that the first is a prefix, and the window P moves on by one. "100 200 0 0 5"
  // and "7 100 200 0 0 5" both give a circle at 100, 200 with radius 5.
  if (C.AnythingLeft()) {
    if (!C.NextReal(V[5]) || C.AnythingLeft()) return Fail(Result, kParseMalformed, Line);
    P = V + 1;
  }
  const double X1 = P[0], Y1 = P[1], X2 = P[2], Y2 = P[3], R = P[4];
  Rec.SetDouble(kRecP1X, X1);
  Rec.SetDouble(kRecP1Y, Y1);
  // The radius is tested first: with radius 0 the element is a line even when its second point is
  // 0, 0. Only with another radius do the two zeros mean a circle.
  if (R == 0) {
    Rec.SetKindByte(kLineKindLine);
    Rec.SetDouble(kRecP2X, X2);
    Rec.SetDouble(kRecP2Y, Y2);
  } else if (X2 == 0 && Y2 == 0) {
    Rec.SetKindByte(kLineKindCircle);
    Rec.SetRadius(R);
  } else {
    Rec.SetKindByte(kLineKindArc);
    Rec.SetDouble(kRecP2X, X2);
    Rec.SetDouble(kRecP2Y, Y2);
    Rec.SetRadius(R);
  }
  return kParseOk;
}

int ParsePlainText(std::string_view Line, ObjectSaveRecord& Rec, TParseResult& Result) {
  Result = TParseResult{};
  TExchangeCursor C(Line);
  double V[4] = {};
  for (double& X : V) {
    if (!C.NextReal(X)) return Fail(Result, kParseMalformed, Line);
  }
  if (!C.AnythingLeft()) return Fail(Result, kParseMalformed, Line);
  // A fifth number: the first was a prefix.
  const std::size_t Before = C.Position();
  double Fifth = 0;
  if (C.NextReal(Fifth)) {
    // The numbers move down by one, so that X Y H A stand in V[0] to V[3] with and without a
    // prefix.
    V[0] = V[1];
    V[1] = V[2];
    V[2] = V[3];
    V[3] = Fifth;
    if (!C.AnythingLeft()) return Fail(Result, kParseMalformed, Line);
  } else {
    // The failed read has already moved past a token that belongs to the text, so the cursor
    // returns to just before the quote.
    C.SetPosition(Before);
  }
  std::string_view Tail;
  if (TextBody(C.Rest(), Line, kTextKindText, Rec, Result, Tail) != kParseOk) return Result.Code;
  SetTextPlace(Rec, V[0], V[1], V[2], V[3]);
  return kParseOk;
}

int ParseCurrentLinear(std::string_view Line, const TParseContext& Ctx, ObjectSaveRecord& Rec,
                       TParseResult& Result) {
  Result = TParseResult{};
  TExchangeCursor C(Line);
  std::int32_t K = 0, A = 0;
  if (!C.NextInt(K) || !C.NextInt(A)) return Fail(Result, kParseMalformed, Line);
  // A first number from 10 up announces one more integer before the attribute. "12 5 4" gives kind
  // 2 and attribute 4, and the 5 is dropped.
  if (K >= 10) {
    if (!C.NextInt(A)) return Fail(Result, kParseMalformed, Line);
    K -= 10;
  }
  return ParseCurrentLinearFields(C, K, A, Ctx, Rec, Result);
}

int ParseCurrentLinearFields(TExchangeCursor& C, int K, std::int32_t Attribute, const TParseContext& Ctx,
                             ObjectSaveRecord& Rec, TParseResult& Result) {
  const std::string_view Line = C.Line();
  const TAttributeMeaning M = DecodeAttribute(Attribute);
  if (M.HasStyle) Rec.SetStyleNumber(M.Style);
  // Each kind has at least three numbers after the attribute, read here before the kind is looked
  // at: X1 Y1 X2 for a line or an arc, X Y R for a circle, X1 Y1 Z1 for a line with Z. A line too
  // short for them is malformed, whatever its kind.
  double V[3] = {};
  for (double& X : V) {
    if (!C.NextReal(X)) return Fail(Result, kParseMalformed, Line);
  }
  std::uint8_t Kind = kLineKindLine;
  switch (K) {
    case 0: {
      // Only the line without Z is refused when Z is required; arcs and circles have no Z in this
      // form and pass.
      if (Ctx.ZRequired) return Fail(Result, kParseMissingZ, Line);
      double Y2 = 0;
      if (!C.NextReal(Y2)) return Fail(Result, kParseMalformed, Line);
      Rec.SetDouble(kRecP1X, V[0]);
      Rec.SetDouble(kRecP1Y, V[1]);
      Rec.SetDouble(kRecP2X, V[2]);
      Rec.SetDouble(kRecP2Y, Y2);
      break;
    }
    case 1: {
      double Y2 = 0, R = 0;
      if (!C.NextReal(Y2) || !C.NextReal(R)) return Fail(Result, kParseMalformed, Line);
      Kind = kLineKindArc;
      Rec.SetDouble(kRecP1X, V[0]);
      Rec.SetDouble(kRecP1Y, V[1]);
      Rec.SetDouble(kRecP2X, V[2]);
      Rec.SetDouble(kRecP2Y, Y2);
      Rec.SetRadius(R);
      break;
    }
    case 2:
      Kind = kLineKindCircle;
      Rec.SetDouble(kRecP1X, V[0]);
      Rec.SetDouble(kRecP1Y, V[1]);
      Rec.SetRadius(V[2]);
      break;
    case 3: {
      double X2 = 0, Y2 = 0, Z2 = 0;
      if (!C.NextReal(X2) || !C.NextReal(Y2) || !C.NextReal(Z2)) return Fail(Result, kParseMalformed, Line);
      Rec.SetDouble(kRecP1X, V[0]);
      Rec.SetDouble(kRecP1Y, V[1]);
      Rec.SetSingle(kRecZ1, static_cast<float>(V[2]));
      Rec.SetDouble(kRecP2X, X2);
      Rec.SetDouble(kRecP2Y, Y2);
      Rec.SetSingle(kRecZ2, static_cast<float>(Z2));
      break;
    }
    default:
      return Fail(Result, kParseWrongLinearKind, Line);
  }
  // The variant goes above the kind in the same byte, from bit 3 up: variant 2 adds 16.
  Rec.SetKindByte(static_cast<std::uint8_t>(Kind + M.Variant * 8));
  return LinearTail(C, Ctx, Rec, Result);
}

int ParseCurrentText(std::string_view Line, const TParseContext& Ctx, ObjectSaveRecord& Rec,
                     TParseResult& Result) {
  Result = TParseResult{};
  TExchangeCursor C(Line);
  // A leading integer is a prefix when the numbers before the opening quote
  // are one more than the text needs: X Y H A F, and X2 Y2 when F has the
  // reference bit. With 0 decimals X itself is an integer.
  std::string_view Token;
  std::size_t AfterFirst = 0;
  if (C.NextToken(Token) && IsInteger(Token)) {
    AfterFirst = C.Position();
    const std::size_t Quote = Line.find('"');
    // Only the part before the opening quote is counted, since words of the text would otherwise
    // pass for numbers.
    TExchangeCursor Count(Line.substr(0, Quote == std::string_view::npos ? Line.size() : Quote));
    std::string_view T;
    int Numbers = 0;
    std::int32_t Flags = 0;
    bool FlagsRead = false;
    while (Count.NextToken(T)) {
      // The sixth token is where the flags stand if there is a prefix. "1 10 20 2 0 0" has six
      // tokens and flags 0, which need five numbers, so the 1 is a prefix. Without a prefix, five
      // tokens never reach this test and seven match neither 6 nor 8.
      if (Numbers == 5) FlagsRead = TokenToInt(T, Flags);
      ++Numbers;
    }
    const int Needs = FlagsRead && (Flags & kFlagsRefPoint) != 0 ? 7 : 5;
    if (!FlagsRead || Numbers != Needs + 1) AfterFirst = 0;
  }
  // Position 0 starts again at the first token, which is then read as X.
  C.SetPosition(AfterFirst);
  return ParseCurrentTextFields(C, Ctx, Rec, Result);
}

int ParseCurrentTextFields(TExchangeCursor& C, const TParseContext& Ctx, ObjectSaveRecord& Rec,
                           TParseResult& Result) {
  const std::string_view Line = C.Line();
  double V[4] = {};
  for (double& X : V) {
    if (!C.NextReal(X)) return Fail(Result, kParseMalformed, Line);
  }
  std::int32_t F = 0;
  if (!C.NextInt(F)) return Fail(Result, kParseMalformed, Line);
  const bool RefPoint = (F & kFlagsRefPoint) != 0;
  double X2 = 0, Y2 = 0;
  if (RefPoint && (!C.NextReal(X2) || !C.NextReal(Y2))) return Fail(Result, kParseMalformed, Line);
  if (!C.AnythingLeft()) return Fail(Result, kParseMalformed, Line);
  std::string_view Tail;
  const std::string_view Rest = C.Rest();
  // A text that does not decode is reported with the rest of the line from the text on, while the
  // other failures here report the whole line.
  if (TextBody(Rest, Rest, RefPoint ? kTextKindRefText : kTextKindText, Rec, Result, Tail) != kParseOk) {
    return Result.Code;
  }
  // The reference is looked for after the closing quote only. Unlike in LinearTail, its absence is
  // an error whenever documents are taken; the kind and the text are already in the record by
  // then.
  if (Ctx.TakeDocuments) {
    TExchangeCursor T(Tail);
    std::string_view Ref;
    if (!T.NextToken(Ref)) return Fail(Result, kParseMalformed, Line);
    Result.DocRef = Ref;
  }
  SetTextPlace(Rec, V[0], V[1], V[2], V[3]);
  Rec.SetTextFlags(static_cast<std::uint8_t>(F & 0xFF));
  if (RefPoint) {
    // The difference is formed in double and only then narrowed: large coordinates narrowed to
    // float first would lose the digits that make up a small offset.
    Rec.SetRefOffset(TSingleVector{static_cast<float>(X2 - V[0]), static_cast<float>(Y2 - V[1])});
  }
  return kParseOk;
}
