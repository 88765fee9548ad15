// The fills from the databases run from the hatched-areas manager of the
// example set's map view: the sources listed as the view has them, a fill
// that makes nothing, the loaded parcels of three extra bases through the
// test fill plug-in into one set, the main base's, and the objects of the
// two objects databases, all or of one database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/locks/lockmanager.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "fills/install.h"
#include "fills/layers/filledarea.h"
#include "fills/windows/filllots.h"
#include "fills/windows/fillobjects.h"
#include "fills/windows/fillwnd.h"
#include "foundation/containers/objlist.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "interfaces/plugins.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/install.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace filldbview_test {

namespace fs = std::filesystem;
using namespace platform;

class FillDbView : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallFills();
    InstallTopoObjects();
    libs_ = LoadPluginLibraries(TEST_FILTER_PLUGIN_DIR);
    InstallFilterDescrs(libs_.FilterDlls);
    for (TFilterDescr* d : FiltersOfKind(TOLVIKA_FILL_LOTS))
      if (d->Library().Name() == "fillfilter.so") fill_ = d;
    ASSERT_NE(fill_, nullptr);
    Control("FilterTestReset");
  }
  void TearDown() override {
    responder.reset();
    TearDownFrame();
    ReleaseFilterDescrs();
    libs_ = {};
    LastFillSourceIndex() = 0;
    FillDialogMemory() = {};
  }

  template <typename... A>
  void Control(const char* Entry, A... Args) {
    auto* f = reinterpret_cast<void (*)(A...)>(fill_->Library().Library().Symbol(Entry));
    ASSERT_NE(f, nullptr) << Entry;
    f(Args...);
  }
  std::string Calls() {
    auto* f = reinterpret_cast<const char* (*)()>(fill_->Library().Library().Symbol("FilterTestCalls"));
    return f != nullptr ? f() : "?";
  }

  // The manager of the view with Source chosen.
  TFillWnd& Manager(TNTvView& View, const std::string& Source = {}) {
    View.ShowFillWnd();
    TFillWnd* window = FillWindowOf(View);
    EXPECT_NE(window, nullptr);
    if (!Source.empty()) window->Interfaces->SetItemIndex(window->Interfaces->Items().IndexOf(Source));
    return *window;
  }
  static std::vector<std::string> Sources(TFillWnd& Window) {
    std::vector<std::string> r;
    for (int i = 0; i < Window.Interfaces->Items().Count(); ++i) r.push_back(Window.Interfaces->Items()[i]);
    return r;
  }
  static int Loaded(TLotsDB& Group) { return Group.LoadedLots() != nullptr ? Group.LoadedLots()->Count() : 0; }

  TPluginLibraries libs_;
  TFilterDescr* fill_ = nullptr;
  std::unique_ptr<TScriptedResponder> responder = std::make_unique<TScriptedResponder>(Fail);
};

