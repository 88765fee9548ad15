#include "exchange/text/multilayerlines.h"

#include <charconv>

#include "foundation/text/tokenizer.h"
#include "objects/saverecord.h"

namespace {

// A whole token as a decimal integer with an optional sign.
bool ToInt(std::string_view Text, std::int32_t& N) {
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  const char* end = Text.data() + Text.size();
  auto [p, ec] = std::from_chars(Text.data(), end, N);
  return ec == std::errc() && p == end;
}

// "(1,2,3)": one leading "(" and one trailing ")" taken off, the rest split
// at commas; "()" is an empty list, and an empty piece after a final comma
// is not taken ("(0," of "(0, 2)" is the list of 0).
bool ReadList(std::string_view Token, std::vector<std::int32_t>& List) {
  List.clear();
  if (!Token.empty() && Token.front() == '(') Token.remove_prefix(1);
  if (!Token.empty() && Token.back() == ')') Token.remove_suffix(1);
  if (Token.empty()) return true;
  bool valid = true;
  for (;;) {
    const std::size_t comma = Token.find(',');
    std::int32_t n = 0;
    if (ToInt(Token.substr(0, comma), n))
      List.push_back(n);
    else
      valid = false;
    if (comma == std::string_view::npos) break;
    Token.remove_prefix(comma + 1);
    if (Token.empty()) break;
  }
  return valid;
}

}  // namespace

bool ParseLayerDescrLine(std::string_view Line, TLayerDescrLine& Out) {
  Out = TLayerDescrLine{};
  TTokenizer t;
  t.Init(Line);
  std::string token;
  if (!t.NextToken(token)) return false;
  Out.Kind = (token[0] == 't' || token[0] == 'T') ? kDescrTextLayer : kDescrLineLayer;
  if (!t.NextToken(Out.Name)) return false;
  if (!t.NextToken(token)) return true;
  if (token[0] != '(') {
    Out.NameInFile = token;
    return true;
  }
  Out.HasList = true;
  Out.ListsValid = ReadList(token, Out.Sublayers);
  if (t.NextToken(Out.NameInFile)) {
    std::string outputs;
    if (t.NextToken(outputs)) {
      if (!ReadList(outputs, Out.Outputs)) Out.ListsValid = false;
    } else {
      Out.Outputs = Out.Sublayers;
    }
  } else {
    Out.NameInFile.clear();
    Out.Outputs = Out.Sublayers;
  }
  return true;
}

bool LayerDescrMap(const TLayerDescrLine& Line, int Count, std::vector<std::int32_t>& Map) {
  Map.assign(static_cast<std::size_t>(Count > 0 ? Count : 0), -1);
  if (!Line.HasList) {
    for (std::size_t s = 0; s < Map.size(); ++s) Map[s] = static_cast<std::int32_t>(s);
    return Map.size() <= 256;
  }
  bool valid = true;
  for (std::size_t i = 0; i < Line.Sublayers.size(); ++i) {
    const std::int32_t s = Line.Sublayers[i];
    if (s < 0 || s >= Count) continue;
    const std::int32_t n = i < Line.Outputs.size() ? Line.Outputs[i] : s;
    if (n < 0 || n > 255) valid = false;
    Map[static_cast<std::size_t>(s)] = n;
  }
  return valid;
}

std::string ExportTypeLine(int Type) { return std::string(kExportTypeKey) + "=" + std::to_string(Type); }

bool ReadExportTypeLine(std::string_view Line, int& Type) {
  const std::size_t first = Line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  Line.remove_prefix(first);
  constexpr std::size_t kKeyLength = sizeof(kExportTypeKey) - 1;
  if (Line.size() < kKeyLength) return false;
  for (std::size_t i = 0; i < kKeyLength; ++i) {
    char c = Line[i];
    char k = kExportTypeKey[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    if (c != k) return false;
  }
  std::string_view number = Line.size() > kKeyLength + 1 ? Line.substr(kKeyLength + 1) : std::string_view{};
  while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.remove_suffix(1);
  std::int32_t n = 0;
  if (ToInt(number, n)) Type = n;
  return true;
}

bool ParseLayerLine(std::string_view Line, std::string& Name, std::int32_t& Code) {
  TExchangeCursor c(Line);
  std::string_view name;
  if (!c.NextToken(name)) return false;
  Name.assign(name);
  return c.NextInt(Code);
}

TLayerCode DecodeLayerCode(std::int32_t Code) {
  TLayerCode c;
  switch (Code) {
    case 12: c = {true, false, true, true}; break;
    case 13: c = {true, false, false, true}; break;
    case 22: c = {true, true, true, true}; break;
    case 23: c = {true, true, false, true}; break;
    case 111: c = {true, false, false, false}; break;
    case 121: c = {true, true, false, false}; break;
    default: break;
  }
  return c;
}

std::int32_t LayerCodeFor(bool LineLayer, bool ThreeD, bool Modifying) {
  const std::int32_t code = LineLayer ? (ThreeD ? 22 : 23) : 121;
  return Modifying ? code + kModifyingCodeBit : code;
}

int ParseElementFields(TExchangeCursor& C, const TLayerCode& Code, TParseContext Ctx, const TSublayerZ& ZOf,
                       signed char OutOfRange, ObjectSaveRecord& Rec, std::int32_t& Sublayer,
                       TParseResult& Result) {
  Result = TParseResult{};
  const auto malformed = [&] {
    Result.Code = kParseMalformed;
    Result.Detail = C.Line();
    return Result.Code;
  };
  Sublayer = 0;
  if (Code.NewFormat && !C.NextInt(Sublayer)) return malformed();
  const int z = Sublayer >= 0 && Sublayer <= 255 ? ZOf[static_cast<std::size_t>(Sublayer)] : OutOfRange;
  if (!Code.LineLayer) {
    Ctx.ZRequired = z == 1;
    return ParseCurrentTextFields(C, Ctx, Rec, Result);
  }
  std::int32_t attribute = 0;
  if (!C.NextInt(attribute)) return malformed();
  if (z < 0) return kParseOk;
  Ctx.ZRequired = z == 1;
  int kind = attribute & 3;
  if (kind == 0 && Code.ThreeD) kind = 3;
  else if (kind == 3) kind = 4;  // no such linear kind
  return ParseCurrentLinearFields(C, kind, attribute, Ctx, Rec, Result);
}

bool ReadArchiveMark(TExchangeCursor& C, bool& Removed) {
  std::string_view mark;
  if (!C.NextToken(mark)) return false;
  Removed = mark == "0";
  return true;
}
