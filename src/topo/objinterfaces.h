// The interface entries of an objects database's "PLIKI.TXT" with their
// libraries: an entry of type 6 names an object-interface library, which is
// loaded once per objects manager and shared by every entry (of every
// database of the manager) that names the same file.
//
// GUI thread only (loading a library runs its own initialisation). The
// manager owns the list of libraries (TObjInterfDllList) and must keep it
// while any entry read with it lives; the entries only point into it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/interfindescr.h"
#include "topo/store/dictlines.h"

// One loaded object-interface library and the path it was named by.
struct TObjInterfDll {
  std::string FileName;
  std::unique_ptr<TObjInterfInDescr> Descr;
};
// The objects manager's libraries, in the order they were first named.
using TObjInterfDllList = std::vector<TObjInterfDll>;

// Fills Entry from the fields of one "PLIKI.TXT" line (SplitInterfaceLine).
// A type-6 entry takes the library of Dlls named by the same path, or loads
// it; a library that loads and has all four entry points joins Dlls, any
// other is unloaded at once. Ok is false for a type-6 entry without a
// usable library (Entry.Dll then null); the caller drops such an entry.
void CreateInterfaceEntry(const std::vector<std::string>& Fields, TObjInterfDllList& Dlls,
                          TInterfaceODescr& Entry, bool& Ok);

// Path ("PLIKI.TXT") into List (emptied first), one entry per line that is
// not blank, entries that report failure left out. A file that cannot be
// opened gives no entries.
void ReadInterfaceFile(std::string_view Path, TObjInterfDllList& Dlls, std::vector<TInterfaceODescr>& List);
