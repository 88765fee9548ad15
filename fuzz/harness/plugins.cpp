// What the program takes from the libraries of the plug-in folder
// (LoadPluginLibraries, TInterfInDescr): which entry points a library
// exports, the name and the two numbers its info entry point leaves, the
// text filter its OpenInterf leaves (its reader has a harness of its own), and the
// items InterfAction gets. The libraries are a fake table of the loader
// (platform::SetLibraryTableForTests): no file is loaded as code. Oracles:
// filter libraries are exactly those exporting GetFilterInfo, interface
// libraries exactly the others with all three query entry points, each in
// name order; the name is the library's text up to its zero byte (or the
// whole buffer), the numbers as given, also after Refresh; the filter is the
// text the library left, never beyond the buffer; InterfAction gets the items
// as given, each zero-terminated, and a null after the last.
//
// Input: one choice byte (bits 0-1: libraries less one), then per library a
// flags byte (bit 0 GetFilterInfo, 1 GetInterfInfo, 2 OpenInterf, 3
// InterfAction, 4 OpenInterf accepts, 5 the library does not load), the
// interface class and item kind (4 bytes each, little-endian), the name's
// length (2 bytes) and bytes, the filter's length (2 bytes) and bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "interfaces/interfindescr.h"
#include "interfaces/plugins.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"

