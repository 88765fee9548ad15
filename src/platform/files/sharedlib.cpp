#include "platform/files/sharedlib.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/files/codepage.h"
#include "platform/files/paths.h"

namespace platform {
namespace {

// dlerror clears its text as it hands it over, so Load and Unload call it once before acting: what
// is read here belongs to the call that failed.
std::string LoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? std::string(text) : std::string("nieznany błąd ładowania biblioteki");
}

TLibraryTable& LibraryTable() {
  static TLibraryTable table;
  return table;
}

}  // namespace

void SetLibraryTableForTests(TLibraryTable Table) { LibraryTable() = std::move(Table); }

std::unique_ptr<TSharedLibrary> TSharedLibrary::Load(std::string_view path, std::string* error) {
  std::string resolved = ResolvePath(path);
  // A name without a '/' would be searched for along the library path.
  if (resolved.find('/') == std::string::npos) resolved = "./" + resolved;
  if (const TLibraryTable& tests = LibraryTable()) {
    TSymbolTable table = tests(resolved);
    if (!table) {
      if (error != nullptr) *error = "nie jest biblioteką: " + resolved;
      return nullptr;
    }
    return std::unique_ptr<TSharedLibrary>(new TSharedLibrary(std::move(table), std::move(resolved)));
  }
  ::dlerror();
  void* handle = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) *error = LoaderError();
    return nullptr;
  }
  return std::unique_ptr<TSharedLibrary>(new TSharedLibrary(handle, std::move(resolved)));
}

TSharedLibrary::~TSharedLibrary() { Unload(); }

void* TSharedLibrary::Symbol(const char* name) const {
  if (table_) return table_(name);
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

bool TSharedLibrary::Unload(std::string* error) {
  table_ = nullptr;
  if (handle_ == nullptr) return true;
  void* handle = handle_;
  // Forgotten before dlclose, so a refused unload is not tried again, not even by the destructor.
  handle_ = nullptr;
  ::dlerror();
  if (::dlclose(handle) != 0) {
    if (error != nullptr) *error = LoaderError();
    return false;
  }
  return true;
}

std::string TextOfBuffer(const char* buffer, std::size_t size) {
  // The search stops at size, so a buffer without a zero is not overrun; 4 bytes holding a, b, 0,
  // x give length 2.
  const void* zero = std::memchr(buffer, 0, size);
  const std::size_t length =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : size;
  return Cp1250ToUtf8(std::string_view(buffer, length));
}

}  // namespace platform
