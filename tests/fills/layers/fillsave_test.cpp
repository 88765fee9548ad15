/*
 * Exercises writing sets of filled polygons to a .tvs file with its .dfa companion, and reading
 * them back. The tests build sets in memory, pass them to WriteSets, then check the result either
 * as parsed raw content or through Load into a fresh area. The Modified, Loaded and Rewritten
 * flags carry the state between these steps, so many checks are on flags as well as on bytes.
 * Message boxes are answered from a script, and an answer has to be queued before the call that
 * shows the box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// The span owns nothing, so the string must outlive its use. A temporary passed here lives until
// the end of the full expression, which covers a direct call such as the one in ReadBack.
std::span<const std::uint8_t> AsSpan(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Parses the bytes without going through TFilledArea, so checks on what was written do not depend
// on how Load maps the content onto slots.
TFillFileContent ReadBack(const std::string& file) {
  TFillFileContent c;
  ReadFillFile(AsSpan(ScratchFolder::Get(file)), c);
  return c;
}

// A unit square at (y, x) as (Y, X) points.
std::vector<TFillPoint> Square(double y, double x) { return {{y, x}, {y + 1, x}, {y + 1, x + 1}, {y, x + 1}, {y, x}}; }
// The order is lowest and highest Y, then lowest and highest X, unlike the points, which are (Y,
// X) pairs.
TPolygonExtent SquareExtent(double y, double x) { return {y, y + 1, x, x + 1}; }

// A set with one polygon per (colour slot, style slot) pair given, each slot
// holding the colour and style given.
struct TSlotUse {
  int ColourSlot;
  std::int32_t Colour;
  std::string Description;
  int StyleSlot;
  std::int32_t Style;
};
// The set comes back marked as loaded and with unsaved changes, but with no file; a test that
// needs one sets HasFile and FileName itself. A slot named in two uses keeps the later colour or
// style, since polygons refer to slots by number.
std::unique_ptr<TFilledArea> MakeSet(const std::string& title, const std::vector<TSlotUse>& uses, double at = 0) {
  auto set = std::make_unique<TFilledArea>(title);
  for (const TSlotUse& u : uses) {
    set->SetColor(u.ColourSlot, u.Colour);
    set->SetColorDescription(u.ColourSlot, u.Description);
    set->SetStyleSlot(u.StyleSlot, u.Style);
    set->AddPolygon(static_cast<std::uint16_t>(u.ColourSlot), static_cast<std::uint16_t>(u.StyleSlot),
                    SquareExtent(at, at), Square(at, at), {}, std::string("p"));
    // Squares run along the diagonal with a gap of 1 between them. Two uses starting at 0 cover 0
    // to 1 and 2 to 3 on both axes, hence the extent {0, 3, 0, 3} expected of the palette test.
    at += 2;
  }
  set->Modified = true;
  set->Loaded = true;
  return set;
}

// The test framework builds a new fixture for each test, so the count of shown boxes starts from
// nothing and files do not carry over.
class FillSave : public ::testing::Test {
 protected:
  platform::TScriptedResponder responder_{[](const std::string& f) { ADD_FAILURE() << f; }};
  ScratchFolder dir_;
};

TEST_F(FillSave, PalettesWithAndWithoutUnification) {
  // The sets hold the same styles in different slots: 5 is in slot 0 here and slot 2 in b, 26 in
  // slot 1 here and slot 0 in b. Slot numbers therefore cannot be copied into the file; they have
  // to be translated.
  auto a = MakeSet("a", {{0, 0xFF, "las", 0, 5}, {1, 0x00FF00, "rola", 1, 26}});
  auto b = MakeSet("b", {{3, 0xFF, "las", 2, 5}, {4, 0xFF, "łąka", 0, 26}});
  TFilledArea* sets[] = {a.get(), b.get()};
  struct Case {
    bool Unify;
    std::vector<std::uint32_t> Colours;
    std::vector<std::uint16_t> Indexes;  // of the four polygons
  };
  const Case cases[] = {
      // Equal colour and description share one entry; another description
      // is an entry of its own.
      {true, {0xFF, 0x00FF00, 0xFF}, {0, 1, 0, 2}},
      {false, {0xFF, 0x00FF00, 0xFF, 0xFF}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    const std::string file = dir_ / "s.tvs";
    ASSERT_TRUE(TFilledObjects::WriteSets(sets, file, "Razem", c.Unify, false));
    const TFillFileContent read = ReadBack(file);
    std::vector<std::uint32_t> colours;
    for (const TFillPaletteEntry& e : read.Palette) colours.push_back(e.Colour);
    EXPECT_EQ(colours, c.Colours) << c.Unify;
    // The style 5 and 26 of both sets once each, in order of first use.
    EXPECT_EQ(read.Styles, (std::vector<std::int32_t>{5, 26})) << c.Unify;
    ASSERT_EQ(read.Polygons.size(), 4u);
    std::vector<std::uint16_t> indexes;
    for (const auto& p : read.Polygons) indexes.push_back(p.PaletteIndex);
    EXPECT_EQ(indexes, c.Indexes) << c.Unify;
    // The last polygon used style slot 0 of its own set, but style 26 stands second in the merged
    // list, so its index becomes 1.
    EXPECT_EQ(read.Polygons[3].StyleIndex, 1);
    EXPECT_EQ(read.Header.Title, "Razem");
    EXPECT_EQ(read.Header.Extent, (TExtent{0, 3, 0, 3}));
  }
  // Saving several sets into a joint file also clears their Modified flags. Rewritten stays false
  // because the last argument, saving in place, was false.
  EXPECT_FALSE(a->Modified || b->Modified);
  EXPECT_FALSE(a->Rewritten);
}

TEST_F(FillSave, InPlaceRenumbersTheSlotsAndLoadGivesTheSetBack) {
  // The slots are far apart and the first polygon uses the higher colour slot, so slot order and
  // order of use give different palettes: 5 becomes 0 and 700 becomes 1.
  auto set = MakeSet("jeden", {{700, 0x123456, "", 30, 2}, {5, 0x654321, "opis", 31, 25}});
  set->HasFile = true;
  set->FileName = dir_ / "j.tvs";
  TFilledArea* sets[] = {set.get()};
  ASSERT_TRUE(TFilledObjects::WriteSets(sets, set->FileName, set->Title, false, true));
  EXPECT_TRUE(set->Rewritten);
  EXPECT_FALSE(set->Modified);
  EXPECT_FALSE(platform::FileExists(dir_ / "j.dfa")) << "in place the companion is left alone";

  // A separate object is loaded because the saved one still holds its old slot numbers, 700 and 5,
  // in memory.
  TFilledArea again("?");
  again.HasFile = true;
  again.FileName = set->FileName;
  again.Load(nullptr, nullptr);
  ASSERT_TRUE(again.Loaded);
  EXPECT_FALSE(again.Modified || again.Rewritten);
  // Slots in slot order without gaps: 5 before 700, styles in first use.
  EXPECT_EQ(again.ColourSlots[0].Colour, 0x654321);
  EXPECT_EQ(again.ColourSlots[0].Description, "opis");
  EXPECT_EQ(again.ColourSlots[1].Colour, 0x123456);
  EXPECT_EQ(again.ColourSlots[2].Colour, -1);
  EXPECT_EQ(again.StyleSlots[0], 2);
  EXPECT_EQ(again.StyleSlots[1], 25);
  ASSERT_EQ(again.Polygons.size(), 2u);
  // The first polygon used colour slot 700, now 1, and style slot 30, now 0. Palette and polygon
  // references must be renumbered together, or the polygons would change colour.
  EXPECT_EQ(again.Polygons[0]->ColourSlot, 1);
  EXPECT_EQ(again.Polygons[0]->StyleSlot, 0);
  EXPECT_EQ(again.Polygons[1]->ColourSlot, 0);
  EXPECT_EQ(again.Polygons[1]->Points, set->Polygons[1]->Points);
  EXPECT_EQ(again.Polygons[1]->Extent, set->Polygons[1]->Extent);
  EXPECT_TRUE(again.Interfaces.empty()) << "a missing companion gives no interfaces";
}

TEST_F(FillSave, SetsWithoutPolygonsWidenNoExtent) {
  auto full = MakeSet("f", {{0, 1, "", 0, 1}}, 5);
  TFilledArea empty("e");
  TFilledArea* sets[] = {&empty, full.get()};
  ASSERT_TRUE(TFilledObjects::WriteSets(sets, dir_ / "x.tvs", "x", true, false));
  EXPECT_EQ(ReadBack(dir_ / "x.tvs").Header.Extent, (TExtent{5, 6, 5, 6}));
  TFilledArea* none[] = {&empty};
  ASSERT_TRUE(TFilledObjects::WriteSets(none, dir_ / "y.tvs", "y", true, false));
  // With nothing to widen it, the extent keeps its inverted start values, lowest above highest, so
  // that the first real polygon would replace both ends.
  EXPECT_EQ(ReadBack(dir_ / "y.tvs").Header.Extent, (TExtent{1.7e308, -1.7e308, 1.7e308, -1.7e308}));
  // 160 bytes is the header alone: a set without colours, styles or polygons adds nothing after
  // it.
  EXPECT_EQ(ScratchFolder::Get(dir_ / "y.tvs").size(), 160u);
  EXPECT_EQ(ScratchFolder::Get(dir_ / "y.dfa"), "") << "no interface: an empty companion";
}

TEST_F(FillSave, TheCompanionGathersTheInterfacesOfSetsWithFiles) {
  // The keys x and y are not numbers on purpose: the joined file numbers its entries afresh from
  // 1. In the second entry the comma after the backslash belongs to the field, and the escape must
  // survive the copying.
  dir_.Put("a.dfa", "[Interfejsy]\r\nx=1,A,a.exe,0,,\r\ny=0,B,b.exe,1,d\\,i,Arial,9,0\r\n");
  dir_.Put("b.dfa", "[Interfejsy]\r\n1=0,C,c.exe,0,,\r\n");
  auto a = MakeSet("a", {{0, 1, "", 0, 1}});
  a->HasFile = true;
  a->FileName = dir_ / "a.tvs";
  auto b = MakeSet("b", {{0, 1, "", 0, 1}});
  b->HasFile = true;
  b->FileName = dir_ / "b.tvs";
  auto c = MakeSet("c", {{0, 1, "", 0, 1}});  // no file: adds nothing
  // The companion exists on disk, yet the set has HasFile false, so its entry must not turn up
  // between those of a and b.
  dir_.Put("c.dfa", "[Interfejsy]\r\n1=1,Z,z.exe,0,,\r\n");
  TFilledArea* sets[] = {a.get(), c.get(), b.get()};
  ASSERT_TRUE(TFilledObjects::WriteSets(sets, dir_ / "n.tvs", "n", true, false));
  EXPECT_EQ(ScratchFolder::Get(dir_ / "n.dfa"),
            "[Interfejsy]\r\n1=1,A,a.exe,0,,\r\n2=0,B,b.exe,1,d\\,i,Arial,9,0\r\n3=0,C,c.exe,0,,\r\n");
  TFilledArea loaded("n");
  loaded.HasFile = true;
  loaded.FileName = dir_ / "n.tvs";
  loaded.Load(nullptr, nullptr);
  ASSERT_EQ(loaded.Interfaces.size(), 3u);
  EXPECT_EQ(loaded.Interfaces[1].FontName, "Arial");
}

TEST_F(FillSave, AStoppedSaveLeavesTheOldFilesByteForByte) {
  const std::string file = dir_ / "s.tvs";
  {
    auto old = MakeSet("old", {{0, 1, "", 0, 1}});
    TFilledArea* sets[] = {old.get()};
    ASSERT_TRUE(TFilledObjects::WriteSets(sets, file, "old", true, false));
  }
  dir_.Put("s.dfa", "[Interfejsy]\r\n1=1,A,a.exe,0,,\r\n");
  // Taken after the good save and the replaced companion, so it holds both old files; every later
  // comparison is against this one state.
  const auto before = FolderBytes(dir_.Path());

  // 1002 colours without unification.
  std::vector<TSlotUse> many;
  // Slots 0 to 1000 give 1001 colours, and the set below adds one more. Its colour 5 without a
  // description equals slot 5 here, so unifying would share the entry; only with Unify false does
  // the count reach 1002.
  for (int k = 0; k < 1001; ++k) many.push_back({k, k, "", 0, 1});
  auto big = MakeSet("big", many);
  auto one = MakeSet("one", {{0, 5, "", 0, 1}});
  // A polygon on an unused colour slot and one on an unused style slot,
  // each after a polygon that is fine.
  auto badColour = MakeSet("bc", {{0, 1, "", 0, 1}});
  badColour->AddPolygon(7, 0, SquareExtent(0, 0), Square(0, 0));
  auto badStyle = MakeSet("bs", {{0, 1, "", 0, 1}});
  badStyle->AddPolygon(0, 9, SquareExtent(0, 0), Square(0, 0));
  auto slotBeyond = MakeSet("sb", {{0, 1, "", 0, 1}});
  // A slot number beyond the table ends in the same message as a slot that exists but has no
  // colour.
  slotBeyond->AddPolygon(2000, 0, SquareExtent(0, 0), Square(0, 0));
  struct Case {
    const char* Message;
    std::vector<TFilledArea*> Sets;
  };
  const Case cases[] = {
      {"Przepełnienie podczas tworzenia palety kolorów", {big.get(), one.get()}},
      {"Błąd podczas odczytu z palety kolorów", {one.get(), badColour.get()}},
      {"Błąd podczas odczytu z palety stylów", {one.get(), badStyle.get()}},
      {"Błąd podczas odczytu z palety kolorów", {slotBeyond.get()}},
  };
  // Bad content is reported by an exception, unlike a failed write, which shows a box and returns
  // false. The set named one takes part in three cases, so a flag cleared by one of them would
  // also fail the next.
  for (const Case& c : cases) {
    try {
      TFilledObjects::WriteSets(c.Sets, file, "new", false, false);
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(FolderBytes(dir_.Path()), before) << c.Message;
    for (TFilledArea* s : c.Sets) EXPECT_TRUE(s->Modified) << c.Message;
  }
  // 33 style numbers (slots read from a file may hold any number).
  auto styles32 = MakeSet("st", {{0, 1, "", 0, 1}});
  // This overwrites the style that MakeSet put in slot 0, leaving 32 different styles, 0 to 31.
  // Just slot 0 has a polygon, so filled slots count towards the limit even when unused.
  for (int k = 0; k < 32; ++k) styles32->StyleSlots[static_cast<std::size_t>(k)] = k;
  auto styles1 = MakeSet("st1", {{0, 1, "", 0, 1}});
  // Equal styles share an entry, so the extra one must lie outside 0 to 31 to make the
  // thirty-third.
  styles1->StyleSlots[0] = 40;
  TFilledArea* styleSets[] = {styles32.get(), styles1.get()};
  try {
    TFilledObjects::WriteSets(styleSets, file, "new", true, false);
    ADD_FAILURE() << "33 styles";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Błąd podczas tworzenia palety stylów");
  }
  EXPECT_EQ(FolderBytes(dir_.Path()), before);

  // A write that fails: the message, and the old files.
  auto fine = MakeSet("fine", {{0, 1, "", 0, 1}});
  TFilledArea* sets[] = {fine.get()};
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  // The name s.tvs does not contain this pattern, so the fault strikes a write under another path,
  // which is how the old file can survive a write that breaks off.
  plan.PathContains = "/tvs";
  responder_.AnswerMessageBox(platform::IDOK);
  {
    // The fault lasts for this block; the folder is compared after it has ended.
    platform::FaultScope fault(plan);
    EXPECT_FALSE(TFilledObjects::WriteSets(sets, file, "new", true, false));
  }
  // The count runs over the whole test, so a single box also shows that the exceptions above were
  // raised without one.
  ASSERT_EQ(responder_.Shown().size(), 1u);
  EXPECT_EQ(responder_.Shown()[0].text, "Nie można utworzyć pliku ze szrafurą");
  EXPECT_EQ(FolderBytes(dir_.Path()), before);
  EXPECT_TRUE(fine->Modified);
}

TEST_F(FillSave, AFileThatCannotBeCreated) {
  auto set = MakeSet("s", {{0, 1, "", 0, 1}});
  TFilledArea* sets[] = {set.get()};
  responder_.AnswerMessageBox(platform::IDOK);
  // The folder brak is not created by the test, so opening the file fails, with the same message
  // and result as a failed write.
  EXPECT_FALSE(TFilledObjects::WriteSets(sets, dir_ / "brak/s.tvs", "s", true, false));
  ASSERT_EQ(responder_.Shown().size(), 1u);
  EXPECT_EQ(responder_.Shown()[0].text, "Nie można utworzyć pliku ze szrafurą");
  EXPECT_TRUE(set->Modified);
}

TEST_F(FillSave, HostileFilesLoadNothing) {
  auto set = MakeSet("s", {{0, 1, "", 0, 1}, {1, 2, "", 1, 2}});
  TFilledArea* sets[] = {set.get()};
  ASSERT_TRUE(TFilledObjects::WriteSets(sets, dir_ / "good.tvs", "s", true, true));
  const std::string good = ScratchFolder::Get(dir_ / "good.tvs");
  // The second record's point count, and its points offset.
  const std::size_t second = 160 + 2 * 84 + 2 * 4 + 81 + 5 * 16;
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string s = good;
    // Copied bytewise because the field need not be aligned: 497 + 36 = 533 is not a multiple of
    // 4.
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  // The numbers sit where 32-bit arithmetic would go wrong: 2^31 points of 16 bytes make 2^35,
  // which wraps to 0, and 0x7FFFFFF0 plus the 80 bytes of five points passes the largest signed
  // value. Sizes must be checked against the file without such wrapping.
  const std::pair<const char*, std::string> cases[] = {
      {"no magic", "TVS1" + good.substr(4)},
      {"2^31 points", patched(second + 36, 0x80000000u)},
      {"points beyond the end", patched(second + 40, 0x7FFFFFF0u)},
      {"palette of 2000 entries beyond the end", patched(144, 2000 * 84)},
  };
  for (const auto& [name, bytes] : cases) {
    dir_.Put("bad.tvs", bytes);
    TFilledArea bad("bad");
    bad.HasFile = true;
    bad.FileName = dir_ / "bad.tvs";
    bad.Load(nullptr, nullptr);
    EXPECT_FALSE(bad.Loaded) << name;
    // In the cases that damage the second record the first is still intact, so a polygon already
    // read must not remain after the failure.
    EXPECT_TRUE(bad.Polygons.empty()) << name;
  }
  TFilledArea missing("m");
  missing.HasFile = true;
  missing.FileName = dir_ / "none.tvs";
  missing.Load(nullptr, nullptr);
  EXPECT_FALSE(missing.Loaded);
}

TEST_F(FillSave, LoadInWindowOnlyWhenTheExtentsOverlap) {
  auto set = MakeSet("s", {{0, 1, "", 0, 1}}, 10);  // Y and X from 10 to 11
  TFilledArea* sets[] = {set.get()};
  ASSERT_TRUE(TFilledObjects::WriteSets(sets, dir_ / "w.tvs", "w", true, false));
  TFilledArea area("w");
  area.HasFile = true;
  area.FileName = dir_ / "w.tvs";
  // The window is compared with this extent before the file is loaded, so an area that has not
  // been loaded needs it from the header first.
  area.Extent = ReadBack(dir_ / "w.tvs").Header.Extent;
  area.LoadInWindow(RealRect(11, 0, 20, 10), nullptr);  // touches a corner
  EXPECT_FALSE(area.Loaded);
  area.LoadInWindow(RealRect(0, 0, 10, 20), nullptr);  // touches a side
  EXPECT_FALSE(area.Loaded);
  // The first side runs backwards, from 10.5 to 0, and still counts as 0 to 10.5. It overlaps the
  // square from 10 to 10.5 on both axes, which is enough to load the whole set.
  area.LoadInWindow(RealRect(10.5, 0, 0, 10.5), nullptr);
  EXPECT_TRUE(area.Loaded);
  EXPECT_EQ(area.Polygons.size(), 1u);
}

TEST_F(FillSave, UnloadAndRestoreGoThroughTheQuestion) {
  auto saved = MakeSet("s", {{0, 1, "", 0, 1}});
  TFilledArea* sets[] = {saved.get()};
  ASSERT_TRUE(TFilledObjects::WriteSets(sets, dir_ / "u.tvs", "s", true, false));

  TFilledObjects objects;
  // AddChild takes ownership, and the raw pointers are kept just to reach the objects afterwards.
  auto* group = new TFilledAreasGroup("DIR\\", "Katalog");
  objects.AddChild(std::unique_ptr<TWarstwaOgolna>(group));
  auto* withFile = new TFilledArea("s");
  withFile->HasFile = true;
  withFile->FileName = dir_ / "u.tvs";
  group->AddChild(std::unique_ptr<TWarstwaOgolna>(withFile));
  auto* without = MakeSet("bez", {{0, 1, "", 0, 1}}).release();
  objects.AddChild(std::unique_ptr<TWarstwaOgolna>(without));
  int forgotten = 0;
  objects.ForgetActive = [&](TWarstwaOgolna&) { ++forgotten; };
  // The owner is found from two levels down, through the group, as well as from a direct child.
  EXPECT_EQ(withFile->GetFilledObjects(), &objects);
  EXPECT_EQ(without->GetFilledObjects(), &objects);

  withFile->Load(nullptr, nullptr);
  ASSERT_TRUE(withFile->Loaded);
  // Emptying the polygons stands for an edit: zero polygons means the edit was kept, one means the
  // file was read again.
  withFile->Polygons.clear();
  withFile->Modified = true;
  // Discarding asks; No keeps the edits.
  responder_.AnswerMessageBox(platform::IDNO);
  EXPECT_FALSE(withFile->RestoreOriginal());
  ASSERT_EQ(responder_.Shown().size(), 1u);
  EXPECT_EQ(responder_.Shown()[0].text, "Usuwana szrafura: s nie została zapisana. Usunąć ?");
  EXPECT_TRUE(withFile->Polygons.empty());
  responder_.AnswerMessageBox(platform::IDYES);
  EXPECT_TRUE(withFile->RestoreOriginal());
  EXPECT_EQ(withFile->Polygons.size(), 1u);
  EXPECT_FALSE(withFile->Modified);

  // A file-backed set is only emptied; one without a file goes.
  withFile->Unload();
  EXPECT_FALSE(withFile->Loaded);
  EXPECT_TRUE(withFile->Polygons.empty());
  EXPECT_EQ(group->GetCount(), 1);
  responder_.AnswerMessageBox(platform::IDNO);
  // MakeSet left this set modified, so unloading asks first. The count of 2 is the group and this
  // set; the file-backed set inside the group is not included.
  without->Unload();
  EXPECT_EQ(objects.GetCount(), 2);
  responder_.AnswerMessageBox(platform::IDYES);
  // The set is removed from the tree here, so its pointer must not be used afterwards.
  without->Unload();
  EXPECT_EQ(objects.GetCount(), 1);
  EXPECT_EQ(forgotten, 1);
  // Two questions from restoring and two from unloading the set without a file.
  EXPECT_EQ(responder_.Shown().size(), 4u);
}

}  // namespace
