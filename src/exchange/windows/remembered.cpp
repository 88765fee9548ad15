/*
 * Keeps the exchange choices in one function-local static, made on first use. The getters and
 * setters all go through State(), and at() throws for a folder value outside the enumeration.
 */
#include "exchange/windows/remembered.h"

#include <array>
#include <cstddef>

namespace {

// Taken from the last enumerator: one added after BuildingFile must be named here instead, or at()
// rejects it.
constexpr std::size_t kFolderCount = static_cast<std::size_t>(TExchangeFolder::BuildingFile) + 1;

struct TRemembered {
  std::array<std::string, kFolderCount> Folders;
  TPackedDateTime OnDate = 0;
};

TRemembered& State() {
  static TRemembered state;
  return state;
}

}  // namespace

std::string RememberedFolder(TExchangeFolder Which) { return State().Folders.at(static_cast<std::size_t>(Which)); }

void RememberFolder(TExchangeFolder Which, const std::string& Folder) {
  State().Folders.at(static_cast<std::size_t>(Which)) = Folder;
}

void RememberFolderOf(TExchangeFolder Which, const std::string& FileName) {
  // Names typed on the other system keep "\" as their separator.
  const std::size_t slash = FileName.find_last_of("/\\");
  if (slash == std::string::npos) return;
  // A file in the root keeps its slash: "/a.dxf" gives "/", while "dane/a.dxf" gives "dane".
  RememberFolder(Which, FileName.substr(0, slash == 0 ? 1 : slash));
}

TPackedDateTime RememberedOnDate() { return State().OnDate; }
void RememberOnDate(TPackedDateTime Date) { State().OnDate = Date; }

void ForgetExchangeChoices() { State() = TRemembered{}; }
