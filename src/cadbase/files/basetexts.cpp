#include "cadbase/files/basetexts.h"

#include <algorithm>
#include <utility>

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/paths.h"

namespace {

constexpr std::string_view kFeaturesFile = "cechy.cnf";
constexpr std::string_view kControlClassesFile = "osnowy.cnf";

// Line is cut to kBaseTextLineLimit bytes, on a character boundary.
void CutLine(std::string& Line) {
  if (Line.size() <= kBaseTextLineLimit) return;
  std::size_t cut = kBaseTextLineLimit;
  while (cut > 0 && (static_cast<unsigned char>(Line[cut]) & 0xC0) == 0x80) --cut;
  Line.resize(cut);
}

bool IsComment(std::string_view Line) { return !Line.empty() && Line.front() == ';'; }

bool IsBlank(std::string_view Line) {
  return std::all_of(Line.begin(), Line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Hands every line of Directory + Name to PerLine until it answers false;
// false when the file cannot be opened or a read fails.
template <class PerLine>
bool ForEachLine(const std::string& Directory, std::string_view Name, PerLine perLine) {
  TTextFile file(platform::JoinPath(Directory, Name));
  try {
    FileOpener().ResetText(file);
    std::string line;
    while (file.ReadLn(line)) {
      CutLine(line);
      if (!perLine(line)) break;
    }
  } catch (const EInOutError&) {
    return false;
  }
  return true;
}

bool IsFeatureCode(std::int32_t N) {
  return N >= 0 && N < static_cast<std::int32_t>(kFeatureCount);
}

}  // namespace

void ReadFeatures(const std::string& Directory, TFeatureNames& Names) {
  TFeatureNames names;
  const bool read = ForEachLine(Directory, kFeaturesFile, [&names](const std::string& line) {
    if (IsComment(line)) return true;
    TTokenizer t;
    t.Init(line);
    std::int32_t n = 0;
    std::string name;
    if (t.NextInt(n) && IsFeatureCode(n) && t.Rest(name)) {
      names[static_cast<std::size_t>(n)] = std::move(name);
    }
    return true;
  });
  if (read) {
    Names = std::move(names);
  } else {
    Names = TFeatureNames{};
  }
}

void ReadControlClasses(const std::string& Directory, const TSymbolLookup& Lookup,
                        std::unique_ptr<TControlClasses>& Table) {
  auto table = std::make_unique<TControlClasses>();
  bool ok = true;
  const bool read = ForEachLine(Directory, kControlClassesFile, [&](const std::string& line) {
    if (IsComment(line) || IsBlank(line)) return true;
    TTokenizer t;
    t.Init(line);
    std::int32_t n = 0;
    std::int32_t c = 0;
    if (!t.NextInt(n) || !IsFeatureCode(n) || !t.NextInt(c)) {
      ok = false;
      return false;
    }
    TControlClass& entry = (*table)[static_cast<std::size_t>(n)];
    entry.Class = static_cast<std::uint8_t>(c & 0xFF);
    std::string symbol;
    if (Lookup && t.NextToken(symbol) && !symbol.empty()) entry.Symbol = Lookup(symbol);
    return true;
  });
  // A file that does not read keeps the table the base had; a malformed line
  // leaves none, a partly read table never stands.
  if (!read) return;
  if (ok) {
    Table = std::move(table);
  } else {
    Table.reset();
  }
}
