// Interface libraries called in process: the texts that cross their entry
// points, the refresh, and the objects database's kind of library.
#include "interfaces/interfindescr.h"

#include <gtest/gtest.h>

#include "interfaces/plugin_folder.h"
#include "platform/files/sharedlib.h"

namespace {

// Loads the given plug-in variant and hands the library over to the descriptor, whose constructor
// reports through ok whether the entry points are there. The check is an EXPECT because ASSERT
// macros need a function returning void.
std::unique_ptr<TInterfInDescr> Descr(const TestPluginFolder& folder, const std::string& variant,
                                      bool& ok) {
  auto library = platform::TSharedLibrary::Load(folder.Add(variant));
  EXPECT_NE(library, nullptr);
  return std::make_unique<TInterfInDescr>(std::move(library), ok);
}

TEST(InterfInDescr, TheNameIsReadUpToItsZeroOrTheWholeBuffer) {
  TestPluginFolder folder;
  bool ok = false;
  auto d = Descr(folder, "query1", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(d->Name, "Działki z ewidencji");
  EXPECT_EQ(d->InterfaceClass, 1);
  EXPECT_EQ(d->ItemKind, 1);

  // This variant writes 1025 bytes of 'n' and no zero, so the reader must stop at the buffer's
  // size.
  auto full = Descr(folder, "longname", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(full->Name, std::string(kInterfNameBufferSize, 'n'));
  EXPECT_EQ(full->ItemKind, 3);
}

TEST(InterfInDescr, ALibraryWithoutAllThreeEntryPointsIsNotOk) {
  TestPluginFolder folder;
  // Set to true before each construction, so that a false can only come from the constructor.
  bool ok = true;
  auto noAction = Descr(folder, "noaction", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(noAction->Name, "Bez akcji");  // asked all the same
  ok = true;
  auto noInfo = Descr(folder, "noinfo", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(noInfo->Name, "");
  EXPECT_EQ(noInfo->ItemKind, 0);
  // With no info entry point to ask, a refresh answers 0 instead of calling anything.
  EXPECT_EQ(noInfo->Refresh(), 0);
}

TEST(InterfInDescr, RefreshAsksTheLibraryAgain) {
  TestPluginFolder folder;
  bool ok = false;
  auto d = Descr(folder, "other2", ok);
  EXPECT_EQ(d->ItemKind, 2);
  d->Name = "zmieniona";
  // The constructor made the first info call and got 2; this is the second, so the answer is 2 +
  // 10. The name changed above is overwritten as well.
  EXPECT_EQ(d->Refresh(), 12);  // the test plug-in answers its kind + 10 from then on
  EXPECT_EQ(d->ItemKind, 12);
  EXPECT_EQ(d->Name, "Inny interfejs");
}

TEST(InterfInDescr, OpenInterfPassesTheBaseAndReadsTheFilter) {
  TestPluginFolder folder;
  bool ok = false;
  auto d = Descr(folder, "query1", ok);
  // Old text that must not outlive a call: success replaces it and a refusal empties it.
  std::string filter = "stary";
  EXPECT_TRUE(d->CallOpenInterf("Gmina Łąck", filter));
  EXPECT_EQ(filter, "x\\Warstwa ż\\7 Gmina Łąck");
  EXPECT_FALSE(d->CallOpenInterf("odmowa", filter));
  EXPECT_EQ(filter, "");
  // A library that fills the whole buffer leaves 1024 bytes of text: the
  // last byte stays the terminating zero.
  EXPECT_TRUE(d->CallOpenInterf("pełny", filter));
  EXPECT_EQ(filter, std::string(kInterfFilterBufferSize - 1, 'f'));
}

TEST(InterfInDescr, InterfActionGetsCopiesOfEveryItem) {
  TestPluginFolder folder;
  bool ok = false;
  auto d = Descr(folder, "query1", ok);
  // The empty last item must still be counted and passed on, which shows as the "|" closing the
  // logged line.
  const std::vector<std::string> items = {"12/3", "Łąka", ""};
  d->CallInterfAction("Baza ź", "/dane/gmina", items);
  // The library wrote into its copies; the caller's items are untouched.
  EXPECT_EQ(items, (std::vector<std::string>{"12/3", "Łąka", ""}));
  const std::vector<std::string> log = folder.Log();
  ASSERT_FALSE(log.empty());
  // The texts reach the library in code page 1250, one byte a letter: ź is 9F, Ł is A3 and ą is
  // B9.
  EXPECT_EQ(log.back(), "action query1 Baza \x9F|/dane/gmina|3|12/3|\xA3\xB9ka|");
  // The plug-in reads Items[Count], so even an empty list needs an array holding the closing null.
  d->CallInterfAction("B", "D", {});
  EXPECT_EQ(folder.Log().back(), "action query1 B|D|0");
}

TEST(ObjInterfInDescr, AllFourObjectEntryPointsAreNeeded) {
  TestPluginFolder folder;
  bool ok = false;
  TObjInterfInDescr d(folder.Add("objiface"), ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(d.Loaded());
  EXPECT_EQ(d.Name, "Obiekty");
  EXPECT_EQ(d.ItemKind, 5);
  EXPECT_TRUE(d.CallObjOpenInterf("Baza", "tekst", "/katalog"));
  EXPECT_FALSE(d.CallObjOpenInterf("odmowa", "", ""));
  EXPECT_EQ(d.Refresh(), 15);
  // The plug-in adds 1 through this pointer, which shows that it arrives unchanged.
  std::int32_t work = 0;
  d.CallObjInterfAction("<OBIEKT>Dom</OBIEKT>", &work);
  d.CallObjActionFinished();
  EXPECT_EQ(work, 1);
  const std::vector<std::string> log = folder.Log();
  ASSERT_GE(log.size(), 3u);
  // The kind passed is the refreshed 15, not the 5 read at construction.
  EXPECT_EQ(log[log.size() - 2], "objaction objiface <OBIEKT>Dom</OBIEKT>|15|0");
  EXPECT_EQ(log.back(), "objfinished objiface");
  // Its query entry points are not there.
  std::string filter;
  EXPECT_FALSE(d.CallOpenInterf("Baza", filter));

  // A query-interface library lacks the object entry points.
  bool ok2 = true;
  TObjInterfInDescr q(folder.Add("query1"), ok2);
  EXPECT_FALSE(ok2);
  // Loading and having the needed entry points are told apart: the library stays loaded though ok
  // is false.
  EXPECT_TRUE(q.Loaded());
}

TEST(ObjInterfInDescr, AFileThatDoesNotLoadIsNotOk) {
  TestPluginFolder folder;
  bool ok = true;
  // Neither a file that is no library nor a missing one may throw; both are reported through ok.
  TObjInterfInDescr d(folder.Put("zly.so", "nie biblioteka"), ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(d.Name, "");
  bool ok2 = true;
  TObjInterfInDescr missing(folder.Folder() + "/brak.so", ok2);
  EXPECT_FALSE(ok2);
}

}  // namespace
