// The fills of a hatched-area set from the databases as plain code: parcels
// of one or several bases and objects of the open databases, through fake
// sources, with a fake fill filter where a case needs answers the test
// plug-in cannot give, and with the filter tests' fill plug-in for what the
// program reads of a real one (its palette count, its slots).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "cadbase/files/basefiles.h"
#include "common/fail.h"
#include "fills/layers/filledarea.h"
#include "fills/sources/fillbyfilter.h"
#include "fills/sources/fillbylots.h"
#include "fills/sources/fillbyobjects.h"
#include "foundation/text/numtext.h"
#include "interfaces/plugins.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillbydb_test {

using platform::TScriptedResponder;

// A parcel of a fake base: a square of side 10 at (X, Y), unless it cannot
// be read or has no ring.
struct FakeLot {
  std::int32_t RecNo = 0;
  std::string Number;
  double X = 0;
  double Y = 0;
  bool Readable = true;
  bool HasRing = true;
};

class FakeLots : public TLotsFillSourceI {
 public:
  std::vector<FakeLot> Lots;
  bool UnlockAnswer = true;
  int Locks = 0;
  int Unlocks = 0;
  bool Locked = false;
  // Whether every read came inside the read lock.
  bool ReadUnlocked = false;

  std::vector<std::int32_t> LoadedLots() override {
    std::vector<std::int32_t> r;
    for (const FakeLot& lot : Lots) r.push_back(lot.RecNo);
    return r;
  }
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override {
    ReadUnlocked = ReadUnlocked || !Locked;
    const FakeLot* lot = Find(RecNo);
    if (lot == nullptr || !lot->Readable) return false;
    Lot.Number = lot->Number;
    Lot.Extent = TExtent{lot->X, lot->X + 10, lot->Y, lot->Y + 10};
    return true;
  }
  bool ReadLotRing(const TLotRecord& Lot, std::vector<TRealPoint>& Ring) override {
    for (const FakeLot& lot : Lots) {
      if (lot.Number != Lot.Number) continue;
      if (!lot.HasRing) return false;
      Ring = {{lot.X, lot.Y}, {lot.X + 10, lot.Y}, {lot.X + 10, lot.Y + 10}, {lot.X, lot.Y}};
      return true;
    }
    return false;
  }
  std::string LotText(const TLotRecord& Lot, std::uint32_t Mask) override {
    return (Mask & 1) != 0 ? "|[Num]" + Lot.Number + "|" : "|";
  }
  void LockFiles() override {
    ++Locks;
    Locked = true;
  }
  bool UnlockFiles() override {
    ++Unlocks;
    Locked = false;
    return UnlockAnswer;
  }

 private:
  const FakeLot* Find(std::int32_t RecNo) const {
    for (const FakeLot& lot : Lots)
      if (lot.RecNo == RecNo) return &lot;
    return nullptr;
  }
};

// A fill filter whose answers the test sets; Calls as the test plug-in
// writes them (F open, I info, Q pass, E close).
class FakeFilter : public TFillFilterI {
 public:
  bool OpenAnswer = true;
  std::vector<TFilterPaletteEntry> Palette;
  std::function<bool(std::string_view, std::int32_t&, std::int32_t&)> Answer;
  std::string Calls;
  std::vector<std::string> Texts;

  bool OpenFill(std::vector<TFilterPaletteEntry>& Entries) override {
    Calls += 'F';
    if (!OpenAnswer) return false;
    Entries = Palette;
    return true;
  }
  std::uint32_t FilterInfo() override {
    Calls += 'I';
    return Mask = 1;
  }
  bool PassFill(std::string_view Text, std::int32_t& Colour, std::int32_t& Style) override {
    Calls += 'Q';
    Texts.emplace_back(Text);
    return !Answer || Answer(Text, Colour, Style);
  }
  void CloseFill() override { Calls += 'E'; }
};

