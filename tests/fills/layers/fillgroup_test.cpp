// The hatched-areas group layer: its directory groups built from the set's
// configuration and the fill files found, the registration of a written
// file, the unloading and the close query, and the loading of the visible
// sets a drawing needs.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "drawing/dim_fixture.h"
#include "drawing/realcanvas.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"

namespace {

// The bytes of a fill file titled Title with one red square of side 10 at
// (X, Y).
std::string FillFileBytes(const std::string& Title, double X = 10, double Y = 20) {
  TFillFileWriter w;
  const std::vector<TFillPaletteEntry> palette{{0xFF, "czerwony"}};
  const std::vector<std::int32_t> styles{1};
  w.Begin(Title, TExtent{X, X + 10, Y, Y + 10}, palette, styles);
  const std::vector<TFillPoint> ring{{Y, X}, {Y + 10, X}, {Y + 10, X + 10}, {Y, X + 10}, {Y, X}};
  w.AddPolygon(0, 0, TPolygonExtent{Y, Y + 10, X, X + 10}, ring, "p");
  return w.TakeBytes();
}

// The captions of a group's children in order.
std::vector<std::string> Captions(const TGrupaWarstw& G) {
  std::vector<std::string> r;
  for (int i = 0; i < G.GetCount(); ++i) r.push_back(G.GetItem(i)->Name);
  return r;
}

TFilledAreasGroup& GroupAt(TFilledObjects& O, int I) { return dynamic_cast<TFilledAreasGroup&>(*O.GetItem(I)); }
TFilledArea& SetAt(TGrupaWarstw& G, int I) { return dynamic_cast<TFilledArea&>(*G.GetItem(I)); }

class FillGroup : public ::testing::Test {
 protected:
  // A group layer built from a configuration whose section "Zestaw" holds
  // Lines (key=value).
  void Build(const std::vector<std::string>& Lines) {
    std::string text = "[Zestaw]\r\n";
    for (const std::string& l : Lines) text += l + "\r\n";
    const platform::TIniFile ini(dir_.Put("baza.ini", text));
    objects_.LoadFillFiles(ini, "Zestaw");
  }
  // A loaded, modified set without a file, directly under the group layer.
  TFilledArea& AddDirectSet(const std::string& Title) {
    auto set = std::make_unique<TFilledArea>(Title);
    TFilledArea& s = *set;
    s.Loaded = true;
    s.Modified = true;
    objects_.AddArea(std::move(set), objects_);
    return s;
  }
  // Loads S and marks it modified.
  static void Edit(TFilledArea& S) {
    S.Load(nullptr, nullptr);
    ASSERT_TRUE(S.Loaded);
    S.Modified = true;
  }