// A set with three extra bases (copies of the main one) and the contours:
// nothing loaded, "(Działki)" fills nothing and says so; everything loaded,
// "(Dodatkowe działki)" for all bases through the fill plug-in asks its
// palette once and puts the parcels of the three into one titled set;
// "(Działki)" without a filter takes the main base's in the dialog's slots.
TEST_F(FillDbView, ParcelSourcesFillTheLoadedParcelsOfTheirBases) {
  for (const char* dir : {"extra1", "extra2", "extra3"}) {
    fs::copy("dzialki", dir, fs::copy_options::recursive);
    fs::remove(fs::path(dir) / std::string(kLockFileName));
  }
  WriteSet("Zestaw", {{"Dzialki", "dzialki\\,,EGIB-0012,Ewidencja\\NUMERY"},
                      {"Dodatkowe dzialki1", "extra1\\,,Pierwsza"},
                      {"Dodatkowe dzialki2", "extra2\\,,Druga"},
                      {"Dodatkowe dzialki3", "extra3\\,,Trzecia"},
                      {"Kontury klasyfikacyjne1", "kontury\\,,Kontury A,,"}});
  TNMDIChild* document = Open("Zestaw");
  ASSERT_NE(document, nullptr);
  TNTvView& view = ViewOf(*document);
  ASSERT_EQ(view.ExtraBases().size(), 3u);
  TFillWnd& manager = Manager(view, kFillSourceLots);
  EXPECT_EQ(Sources(manager), (std::vector<std::string>{"[Szrafury]", "[Pusta szrafura]", "(Działki)",
                                                        "(Dodatkowe działki)", "(Kontury klasyfikacyjne)"}));

  responder->AnswerForm([](TForm& Form) { Form.SetModalResult(mrOk); }, "Szrafura działek");
  responder->AnswerMessageBox(IDOK);
  const std::size_t rows = manager.Rows().size();
  manager.AddClick();
  ASSERT_EQ(responder->Shown().size(), 2u);
  EXPECT_EQ(responder->Shown()[1].text, "Nie zaszrafurowano żadnego obszaru");
  EXPECT_EQ(manager.Rows().size(), rows);

  view.LoadLotsInArea(RealRect(-1e9, -1e9, 1e9, 1e9), false);
  int extraLoaded = 0;
  for (const TExtraLotsDB& base : view.ExtraBases()) extraLoaded += Loaded(*base.Group);
  ASSERT_GT(extraLoaded, 0);
  Control("FilterTestSetOpenMask", std::uint32_t{1});
  Control("FilterTestLegend", std::int32_t{2}, std::int32_t{2}, std::uint32_t{300});
  responder->AnswerForm(
      [](TForm& Form) {
        auto& d = dynamic_cast<TFillExtraLots&>(Form);
        EXPECT_TRUE(d.FillAll->Checked());
        d.Part.Filters->SetItemIndex(d.Part.Filters->Items().IndexOf("Wypełnienie testowe"));
        d.Part.Title->SetText("Trzy bazy");
        d.Part.BitBtn1->Click();
      },
      "Szrafura dodatkowych działek");
  manager.Interfaces->SetItemIndex(manager.Interfaces->Items().IndexOf(kFillSourceExtraLots));
  manager.AddClick();
  const std::string calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), 'F'), 1) << calls;
  EXPECT_TRUE(calls.ends_with('E')) << calls;
  TFilledArea* set = manager.Selected();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Title, "Trzy bazy");
  EXPECT_EQ(static_cast<int>(set->Polygons.size()), extraLoaded);
  EXPECT_EQ(set->ColourSlots[300].Colour, 0x100);
  EXPECT_EQ(set->ColourSlots[300].Description, "opis");
  EXPECT_EQ(set->ColourSlots[7].Colour, std::int32_t(StdColor(7)));
  for (const auto& p : set->Polygons) {
    EXPECT_EQ(p->ColourSlot, 7);
    EXPECT_EQ(p->StyleSlot, 2);
  }
  EXPECT_TRUE(manager.NeedsRedraw());

  // The main base without a filter: the dialog's colour and style.
  view.MainGroup()->LoadAreaPicked(RealRect(-1e9, -1e9, 1e9, 1e9));
  ASSERT_GT(Loaded(*view.MainGroup()), 0);
  responder->AnswerForm(
      [](TForm& Form) {
        auto& d = dynamic_cast<TFillLots&>(Form);
        d.Part.Filters->SetItemIndex(0);
        d.Part.BitBtn1->Click();
      },
      "Szrafura działek");
  manager.Interfaces->SetItemIndex(manager.Interfaces->Items().IndexOf(kFillSourceLots));
  manager.AddClick();
  set = manager.Selected();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Title, "(Działki)");
  EXPECT_EQ(static_cast<int>(set->Polygons.size()), Loaded(*view.MainGroup()));
  EXPECT_EQ(set->ColourSlots[1000].Colour, 0x0000FF);
  EXPECT_EQ(set->StyleSlots[31], 1);
  ASSERT_FALSE(set->Polygons.empty());
  EXPECT_EQ(set->Polygons[0]->ColourSlot, 1000);
  EXPECT_EQ(set->Polygons[0]->Description.rfind("0012-", 0), 0u);
}

// "(Obiekty)" appears once the objects databases open; empty entries take
// every object of both databases with an outline, a database name only its
// own.
TEST_F(FillDbView, TheObjectsSourceTakesEveryDatabaseOrTheOneNamed) {
  TNMDIChild* document = OpenExample();
  ASSERT_NE(document, nullptr);
  TNTvView& view = ViewOf(*document);
  TFillWnd& manager = Manager(view);
  EXPECT_EQ(manager.Interfaces->Items().IndexOf(kFillSourceObjects), -1);
  // The toolbar's button opening the objects databases (F6).
  TToolbarButton* open = frame->ObjectButton(1);
  ASSERT_NE(open, nullptr);
  open->SetDown(true);
  frame->ButtonClick(*open);
  ASSERT_TRUE(view.Objects().DatabasesOpen());
  ASSERT_NE(manager.Interfaces->Items().IndexOf(kFillSourceObjects), -1);

  auto fill = [&](const std::string& Name) -> TFilledArea* {
    responder->AnswerForm(
        [Name](TForm& Form) {
          auto& d = dynamic_cast<TFillObjects&>(Form);
          d.Names->SetText(Name);
          d.Codes->SetText("");
          d.Types->SetText("");
          d.ID->SetText("");
          d.OkBtn->Click();
        },
        "Szrafura obiektów");
    manager.Interfaces->SetItemIndex(manager.Interfaces->Items().IndexOf(kFillSourceObjects));
    const std::size_t shown = responder->Shown().size();
    manager.AddClick();
    EXPECT_EQ(responder->Shown().size(), shown + 1) << "no message";
    return manager.Selected();
  };
  std::vector<std::string> all;
  if (TFilledArea* set = fill("")) {
    for (const auto& p : set->Polygons) all.push_back(p->Description);
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"BUDYNEK\x01" "1", "STAW\x01" "1", "ZBIORNIK\x01" "2"}));
  TFilledArea* ewidencja = fill("Ewidencja");
  ASSERT_NE(ewidencja, nullptr);
  ASSERT_EQ(ewidencja->Polygons.size(), 1u);
  EXPECT_EQ(ewidencja->Polygons[0]->Description, "BUDYNEK\x01" "1");
}

}  // namespace filldbview_test
