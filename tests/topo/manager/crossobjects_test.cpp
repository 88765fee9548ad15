// The base intersection over the area objects of the example set, read
// through the provider the objects install at start: the containers of the
// document's main group (its databases, codes and base types, opened and
// closed again), the object choice offered in the intersection's window,
// and the parcels intersected with the houses of "Ewidencja" and the water
// areas of "Sytuacja", each parcel's parts summing to its area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/geometry/polygon.h"
#include "parcels/intersection/crossbases.h"
#include "parcels/intersection/crosscompute.h"
#include "parcels/intersection/crosswnd.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/controls_menus.h"
#include "topo/database/objectdb.h"
#include "topo/install.h"
#include "topo/manager/crossobjects.h"
#include "topo/manager/objects.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace crossobjects_test {

using namespace platform;

// A run's window that lets it go on and fails the test on any message.
class QuietProgress : public TCrossProgress {
 public:
  void SetBarRange(int, std::int64_t) override {}
  void SetBarPosition(int, std::int64_t) override {}
  void ShowBar(int, bool) override {}
  void ShowDivisionLabel(bool) override {}
  void SetPassLabel(const std::string&) override {}
  void ShowObjectsLabel(bool) override {}
  bool Poll() override { return false; }
  void ShowError(const std::string& Text) override { ADD_FAILURE() << Text; }
  bool Ask(const std::string& Question) override {
    ADD_FAILURE() << Question;
    return false;
  }
  void ShowReport(const std::string& FileName) override { ADD_FAILURE() << FileName; }
};

class CrossObjectsTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallTopoObjects();
    window = OpenExample();
    ASSERT_NE(window, nullptr);
    group = ViewOf(*window).MainGroup();
    ASSERT_NE(group, nullptr);
    manager = dynamic_cast<TObjects*>(&ViewOf(*window).Objects());
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    TLotsDB::SetCrossWindows({});
    SetCrossObjectsProvider({});
    TearDownFrame();
  }

  // The open database of the catalogue Name as the intersection sees it.
  TCrossObjectsDatabase* Named(TCrossObjects& Objects, const std::string& Name) {
    for (TCrossObjectsDatabase* database : Objects.Databases())
      if (database->Name() == Name) return database;
    return nullptr;
  }

  // Every parcel of the main base by record number.
  std::vector<std::int32_t> AllParcels() {
    std::vector<std::int32_t> recNos;
    TLotClass lot;
    if (!group->LotsService().FirstLot(lot)) return recNos;
    for (int guard = 0; guard < 100000; ++guard) {
      recNos.push_back(lot.RecNo);
      const std::string number = lot.Rec.Number;
      if (!group->LotsService().StepLot(number, 1, lot) || lot.Rec.Number == number) break;
    }
    return recNos;
  }

  // One run over every parcel with Base; the result lines as (parcel,
  // part, area).
  struct Part {
    std::string Parcel, Name;
    double Area = 0;
  };
  std::vector<Part> Intersect(std::unique_ptr<TORekBaz> Base, std::vector<std::string>& Report) {
    TLotsDB::TCrossBaseList list;
    list.push_back(std::move(Base));
    TCrossMain main;
    main.Base = &group->Base();
    main.Lots = &group->LotsService();
    main.LotRecNos = AllParcels();
    main.Zone = 0;
    main.Decimals = 2;
    QuietProgress progress;
    TCrossCompute compute(progress, main, list, 2, false, 3);
    const std::string output = scratch_ / "PrzBaz.txt";
    const std::string report = scratch_ / "Raport.txt";
    compute.Run(output, report);
    EXPECT_FALSE(compute.ErrorsFound());
    Report.clear();
    for (const std::string& line : RawLines(report)) Report.push_back(Cp1250ToUtf8(line));
    std::vector<Part> parts;
    for (const std::string& raw : RawLines(output)) {
      EXPECT_GT(raw.size(), 50u) << raw;
      if (raw.size() <= 50) continue;
      Part part;
      part.Parcel = Trimmed(Cp1250ToUtf8(raw.substr(0, 25)));
      part.Name = Trimmed(Cp1250ToUtf8(raw.substr(25, 25)));
      part.Area = std::stod(raw.substr(50));
      parts.push_back(part);
    }
    return parts;
  }

  // The lines of a file the run wrote (CR LF ends), in code page 1250.
  static std::vector<std::string> RawLines(const std::string& File) {
    std::vector<std::string> lines;
    const std::string text = ScratchFolder::Get(File);
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find("\r\n", from);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(from, end - from));
      from = end + 2;
    }
    return lines;
  }

  static std::string Trimmed(const std::string& Text) {
    const std::size_t first = Text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
  }

  // Each parcel's parts add up to its area, to the rounding of the run's
  // two decimals in each part, and every parcel has parts.
  void ExpectPartsMakeEachParcel(const std::vector<Part>& Parts) {
    std::map<std::string, double> sums;
    std::map<std::string, int> counts;
    for (const Part& p : Parts) {
      sums[p.Parcel] += p.Area;
      ++counts[p.Parcel];
    }
    const std::vector<std::int32_t> recNos = AllParcels();
    EXPECT_EQ(sums.size(), recNos.size());
    for (const std::int32_t recNo : recNos) {
      TLotRecord lot;
      ASSERT_TRUE(group->LotsService().ReadLot(recNo, lot));
      double area = 0, corrected = 0;
      ASSERT_TRUE(group->LotsService().LotArea(lot, area, corrected)) << lot.Number;
      EXPECT_NEAR(sums[lot.Number], area, 0.01 * counts[lot.Number]) << lot.Number;
    }
  }

  TNMDIChild* window = nullptr;
  TLotsDB* group = nullptr;
  TObjects* manager = nullptr;
};

