#include "interfaces/plugins.h"

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/sharedlib.h"
#include "platform/files/system.h"

TFilterLibrary::TFilterLibrary(std::unique_ptr<platform::TSharedLibrary> Library, std::string Name)
    : Library_(std::move(Library)), Name_(std::move(Name)) {}

TFilterLibrary::~TFilterLibrary() = default;

std::string PluginFolder() {
  // Without the program's folder there is no plug-in folder: "plugins" alone
  // would name one in whatever folder is current.
  const std::string program = platform::ProgramFolder();
  return program.empty() ? std::string() : platform::JoinPath(program, "plugins");
}

TPluginLibraries LoadPluginLibraries(const std::string& PluginFolder) {
  TPluginLibraries result;
  std::vector<platform::FolderEntry> entries;
  if (PluginFolder.empty()) return result;  // not the current folder
  if (!platform::ListFolder(PluginFolder, "*.so", entries)) return result;
  for (const platform::FolderEntry& entry : entries) {
    // Regular files only: opening a pipe or a device would hang or read
    // what is not a library.
    const std::string path = platform::JoinPath(PluginFolder, entry.name);
    if (entry.isDirectory || !platform::FileExists(path)) continue;
    auto library = platform::TSharedLibrary::Load(path);
    if (library == nullptr) continue;
    if (library->Symbol("GetFilterInfo") != nullptr) {
      result.FilterDlls.push_back(std::make_unique<TFilterLibrary>(std::move(library), entry.name));
      continue;
    }
    bool ok = false;
    auto descr = std::make_unique<TInterfInDescr>(std::move(library), ok);
    if (ok) result.InterfaceDlls.push_back(std::move(descr));
  }
  return result;
}