FakeLots ThreeLots() {
  FakeLots lots;
  lots.Lots = {{11, "0012-1", 100, 200}, {12, "0012-2", 300, 400, false}, {13, "0012-3", 500, 600, true, false}};
  return lots;
}

class FillByLots : public ::testing::Test {
 protected:
  void SetUp() override { platform::EnsureApplication(); }
  TFilledArea set{"(Działki)"};
};

// Without a filter: the dialog's colour and style in slots 1000 and 31; the
// parcels that cannot be read or have no ring are passed over; the one left
// keeps its points and extent easting first and its number; every read
// comes inside one read lock, released.
TEST_F(FillByLots, EveryReadableParcelWithARingBecomesAPolygonOfTheDialogsSlots) {
  FakeLots lots = ThreeLots();
  ASSERT_TRUE(FillBaseLots(lots, nullptr, true, 7, 0x00FF00, set));
  EXPECT_EQ(set.ColourSlots[1000].Colour, 0x00FF00);
  EXPECT_EQ(set.StyleSlots[31], 7);
  ASSERT_EQ(set.Polygons.size(), 1u);
  const TFilledPolygon& p = *set.Polygons[0];
  EXPECT_EQ(p.ColourSlot, 1000);
  EXPECT_EQ(p.StyleSlot, 31);
  EXPECT_EQ(p.Description, "0012-1");
  EXPECT_EQ(p.Extent, (TPolygonExtent{200, 210, 100, 110}));
  ASSERT_EQ(p.Points.size(), 4u);
  EXPECT_EQ(p.Points[1], (TFillPoint{200, 110}));
  EXPECT_EQ(lots.Locks, 1);
  EXPECT_EQ(lots.Unlocks, 1);
  EXPECT_FALSE(lots.ReadUnlocked);

  // A base after the first adds its parcels and leaves the slots.
  FakeLots more;
  more.Lots = {{1, "7", 0, 0}};
  ASSERT_TRUE(FillBaseLots(more, nullptr, false, 3, 0x0000FF, set));
  EXPECT_EQ(set.Polygons.size(), 2u);
  EXPECT_EQ(set.ColourSlots[1000].Colour, 0x00FF00);
  EXPECT_EQ(set.StyleSlots[31], 7);
}

// The filter's answers are checked before they index the set: a colour slot
// below 16 takes its standard colour even where the palette defined it, a
// style slot up to 30 its own style; anything outside the set is the
// dialog's slot (1000, 31), slot 31 keeping the dialog's style.
TEST_F(FillByLots, TheFiltersSlotsReachTheSetOnlyWithinIt) {
  struct Case {
    std::int32_t Colour, Style;
    std::uint16_t ColourSlot, StyleSlot;
  };
  const Case cases[] = {
      {5, 2, 5, 2},          {-1, -1, 1000, 31},     {1001, 32, 1000, 31}, {2000000000, 99, 1000, 31},
      {-7, 31, 1000, 31},    {999, 30, 999, 30},     {20, 0, 20, 0},       {1000, 31, 1000, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Colour) + "/" + std::to_string(c.Style));
    TFilledArea filled("x");
    FakeFilter filter;
    filter.Palette = {{5, 0x123456, "pięć"}, {20, 0x202020, std::nullopt}, {999, 0x999999, "ostatni"}};
    filter.Answer = [&c](std::string_view, std::int32_t& Colour, std::int32_t& Style) {
      Colour = c.Colour;
      Style = c.Style;
      return true;
    };
    FakeLots lots;
    lots.Lots = {{1, "0012-1", 0, 0}};
    ASSERT_TRUE(FillBaseLots(lots, &filter, true, 4, 0x00FF00, filled));
    ASSERT_EQ(filled.Polygons.size(), 1u);
    EXPECT_EQ(filled.Polygons[0]->ColourSlot, c.ColourSlot);
    EXPECT_EQ(filled.Polygons[0]->StyleSlot, c.StyleSlot);
    EXPECT_EQ(filled.ColourSlots[5].Colour, c.Colour == 5 ? std::int32_t(StdColor(5)) : 0x123456);
    EXPECT_EQ(filled.ColourSlots[5].Description, "pięć");
    EXPECT_EQ(filled.ColourSlots[20].Description, "");
    EXPECT_EQ(filled.ColourSlots[1000].Colour, 0x00FF00);
    EXPECT_EQ(filled.StyleSlots[31], 4);
    if (c.StyleSlot < 31) {
      EXPECT_EQ(filled.StyleSlots[c.StyleSlot], c.StyleSlot);
    }
    EXPECT_EQ(filter.Texts, (std::vector<std::string>{"|[Num]0012-1|"}));
  }
}

