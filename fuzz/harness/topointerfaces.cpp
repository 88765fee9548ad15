// The interface lines of an objects database ("PLIKI.TXT",
// topo/objinterfaces.h ReadInterfaceFile) with the libraries of type-6
// lines from a fake table of the loader (platform::SetLibraryTableForTests):
// no file is loaded as code. A library whose file name begins with "obj"
// has all four object entry points, one beginning with "part" lacks
// ObjInterfAction, any other does not load. Oracles: exactly the type-6
// entries carry a library, each of the manager's list, which holds every
// file once and only libraries with all four entry points; no more entries
// than lines; codes upper case unless the type is 1 or 5; a font name
// always; a second reading with the same list loads nothing more and gives
// the same entries.
//
// Input: the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"
#include "topo/objinterfaces.h"

namespace {

// The info entry points name the library's kind.
void WholeInfo(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind) {
  std::strcpy(Name, "whole");
  *InterfaceClass = 1;
  *ItemKind = 5;
}
void PartInfo(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind) {
  std::strcpy(Name, "part");
  *InterfaceClass = 1;
  *ItemKind = 5;
}
std::int32_t Open(const char*, const char*, const char*) { return 1; }
void Action(const char*, std::int32_t, std::int32_t, void*) {}
void Finished() {}

platform::TSymbolTable TableOf(const std::string& Path) {
  const std::string name = std::filesystem::path(Path).filename().string();
  const bool whole = name.starts_with("obj");
  if (!whole && !name.starts_with("part")) return {};
  return [whole](const char* Symbol) -> void* {
    const std::string s = Symbol;
    if (s == "ObjGetInterfInfo") return whole ? reinterpret_cast<void*>(&WholeInfo) : reinterpret_cast<void*>(&PartInfo);
    if (s == "ObjOpenInterf") return reinterpret_cast<void*>(&Open);
    if (s == "ObjInterfAction") return whole ? reinterpret_cast<void*>(&Action) : nullptr;
    if (s == "ObjActionFinished") return reinterpret_cast<void*>(&Finished);
    return nullptr;
  };
}

bool SameEntries(const std::vector<TInterfaceODescr>& A, const std::vector<TInterfaceODescr>& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TInterfaceODescr& a, const TInterfaceODescr& b) {
    return a.Code == b.Code && a.Program == b.Program && a.Type == b.Type && a.FullId == b.FullId &&
           a.Modal == b.Modal && a.FontName == b.FontName && a.FontSize == b.FontSize && a.Charset == b.Charset &&
           a.Dll == b.Dll;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::SetLibraryTableForTests(TableOf);
  const std::string path = fuzz::PutFile(kInterfacesFile, data, size);
  TObjInterfDllList dlls;
  std::vector<TInterfaceODescr> list;
  ReadInterfaceFile(path, dlls, list);

  const auto lines = static_cast<std::size_t>(std::count(data, data + size, '\n') +
                                              std::count(data, data + size, '\r') + 1);
  fuzz::Check(list.size() <= lines, "more entries than lines");
  std::set<std::string> files;
  for (const TObjInterfDll& dll : dlls) {
    fuzz::Check(files.insert(dll.FileName).second, "a library listed twice: " + dll.FileName);
    fuzz::Check(dll.Descr != nullptr && dll.Descr->Name == "whole",
                "a library without every entry point kept: " + dll.FileName);
  }
  for (const TInterfaceODescr& e : list) {
    if (e.Type == kInterfaceLibrary) {
      fuzz::Check(std::any_of(dlls.begin(), dlls.end(), [&](const TObjInterfDll& d) { return d.Descr.get() == e.Dll; }),
                  "a type-6 entry without a library of the list");
    } else {
      fuzz::Check(e.Dll == nullptr, "a library for an entry of type " + std::to_string(e.Type));
    }
    if (e.Type != kInterfaceMarking && e.Type != kInterfaceHatching)
      fuzz::Check(platform::UpperCase(e.Code) == e.Code, "a code not upper-cased: " + e.Code);
    fuzz::Check(!e.FontName.empty(), "no font name");
  }
  const std::size_t loaded = dlls.size();
  std::vector<TInterfaceODescr> again;
  ReadInterfaceFile(path, dlls, again);
  fuzz::Check(dlls.size() == loaded && SameEntries(list, again), "a second reading differs");
  platform::SetLibraryTableForTests({});
  return 0;
}
