// The filter plug-in descriptors over the test plug-ins
// (tests/cadastre/filters/helpers/filterplugins/): what is loaded from the
// folder, the entry points and the checks of the plug-ins' answers, and
// parcels and points loaded through a record filter.
#include "cadastre/filters/filterdescr.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/load/selwindow.h"
#include "cadbase/loading/dataservice.h"
#include "common/fail.h"
#include "cadastre/group/lots_fixture.h"
#include "interfaces/plugins.h"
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
  EXPECT_EQ(libraries, (std::vector<std::string>{"fillfilter.so", "nofill.so", "recfilter.so"}));
  // nofill.so declares a fill kind without the fill entries: not loaded.
  std::vector<std::string> names;
  for (const auto& d : FilterDescrs()) names.push_back(d->Library().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"fillfilter.so", "recfilter.so"}));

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

}  // namespace filterdescr_test
