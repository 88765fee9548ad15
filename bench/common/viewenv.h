// What a benchmark's in-memory map view needs around it, for as long as an
// object of this class lives: the settings file in a scratch folder of the
// temporary directory, the view settings, the layer objects' classes and a
// silent box for the libraries' errors. Going, it drains the posted
// messages and frees the line styles and the settings. Declare it before
// the view, so that the view goes first. Benchmark thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/settings/settings.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/messages.h"
#include "view/core/viewcfg.h"

class BenchViewEnvironment {
 public:
  // Folder: the name of the scratch folder under the temporary directory.
  explicit BenchViewEnvironment(const std::string& Folder) {
    const auto dir = std::filesystem::temp_directory_path() / Folder;
    std::filesystem::create_directories(dir);
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>((dir / "tolvika.ini").string()));
    TvViewCfgCreate();
    RegisterLayerObjectClasses();
    SetLibraryErrorBox([](const std::string&) {});
  }
  ~BenchViewEnvironment() {
    platform::PumpPostedMessages();
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
    FreeGlobalnaKonfiguracja();
  }
  BenchViewEnvironment(const BenchViewEnvironment&) = delete;
  BenchViewEnvironment& operator=(const BenchViewEnvironment&) = delete;
};
