/*
 * Turns interface lines into entries and ties each library entry to one shared descriptor per
 * path.
 */
#include "topo/objinterfaces.h"

#include <algorithm>

void CreateInterfaceEntry(const std::vector<std::string>& Fields, TObjInterfDllList& Dlls,
                          TInterfaceODescr& Entry, bool& Ok) {
  ParseInterfaceFields(Fields, Entry);
  Ok = true;
  if (Entry.Type != kInterfaceLibrary) return;
  // Paths are compared as exact text, so two spellings of one file give two list entries.
  const auto known = std::find_if(Dlls.begin(), Dlls.end(),
                                  [&](const TObjInterfDll& dll) { return dll.FileName == Entry.Program; });
  if (known != Dlls.end()) {
    Entry.Dll = known->Descr.get();
    return;
  }
  bool loaded = false;
  auto descr = std::make_unique<TObjInterfInDescr>(Entry.Program, loaded);
  if (!loaded) {
    Ok = false;
    return;
  }
  // Taken before the move empties descr. It stays valid when Dlls grows, since the unique_ptr
  // moves and the descriptor does not.
  Entry.Dll = descr.get();
  Dlls.push_back(TObjInterfDll{Entry.Program, std::move(descr)});
}

void ReadInterfaceFile(std::string_view Path, TObjInterfDllList& Dlls, std::vector<TInterfaceODescr>& List) {
  List.clear();
  for (const std::string& line : ReadInterfaceLines(Path)) {
    TInterfaceODescr entry;
    bool ok = false;
    CreateInterfaceEntry(SplitInterfaceLine(line), Dlls, entry, ok);
    if (ok) List.push_back(std::move(entry));
  }
}
