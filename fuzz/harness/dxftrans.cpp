// The name files of the DXF exchange (exchange/dxf/namefiles.h): the symbol
// and line-type transcription files and the lines of the DXF
// layers-description file, read from the input's bytes and from a file
// holding them.
// - Both readings give the same lines: none empty, none beginning with a
//   blank, none longer than the line bound in the code page.
// - A transcription table is read alike from both; its keys are sorted, every
//   key and value is upper case and not empty, there is one entry for each
//   line read before the first bad one, a bad line has no token (or, for
//   line types, a third one), and every key is found again by FindTrans.
// - A description line without a token is refused; an accepted one has
//   upper-case names that are not empty and a sublayer of -1 or more, and
//   the line written for it (DxfDescrLineText) reads back to the same names
//   and sublayer when both names begin with a character that begins a token.
//
// Input: a choice byte (bit 0 line types, else symbols; bit 1 keyed for the
// import), then the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/dxf/namefiles.h"
#include "foundation/text/tokenizer.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"

namespace {

std::vector<std::string> AllLines(TNameLines& Lines) {
  std::vector<std::string> list;
  std::string line;
  while (Lines.NextLine(line)) list.push_back(line);
  return list;
}

int Tokens(const std::string& Line) {
  TTokenizer t;
  t.Init(Line);
  std::string token;
  int n = 0;
  while (n < 3 && t.NextToken(token)) ++n;
  return n;
}

bool Upper(const std::string& S) { return platform::UpperCase(S) == S; }

bool StartsToken(const std::string& Name) {
  const std::string bytes = platform::Utf8ToCp1250(Name);
  return !bytes.empty() && WordChars()[static_cast<unsigned char>(bytes[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const TTransKind kind = (choice & 1) != 0 ? TTransKind::LineTypes : TTransKind::Symbols;
  const TTransUse use = (choice & 2) != 0 ? TTransUse::Import : TTransUse::Export;

  TNameText text(bytes);
  const std::vector<std::string> lines = AllLines(text);
  const std::string path = fuzz::PutFile("trans.txt", bytes);
  {
    TNameFile file(path);
    fuzz::Check(file.Open(), "the name file opens");
    fuzz::Check(AllLines(file) == lines, "the file and its bytes give different lines");
    fuzz::Check(!file.Failed(), "reading the name file failed");
  }
  for (const std::string& line : lines) {
    fuzz::Check(!line.empty(), "an empty line given");
    fuzz::Check(line[0] != ' ' && line[0] != '\t', "a line begins with a blank");
    fuzz::Check(platform::Utf8ToCp1250(line).size() <= kNameLineMax, "a line beyond the bound");
  }

  // The transcription table, from the bytes and from the file.
  TStrSOList table;
  TNameText again(bytes);
  std::string bad;
  const bool ok = ReadTransLines(table, again, kind, use, bad);
  TStrSOList fromFile;
  TNameFile file(path);
  fuzz::Check(file.Open(), "the name file opens again");
  std::string badFromFile;
  fuzz::Check(ReadTransLines(fromFile, file, kind, use, badFromFile) == ok && badFromFile == bad,
              "the file and its bytes read differently");
  fuzz::Check(fromFile.Count() == table.Count(), "the file and its bytes give different tables");
  std::size_t good = lines.size();
  if (!ok) {
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != bad) ++at;
    fuzz::Check(at < lines.size(), "the bad line is not a line of the file");
    const int n = Tokens(bad);
    fuzz::Check(n == 0 || (kind == TTransKind::LineTypes && n == 3), "a good line refused");
    good = at;
  }
  fuzz::Check(static_cast<std::size_t>(table.Count()) == good, "not one entry per good line");
  for (std::int32_t i = 0; i < table.Count(); ++i) {
    const auto* e = static_cast<const TTransEntry*>(table.Items(i));
    fuzz::Check(!e->Key.empty() && !e->Value.empty(), "an empty name in the table");
    fuzz::Check(Upper(e->Key) && Upper(e->Value), "a name not in upper case");
    fuzz::Check(e->Count == 0, "an entry of a file with a count");
    if (i > 0)
      fuzz::Check(platform::CompareOrdinal(table.Items(i - 1)->Key, e->Key) <= 0, "the table is not sorted");
    const TTransEntry* found = FindTrans(table, e->Key);
    fuzz::Check(found != nullptr && found->Key == e->Key, "a key is not found again");
  }

  // Every line as a line of the layers-description file.
  for (const std::string& line : lines) {
    TDxfDescrLine d;
    const bool parsed = ParseDxfDescrLine(line, d);
    fuzz::Check(parsed == (Tokens(line) > 0), "a description line refused or taken wrongly");
    if (!parsed) continue;
    fuzz::Check(!d.Name.empty() && !d.DxfName.empty(), "an empty name in a description");
    fuzz::Check(Upper(d.Name) && Upper(d.DxfName), "a description name not in upper case");
    fuzz::Check(d.Sublayer >= -1, "a sublayer below -1");
    fuzz::Check(d.Ignored == (d.Name == "-"), "the minus line told wrongly");
    // Upper-casing may turn a first letter into one that cannot begin a
    // token (a Mazovia byte read as a code page 1250 letter): such names
    // do not survive being written, as the format has it.
    if (!StartsToken(d.Name) || !StartsToken(d.DxfName)) continue;
    TDxfDescrLine back;
    fuzz::Check(ParseDxfDescrLine(DxfDescrLineText(d.Name, d.DxfName, d.Sublayer), back),
                "a written description line is refused");
    fuzz::Check(back.Name == d.Name && back.DxfName == d.DxfName && back.Sublayer == d.Sublayer,
                "a written description line reads back differently");
  }
  return 0;
}
