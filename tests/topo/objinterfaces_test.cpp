// The interface lines of "PLIKI.TXT" with their libraries: a type-6 line
// loads its object-interface library once for every line naming it, and a
// line whose library lacks an object entry point, or does not load, is
// dropped while the other lines stay.
#include "topo/objinterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/plugin_folder.h"

namespace {

TEST(ObjectInterfaceLines, TypeSixLinesKeepOnlyLibrariesWithTheObjectEntries) {
  TestPluginFolder plugins;
  const std::string good = plugins.Add("objiface");
  const std::string partial = plugins.Add("objnoaction");
  const std::string query = plugins.Add("query1");
  const std::string path = plugins.Put(
      "PLIKI.TXT", "\"abc\",\"" + good + "\",6\r\n" +          //
                       "\"def\",\"" + partial + "\",6\r\n" +   // lacks ObjInterfAction
                       "\"ghi\",\"" + query + "\",6\r\n" +     // lacks every object entry
                       "\"jkl\",\"" + plugins.Folder() + "/brak.so\",6\r\n" +
                       "\"mno\",\"/opt/program\",0\r\n" +
                       "\"~bud\",\"" + good + "\",6,0,0\r\n");
  TObjInterfDllList dlls;
  std::vector<TInterfaceODescr> list;
  ReadInterfaceFile(path, dlls, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Code, "ABC");
  EXPECT_EQ(list[1].Code, "MNO");
  EXPECT_EQ(list[2].Code, "~BUD");
  EXPECT_EQ(list[1].Dll, nullptr);
  // One library for both lines naming it.
  ASSERT_EQ(dlls.size(), 1u);
  EXPECT_EQ(dlls[0].FileName, good);
  EXPECT_EQ(list[0].Dll, dlls[0].Descr.get());
  EXPECT_EQ(list[2].Dll, dlls[0].Descr.get());
  EXPECT_EQ(list[2].FullId, 0);
  EXPECT_EQ(dlls[0].Descr->Name, "Obiekty");
  // The refused libraries are unloaded again.
  EXPECT_TRUE(plugins.Logged("unload objnoaction"));
  EXPECT_TRUE(plugins.Logged("unload query1"));
  EXPECT_FALSE(plugins.Logged("unload objiface"));

  // A second database of the same manager shares the loaded library.
  std::vector<TInterfaceODescr> other;
  ReadInterfaceFile(path, dlls, other);
  EXPECT_EQ(dlls.size(), 1u);
  ASSERT_EQ(other.size(), 3u);
  EXPECT_EQ(other[0].Dll, list[0].Dll);
}

TEST(ObjectInterfaceLines, AMissingFileGivesNoEntries) {
  TestPluginFolder plugins;
  TObjInterfDllList dlls;
  std::vector<TInterfaceODescr> list(2);
  ReadInterfaceFile(plugins.Folder() + "/PLIKI.TXT", dlls, list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(dlls.empty());
}

}  // namespace
