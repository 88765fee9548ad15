// The libraries of the plug-in folder: filter libraries set aside for the
// parcel base's filters, and query-interface libraries.
//
// Only the shared objects ("*.so") of the plug-in folder are loaded, each by
// its full path: loading runs a library's initialisation, so nothing else of
// the program's folder is ever loaded only to learn what it is.
//
// GUI thread only. TPluginLibraries owns its descriptors, and each
// descriptor its library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/interfindescr.h"

namespace platform {
class TSharedLibrary;
}

// A library that exports GetFilterInfo: kept loaded, with its file name, for
// the filters of the parcel base, which ask it themselves.
class TFilterLibrary {
 public:
  TFilterLibrary(std::unique_ptr<platform::TSharedLibrary> Library, std::string Name);
  ~TFilterLibrary();
  TFilterLibrary(const TFilterLibrary&) = delete;
  TFilterLibrary& operator=(const TFilterLibrary&) = delete;

  platform::TSharedLibrary& Library() const { return *Library_; }
  // The library's file name in the plug-in folder.
  const std::string& Name() const { return Name_; }

 private:
  std::unique_ptr<platform::TSharedLibrary> Library_;
  std::string Name_;
};

struct TPluginLibraries {
  std::vector<std::unique_ptr<TFilterLibrary>> FilterDlls;
  std::vector<std::unique_ptr<TInterfInDescr>> InterfaceDlls;
};

// The folder "plugins" beside the program's executable; empty when the
// program's folder cannot be learnt.
std::string PluginFolder();

// Loads every shared object (regular file "*.so") of the folder, in name
// order: one exporting
// GetFilterInfo becomes a filter library (also when it exports
// GetInterfInfo), any other one an interface library when it has all three
// query entry points, else it is unloaded again. A file that does not load,
// and a folder that cannot be read, are left out without a message; an empty
// folder name loads nothing.
TPluginLibraries LoadPluginLibraries(const std::string& PluginFolder);
