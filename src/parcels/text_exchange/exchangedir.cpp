/*
 * Keeps one folder string in a function-local static, made on first use, for the setter to
 * replace.
 */
#include "parcels/text_exchange/exchangedir.h"

namespace {

std::string& Directory() {
  static std::string directory;
  return directory;
}

}  // namespace

const std::string& ExchangeDirectory() { return Directory(); }

void SetExchangeDirectoryFromFile(const std::string& Path) {
  if (Path.empty()) return;
  // "/a/b.txt" stores "/a"; a bare "b.txt" changes nothing.
  const std::string::size_type slash = Path.rfind('/');
  if (slash == std::string::npos) return;
  // The root folder keeps its slash.
  Directory() = slash == 0 ? std::string("/") : Path.substr(0, slash);
}

void ResetExchangeDirectory() { Directory().clear(); }