// A refused parcel is passed over; a filter refusing to open or naming a
// palette slot above 999 (or below 0) ends the fill before the base is
// locked, the latter with the message; 999 is the last slot taken.
TEST_F(FillByLots, RefusalsAndPaletteSlotsOutsideThePaletteEndTheFill) {
  {
    FakeFilter filter;
    filter.Answer = [](std::string_view Text, std::int32_t&, std::int32_t&) {
      return Text.find("0012-3") == std::string_view::npos;
    };
    FakeLots lots;
    lots.Lots = {{1, "0012-3", 0, 0}, {2, "0012-4", 0, 0}};
    ASSERT_TRUE(FillBaseLots(lots, &filter, true, 1, 0, set));
    ASSERT_EQ(set.Polygons.size(), 1u);
    EXPECT_EQ(set.Polygons[0]->Description, "0012-4");
    EXPECT_EQ(filter.Calls, "FIQQ");
  }
  struct Case {
    bool Opens;
    std::int64_t Index;
    bool Filled;
    bool Message;
  };
  for (const Case c : {Case{false, 0, false, false}, Case{true, 1000, false, true}, Case{true, -1, false, true},
                        Case{true, 999, true, false}}) {
    SCOPED_TRACE(c.Index);
    TScriptedResponder responder(Fail);
    if (c.Message) responder.AnswerMessageBox(platform::IDOK);
    TFilledArea filled("x");
    FakeFilter filter;
    filter.OpenAnswer = c.Opens;
    filter.Palette = {{3, 0x030303, std::nullopt}, {c.Index, 0x0A0B0C, "opis"}};
    FakeLots lots;
    lots.Lots = {{1, "0012-1", 0, 0}};
    EXPECT_EQ(FillBaseLots(lots, &filter, true, 1, 0, filled), c.Filled);
    EXPECT_EQ(lots.Locks, c.Filled ? 1 : 0);
    EXPECT_EQ(lots.Locks, lots.Unlocks);
    ASSERT_EQ(responder.Shown().size(), c.Message ? 1u : 0u);
    if (c.Message) {
      EXPECT_EQ(responder.Shown()[0].text, "Indeks palety kolorów przekroczył maksymalną wartość");
      EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    }
    if (c.Filled) {
      EXPECT_EQ(filled.ColourSlots[999].Colour, 0x0A0B0C);
      EXPECT_EQ(filled.ColourSlots[999].Description, "opis");
    }
  }
}

// The lock released with a failure fails the fill after the message; the
// polygons made stay for the caller to drop.
TEST_F(FillByLots, AFailedReleaseOfTheLockFailsTheFill) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  FakeLots lots = ThreeLots();
  lots.UnlockAnswer = false;
  EXPECT_FALSE(FillBaseLots(lots, nullptr, true, 1, 0, set));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kLotsUnlockFailedText);
  EXPECT_EQ(lots.Unlocks, 1);
}

