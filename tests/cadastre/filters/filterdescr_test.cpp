// The filter plug-in descriptors over the test plug-ins
// (tests/cadastre/filters/helpers/filterplugins/): what is loaded from the
// folder, the entry points and the checks of the plug-ins' answers, and
// parcels and points loaded through a record filter.
#include "cadastre/filters/filterdescr.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/load/selwindow.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "cadastre/group/lots_fixture.h"
#include "interfaces/plugins.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layerfilter.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/texts.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

namespace filterdescr_test {

using platform::TScriptedResponder;
using platform::TShownModal;

// The plug-ins of the test folder made into the program's descriptors.
class FilterPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    libs_ = LoadPluginLibraries(TEST_FILTER_PLUGIN_DIR);
    InstallFilterDescrs(libs_.FilterDlls);
    for (const auto& d : FilterDescrs()) Control(*d, "FilterTestReset");
  }
  void TearDown() override {
    ReleaseFilterDescrs();
    libs_ = {};
  }

  // The descriptor of a plug-in file ("recfilter.so"), nullptr when none.
  static TFilterDescr* Descr(const std::string& Name) {
    for (const auto& d : FilterDescrs())
      if (d->Library().Name() == Name) return d.get();
    return nullptr;
  }
  template <typename... A>
  static void Control(TFilterDescr& D, const char* Entry, A... Args) {
    auto* f = reinterpret_cast<void (*)(A...)>(D.Library().Library().Symbol(Entry));
    ASSERT_NE(f, nullptr) << Entry;
    f(Args...);
  }
  static std::string Answer(TFilterDescr& D, const char* Entry) {
    auto* f = reinterpret_cast<const char* (*)()>(D.Library().Library().Symbol(Entry));
    return f != nullptr ? f() : std::string("?");
  }

  TPluginLibraries libs_;
};

TEST_F(FilterPlugins, TheFolderGivesTheCompleteFiltersAndTheFillOnesToTheLayerMarking) {
  // noinfo.so exports no GetFilterInfo: not a filter library at all.
  std::vector<std::string> libraries;
  for (const auto& l : libs_.FilterDlls) libraries.push_back(l->Name());
  EXPECT_EQ(libraries, (std::vector<std::string>{"fillfilter.so", "nofill.so", "objfilter.so", "recfilter.so"}));
  // nofill.so declares a fill kind without the fill entries: not loaded.
  std::vector<std::string> names;
  for (const auto& d : FilterDescrs()) names.push_back(d->Library().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"fillfilter.so", "objfilter.so", "recfilter.so"}));

  TFilterDescr* fill = Descr("fillfilter.so");
  TFilterDescr* rec = Descr("recfilter.so");
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(fill->Description(), "Wypełnienie testowe");
  EXPECT_EQ(fill->KindWord(), 0x500u);
  EXPECT_EQ(rec->Description(), "Filtr działek testowy");
  EXPECT_EQ(rec->KindWord(), 0x3u);
  EXPECT_EQ(FillFilterPlugins(), (std::vector<TFillFilterDescr*>{fill}));
  EXPECT_EQ(FiltersOfKind(TOLVIKA_FILTER_LOTS), (std::vector<TFilterDescr*>{rec}));
  EXPECT_EQ(FiltersOfKind(TOLVIKA_FILL_ELEMENTS), (std::vector<TFilterDescr*>{fill}));
  ASSERT_EQ(SelectionFilters().size(), 1u);
  EXPECT_EQ(SelectionFilters()[0].Name, "Filtr działek testowy");
  EXPECT_EQ(SelectionFilters()[0].Kinds, 0x3u);
  EXPECT_EQ(SelectionFilters()[0].Filter, rec);

  // The constructor's own answer for the incomplete one.
  bool ok = true;
  TFilterLibrary& nofill = *libs_.FilterDlls[1];
  TFilterDescr incomplete(nofill, "x", 0x401, 0, ok);
  EXPECT_FALSE(ok);
  TFilterDescr recordOnly(nofill, "x", 0x1, 0, ok);
  EXPECT_TRUE(ok);

  ReleaseFilterDescrs();
  EXPECT_TRUE(FillFilterPlugins().empty());
  EXPECT_TRUE(SelectionFilters().empty());
}

