// The example set in a folder of its own, made the current folder with the
// program's settings file over it, for the life of one object: what every
// benchmark that draws or opens maps sets up first and takes down last.
//
// The folder is a fresh scratch folder removed at the end, or the folder an
// environment variable names, kept between runs so that a large set written
// into it once is reused. Main thread only; one object at a time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "drawing/strokefont.h"
#include "foundation/settings/settings.h"
#include "mkexamples/exampleset.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/messages.h"

class TExampleSetFolder {
 public:
  // Prefix names the scratch folder; KeepVariable, when given and set,
  // names the folder to use and keep instead.
  explicit TExampleSetFolder(const std::string& Prefix, const char* KeepVariable = nullptr) {
    namespace fs = std::filesystem;
    const char* given = KeepVariable != nullptr ? std::getenv(KeepVariable) : nullptr;
    keep_ = given != nullptr && *given != '\0';
    folder_ = keep_ ? fs::path(given) : fs::temp_directory_path() / (Prefix + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    folder_ = fs::absolute(folder_);
    if (!fs::exists(folder_ / "tolvika.ini")) BuildExampleSet(folder_.string());
    saved_ = fs::current_path();
    fs::current_path(folder_);
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    FontManager().SetFolder(folder_.string());
  }

  ~TExampleSetFolder() {
    platform::PumpPostedMessages();
    FontManager().SetFolder("");
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    std::filesystem::current_path(saved_);
    std::error_code ec;
    if (!keep_) std::filesystem::remove_all(folder_, ec);
  }

  TExampleSetFolder(const TExampleSetFolder&) = delete;
  TExampleSetFolder& operator=(const TExampleSetFolder&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path saved_;
  bool keep_ = false;
};