// Several bases go into the one set, the palette asked of the filter once;
// the first failure ends the fill.
TEST_F(FillByLots, SeveralBasesFillOneSetAskingThePaletteOnce) {
  FakeLots a, b, c;
  a.Lots = {{1, "A-1", 0, 0}, {2, "A-2", 20, 0}};
  b.Lots = {{1, "B-1", 0, 20}};
  c.Lots = {{5, "C-5", 40, 40}, {6, "C-6", 60, 60}};
  FakeFilter filter;
  filter.Palette = {{100, 0x010203, "sto"}};
  ASSERT_TRUE(FillLotsBases({&a, &b, &c}, &filter, 2, 0x0000FF, set));
  EXPECT_EQ(filter.Calls, "FIQQQQQ");
  std::vector<std::string> numbers;
  for (const auto& p : set.Polygons) numbers.push_back(p->Description);
  EXPECT_EQ(numbers, (std::vector<std::string>{"A-1", "A-2", "B-1", "C-5", "C-6"}));
  EXPECT_EQ(set.ColourSlots[100].Description, "sto");

  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  b.UnlockAnswer = false;
  TFilledArea stopped("x");
  EXPECT_FALSE(FillLotsBases({&a, &b, &c}, nullptr, 2, 0, stopped));
  EXPECT_EQ(stopped.Polygons.size(), 3u) << "the third base is not read";
  EXPECT_EQ(c.Locks, 1);
  EXPECT_TRUE(FillLotsBases({}, nullptr, 2, 0, stopped));
}

// --- Objects ----------------------------------------------------------------------------

// An object of a fake database: its code, type and identifier, whether its
// element record exists, its area sub-objects and whether it has an
// outline (a triangle at X).
struct FakeObject {
  std::string Code, Type, Id;
  double X = 0;
  bool Elements = true;
  bool Outline = true;
  std::vector<std::int32_t> Subs;
};

class FakeObjects : public TObjectsFillSourceI {
 public:
  explicit FakeObjects(std::string Name) : name_(std::move(Name)) {}
  std::map<std::int32_t, FakeObject> Objects;
  bool LockAnswer = true;
  int Selections = 0;

  std::string Name() const override { return name_; }
  bool SelectObjects(const std::string& Code, const std::string& Type, const std::string& Id,
                     const std::function<void(std::int32_t)>& Visit) override {
    ++Selections;
    if (!LockAnswer) return false;
    for (const auto& [number, o] : Objects)
      if ((Code.empty() || o.Code == Code) && (Type.empty() || o.Type == Type) && (Id.empty() || o.Id == Id))
        Visit(number);
    return true;
  }
  bool ElementExists(std::int32_t Number) override { return Objects.at(Number).Elements; }
  bool ObjectText(std::int32_t Number, std::uint32_t Mask, std::string& Text) override {
    Text = "|[Kod]" + Objects.at(Number).Code + "|[Ide]" + Objects.at(Number).Id + "|";
    return true;
  }
  void ReadObjectTree(std::int32_t Number, const std::function<void(std::int32_t)>& Visit) override {
    Visit(Number);
    for (std::int32_t sub : Objects.at(Number).Subs) ReadObjectTree(sub, Visit);
  }
  bool ObjectOutline(std::int32_t Number, std::vector<TRealPoint>& Points, std::string& Code,
                     std::string& Ident) override {
    const FakeObject& o = Objects.at(Number);
    if (!o.Outline) return false;
    Points = {{o.X, 0}, {o.X + 1, 0}, {o.X, 1}};
    Code = o.Code;
    Ident = o.Id;
    return true;
  }

 private:
  std::string name_;
};

class FillByObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    sytuacja.Objects = {{1, {"STAW", "WOD", "1", 10, true, true, {}}},
                        {2, {"ZBIORNIK", "WOD", "2", 20, false, true, {}}},
                        {3, {"SIEC", "UZB", "L", 30, true, false, {4}}},
                        {4, {"RURA", "UZB", "L-1", 40, true, true, {}}}};
    ewidencja.Objects = {{7, {"BUDYNEK", "BUD", "1", 70, true, true, {}}}};
  }
  std::vector<std::string> Descriptions() const {
    std::vector<std::string> r;
    for (const auto& p : set.Polygons) r.push_back(p->Description);
    return r;
  }
  FakeObjects sytuacja{"Sytuacja"};
  FakeObjects ewidencja{"Ewidencja"};
  TFilledArea set{"(Obiekty)"};
};