namespace {

constexpr int kMaxLibraries = 4;

struct TFakeLibrary {
  std::uint8_t Flags = 0;
  std::int32_t InterfaceClass = 0;
  std::int32_t ItemKind = 0;
  std::vector<char> Name;    // at most the name buffer
  std::vector<char> Filter;  // at most the filter buffer
  // What InterfAction got.
  bool Acted = false;
  std::vector<std::string> Items;
  bool NullAfterLast = false;
};

std::array<TFakeLibrary, kMaxLibraries> g_libraries;
int g_count = 0;

template <int N>
void GetInterfInfo(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind) {
  const TFakeLibrary& lib = g_libraries[N];
  if (!lib.Name.empty()) std::memcpy(Name, lib.Name.data(), lib.Name.size());
  *InterfaceClass = lib.InterfaceClass;
  *ItemKind = lib.ItemKind;
}

template <int N>
std::int32_t OpenInterf(const char* DatabaseName, char* Buffer) {
  fuzz::Check(std::strcmp(DatabaseName, "Baza") == 0, "OpenInterf got another database name");
  const TFakeLibrary& lib = g_libraries[N];
  if (!lib.Filter.empty()) std::memcpy(Buffer, lib.Filter.data(), lib.Filter.size());
  return (lib.Flags & 0x10) != 0 ? 1 : 0;
}

template <int N>
void InterfAction(const char* DatabaseId, const char* DataDirectory, std::int32_t Count, char** Items) {
  TFakeLibrary& lib = g_libraries[N];
  fuzz::Check(std::strcmp(DatabaseId, "ID") == 0 && std::strcmp(DataDirectory, "/dane/") == 0,
              "InterfAction got other keys");
  lib.Acted = true;
  lib.Items.clear();
  for (std::int32_t i = 0; i < Count; ++i) lib.Items.emplace_back(Items[i]);
  lib.NullAfterLast = Items[Count] == nullptr;
}

void GetFilterInfo() {}

template <int N>
platform::TSymbolTable TableOf() {
  return [](const char* Name) -> void* {
    const std::uint8_t flags = g_libraries[N].Flags;
    const std::string name(Name);
    if (name == "GetFilterInfo" && (flags & 0x01) != 0) return reinterpret_cast<void*>(&GetFilterInfo);
    if (name == "GetInterfInfo" && (flags & 0x02) != 0) return reinterpret_cast<void*>(&GetInterfInfo<N>);
    if (name == "OpenInterf" && (flags & 0x04) != 0) return reinterpret_cast<void*>(&OpenInterf<N>);
    if (name == "InterfAction" && (flags & 0x08) != 0) return reinterpret_cast<void*>(&InterfAction<N>);
    return nullptr;
  };
}

platform::TSymbolTable LibraryAt(const std::string& Path) {
  const std::string name = std::filesystem::path(Path).filename().string();
  for (int n = 0; n < g_count; ++n) {
    if (name != "lib" + std::to_string(n) + ".so" || (g_libraries[n].Flags & 0x20) != 0) continue;
    switch (n) {
      case 0: return TableOf<0>();
      case 1: return TableOf<1>();
      case 2: return TableOf<2>();
      default: return TableOf<3>();
    }
  }
  return nullptr;
}

// The plug-in folder: a file for every library that may be there, and one
// that is no library by its name.
const std::string& Folder() {
  static const std::string folder = [] {
    const std::string path = fuzz::PathOf("plugins");
    std::filesystem::create_directories(path);
    for (int n = 0; n < kMaxLibraries; ++n) fuzz::PutFile("plugins/lib" + std::to_string(n) + ".so", "x");
    fuzz::PutFile("plugins/readme.txt", "x");
    platform::SetLibraryTableForTests(LibraryAt);
    return path;
  }();
  return folder;
}

std::int32_t Int32(fuzz::Choices& C) {
  const std::uint32_t lo = C.Word();
  return static_cast<std::int32_t>(lo | (static_cast<std::uint32_t>(C.Word()) << 16));
}

std::vector<char> Bytes(fuzz::Choices& C, std::size_t Most) {
  const std::size_t wanted = std::min<std::size_t>(C.Word(), Most);
  std::vector<char> out;
  for (std::size_t i = 0; i < wanted && C.RestSize() > 0; ++i) out.push_back(static_cast<char>(C.Byte()));
  return out;
}

// The text a library left in a buffer of Size bytes holding Bytes first,
// zero bytes after them; the last byte is the caller's zero when Terminated.
std::string TextLeft(std::vector<char> Bytes, std::size_t Size, bool Terminated) {
  Bytes.resize(Size, '\0');
  if (Terminated) Bytes.back() = '\0';
  return platform::TextOfBuffer(Bytes.data(), Bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = Folder();
  fuzz::Choices c(data, size);
  g_count = 1 + (c.Byte() & 3);
  for (int n = 0; n < g_count; ++n) {
    TFakeLibrary& lib = g_libraries[n];
    lib = TFakeLibrary();
    lib.Flags = c.Byte();
    lib.InterfaceClass = Int32(c);
    lib.ItemKind = Int32(c);
    lib.Name = Bytes(c, kInterfNameBufferSize);
    lib.Filter = Bytes(c, kInterfFilterBufferSize);
  }

  TPluginLibraries loaded = LoadPluginLibraries(folder);

  std::vector<int> filters, interfaces;
  for (int n = 0; n < g_count; ++n) {
    const std::uint8_t flags = g_libraries[n].Flags;
    if ((flags & 0x20) != 0) continue;
    if ((flags & 0x01) != 0) filters.push_back(n);
    else if ((flags & 0x0E) == 0x0E) interfaces.push_back(n);
  }
  fuzz::Check(loaded.FilterDlls.size() == filters.size(), "filter libraries other than those exporting GetFilterInfo");
  for (std::size_t i = 0; i < filters.size(); ++i)
    fuzz::Check(loaded.FilterDlls[i]->Name() == "lib" + std::to_string(filters[i]) + ".so",
                "a filter library out of name order");
  fuzz::Check(loaded.InterfaceDlls.size() == interfaces.size(), "interface libraries other than the complete ones");

  const std::vector<std::string> items = {"12/3", "Łąka 7", ""};
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    TInterfInDescr& descr = *loaded.InterfaceDlls[i];
    TFakeLibrary& lib = g_libraries[interfaces[i]];
    fuzz::Check(descr.Name == TextLeft(lib.Name, kInterfNameBufferSize, false), "the name is not the library's text");
    fuzz::Check(descr.InterfaceClass == lib.InterfaceClass && descr.ItemKind == lib.ItemKind,
                "the numbers are not the library's");
    fuzz::Check(descr.Refresh() == lib.ItemKind && descr.Name == TextLeft(lib.Name, kInterfNameBufferSize, false),
                "Refresh changed what the library said");

    std::string filter;
    const bool accepted = descr.CallOpenInterf("Baza", filter);
    fuzz::Check(accepted == ((lib.Flags & 0x10) != 0), "OpenInterf's answer turned");
    fuzz::Check(filter == TextLeft(lib.Filter, kInterfFilterBufferSize, true), "the filter is not the library's text");

    descr.CallInterfAction("ID", "/dane/", items);
    bool same = lib.Acted && lib.NullAfterLast && lib.Items.size() == items.size();
    for (std::size_t k = 0; same && k < items.size(); ++k) same = lib.Items[k] == platform::Utf8ToCp1250(items[k]);
    fuzz::Check(same, "InterfAction did not get the items");
  }
  return 0;
}