TEST_F(FilterPlugins, OpeningRefreshesTheMaskAndARefusalLeavesItAsItWas) {
  TFilterDescr* rec = Descr("recfilter.so");
  ASSERT_NE(rec, nullptr);
  Control(*rec, "FilterTestSetMask", 0x1u);
  rec->GetFilterInfo();
  ASSERT_EQ(rec->FieldMask(), 0x1u);
  Control(*rec, "FilterTestSetOpenMask", 0x8001u);

  Control(*rec, "FilterTestSetOpen", 0);
  EXPECT_FALSE(rec->OpenFilter());
  EXPECT_EQ(rec->FieldMask(), 0x1u);

  Control(*rec, "FilterTestSetOpen", 1);
  EXPECT_TRUE(rec->OpenFilter());
  EXPECT_EQ(rec->FieldMask(), 0x8001u);
  // The selection window's entry opens the same way.
  rec->CloseFilter();
  EXPECT_TRUE(SelectionFilters()[0].Open());
  EXPECT_EQ(rec->FieldMask(), 0x8001u);
  SelectionFilters()[0].Close();
  // Info, open (refused), open and info, close, open and info, close.
  EXPECT_EQ(Answer(*rec, "FilterTestCalls"), "IOOICOIC");
}

TEST_F(FilterPlugins, RecordTextsReachThePlugInWithinItsBuffer) {
  TFilterDescr* rec = Descr("recfilter.so");
  ASSERT_NE(rec, nullptr);
  Control(*rec, "FilterTestRefuse", "2-2");
  EXPECT_TRUE(rec->PassFilter("|[Num]2-1|"));
  EXPECT_FALSE(rec->PassFilter("|[Num]2-2|"));
  // A text longer than the buffer arrives cut, with its zero.
  const std::string longText(3000, 'a');
  EXPECT_TRUE(rec->PassFilter(longText));
  EXPECT_EQ(Answer(*rec, "FilterTestLastText"), std::string(1024, 'a'));
}

TEST_F(FilterPlugins, TheLegendCountAndPaletteIndexesAreCheckedForEveryCaller) {
  TFilterDescr* fill = Descr("fillfilter.so");
  ASSERT_NE(fill, nullptr);
  const struct {
    std::int32_t filled, answered, kept;
  } cases[] = {{1001, 5000, 983}, {3, -3, 0}, {5, 5, 5}, {1001, 983, 983}};
  for (const auto& c : cases) {
    Control(*fill, "FilterTestLegend", c.filled, c.answered, 0u);
    TFilterTable table;
    table.fill(TFilterClass{-9, 9, 9});
    std::int32_t count = kFilterTableRoom;
    ASSERT_TRUE(fill->OpenFillFilter(table, count)) << c.answered;
    EXPECT_EQ(count, c.kept) << c.answered;
    if (c.kept > 1) {
      EXPECT_EQ(table[static_cast<std::size_t>(c.kept - 1)].Key, c.kept - 1) << c.answered;
      EXPECT_EQ(table[static_cast<std::size_t>(c.kept - 1)].Colour, 0x100u + static_cast<std::uint32_t>(c.kept - 1));
    }
    // Nothing past the entries kept is taken from the plug-in.
    EXPECT_EQ(table[static_cast<std::size_t>(c.kept)].Key, 0) << c.answered;
    fill->CloseFillFilter();
  }

  // A palette index of 999 is the last one allowed; 1000 ends the operation
  // with the message, and the plug-in is closed again.
  Control(*fill, "FilterTestLegend", 2, 2, 999u);
  TFilterTable table{};
  std::int32_t count = kFilterTableRoom;
  EXPECT_TRUE(fill->OpenFillFilter(table, count));
  EXPECT_EQ(table[0].Key, 999);
  fill->CloseFillFilter();

  Control(*fill, "FilterTestLegend", 2, 2, 1000u);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(1);
  count = kFilterTableRoom;
  EXPECT_FALSE(fill->OpenFillFilter(table, count));
  EXPECT_EQ(count, 0);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Indeks palety kolorów przekroczył maksymalną wartość");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  const std::string calls = Answer(*fill, "FilterTestCalls");
  EXPECT_EQ(calls.substr(calls.size() - 2), "FE");
}