// Empty code, type and identifier without a filter: every object of every
// database as it is (no element record asked, no sub-objects walked), in
// the dialog's slots, described by code and identifier, points easting
// first; a database name takes that database only; a name of none fails.
TEST_F(FillByObjects, EmptyEntriesTakeEveryObjectOfEveryDatabaseAndANameOnlyItsOwn) {
  ASSERT_TRUE(FillObjects({&sytuacja, &ewidencja}, {}, nullptr, 5, 0x00FFFF, set));
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"STAW\x01" "1", "ZBIORNIK\x01" "2", "RURA\x01L-1",
                                                      "BUDYNEK\x01" "1"}));
  EXPECT_EQ(set.ColourSlots[1000].Colour, 0x00FFFF);
  EXPECT_EQ(set.StyleSlots[31], 5);
  const TFilledPolygon& staw = *set.Polygons[0];
  EXPECT_EQ(staw.ColourSlot, 1000);
  EXPECT_EQ(staw.StyleSlot, 31);
  EXPECT_EQ(staw.Points[1], (TFillPoint{0, 11}));
  EXPECT_EQ(staw.Extent, (TPolygonExtent{0, 1, 10, 11}));

  TFilledArea one("x");
  ASSERT_TRUE(FillObjects({&sytuacja, &ewidencja}, {"Ewidencja", "", "", ""}, nullptr, 1, 0, one));
  ASSERT_EQ(one.Polygons.size(), 1u);
  EXPECT_EQ(one.Polygons[0]->Description, "BUDYNEK\x01" "1");
  EXPECT_EQ(sytuacja.Selections, 1);

  TFilledArea none("x");
  EXPECT_FALSE(FillObjects({&sytuacja, &ewidencja}, {"Inna", "", "", ""}, nullptr, 1, 0, none));
  EXPECT_TRUE(none.Polygons.empty());
}

// With a code (or a filter) each object is checked: its tree gives the
// polygons; with a filter its element record must exist and the filter is
// asked once for the whole tree, whose polygons share its slots.
TEST_F(FillByObjects, ACheckedObjectGivesItsTreeTheFiltersSlots) {
  ASSERT_TRUE(FillObjects({&sytuacja}, {"", "SIEC", "", ""}, nullptr, 1, 0, set));
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"RURA\x01L-1"})) << "the network has no outline";

  TFilledArea filtered("x");
  FakeFilter filter;
  filter.Answer = [](std::string_view Text, std::int32_t& Colour, std::int32_t& Style) {
    Colour = 3;
    Style = 40;
    return Text.find("STAW") == std::string_view::npos;
  };
  ASSERT_TRUE(FillObjects({&sytuacja}, {}, &filter, 1, 0, filtered));
  // STAW refused, ZBIORNIK without its element record, SIEC asked once for
  // itself and RURA, RURA asked again as a selected object.
  EXPECT_EQ(filter.Calls, "FIQQQ");
  ASSERT_EQ(filtered.Polygons.size(), 2u);
  for (const auto& p : filtered.Polygons) {
    EXPECT_EQ(p->ColourSlot, 3);
    EXPECT_EQ(p->StyleSlot, 31);
  }
  EXPECT_EQ(filtered.ColourSlots[3].Colour, std::int32_t(StdColor(3)));
}

// A database whose files cannot be locked fails the fill with the message,
// after the other databases were walked.
TEST_F(FillByObjects, ASelectionWhoseLocksFailFailsTheFill) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  sytuacja.LockAnswer = false;
  EXPECT_FALSE(FillObjects({&sytuacja, &ewidencja}, {}, nullptr, 1, 0, set));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kObjectsLockFailedText);
  EXPECT_EQ(ewidencja.Selections, 1);
}

