/*
 * Gives the library interface its do-nothing behaviour and decides which implementation a command
 * receives. Openings, reads and writes answer false and format lists are empty, so a subclass
 * overrides just what it supports. LoadGraphLibrary asks the replaceable factory first and
 * otherwise makes the real library.
 */
#include "rasters/graphfiles/graphlibrary.h"

#include <utility>

namespace graphfiles {

TGraphLibrary::~TGraphLibrary() = default;

bool TGraphLibrary::HasEntry(TGraphEntry) const { return true; }

std::string TGraphLibrary::GetGraphInfo() { return {}; }
std::string TGraphLibrary::GetColorGraphInfo() { return {}; }
std::string TGraphLibrary::GetWriteGraphInfo() { return {}; }
std::string TGraphLibrary::GetWriteColorGraphInfo() { return {}; }

bool TGraphLibrary::OpenGraphFile(const std::string&, bool, std::int32_t&, std::int32_t&, std::uint8_t&) {
  return false;
}
bool TGraphLibrary::GetLine(std::int32_t, std::span<std::uint8_t>) { return false; }
// True, because with nothing open there is no written file left incomplete.
bool TGraphLibrary::CloseGraphFile() { return true; }

bool TGraphLibrary::OpenWriteGraphFile(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return false;
}
bool TGraphLibrary::WriteLine(std::span<const std::uint8_t>) { return false; }

bool TGraphLibrary::OpenColorGraphFile(const std::string&, bool, TColorGraphInfo&) { return false; }
bool TGraphLibrary::GetColorLine(std::int32_t, std::span<std::uint8_t>) { return false; }

bool TGraphLibrary::OpenWriteColorGraphFile(const std::string&, std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t, std::span<const std::uint32_t>) {
  return false;
}
bool TGraphLibrary::ColorWriteLine(std::int32_t, std::span<const std::uint8_t>) { return false; }
bool TGraphLibrary::CloseColorGraphFile() { return true; }

namespace {

// The static is built on first use, so it is ready however early it is called. The reference lets
// SetGraphLibraryFactory replace it.
TGraphLibraryFactory& Factory() {
  static TGraphLibraryFactory F;
  return F;
}

}  // namespace

std::unique_ptr<TGraphLibrary> LoadGraphLibrary() {
  // An empty function tests false. A factory that returns null counts as set, and its null reaches
  // the caller.
  if (Factory()) return Factory()();
  return MakeGraphFilesLibrary();
}

void SetGraphLibraryFactory(TGraphLibraryFactory F) { Factory() = std::move(F); }

}  // namespace graphfiles