TEST_F(FilterPlugins, FillPassGivesTheColourIndexAndStyleOfThePlugIn) {
  TFilterDescr* fill = Descr("fillfilter.so");
  ASSERT_NE(fill, nullptr);
  std::int32_t colour = -1, style = 0;
  EXPECT_FALSE(fill->PassFillFilter(std::string_view("|"), colour, style));
  EXPECT_TRUE(fill->PassFillFilter(std::string_view("|[Num]2-1|"), colour, style));
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(style, 2);
  // The layer marking's element text starts with the layer's kind.
  TLayerFilterRecord line;
  line.LineLayer = true;
  EXPECT_EQ(fill->ElementRecordText(line), "|[LEl]T|");
  std::int32_t key = -1;
  EXPECT_TRUE(fill->PassFillFilter(fill->ElementRecordText(line), key));
  EXPECT_EQ(key, 7);
}

// Parcels and points of the small base loaded in layer mode, by a rectangle
// over the whole base, through the record filter: a refused parcel stays
// out; a boundary point of a loaded parcel is loaded whatever the filter
// says, an isolated point is filtered.
TEST_F(FilterPlugins, LoadingThroughARecordFilter) {
  TFilterDescr* rec = Descr("recfilter.so");
  ASSERT_NE(rec, nullptr);
  Control(*rec, "FilterTestSetOpenMask", 0x1u);
  ASSERT_TRUE(rec->OpenFilter());
  {
    TLotsScene scene;
    Control(*rec, "FilterTestRefuse", "[Num]2-2|");
    scene.Group->Service().LotFilter = rec;
    scene.Group->LoadInWindow(TRealRect{-100, -100, 100, 100}, nullptr);
    EXPECT_NE(scene.Lot("2-1"), nullptr);
    EXPECT_EQ(scene.Lot("2-2"), nullptr);
    EXPECT_NE(scene.Lot("2-3"), nullptr);
    EXPECT_EQ(Answer(*rec, "FilterTestLastText").rfind("|[Num]", 0), 0u);
    scene.Group->Service().LotFilter = nullptr;
  }
  {
    // Without the filter the rectangle brings the isolated point too.
    TLotsScene scene;
    scene.Group->LoadInWindow(TRealRect{-100, -100, 100, 100}, nullptr);
    EXPECT_NE(scene.Lot("2-2"), nullptr);
    EXPECT_NE(scene.Point("1-9"), nullptr);
  }
  {
    TLotsScene scene;
    Control(*rec, "FilterTestRefuse", "[Num]1-");
    scene.Group->Service().PointFilter = rec;
    scene.Group->LoadInWindow(TRealRect{-100, -100, 100, 100}, nullptr);
    for (const char* n : {"1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "1-7", "1-8"})
      EXPECT_NE(scene.Point(n), nullptr) << n;
    EXPECT_EQ(scene.Point("1-9"), nullptr);
    scene.Group->Service().PointFilter = nullptr;
  }
  rec->CloseFilter();
}

// The selection window of a parcels group lists the record filter (for a
// user with right 4; the test's user has no record and passes); a filter
// refusing to open leaves "Bez filtru" chosen and no filter on the loading.
TEST_F(FilterPlugins, ARefusedFilterFallsBackToNoFilterInTheSelectionWindow) {
  TFilterDescr* rec = Descr("recfilter.so");
  ASSERT_NE(rec, nullptr);
  Control(*rec, "FilterTestSetOpen", 0);
  ProgramSelWindowMemory() = {};
  TLotsScene scene;
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](platform::TForm& Form) {
        auto& w = dynamic_cast<TSelWindow&>(Form);
        EXPECT_EQ(w.Filters->Items().ToVector(), (std::vector<std::string>{"Bez filtru", "Filtr działek testowy"}));
        w.Filters->UserSelect(1);
        EXPECT_EQ(w.Filters->ItemIndex(), 0);
        EXPECT_EQ(scene.Group->Service().LotFilter, nullptr);
        Control(*rec, "FilterTestSetOpen", 1);
        w.Filters->UserSelect(1);
        EXPECT_EQ(w.Filters->ItemIndex(), 1);
        EXPECT_EQ(scene.Group->Service().LotFilter, rec);
        w.BitBtn1->Click();
      },
      TSelWindow::kCaption);
  scene.Group->Selection();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(Answer(*rec, "FilterTestCalls"), "OOI");
  rec->CloseFilter();
  scene.Group->Service().LotFilter = nullptr;
  ProgramSelWindowMemory() = {};
}