// --- The test fill plug-in ------------------------------------------------------------

class FillPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    libs_ = LoadPluginLibraries(TEST_FILTER_PLUGIN_DIR);
    InstallFilterDescrs(libs_.FilterDlls);
    for (TFilterDescr* d : FiltersOfKind(TOLVIKA_FILL_LOTS))
      if (d->Library().Name() == "fillfilter.so") descr_ = d;
    ASSERT_NE(descr_, nullptr);
    Control("FilterTestReset");
  }
  void TearDown() override {
    ReleaseFilterDescrs();
    libs_ = {};
  }
  template <typename... A>
  void Control(const char* Entry, A... Args) {
    auto* f = reinterpret_cast<void (*)(A...)>(descr_->Library().Library().Symbol(Entry));
    ASSERT_NE(f, nullptr) << Entry;
    f(Args...);
  }
  std::string Calls() {
    auto* f = reinterpret_cast<const char* (*)()>(descr_->Library().Library().Symbol("FilterTestCalls"));
    return f != nullptr ? f() : "?";
  }

  TPluginLibraries libs_;
  TFilterDescr* descr_ = nullptr;
};

// A count of 2000 is kept to the 983 entries the plug-in had room for, with
// their descriptions; its slots out of the set are the dialog's; slot 5
// the standard colour; the filter closed once on every way out.
TEST_F(FillPlugin, ItsCountAndSlotsAreKeptWithinTheSet) {
  Control("FilterTestLegend", std::int32_t{1001}, std::int32_t{2000}, std::uint32_t{0});
  Control("FilterTestSetOpenMask", std::uint32_t{1});
  Control("FilterTestFillAnswer", std::int32_t{5000}, std::int32_t{77});
  FakeLots lots;
  lots.Lots = {{1, "0012-1", 0, 0}};
  TFilledArea set("x");
  {
    TPluginFillFilter filter(*descr_);
    TFillFilterScope closing(&filter);
    ASSERT_TRUE(FillBaseLots(lots, &filter, true, 3, 0x0000FF, set));
  }
  EXPECT_EQ(Calls(), "FIQE");
  EXPECT_EQ(set.ColourSlots[982].Colour, 0x100 + 982);
  EXPECT_EQ(set.ColourSlots[982].Description, "opis");
  EXPECT_EQ(set.ColourSlots[983].Colour, -1);
  ASSERT_EQ(set.Polygons.size(), 1u);
  EXPECT_EQ(set.Polygons[0]->ColourSlot, 1000);
  EXPECT_EQ(set.Polygons[0]->StyleSlot, 31);

  // Slot 5 is the standard colour though the palette gave it another.
  Control("FilterTestFillAnswer", std::int32_t{5}, std::int32_t{-1});
  TFilledArea five("x");
  TPluginFillFilter filter(*descr_);
  ASSERT_TRUE(FillBaseLots(lots, &filter, true, 3, 0x0000FF, five));
  filter.CloseFill();
  EXPECT_EQ(five.ColourSlots[5].Colour, std::int32_t(StdColor(5)));
  EXPECT_EQ(five.Polygons[0]->ColourSlot, 5);
  EXPECT_EQ(five.Polygons[0]->StyleSlot, 31);

  // Palette slot 1000: the message, the fill ended, the filter closed once.
  Control("FilterTestReset");
  Control("FilterTestLegend", std::int32_t{1}, std::int32_t{1}, std::uint32_t{1000});
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  TFilledArea refused("x");
  {
    TFillFilterScope closing(&filter);
    EXPECT_FALSE(FillBaseLots(lots, &filter, true, 3, 0x0000FF, refused));
  }
  EXPECT_EQ(Calls(), "FIE");
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kFillPaletteIndexText);
}

}  // namespace fillbydb_test
