// The two feature files of a parcel base, "cechy.cnf" and "osnowy.cnf"
// (cadbase/files/basetexts.h), both read from the same input. A name read holds at
// most 200 characters, begins with no blank and reads back the same from the
// line it would be written as. The symbol library is asked only for
// non-empty names without blanks, and an entry's symbol is one the library
// gave; a table read without a library holds the same classes and none of
// its symbols, and reads back the same from the lines it would be written as.
// A missing osnowy.cnf keeps the table the base had.
//
// Input: one choice byte (bit 0: read osnowy.cnf through a library; bit 1:
// the base has a table before, its entry chosen by the bits above; bit 2:
// osnowy.cnf is missing), then the bytes
// of both files.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cadbase/files/basetexts.h"
#include "fuzz_common.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"

namespace {

// A library that holds one symbol under every name that begins with "G".
TSymbol* Found() {
  static TSymbol* symbol = new TSymbol();
  return symbol;
}

TSymbol* Lookup(std::string_view Name) {
  fuzz::Check(!Name.empty(), "the library was asked for an empty name");
  fuzz::Check(Name.find_first_of(" \t") == std::string_view::npos,
              "the library was asked for a name with a blank: " + std::string(Name));
  return Name.front() == 'G' ? Found() : nullptr;
}

bool SameClasses(const TControlClasses& A, const TControlClasses& B) {
  for (std::size_t n = 0; n < kFeatureCount; ++n) {
    if (A[n].Class != B[n].Class) return false;
  }
  return true;
}

void CheckFeatures(const std::string& Directory) {
  TFeatureNames names;
  names[0] = "stale";
  ReadFeatures(Directory, names);
  std::string again;
  for (std::size_t n = 0; n < kFeatureCount; ++n) {
    const std::string& name = names[n];
    if (name.empty()) continue;
    fuzz::Check(platform::Cp1250Length(name) <= 200, "a name longer than 200 characters");
    fuzz::Check(name.front() != ' ' && name.front() != '\t', "a name begins with a blank");
    fuzz::Check(name.find('\n') == std::string::npos, "a name holds a line end");
    again += std::to_string(n) + " " + name + "\r\n";
  }
  fuzz::PutFile("cechy.cnf", platform::Utf8ToCp1250(again));
  TFeatureNames reread;
  ReadFeatures(Directory, reread);
  fuzz::Check(reread == names, "the names do not read back from their lines");
}

void CheckControlClasses(const std::string& Directory, const std::uint8_t choice) {
  const bool withLibrary = (choice & 1) != 0;
  const bool hadTable = (choice & 2) != 0;
  const bool missing = (choice & 4) != 0;
  if (missing) fuzz::RemoveFile("osnowy.cnf");

  std::unique_ptr<TControlClasses> table;
  if (hadTable) {
    table = std::make_unique<TControlClasses>();
    (*table)[(choice >> 3) % kFeatureCount].Class = 7;
  }
  const TControlClasses* before = table.get();
  const TControlClasses kept = table ? *table : TControlClasses{};
  ReadControlClasses(Directory, withLibrary ? TSymbolLookup(Lookup) : TSymbolLookup(), table);
  if (missing) {
    fuzz::Check(table.get() == before, "a missing file changed the table");
    fuzz::Check(!table || SameClasses(*table, kept), "a missing file changed the classes");
    return;
  }
  fuzz::Check(!table || table.get() != before, "an earlier table was kept after a read");
  for (std::size_t n = 0; table && n < kFeatureCount; ++n) {
    const TSymbol* symbol = (*table)[n].Symbol;
    fuzz::Check(symbol == nullptr || (withLibrary && symbol == Found()),
                "a symbol the library did not give");
  }

  // The same file without a library: the same table, no symbols.
  std::unique_ptr<TControlClasses> plain;
  ReadControlClasses(Directory, {}, plain);
  fuzz::Check((plain != nullptr) == (table != nullptr),
              "the library changed whether a table stands");
  if (!table) return;
  fuzz::Check(SameClasses(*plain, *table), "the library changed the classes");
  std::string again;
  for (std::size_t n = 0; n < kFeatureCount; ++n) {
    fuzz::Check((*plain)[n].Symbol == nullptr, "a symbol without a library");
    if ((*table)[n].Class != 0) {
      again += std::to_string(n) + " " + std::to_string((*table)[n].Class) + "\n";
    }
  }
  fuzz::PutFile("osnowy.cnf", again);
  std::unique_ptr<TControlClasses> reread;
  ReadControlClasses(Directory, {}, reread);
  fuzz::Check(reread && SameClasses(*reread, *table),
              "the classes do not read back from their lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  const std::string file(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());
  fuzz::PutFile("cechy.cnf", file);
  fuzz::PutFile("osnowy.cnf", file);
  const std::string& directory = fuzz::Scratch();
  CheckFeatures(directory);
  CheckControlClasses(directory, choice);
  return 0;
}
