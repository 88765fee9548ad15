// The example database set for a test: built once per test process into a
// folder of its own, then copied into each folder a test asks for. Building
// it writes every layer and the three bases through their services, about
// half a second of a sanitized process, which a hundred tests of a program
// would pay again; a copy of its megabyte takes milliseconds. The set is the
// same every time (its dates and users are fixed), so a copy is what a new
// build would write. Test thread only; the built folder goes with the
// process.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/scratch_folder.h"
#include "mkexamples/exampleset.h"

inline TExampleSetSummary CopyExampleSet(const std::string& Folder) {
  namespace fs = std::filesystem;
  struct Built {
    std::unique_ptr<ScratchFolder> Folder = std::make_unique<ScratchFolder>();
    TExampleSetSummary Summary;
  };
  static const std::unique_ptr<Built> built = [] {
    auto b = std::make_unique<Built>();
    b->Summary = BuildExampleSet(b->Folder->Path());
    return b;
  }();
  // As the builder does, a folder that holds a set already is refused.
  if (fs::exists(fs::path(Folder) / "baza.ini"))
    throw std::runtime_error("the folder holds a database set already: " + Folder);
  fs::create_directories(Folder);
  fs::copy(built->Folder->Path(), Folder, fs::copy_options::recursive);
  return built->Summary;
}
