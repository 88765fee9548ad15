// A parcels group over a small base for the tests of the group, its drawing
// and its sublayers, with a fake view that records what the group asks of
// it:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// 2-1 and 2-2 share the segment 1-2 / 1-3, 2-2 and 2-3 the segment 1-5 /
// 1-6. The points lie 10 apart; 1-1 is at (0, 0). Records by number in P
// and L. Nothing is loaded until a test loads (LoadAll) or puts items into
// the group's lists itself (under the group's lock). TChoosingGroup is a
// group whose selection window a test answers.
//
// The test's thread only; the fake view's two answers the redraw thread
// reads are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "platform/gui/app/application.h"
#include "shell/config/config.h"

class TFakeLotsView : public TLotsViewI {
 public:
  std::int32_t ProjectionZone() const override { return Zone; }
  TOperatServiceI* SurveyDocuments() override { return Operats; }
  bool InsertedNumbersShown() const override { return InsertedShown.load(); }
  double ScaleDenominator() const override { return Denominator.load(); }
  void SyncLotDisplayButtons(int Kind) override { Calls.push_back("SyncLotDisplayButtons" + std::to_string(Kind)); }
  void SyncContourButtons(int Kind) override { Calls.push_back("SyncContourButtons" + std::to_string(Kind)); }
  void ExtraLotsState(bool& Shown, bool& Loaded) override {
    Shown = ExtraShown;
    Loaded = ExtraLoaded;
  }
  void ContoursState(bool& Shown, bool& Loaded) override {
    Shown = ContoursShown;
    Loaded = ContoursLoaded;
  }
  TGrupaWarstw* LayerRoot() override { return Root; }
  void QueueRedraw(TWarstwaOgolna* Node) override {
    Redraws.push_back(Node);
    Calls.push_back("QueueRedraw");
  }

  std::int32_t Zone = 2;
  TOperatServiceI* Operats = nullptr;  // the survey documents a main group takes
  std::atomic<bool> InsertedShown{false};
  std::atomic<double> Denominator{1000.0};
  bool ExtraShown = false, ExtraLoaded = false, ContoursShown = false, ContoursLoaded = false;
  TGrupaWarstw* Root = nullptr;
  std::vector<std::string> Calls;
  std::vector<TWarstwaOgolna*> Redraws;
};

struct TLotsScene {
  // The base of the picture above in a scratch folder (Files: names and
  // contents of side files written into the base's folder before the group
  // is made, e.g. "Kody_U.ini").
  explicit TLotsScene(std::int32_t Kind = kLotsMain, const std::map<std::string, std::string>& Files = {}) {
    platform::EnsureApplication();
    auto base = MakeSmallBase(Dir.Path(), 7);
    EXPECT_EQ(base->Error, 0);
    const struct {
      const char* Number;
      double X, Y;
    } points[] = {{"1-1", 0, 0},   {"1-2", 10, 0},  {"1-3", 10, 10}, {"1-4", 0, 10}, {"1-5", 20, 0},
                  {"1-6", 20, 10}, {"1-7", 30, 0},  {"1-8", 30, 10}, {"1-9", 50, 50}};
    for (const auto& p : points) P[p.Number] = PutSmallPoint(*base, p.Number, p.X, p.Y);
    L["2-1"] = PutSmallLot(*base, "2-1", Ring({"1-1", "1-2", "1-3", "1-4", "1-1"}));
    L["2-2"] = PutSmallLot(*base, "2-2", Ring({"1-2", "1-5", "1-6", "1-3", "1-2"}));
    L["2-3"] = PutSmallLot(*base, "2-3", Ring({"1-5", "1-7", "1-8", "1-6", "1-5"}));
    for (const auto& [name, text] : Files) Dir.Put(name, text);
    Group = std::make_unique<TLotsDB>(std::move(base), Kind, "", "ID", View, Config, "Główna baza", "");
  }

  // The scene with its group made by Make (a test's own group class) over
  // the same base, reopened; Make may add records to the base first.
  using TGroupMaker =
      std::function<std::unique_ptr<TLotsDB>(std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config)>;
  explicit TLotsScene(const TGroupMaker& Make) : TLotsScene() {
    Group.reset();
    auto base = std::make_unique<TDataBase>(Dir.Path(), 7, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    EXPECT_EQ(base->Error, 0);
    Group = Make(std::move(base), View, Config);
  }

  std::vector<std::uint32_t> Ring(const std::vector<std::string>& Numbers) const {
    std::vector<std::uint32_t> ring;
    for (const std::string& n : Numbers) ring.push_back(static_cast<std::uint32_t>(P.at(n)));
    return ring;
  }

  // The whole base loaded as the layer tree's load does.
  void LoadAll() { Group->Load(nullptr, nullptr); }

  // The loaded point or parcel of that number (null when not loaded).
  TMPointG* Point(const std::string& Number) const {
    TObjList* list = Group->LoadedPoints();
    for (std::int32_t i = 0; list != nullptr && i < list->Count(); ++i)
      if (list->ItemAs<TMPointG>(i)->Number == Number) return list->ItemAs<TMPointG>(i);
    return nullptr;
  }
  TMLot* Lot(const std::string& Number) const {
    TObjList* list = Group->LoadedLots();
    for (std::int32_t i = 0; list != nullptr && i < list->Count(); ++i)
      if (list->ItemAs<TMLot>(i)->Number == Number) return list->ItemAs<TMLot>(i);
    return nullptr;
  }

  ScratchFolder Dir;
  TConfig Config;
  TFakeLotsView View;
  std::map<std::string, std::int32_t> P;
  std::map<std::string, std::int32_t> L;
  std::unique_ptr<TLotsDB> Group;
};

// A group whose selection window chooses the records a test gives (point
// or parcel records by the service's mode), counts its windows and is
// closed with Answer.
class TChoosingGroup : public TLotsDB {
 public:
  using TLotsDB::TLotsDB;
  int RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn, TCancel* Cancel) override {
    if (Service.Mode == kModeLayer) return TLotsDB::RunSelectionWindow(Service, How, AnalysisOn, Cancel);
    TIntList& chosen = Service.Mode == kModePointChoice ? *ChosenPoints() : *ChosenLots();
    chosen.Clear();
    for (std::int32_t recNo : Choose) chosen.Add(recNo);
    ++Windows;
    return Answer;
  }
  std::vector<std::int32_t> Choose;
  int Answer = platform::mrOk;
  int Windows = 0;
};