TEST_F(CrossObjectsTest, TheGroupsViewGivesItsDatabasesWithTheirCodesAndTypes) {
  TCrossObjects* objects = CrossObjectsOf(*group);
  ASSERT_NE(objects, nullptr);
  EXPECT_FALSE(objects->DatabasesOpen());
  EXPECT_TRUE(objects->Databases().empty());
  ASSERT_TRUE(objects->OpenDatabases());
  EXPECT_TRUE(manager->Opened);
  const std::vector<TCrossObjectsDatabase*> databases = objects->Databases();
  ASSERT_EQ(databases.size(), 2u);
  EXPECT_EQ(databases[0]->Name(), "Ewidencja");
  EXPECT_EQ(databases[1]->Name(), "Sytuacja");
  EXPECT_EQ(objects->Databases(), databases) << "the same wrappers while the databases stay open";
  EXPECT_EQ(databases[0]->Codes(), (std::vector<std::string>{"BUDYNEK", "BUDGOSP"}));
  EXPECT_EQ(databases[0]->BaseTypes(), std::vector<std::string>{"BUD"}) << "BUD of both codes, once";
  const std::vector<std::string> water = databases[1]->BaseTypes();
  EXPECT_NE(std::find(water.begin(), water.end(), "WOD"), water.end());
  EXPECT_EQ(std::find(water.begin(), water.end(), "~"), water.end());

  // The chooser's type list follows its database name.
  auto chooser = MakeForm<TComputeObj>(*objects);
  std::vector<std::string> all = water;
  all.push_back("BUD");
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  EXPECT_EQ(chooser->Types->Items().ToVector(), all);
  chooser->Names->SetFocus();
  chooser->Names->SendText("ewidencja");
  EXPECT_EQ(chooser->Names->Text(), "Ewidencja");
  EXPECT_EQ(chooser->Types->Items().ToVector(), std::vector<std::string>{"BUD"});
  EXPECT_EQ(chooser->Codes->Items().ToVector(), (std::vector<std::string>{"BUDGOSP", "BUDYNEK"}));
  chooser.reset();

  objects->CloseDatabases();
  EXPECT_FALSE(objects->DatabasesOpen());
  EXPECT_FALSE(manager->Opened);
  EXPECT_TRUE(objects->Databases().empty());
  // Another group's view has no objects.
  EXPECT_EQ(CrossObjectsOf(*group), objects);
}

