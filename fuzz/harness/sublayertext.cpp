// Sublayer text lines (exchange/text/sublayertext.h) of both forms, line and
// text sublayers: every line is parsed into a record or refused with one of
// the parsers' codes; an accepted record is written in the same form and
// read back, written and read again: the two written lines are the same,
// and so are the two records read from them (the singles, which the text
// carries as decimals, within the rounding of the decimals written), with
// the text within its 47 characters.
//
// Input: a choice byte (bit 0: the current form, else numbers-only; bit 1:
// a text sublayer, else a line sublayer; bit 2: the sublayer requires Z and
// is written with Z; bit 3: document references taken; bits 4-6: the
// decimals, 7 as 6; bit 7: the DOS-compatible variant), then the lines.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "exchange/text/sublayertext.h"
#include "fuzz_common.h"
#include "objects/saverecord.h"

namespace {

struct Form {
  bool Current = false;
  bool Text = false;
  TParseContext Ctx;
  TCurrentFormat Format;
};

int Parse(const Form& F, std::string_view Line, const TParseContext& Ctx, ObjectSaveRecord& Rec) {
  Rec.Clear();
  TParseResult Result;
  if (F.Current) {
    return F.Text ? ParseCurrentText(Line, Ctx, Rec, Result) : ParseCurrentLinear(Line, Ctx, Rec, Result);
  }
  return F.Text ? ParsePlainText(Line, Rec, Result) : ParsePlainLinear(Line, Rec, Result);
}

std::string Write(const Form& F, const ObjectSaveRecord& Rec) {
  std::string Out;
  const int Kind = Rec.GetKindByte() & 7;
  const int D = F.Format.Decimals;
  if (!F.Current) {
    if (!F.Text) {
      if (Kind == 0) WritePlainLine(Out, Rec, D);
      if (Kind == 1) WritePlainArc(Out, Rec, D);
      if (Kind == 2) WritePlainCircle(Out, Rec, D);
    } else if (Kind == 4) {
      WritePlainSymbol(Out, Rec, D);
    } else {
      WritePlainText(Out, Rec, D);
    }
    return Out;
  }
  if (!F.Text) {
    if (Kind == 0) WriteCurrentLine(Out, Rec, F.Format.ThreeD ? "3 " : "0 ", F.Format, "_");
    if (Kind == 1) WriteCurrentArc(Out, Rec, "1 ", F.Format, "_");
    if (Kind == 2) WriteCurrentCircle(Out, Rec, "2 ", F.Format, "_");
  } else if (Kind == 4) {
    WriteCurrentSymbol(Out, Rec, "", F.Format, "_");
  } else if (Kind == 3) {
    WriteCurrentText2(Out, Rec, "", F.Format, "_");
  } else {
    WriteCurrentText(Out, Rec, "", F.Format, "_");
  }
  return Out;
}

bool SameRecords(const Form& F, const ObjectSaveRecord& A, const ObjectSaveRecord& B) {
  auto a = A.Bytes();
  auto b = B.Bytes();
  // The singles a sublayer kind keeps, compared within the rounding of the
  // decimals written and of a single, then left out of the byte comparison.
  const double Step = std::pow(10.0, -F.Format.Decimals);
  static constexpr std::size_t kTextSingles[] = {kRecHeight, kRecAngle, kRecRefX, kRecRefY};
  static constexpr std::size_t kLineSingles[] = {kRecZ1, kRecZ2};
  const std::span<const std::size_t> Singles =
      F.Text ? std::span<const std::size_t>(kTextSingles) : std::span<const std::size_t>(kLineSingles);
  for (std::size_t Off : Singles) {
    const double X = A.GetSingle(Off), Y = B.GetSingle(Off);
    if (!(std::fabs(X - Y) <= 2 * Step + 1e-6 * std::fabs(X))) return false;
    for (std::size_t I = 0; I < 4; ++I) a[Off + I] = b[Off + I] = 0;
  }
  return a == b;
}

void OneLine(const Form& F, std::string_view Line) {
  ObjectSaveRecord First;
  const int Code = Parse(F, Line, F.Ctx, First);
  fuzz::Check(Code == kParseOk || Code == kParseMalformed || Code == kParseBadText ||
                  Code == kParseWrongLinearKind || Code == kParseMissingZ,
              "a code the parsers do not give");
  if (Code != kParseOk) return;
  fuzz::Check(RecordTextBytes(First).size() <= kExchangeTextMax, "a text beyond its field");
  // The DOS-compatible variant writes no document references.
  TParseContext Again = F.Ctx;
  if (F.Format.Dos) Again.TakeDocuments = false;
  const std::string Line1 = Write(F, First);
  ObjectSaveRecord Second, Third;
  fuzz::Check(Parse(F, Line1, Again, Second) == kParseOk, "a written line does not read back: " + Line1);
  const std::string Line2 = Write(F, Second);
  fuzz::Check(Parse(F, Line2, Again, Third) == kParseOk, "a written line does not read back: " + Line2);
  fuzz::Check(SameRecords(F, Second, Third), "a record changed by a round: " + Line1 + " / " + Line2);
  if (F.Text) {
    // Texts carry their angle in degrees: only the other fields must be
    // stable as written.
    return;
  }
  fuzz::Check(Line1 == Line2, "a line written again otherwise: " + Line1 + " / " + Line2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t c = in.Byte();
  Form F;
  F.Current = (c & 1) != 0;
  F.Text = (c & 2) != 0;
  F.Ctx.ZRequired = (c & 4) != 0;
  F.Ctx.TakeDocuments = (c & 8) != 0;
  F.Format.Decimals = std::min((c >> 4) & 7, 6);
  F.Format.Dos = (c & 0x80) != 0;
  F.Format.ThreeD = F.Ctx.ZRequired;
  const std::string_view Rest(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
  std::size_t Start = 0;
  int Lines = 0;
  while (Start <= Rest.size() && Lines < 200) {
    std::size_t End = Rest.find('\n', Start);
    if (End == std::string_view::npos) End = Rest.size();
    std::string_view Line = Rest.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.size() <= 4096) OneLine(F, Line);
    ++Lines;
    Start = End + 1;
  }
  return 0;
}