// A survey-document service that knows documents 5 and 7.
class TKnownOperats final : public TOperatServiceI {
 public:
  void ChooseOperat() override {}
  void RefreshActiveCaption() override {}
  int GetActiveOperat() override { return 0; }
  std::string OperatRefText(int) override { return "_"; }
  int FindOrAddOperatByRef(const std::string&) override { return 0; }
  bool ReadOperatDesignation(int Number, std::string& Designation) override {
    if (Number != 5 && Number != 7) return false;
    Designation = "P.0412.2019." + std::to_string(Number);
    return true;
  }
};

// The record number of a parcel or point of a small base (0: none).
std::int32_t FindLotRecord(TDataBase& Base, const std::string& Number) {
  TLotRecord lot;
  for (std::int32_t r = 1; r < 100 && ReadLotRecord(Base.Lots, r, lot); ++r)
    if (lot.Number == Number) return r;
  return 0;
}
std::int32_t FindPointRecord(TDataBase& Base, const std::string& Number) {
  TPointRecord point;
  for (std::int32_t r = 1; r < 100 && ReadPointRecord(Base.Points, r, point); ++r)
    if (point.Number == Number) return r;
  return 0;
}

// Texts written in UTF-8 as the plug-in gets them (code page 1250).
std::vector<std::string> Cp1250(const std::vector<std::string>& Texts) {
  std::vector<std::string> out;
  for (const std::string& t : Texts) out.push_back(platform::Utf8ToCp1250(t));
  return out;
}