TEST_F(CrossObjectsTest, TheCommandOffersTheObjectChoiceAndClosesTheDatabasesItOpened) {
  TLotsDB::SetCrossWindows(CrossWindowHooks());
  TMenuItem* item = window->Item("CrossCompute");
  ASSERT_NE(item, nullptr);
  std::vector<std::string> listed;
  bool openMeanwhile = false;
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TComputeBase&>(f);
        EXPECT_TRUE(w.Button2->Visible());
        w.Button2->Click();
        openMeanwhile = manager->Opened;
        listed = w.List->Items().ToVector();
        w.CancelBtn->Click();
      },
      "Obliczanie przecięcia");
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TComputeObj&>(f);
        w.Names->SetText("Ewidencja");
        w.Codes->SetText("budynek");
        w.Types->SetText("bud");
        w.OkBtn->Click();
      },
      "Wybór wg kodu obiektu");
  item->Click();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(openMeanwhile);
  EXPECT_EQ(listed, std::vector<std::string>{"Ewidencja: BUDYNEK BUD "});
  EXPECT_FALSE(manager->Opened) << "closed again as before the command";
}

TEST_F(CrossObjectsTest, ParcelsIntersectedWithAreaObjectsKeepTheirAreas) {
  TCrossObjects* objects = CrossObjectsOf(*group);
  ASSERT_NE(objects, nullptr);
  ASSERT_TRUE(objects->OpenDatabases());
  TCrossObjectsDatabase* ewidencja = Named(*objects, "Ewidencja");
  TCrossObjectsDatabase* sytuacja = Named(*objects, "Sytuacja");
  ASSERT_NE(ewidencja, nullptr);
  ASSERT_NE(sytuacja, nullptr);

  // The house by its code: its parts, wherever they fall, make its own
  // area.
  {
    auto base = std::make_unique<TORekBaz>();
    base->Database = ewidencja;
    base->Code = "BUDYNEK";
    base->Empty = "bez_budynku";
    std::vector<std::string> report;
    const std::vector<Part> parts = Intersect(std::move(base), report);
    EXPECT_EQ(report, std::vector<std::string>{"Nie wykryto niezgodności sumy powierzchni"});
    ExpectPartsMakeEachParcel(parts);
    double house = 0;
    int pieces = 0;
    for (const Part& p : parts) {
      if (p.Name != "1") continue;
      house += p.Area;
      ++pieces;
    }
    ASSERT_GT(pieces, 0) << "the house lies on the parcels";
    TObjectDatabase& database = static_cast<TObjectsCrossDatabase*>(ewidencja)->Database();
    std::int32_t number = -1;
    database.SelectObjects("BUDYNEK", "", "1", false, false, [&](std::int32_t N) { number = N; });
    ASSERT_GE(number, 0);
    TObjectRecord record;
    TRealPointsList outline;
    ASSERT_TRUE(database.GetObjectElements(number, record, false, outline));
    double perimeter = 0, area = 0;
    ASSERT_TRUE(database.ComputeAreaAndPerimeter(number, &outline, perimeter, area));
    EXPECT_NEAR(house, area, 0.01 * pieces);
  }

  // The water areas by base type alone, named by their depth (attribute 1).
  {
    auto base = std::make_unique<TORekBaz>();
    base->Database = sytuacja;
    base->ObjType = "WOD";
    base->Empty = "sucho";
    base->ExitKind = 1;
    std::vector<std::string> report;
    const std::vector<Part> parts = Intersect(std::move(base), report);
    ExpectPartsMakeEachParcel(parts);
    bool pond = false;
    for (const Part& p : parts) {
      EXPECT_TRUE(p.Name == "sucho" || p.Name == "1.50" || p.Name == "3") << p.Name;
      pond = pond || p.Name == "1.50";
    }
    EXPECT_TRUE(pond) << "the pond lies on the parcels";
  }
}

}  // namespace crossobjects_test