  platform::TScriptedResponder responder_{[](const std::string& f) { ADD_FAILURE() << f; }};
  ScratchFolder dir_;
  TFilledObjects objects_;
  std::vector<std::string> forgotten_;
};

TEST(FillDirectoryKey, SeparatorsAndCase) {
  EXPECT_EQ(FillDirectoryKey("dane/szrafury"), FillDirectoryKey("DANE\\SZRAFURY\\"));
  EXPECT_EQ(FillDirectoryKey("dane/szrafury"), "DANE\\SZRAFURY\\");
  EXPECT_EQ(FillDirectoryKey("łąki\\"), "ŁĄKI\\");
  EXPECT_EQ(FillDirectoryKey(""), "");
}

// A group without children shows in the layer panel as last shown or
// hidden; with sets, as they are.
TEST_F(FillGroup, AnEmptyGroupKeepsItsOwnVisibility) {
  EXPECT_TRUE(objects_.IsVisible());
  EXPECT_EQ(objects_.GetImageIndex(), 23);
  objects_.SetVisible(false);
  EXPECT_FALSE(objects_.IsVisible());
  objects_.SetVisible(true);
  EXPECT_TRUE(objects_.IsVisible());
  dir_.Put("a.tvs", FillFileBytes("A"));
  Build({"Szrafury1=" + dir_.Path() + "/brak,Pusta", "Szrafury2=" + dir_.Path() + ",Grupa"});
  TFilledAreasGroup& empty = GroupAt(objects_, 1);
  ASSERT_EQ(empty.Name, "Pusta");
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_TRUE(empty.IsVisible());
  SetAt(GroupAt(objects_, 0), 0).SetVisible(false);
  empty.SetVisible(false);
  EXPECT_FALSE(objects_.IsVisible());
}

TEST_F(FillGroup, KeysAreRecognisedByTheirFirstEightLetters) {
  Build({"Szrafury1=" + dir_.Path() + ",Pierwsza,reszta", "SZRAFURYdalsze=" + dir_.Path() + "/,Druga",
         "szrafury=" + dir_.Path(), "Szrafur=" + dir_.Path() + ",Za krótki", "Inne=" + dir_.Path() + ",Inne"});
  // Sorted by caption after "1": the empty caption first.
  ASSERT_EQ(Captions(objects_), (std::vector<std::string>{"", "Druga", "Pierwsza"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GroupAt(objects_, i).Directory, FillDirectoryKey(dir_.Path())) << i;
    EXPECT_EQ(GroupAt(objects_, i).GetTypeMask(), kMaskFilledArea);
  }
  EXPECT_EQ(objects_.Name, "Szrafury");
  EXPECT_EQ(objects_.GetTypeMask(), kMaskFilledArea);
  EXPECT_EQ(objects_.GetSortName(), std::string(1, '\x01'));
}

TEST_F(FillGroup, TheScanShowsTheFillFilesWithTheMagicOnly) {
  dir_.Put("b.tvs", FillFileBytes("Bez pliku", 100, 200));
  dir_.Put(".ukryty.TVS", FillFileBytes("Ukryty"));
  std::string noMagic = FillFileBytes("Obcy");
  noMagic[3] = '1';
  dir_.Put("obcy.tvs", noMagic);
  dir_.Put("krotki.tvs", "TVS");
  dir_.Put("inny.txt", FillFileBytes("Inny"));
  // The directory in lower case without a final separator: upper-cased, it
  // still names the folder.
  Build({"Szrafury1=" + dir_.Path() + ",Grupa"});
  ASSERT_EQ(objects_.GetCount(), 1);
  TFilledAreasGroup& group = GroupAt(objects_, 0);
  ASSERT_EQ(Captions(group), (std::vector<std::string>{"Bez pliku", "Ukryty"}));
  TFilledArea& first = SetAt(group, 0);
  EXPECT_TRUE(first.HasFile);
  EXPECT_FALSE(first.Loaded);
  EXPECT_EQ(first.Title, "Bez pliku");
  EXPECT_EQ(first.FileName, FillDirectoryKey(dir_.Path()) + "b.tvs");
  EXPECT_EQ(first.Extent.MinX, 100);
  EXPECT_EQ(first.Extent.MaxY, 210);
  // Not loaded: the map does not show it; loading reads its polygon.
  EXPECT_EQ(group.GetImageIndex(), 30);
  first.Load(nullptr, nullptr);
  EXPECT_TRUE(first.Loaded);
  EXPECT_EQ(first.Polygons.size(), 1u);
  EXPECT_EQ(group.GetImageIndex(), 28);
  EXPECT_EQ(objects_.GetImageIndex(), 21);
  first.SetVisible(false);
  SetAt(group, 1).SetVisible(false);
  EXPECT_FALSE(group.IsVisible());
  EXPECT_EQ(group.GetImageIndex(), 29);
  EXPECT_EQ(objects_.GetImageIndex(), 22);
}

TEST_F(FillGroup, SavingRegistersTheFileInItsDirectoryGroup) {
  dir_.Put("a.tvs", FillFileBytes("A"));
  dir_.Put("b.tvs", FillFileBytes("B"));
  Build({"Szrafury1=" + dir_.Path() + ",Grupa"});
  objects_.ForgetActive = [this](TWarstwaOgolna& N) { forgotten_.push_back(N.Name); };
  TFilledAreasGroup& group = GroupAt(objects_, 0);
  TFilledArea& a = SetAt(group, 0);
  Edit(a);
  TFilledArea& made = AddDirectSet("Nowy");
  made.SetColor(0, 0xFF00);
  made.SetStyleSlot(0, 1);
  made.AddPolygon(0, 0, TPolygonExtent{5, 6, 7, 8}, {{5, 7}, {6, 7}, {6, 8}, {5, 7}}, {}, std::string("n"));

  // Over "a.tvs", whose set holds edits that were not written: it stays as
  // a set without a file, still modified, beside the new set.
  TFilledArea* sets[] = {&made};
  ASSERT_TRUE(objects_.SaveToFile(sets, group.Directory + "a.tvs", "Zapisany", true, false));
  EXPECT_EQ(Captions(group), (std::vector<std::string>{"B", "Zapisany"}));
  EXPECT_EQ(Captions(objects_), (std::vector<std::string>{"Grupa", "A", "Nowy"}));
  EXPECT_EQ(&SetAt(objects_, 1), &a);
  EXPECT_FALSE(a.HasFile);
  EXPECT_TRUE(a.FileName.empty());
  EXPECT_TRUE(a.Modified);
  EXPECT_TRUE(a.Loaded);
  EXPECT_EQ(a.Polygons.size(), 1u);
  TFilledArea& written = SetAt(group, 1);
  EXPECT_TRUE(written.HasFile);
  EXPECT_FALSE(written.Loaded);
  EXPECT_EQ(written.Extent.MinX, 7);
  EXPECT_EQ(written.Extent.MaxY, 6);
  EXPECT_TRUE(forgotten_.empty());

  // Over "b.tvs" (named in another case), whose set is unchanged: it goes.
  std::string upper = group.Directory + "B.TVS";
  ASSERT_TRUE(objects_.SaveToFile(sets, upper, "Drugi", false, false));
  EXPECT_EQ(Captions(group), (std::vector<std::string>{"Drugi", "Zapisany"}));
  EXPECT_EQ(forgotten_, (std::vector<std::string>{"B"}));

  // A set written over its own file goes, edits and all: they are in the file.
  Edit(written);
  TFilledArea* own[] = {&written};
  ASSERT_TRUE(objects_.SaveToFile(own, written.FileName, "Ponownie", false, false));
  EXPECT_EQ(Captions(group), (std::vector<std::string>{"Drugi", "Ponownie"}));
  SetAt(group, 1).Load(nullptr, nullptr);
  EXPECT_EQ(SetAt(group, 1).Polygons.size(), 1u);
}

TEST_F(FillGroup, AFileOfAnotherDirectoryIsRegisteredNowhere) {
  Build({"Szrafury1=" + dir_.Path() + "/sz,Grupa"});
  TFilledArea& made = AddDirectSet("Nowy");
  TFilledArea* sets[] = {&made};
  ASSERT_TRUE(objects_.SaveToFile(sets, dir_ / "c.tvs", "Gdzie indziej", false, false));
  EXPECT_EQ(GroupAt(objects_, 0).GetCount(), 0);
  EXPECT_EQ(Captions(objects_), (std::vector<std::string>{"Grupa", "Nowy"}));
  EXPECT_FALSE(made.Modified);
}

TEST_F(FillGroup, UnloadAsksPerModifiedSetAndTheCloseQueryOnce) {
  dir_.Put("a.tvs", FillFileBytes("A"));
  dir_.Put("b.tvs", FillFileBytes("B"));
  dir_.Put("c.tvs", FillFileBytes("C"));
  Build({"Szrafury1=" + dir_.Path() + ",Grupa"});
  TFilledAreasGroup& group = GroupAt(objects_, 0);
  Edit(SetAt(group, 0));
  Edit(SetAt(group, 1));
  SetAt(group, 2).Load(nullptr, nullptr);
  AddDirectSet("Bez pliku");
  AddDirectSet("Bez pliku 2").Modified = false;

  // The close query: asked once for all; "Nie" refuses.
  bool answer = true;
  responder_.AnswerMessageBox(platform::IDNO);
  objects_.CanClose(answer);
  EXPECT_FALSE(answer);
  ASSERT_EQ(responder_.Shown().size(), 1u);
  EXPECT_EQ(responder_.Shown()[0].text, "W szrafurach dokonano zmian, które nie zostały zapisane. Kontynuować ?");
  answer = true;
  responder_.AnswerMessageBox(platform::IDYES);
  objects_.CanClose(answer);
  EXPECT_TRUE(answer);

  // Unload of the whole group layer, from the last child to the first: the
  // unchanged set without a file goes unasked; the other is asked (Yes) and
  // goes; in the directory group B is asked (No) and kept loaded, A asked
  // (Yes) and emptied, C unchanged and emptied.
  responder_.AnswerMessageBox(platform::IDYES);
  responder_.AnswerMessageBox(platform::IDNO);
  responder_.AnswerMessageBox(platform::IDYES);
  objects_.Unload();
  ASSERT_EQ(responder_.Shown().size(), 5u);
  EXPECT_EQ(responder_.Shown()[2].text, "Usuwana szrafura: Bez pliku nie została zapisana. Usunąć ?");
  EXPECT_EQ(responder_.Shown()[3].text, "Usuwana szrafura: B nie została zapisana. Usunąć ?");
  EXPECT_EQ(responder_.Shown()[4].text, "Usuwana szrafura: A nie została zapisana. Usunąć ?");
  EXPECT_EQ(Captions(objects_), (std::vector<std::string>{"Grupa"}));
  ASSERT_EQ(Captions(group), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(SetAt(group, 0).Loaded);
  EXPECT_TRUE(SetAt(group, 1).Loaded);
  EXPECT_TRUE(SetAt(group, 1).Modified);
  EXPECT_FALSE(SetAt(group, 2).Loaded);

  // Nothing modified any more after B's edits are dropped: nothing asked.
  SetAt(group, 1).Modified = false;
  answer = true;
  objects_.CanClose(answer);
  EXPECT_TRUE(answer);
  EXPECT_EQ(responder_.Shown().size(), 5u);
}

TEST_F(FillGroup, ADrawingAsksForTheVisibleSetsNotLoaded) {
  dir_.Put("a.tvs", FillFileBytes("A", 10, 20));
  dir_.Put("b.tvs", FillFileBytes("B", 500, 500));
  dir_.Put("c.tvs", FillFileBytes("C", 30, 40));
  Build({"Szrafury1=" + dir_.Path() + ",Grupa"});
  TFilledAreasGroup& group = GroupAt(objects_, 0);
  SetAt(group, 2).SetVisible(false);
  int asked = 0;
  objects_.NeedLoad = [&asked] { ++asked; };
  platform::TBitmap bitmap(200, 100, platform::clWhite);
  TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
  TRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
  objects_.Draw(canvas);
  objects_.Draw(canvas);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(objects_.LoadQueued);

  // The window holds A and C; C is hidden, B lies outside.
  objects_.LoadQueued = false;
  EXPECT_TRUE(objects_.LoadVisibleInWindow(RealRect(0, 0, 100, 200), nullptr));
  EXPECT_TRUE(SetAt(group, 0).Loaded);
  EXPECT_FALSE(SetAt(group, 1).Loaded);
  EXPECT_FALSE(SetAt(group, 2).Loaded);
  EXPECT_FALSE(objects_.LoadVisibleInWindow(RealRect(0, 0, 100, 200), nullptr));
  // Unloaded by the user, A comes back by a load command only.
  SetAt(group, 0).Unload();
  EXPECT_FALSE(SetAt(group, 0).Loaded);
  EXPECT_FALSE(objects_.LoadVisibleInWindow(RealRect(0, 0, 100, 200), nullptr));
  EXPECT_FALSE(SetAt(group, 0).Loaded);
  SetAt(group, 0).Load(nullptr, nullptr);
  // A drawn: its red square (world 10..20, 20..30, device 20..30, 80..90)
  // shows.
  objects_.Draw(canvas);
  EXPECT_EQ(bitmap.Pixel(25, 85), static_cast<platform::TColor>(0xFF));
  // B still wants loading.
  EXPECT_EQ(asked, 2);
  SetAt(group, 1).SetVisible(false);
  objects_.LoadQueued = false;
  objects_.Draw(canvas);
  EXPECT_EQ(asked, 2);
}

}  // namespace

namespace {

// The redraw thread draws the group layer while the GUI thread loads and
// empties a set and a save replaces another set in its directory group:
// every change of the children or of a set's polygons waits for the
// drawing of that group or set.
TEST_F(FillGroup, RedrawWhileSetsLoadEmptyAndGo) {
  dir_.Put("a.tvs", FillFileBytes("A", 10, 20));
  dir_.Put("b.tvs", FillFileBytes("B", 40, 50));
  Build({"Szrafury1=" + dir_.Path() + ",Grupa"});
  TFilledAreasGroup& group = GroupAt(objects_, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> drawings{0};
  std::thread redraw([&] {
    platform::TBitmap bitmap(200, 100, platform::clWhite);
    TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
    TRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
    while (!stop) {
      objects_.Draw(canvas);
      ++drawings;
    }
  });
  const std::string directory = group.Directory;
  for (int i = 0; i < 20; ++i) {
    TFilledArea& a = SetAt(group, 0);
    a.Load(nullptr, nullptr);
    objects_.CloseAreaWindows(a, false);
    auto made = std::make_unique<TFilledArea>("Nowy");
    TFilledArea* sets[] = {made.get()};
    ASSERT_TRUE(objects_.SaveToFile(sets, directory + "b.tvs", "B", false, false));
    SetAt(group, 1).Load(nullptr, nullptr);
  }
  while (drawings < 5) std::this_thread::yield();
  stop = true;
  redraw.join();
  EXPECT_EQ(Captions(group), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
