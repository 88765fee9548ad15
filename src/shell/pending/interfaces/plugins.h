// Stand-in: the plug-in libraries of the plug-in folder.
#pragma once
#include <memory>
#include <string>
#include <vector>
class TFilterLibrary {
public:
  // Virtual, because the lists below destroy derived objects through this base.
  virtual ~TFilterLibrary() = default;
};
class TInterfInDescr {
public:
  virtual ~TInterfInDescr() = default;
};
// Owns its entries, so it can be moved but not copied.
struct TPluginLibraries {
  std::vector<std::unique_ptr<TFilterLibrary>> FilterDlls;
  std::vector<std::unique_ptr<TInterfInDescr>> InterfaceDlls;
};
TPluginLibraries LoadPluginLibraries(const std::string& PluginFolder);
std::string PluginFolder();
