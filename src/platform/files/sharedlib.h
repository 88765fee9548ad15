// Shared libraries loaded at run time: the plug-ins of the program's plug-in
// folder. A library is loaded by its full path (never searched for along the
// library path), with every symbol bound at once and none of its symbols
// made visible to libraries loaded later; its named C entry points are looked
// up by name; it is unloaded when its object is destroyed or by Unload.
//
// Texts cross a plug-in's entry points as zero-terminated code page 1250
// buffers; TextOfBuffer reads what a plug-in left in one.
//
// GUI thread only (loading runs the library's own initialisation, which may
// do anything). A TSharedLibrary owns its handle.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The exported symbols of a library standing in for a loaded file: the
// address of a name, nullptr when it is not exported.
using TSymbolTable = std::function<void*(const char* name)>;
// A stand-in for the loader: the symbols of the library at a resolved path,
// or an empty table when no library loads there.
using TLibraryTable = std::function<TSymbolTable(const std::string& path)>;

// Makes Load take libraries from Table instead of loading files, until it is
// called again with an empty table. For the tests and fuzz harnesses of the
// plug-in readers, which feed them a plug-in's answers without loading code;
// the program never sets one.
void SetLibraryTableForTests(TLibraryTable Table);

class TSharedLibrary {
 public:
  // Loads the library at path (backslashes and a name that differs only in
  // case are resolved as for every other file; a path without a folder is
  // taken in the current folder, never along the library path). Nullptr
  // when it does not load, with the loader's reason in *error when given.
  static std::unique_ptr<TSharedLibrary> Load(std::string_view path, std::string* error = nullptr);

  // Unloads the library unless Unload already did.
  ~TSharedLibrary();
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // The path the library was loaded from.
  const std::string& Path() const { return path_; }

  // The address of the exported symbol name, nullptr when the library does
  // not export it (or after Unload).
  void* Symbol(const char* name) const;
  // The exported C function name as a pointer of type F (a function type),
  // nullptr when absent.
  template <typename F>
  F* Entry(const char* name) const {
    return reinterpret_cast<F*>(Symbol(name));
  }

  // Unloads the library now; false (with the loader's reason in *error when
  // given) when the loader refused. Entry points taken from it must not be
  // called afterwards. A second call does nothing and answers true.
  bool Unload(std::string* error = nullptr);

 private:
  TSharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  TSharedLibrary(TSymbolTable table, std::string path) : path_(std::move(path)), table_(std::move(table)) {}

  void* handle_ = nullptr;
  std::string path_;
  TSymbolTable table_;  // a library of the test table instead of a handle
};

// The UTF-8 form of the code page 1250 text a plug-in left in a buffer of
// size bytes: up to its first zero byte, or all size bytes when there is none.
std::string TextOfBuffer(const char* buffer, std::size_t size);

}  // namespace platform