// The texts a plug-in was passed since its reset, sorted.
std::vector<std::string> SortedTexts(const std::string& Joined) {
  std::vector<std::string> texts;
  std::size_t from = 0;
  for (std::size_t end; (end = Joined.find('\n', from)) != std::string::npos; from = end + 1)
    texts.push_back(Joined.substr(from, end - from));
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The parcels group gives the texts of its loads what it knows: its
// decimals, the survey-document designations of the view (the main base
// only), the plain area of the ring, the base's control-network classes;
// the user names stay the descriptor's. Parcel 2-1 is stamped with document
// 5, 2-2 with none, 2-3 with 9, which does not read. Isolated points 1-9
// (feature 0), 1-10 (feature 12) and 1-11 (feature 13) are the points a
// layer load filters.
TEST_F(FilterPlugins, TheGroupsLoadGivesTheTextsItsDecimalsDocumentsAreasAndClasses) {
  TFilterDescr* rec = Descr("recfilter.so");
  ASSERT_NE(rec, nullptr);
  rec->Services.UserName = [](std::uint16_t User) { return "Użytkownik " + std::to_string(User); };
  TKnownOperats operats;
  const struct {
    const char* what;
    std::int32_t kind;
    const char* classes;  // osnowy.cnf; null: none
    int decimals;
    std::vector<std::string> lots, points;
  } cases[] = {
      {"main base, classes",
       kLotsMain,
       "; klasy osnowy\n0 3\n12 1\n",
       3,
       {"|[Num]2-1|[Opr]P.0412.2019.5|[CId]Użytkownik 0|[Are]100.000|",
        "|[Num]2-2|[CId]Użytkownik 0|[Are]100.000|", "|[Num]2-3|[CId]Użytkownik 0|[Are]75.000|"},
       {"|[Num]1-10|[Wpx]60.000|[Osn]1|", "|[Num]1-11|[Wpx]70.000|[Osn]0|", "|[Num]1-9|[Wpx]50.000|[Osn]3|"}},
      {"extra base, no classes file",
       kLotsExtra,
       nullptr,
       0,
       {"|[Num]2-1|[CId]Użytkownik 0|[Are]100|", "|[Num]2-2|[CId]Użytkownik 0|[Are]100|",
        "|[Num]2-3|[CId]Użytkownik 0|[Are]75|"},
       {"|[Num]1-10|[Wpx]60|[Osn]0|", "|[Num]1-11|[Wpx]70|[Osn]0|", "|[Num]1-9|[Wpx]50|[Osn]0|"}},
      {"main base, a malformed classes file",
       kLotsMain,
       "0 3\nx 1\n",
       9,  // more than the texts write: 6
       {"|[Num]2-1|[Opr]P.0412.2019.5|[CId]Użytkownik 0|[Are]100.000000|",
        "|[Num]2-2|[CId]Użytkownik 0|[Are]100.000000|", "|[Num]2-3|[CId]Użytkownik 0|[Are]75.000000|"},
       {"|[Num]1-10|[Wpx]60.000000|[Osn]0|", "|[Num]1-11|[Wpx]70.000000|[Osn]0|",
        "|[Num]1-9|[Wpx]50.000000|[Osn]0|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TLotsScene scene([&](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
      // 2-3 gets a fifth corner: the middle of its left side pulled in by
      // 5, a ring of 75 square units.
      const std::int32_t pulled = PutSmallPoint(*Base, "1-12", 25, 5);
      PutSmallPoint(*Base, "1-10", 60, 60, 12);
      PutSmallPoint(*Base, "1-11", 70, 70, 13);
      Base->LockFiles(true);
      const std::pair<const char*, std::uint32_t> documents[] = {{"2-1", 5}, {"2-3", 9}};
      for (const auto& [number, document] : documents) {
        const std::int32_t recNo = FindLotRecord(*Base, number);
        TLotRecord lot;
        EXPECT_TRUE(ReadLotRecord(Base->Lots, recNo, lot)) << number;
        lot.Document = document;
        if (std::string(number) == "2-3") {
          // Points 1-5, 1-7, 1-8, 1-6 by record: insert 1-12 after 1-6.
          std::vector<std::uint32_t> ring = {static_cast<std::uint32_t>(FindPointRecord(*Base, "1-5")),
                                             static_cast<std::uint32_t>(FindPointRecord(*Base, "1-7")),
                                             static_cast<std::uint32_t>(FindPointRecord(*Base, "1-8")),
                                             static_cast<std::uint32_t>(FindPointRecord(*Base, "1-6")),
                                             static_cast<std::uint32_t>(pulled),
                                             static_cast<std::uint32_t>(FindPointRecord(*Base, "1-5"))};
          EXPECT_TRUE(AppendRing(Base->RingFile, ring, lot.RingOffset));
          lot.RingCount = static_cast<std::uint16_t>(ring.size());
          // The new corner belongs to 2-3 (so no load filters it as an
          // isolated point).
          TPointRecord corner;
          EXPECT_TRUE(ReadPointRecord(Base->Points, pulled, corner));
          corner.Links[0] = static_cast<std::uint32_t>(recNo);
          corner.LinkCount = 1;
          EXPECT_TRUE(WritePointRecord(Base->Points, pulled, corner));
        }
        EXPECT_TRUE(WriteLotRecord(Base->Lots, recNo, lot)) << number;
      }
      EXPECT_TRUE(Base->UnlockFiles(true));
      if (c.classes != nullptr) {
        std::ofstream(Base->Directory + "osnowy.cnf", std::ios::binary) << c.classes;
        Base->ReadControlClasses();
      }
      dynamic_cast<TFakeLotsView&>(View).Operats = &operats;
      Config.Decimals = static_cast<std::uint8_t>(c.decimals);
      return std::make_unique<TLotsDB>(std::move(Base), c.kind, "", "ID", View, Config, "Baza", "");
    });
    Control(*rec, "FilterTestReset");
    Control(*rec, "FilterTestSetOpenMask", 0x1u | 0x100u | 0x400u | 0x8000u);
    ASSERT_TRUE(rec->OpenFilter());
    scene.Group->Service().LotFilter = rec;
    scene.Group->LoadInWindow(TRealRect{-100, -100, 100, 100}, nullptr);
    EXPECT_EQ(SortedTexts(Answer(*rec, "FilterTestTexts")), Cp1250(c.lots));
    scene.Group->Service().LotFilter = nullptr;
    scene.Group->UnloadGroup();

    Control(*rec, "FilterTestReset");
    Control(*rec, "FilterTestSetOpenMask", 0x1u | 0x2u | 0x20000u);
    ASSERT_TRUE(rec->OpenFilter());
    scene.Group->Service().PointFilter = rec;
    scene.Group->LoadInWindow(TRealRect{-100, -100, 100, 100}, nullptr);
    EXPECT_EQ(SortedTexts(Answer(*rec, "FilterTestTexts")), Cp1250(c.points));
    scene.Group->Service().PointFilter = nullptr;
  }
  rec->CloseFilter();
}

// The layer marking over a small tree: the catalogue "Działki" with the
// line layer "Drogi" (sublayers 0 and 3) and the text layer "Opisy", and
// the line layer "Luzem" straight under the root. Each element's text
// carries its catalogue, layer, sublayer number and name, the layer kind of
// its sublayer (a text without characters is still on a text layer), the
// thickness class of a line and its survey document.
TEST_F(FilterPlugins, TheLayerMarkingGivesEachElementItsPlaceInTheTree) {
  TFilterDescr* fill = Descr("fillfilter.so");
  ASSERT_NE(fill, nullptr);
  fill->Services.Document = [](std::uint32_t Number, std::string& Designation) {
    Designation = "Op-" + std::to_string(Number);
    return Number != 0;
  };
  // Grp, LNm, SLN, SNm, LTp, TTp, Thk, Opr.
  Control(*fill, "FilterTestSetMask", 0xFFu);

  // A marking that asks the plug-in as the layer marking window does.
  class TPlugInMarking : public TLayerFiltrI {
   public:
    explicit TPlugInMarking(TFilterDescr& Filter) : filter_(Filter) {}
    bool Edit(std::uint32_t& Mask, int& K) override {
      Mask = filter_.GetFilterInfo();
      K = static_cast<int>(kMaskLine | kMaskText);
      return true;
    }
    bool Match(const TLayerFilterRecord& Record, std::uint32_t& Colour) override {
      Colour = 0xFF;
      std::int32_t key = -1;
      return filter_.PassFillFilter(filter_.ElementRecordText(Record), key);
    }
    void Apply() override {}
    using TLayerFiltrI::Apply;
    bool MarkOption() const override { return false; }

   private:
    TFilterDescr& filter_;
  };

  TBazaWarstw root("Widok");
  auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Działki", nullptr, "", "", nullptr);
  TKatalogWarstw* cat = catalogue.get();
  root.AddChild(std::move(catalogue));
  TMainWarstwaHeader lines;
  lines.Kind = 1;
  TMainWarstwaHeader texts;
  texts.Kind = 0;
  auto roads = std::make_unique<TWarstwa>(nullptr, nullptr, lines, "Drogi", nullptr);
  TWarstwa* roadLayer = roads.get();
  cat->AddChild(std::move(roads));
  auto kerbs = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, 3, nullptr);
  kerbs->Name = " 3 Krawężniki";
  TPodwarstwa* kerbSublayer = kerbs.get();
  roadLayer->AddChild(std::move(kerbs));
  auto notes = std::make_unique<TWarstwa>(nullptr, nullptr, texts, "Opisy", nullptr);
  TWarstwa* noteLayer = notes.get();
  cat->AddChild(std::move(notes));
  auto loose = std::make_unique<TWarstwa>(nullptr, nullptr, lines, "Luzem", nullptr);
  TWarstwa* looseLayer = loose.get();
  root.AddChild(std::move(loose));

  auto* thick = new TLiniaSpecjalna({0, 0}, {5, 5}, nullptr, 0);
  thick->Style.Thickness = kThicknessThick;
  thick->SetIdent(5);
  kerbSublayer->AddObject(thick);
  roadLayer->Sublayer(0)->AddObject(new TLinia({1, 1}, {2, 2}));
  auto* note = new TWysKatOdnNapis({10, 10}, "Ab", 2.5, 7, false, 0.0f, {12, 12});
  note->SetIdent(7);
  noteLayer->Sublayer(0)->AddObject(note);
  noteLayer->Sublayer(0)->AddObject(new TWysKatOdnNapis({20, 20}, "", 2.5, 7, false, 0.0f, {22, 22}));
  looseLayer->Sublayer(0)->AddObject(new TLinia({3, 3}, {4, 4}));

  const struct {
    TPodwarstwa* sublayer;
    std::vector<std::string> texts;
  } cases[] = {
      {kerbSublayer, {"|[LEl]T|[Grp]Działki|[LNm]Drogi|[SLN]3|[SNm] 3 Krawężniki|[LTp]0|[Thk]2|[Opr]Op-5|"}},
      {roadLayer->Sublayer(0), {"|[LEl]T|[Grp]Działki|[LNm]Drogi|[SLN]0|[SNm] 0|[LTp]0|[Thk]0|"}},
      {noteLayer->Sublayer(0),
       {"|[LEl]N|[Grp]Działki|[LNm]Opisy|[SLN]0|[SNm] 0|[TTp]3|",
        "|[LEl]N|[Grp]Działki|[LNm]Opisy|[SLN]0|[SNm] 0|[TTp]3|[Opr]Op-7|"}},
      {looseLayer->Sublayer(0), {"|[LEl]T|[Grp]|[LNm]Luzem|[SLN]0|[SNm] 0|[LTp]0|[Thk]0|"}},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.sublayer, nullptr);
    Control(*fill, "FilterTestReset");
    Control(*fill, "FilterTestSetMask", 0xFFu);
    TPlugInMarking marking(*fill);
    ASSERT_TRUE(marking.Start());
    ASSERT_EQ(marking.FieldMask, 0xFFu);
    marking.ApplyFilter(*c.sublayer);
    EXPECT_EQ(SortedTexts(Answer(*fill, "FilterTestTexts")), Cp1250(c.texts)) << c.sublayer->Name;
  }

  // An element tested on its own after the walk is not taken for the last
  // sublayer's: no names, the layer kind of the element.
  TPlugInMarking marking(*fill);
  ASSERT_TRUE(marking.Start());
  marking.ApplyFilter(*kerbSublayer);
  TWysKatOdnNapis alone({0, 0}, "X", 1, 7, false, 0.0f, {0, 0});
  marking.FillRecord(alone);
  EXPECT_TRUE(marking.Record().TextLayer);
  EXPECT_FALSE(marking.Record().LineLayer);
  EXPECT_EQ(marking.Record().LayerName, "");
  EXPECT_EQ(marking.Record().SublayerNumber, 0);
  fill->Services.Document = nullptr;
}

}  // namespace filterdescr_test
