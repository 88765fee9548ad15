// The scan of the plug-in folder: which libraries become filters, which
// interface libraries, and which are unloaded or never loaded at all.
#include "interfaces/plugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "interfaces/plugin_folder.h"
#include "platform/files/sharedlib.h"

namespace {

std::vector<std::string> NamesOf(const TPluginLibraries& libs) {
  std::vector<std::string> names;
  for (const auto& d : libs.InterfaceDlls) names.push_back(d->Name);
  return names;
}

TEST(PluginLibraries, EachKindOfLibraryEndsWhereItBelongs) {
  TestPluginFolder folder;
  folder.Add("query1");
  folder.Add("other2");
  folder.Add("noaction");
  folder.Add("noinfo");
  folder.Add("filter");
  folder.Add("same1");
  folder.Add("same2");
  folder.Put("tekst.so", "To nie jest biblioteka.\n");
  folder.Put("pusty.so", "");
  std::filesystem::create_directory(folder.Folder() + "/katalog.so");

  TPluginLibraries libs = LoadPluginLibraries(folder.Folder());

  // Interface libraries in name order; both of one name are kept, and the
  // class 2 one is kept too (the interface list leaves it out).
  EXPECT_EQ(NamesOf(libs), (std::vector<std::string>{"Inny interfejs", "Działki z ewidencji",
                                                     "Wspólna nazwa", "Wspólna nazwa"}));
  ASSERT_EQ(libs.InterfaceDlls.size(), 4u);
  EXPECT_EQ(libs.InterfaceDlls[0]->InterfaceClass, 2);
  EXPECT_EQ(libs.InterfaceDlls[0]->ItemKind, 2);
  EXPECT_EQ(libs.InterfaceDlls[1]->InterfaceClass, TInterfInDescr::kQueryInterfaceClass);
  EXPECT_EQ(libs.InterfaceDlls[1]->ItemKind, 1);
  EXPECT_EQ(libs.InterfaceDlls[2]->ItemKind, 1);
  EXPECT_EQ(libs.InterfaceDlls[3]->ItemKind, 2);

  // The filter exports the three query entry points too, and is a filter
  // all the same; nobody asked it anything yet.
  ASSERT_EQ(libs.FilterDlls.size(), 1u);
  EXPECT_EQ(libs.FilterDlls[0]->Name(), "filter.so");
  EXPECT_EQ(libs.FilterDlls[0]->Library().Path(), folder.Folder() + "/filter.so");
  EXPECT_NE(libs.FilterDlls[0]->Library().Symbol("GetFilterInfo"), nullptr);
  EXPECT_FALSE(folder.Logged("filterinfo filter"));

  // Libraries without all three entry points were loaded and unloaded again.
  for (const char* v : {"noaction", "noinfo"}) {
    EXPECT_TRUE(folder.Logged(std::string("load ") + v)) << v;
    EXPECT_TRUE(folder.Logged(std::string("unload ") + v)) << v;
  }
  for (const char* v : {"query1", "other2", "filter", "same1", "same2"})
    EXPECT_FALSE(folder.Logged(std::string("unload ") + v)) << v;

  // Freeing the lists unloads every library.
  libs = {};
  for (const char* v : {"query1", "other2", "filter", "same1", "same2"})
    EXPECT_TRUE(folder.Logged(std::string("unload ") + v)) << v;
}

// Only shared objects of the plug-in folder are loaded: a library under
// another name, or beside the folder, never runs its initialisation.
TEST(PluginLibraries, NothingButTheSharedObjectsOfTheFolderIsLoaded) {
  TestPluginFolder folder;
  folder.Add("query1", "zapytania.dll");
  folder.Add("other2", "inny.so.bak");
  folder.Add("same1", "wspolna");
  folder.Add("same2", "druga.so");
  std::filesystem::create_directory(folder.Folder() + "/pod");
  std::filesystem::copy_file(TestPluginFolder::Built("noaction"), folder.Folder() + "/pod/pod.so");

  TPluginLibraries libs = LoadPluginLibraries(folder.Folder());

  ASSERT_EQ(libs.InterfaceDlls.size(), 1u);
  EXPECT_EQ(libs.InterfaceDlls[0]->ItemKind, 2);
  EXPECT_EQ(folder.Log(), std::vector<std::string>{"load same2"});
}

// An empty folder name would list the current folder.
TEST(PluginLibraries, AMissingOrEmptyFolderNameGivesNoLibraries) {
  TestPluginFolder folder;
  folder.Add("query1");
  const std::filesystem::path current = std::filesystem::current_path();
  std::filesystem::current_path(folder.Folder());
  for (const std::string& name : {folder.Folder() + "/brak", std::string()}) {
    TPluginLibraries libs = LoadPluginLibraries(name);
    EXPECT_TRUE(libs.FilterDlls.empty()) << name;
    EXPECT_TRUE(libs.InterfaceDlls.empty()) << name;
  }
  std::filesystem::current_path(current);
  EXPECT_TRUE(folder.Log().empty());
}

TEST(PluginLibraries, ThePluginFolderIsBesideTheProgram) {
  const std::string folder = PluginFolder();
  ASSERT_GE(folder.size(), 8u);
  EXPECT_EQ(folder.substr(folder.size() - 8), "/plugins");
}

}  // namespace
