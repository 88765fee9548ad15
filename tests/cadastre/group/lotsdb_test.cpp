// The parcels group: its children by kind, colours and line styles from the
// settings, its extent, walks that load once, the load error messages, the
// images of the layer panel and the display options the toolbars set.
#include "cadastre/group/lotsdb.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/sublayer.h"
#include "cadbase/loading/dataservice.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/treehost.h"
#include "platform/gui/app/responder.h"
#include "shell/remote/batchfile.h"
#include "platform/gui/forms/dialogs.h"

namespace {

struct TChild {
  std::string Name;
  int Kind;
  std::string SortName;
};

std::vector<TChild> Children(const TLotsDB& G) {
  std::vector<TChild> out;
  for (int i = 0; i < G.GetCount(); ++i) {
    auto* s = dynamic_cast<TLotSubLayer*>(G.GetItem(i));
    if (s == nullptr) {
      ADD_FAILURE() << "child " << i << " is not a parcel sublayer";
      continue;
    }
    out.push_back({s->Name, s->Kind(), s->GetSortName()});
  }
  return out;
}

TEST(LotsGroupCreation, ChildrenKindAndSortNameByGroupKind) {
  // "Zastąp /" in code page 1250, as the file is read.
  const std::string codes = "[Ustawienia]\nZast\xB9p /=\"_\"\n[Kontury klasyfikacyjne]\nR=I,II\n";
  const struct {
    std::int32_t Kind;
    bool WithCodes;
    std::int32_t Expected;
    std::vector<std::string> Names;  // in the tree's order
    std::string SortName;
  } cases[] = {
      {kLotsMain, false, kLotsMain,
       {"Połączenia", "Numery działek", "Punkty", "Punkty stabilizowane", "Numery punktów", "Numery punktów osnowy"},
       "1"},
      {kLotsMain, true, kLotsMainWithCodes,
       {"Połączenia", "Numery konturów", "Punkty", "Punkty stabilizowane", "Numery punktów", "Numery punktów osnowy"},
       "1"},
      {kLotsExtra, true, kLotsExtra,
       {"Połączenia", "Numery działek", "Punkty", "Punkty stabilizowane", "Numery punktów", "Numery punktów osnowy"},
       "Główna baza"},
      {kLotsContours, false, kLotsContours, {"Połączenia", "Numery konturów", "Punkty", "Numery punktów"},
       "Główna baza"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Kind << (c.WithCodes ? " with Kody_U.ini" : ""));
    std::map<std::string, std::string> files;
    if (c.WithCodes) files["Kody_U.ini"] = codes;
    TLotsScene scene(c.Kind, files);
    TLotsDB& g = *scene.Group;
    EXPECT_EQ(g.Kind(), c.Expected);
    EXPECT_EQ(g.GetSortName(), c.SortName);
    std::vector<std::string> names;
    for (const TChild& child : Children(g)) names.push_back(child.Name);
    EXPECT_EQ(names, c.Names);
    // Sort names 1 to 6 by sublayer kind keep the tree's order.
    for (const TChild& child : Children(g)) {
      const char* sorts[] = {"3", "4", "5", "6", "1", "2"};
      EXPECT_EQ(child.SortName, sorts[child.Kind]) << child.Name;
    }
    if (c.Expected == kLotsMainWithCodes) {
      EXPECT_EQ(g.LandCodes(), (std::vector<std::string>{"RI", "RII"}));
      EXPECT_EQ(g.SlashReplacement(), U'_');
    } else {
      EXPECT_TRUE(g.LandCodes().empty());
    }
    // The default shown flags: points, stabilised points and connections.
    EXPECT_EQ((std::vector<bool>{g.Shown(0), g.Shown(1), g.Shown(2), g.Shown(3), g.Shown(4), g.Shown(5)}),
              (std::vector<bool>{true, true, false, false, true, false}));
  }
}

TEST(LotsGroupCreation, ColourSlotsAndLineStyleFollowTheKindsSettings) {
  TLotsScene main(kLotsMain);
  TLotsScene contours(kLotsContours);
  TLotsScene extra(kLotsExtra);
  for (TLotsScene* s : {&main, &contours, &extra}) {
    TConfig& c = s->Config;
    c.ConnectionColour = 0x000001;
    c.PointColour = 0x000002;
    c.PointNumberColour = 0x000003;
    c.ParcelNumberColour = 0x000004;
    c.ContourConnectionColour = 0x000011;
    c.ContourPointColour = 0x000012;
    c.ContourPointNumberColour = 0x000013;
    c.ContourNumberColour = 0x000014;
    c.ExtraConnectionColour = 0x000021;
    c.ExtraPointColour = 0x000022;
    c.ExtraPointNumberColour = 0x000023;
    c.ExtraParcelNumberColour = 0x000024;
    c.ParcelLine.Name = "GDE";
    c.ContourLine.Name = "GUZ";
    c.ExtraParcelLine.Name = "EXT";
    c.ItalicNumbers = true;
    s->Group->ApplyConfig();
  }
  auto slots = [](const TLotsDB& G) {
    return std::vector<std::uint32_t>{G.SlotColour(kSlotConnections), G.SlotColour(kSlotPoints),
                                      G.SlotColour(kSlotPointNumbers), G.SlotColour(kSlotLotNumbers)};
  };
  EXPECT_EQ(slots(*main.Group), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(slots(*contours.Group), (std::vector<std::uint32_t>{0x11, 0x12, 0x13, 0x14}));
  EXPECT_EQ(slots(*extra.Group), (std::vector<std::uint32_t>{0x21, 0x22, 0x23, 0x24}));
  EXPECT_EQ(main.Group->LineStyleName(), "GDE");
  EXPECT_EQ(contours.Group->LineStyleName(), "GUZ");
  EXPECT_EQ(extra.Group->LineStyleName(), "EXT");
  EXPECT_TRUE(main.Group->Italic(kItalicLotNumbers));
  EXPECT_TRUE(main.Group->Italic(kItalicControlNumbers));
  // Each group has a colour table of its own: the four slots are entries of
  // the free range, the same entries as at creation.
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(main.Group->SlotEntry(slot), main.Group->InitialSlotEntry(slot));
}

TEST(LotsGroupExtent, NothingPointsOnlyAndParcelsNotRemoved) {
  TLotsScene scene;
  TLotsDB& g = *scene.Group;
  EXPECT_EQ(g.GetObszar(), (TRealRect{0, 0, 0, 0}));
  EXPECT_FALSE(g.IsLoaded());
  scene.LoadAll();
  ASSERT_EQ(g.GetLoadError(), 0);
  ASSERT_TRUE(g.IsLoaded());
  // The selection window's "load everything" notes that points were loaded
  // on their own (the isolated 1-9 among them): the points' extent.
  EXPECT_EQ(g.GetObszar(), (TRealRect{0, 0, 50, 50}));
  // Otherwise the union of the loaded parcels.
  g.SetPointsLoadedSingly(false);
  EXPECT_EQ(g.GetObszar(), (TRealRect{0, 0, 30, 10}));
  // Parcels in states 2 (new) and 4 do not count.
  {
    std::unique_lock lock(g.Lock());
    scene.Lot("2-3")->State = 2;
    scene.Lot("2-1")->State = 4;
  }
  EXPECT_EQ(g.GetObszar(), (TRealRect{10, 0, 20, 10}));
  // A control network read: the points' extent again.
  g.SetControlNetworkRead(true);
  EXPECT_EQ(g.GetObszar(), (TRealRect{0, 0, 50, 50}));
}

// A walk that visits the group and every sublayer loads the base once, and
// a second walk again once.
class TCountingLots : public TLotsDB {
 public:
  using TLotsDB::TLotsDB;
  int RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn, TCancel* Cancel) override {
    Hows.push_back(How);
    return TLotsDB::RunSelectionWindow(Service, How, AnalysisOn, Cancel);
  }
  std::vector<int> Hows;
};

class TLoadEveryNode : public TUpdateWarstwa {
 public:
  explicit TLoadEveryNode(bool Unload) : TUpdateWarstwa(0), unload_(Unload) {}
  void Update(TWarstwaOgolna& Node) override {
    auto visit = [&](TWarstwaOgolna& N) { unload_ ? N.Unload() : N.Load(nullptr, nullptr); };
    visit(Node);
    if (auto* g = dynamic_cast<TGrupaWarstw*>(&Node))
      for (int i = 0; i < g->GetCount(); ++i) visit(*g->GetItem(i));
  }

 private:
  bool unload_;
};

TEST(LotsGroupWalks, AWalkOverTheGroupAndItsSublayersLoadsOnce) {
  TLotsScene scene;
  // The scene's base opened again under a group that counts its loads.
  scene.Group.reset();
  auto counting = std::make_unique<TCountingLots>(
      std::make_unique<TDataBase>(scene.Dir.Path(), 7, true, true, true, kDefaultLotNumberFormat,
                                  kDefaultPointNumberFormat),
      kLotsMain, "", "", scene.View, scene.Config, "Główna baza", "");
  ASSERT_EQ(counting->GetLoadError(), 0);
  TCountingLots& g = *counting;
  for (int round = 0; round < 2; ++round) {
    TLoadEveryNode load(false);
    g.Walk(load);
  }
  EXPECT_EQ(g.Hows, (std::vector<int>{kHowLoadAll, kHowLoadAll}));
  g.Hows.clear();
  TLoadEveryNode unload(true);
  g.Walk(unload);
  EXPECT_EQ(g.Hows, (std::vector<int>{kHowRemoveAll}));
  // Outside a walk every call runs.
  g.Hows.clear();
  g.Load(nullptr, nullptr);
  g.GetItem(0)->Load(nullptr, nullptr);
  EXPECT_EQ(g.Hows.size(), 2u);
}

TEST(LotsGroupWalks, AWalkLoadsTheWholeBaseAndUnloadsIt) {
  TLotsScene scene;
  TLotsDB& g = *scene.Group;
  TLoadEveryNode load(false);
  g.Walk(load);
  ASSERT_EQ(g.GetLoadError(), 0);
  EXPECT_EQ(g.LoadedLots()->Count(), 3);
  EXPECT_EQ(g.LoadedPoints()->Count(), 9);
  EXPECT_EQ(g.LoadedConnections()->Count(), 10);
  TLoadEveryNode unload(true);
  g.Walk(unload);
  EXPECT_EQ(g.LoadedLots()->Count(), 0);
  EXPECT_EQ(g.LoadedPoints()->Count(), 0);
  EXPECT_EQ(g.GetObszar(), (TRealRect{0, 0, 0, 0}));
}

TEST(LotsGroupMessages, EveryLoadErrorCodeHasItsMessage) {
  const unsigned stop = platform::MB_OK | platform::MB_ICONERROR;
  const struct {
    std::int32_t Code;
    std::string Text, Caption;
    unsigned Flags;
  } rows[] = {
      {kLoadErrTableFull, "Tablica połączeń została zapełniona", "Błąd", stop},
      {kLoadErrMemory, "Brak pamięci", "", platform::MB_OK},
      {kLoadErrDisk, "Nieudana operacja dyskowa", "Błąd", stop},
      {kLoadErrRing, "Błąd podczas odczytu połączeń dla działki: 12/3", "Błąd", stop},
      {kLoadErrRecord,
       "Błąd podczas odczytu działek lub punktów, spowodowany prawdopodobnie częściowym zniszczeniem plików "
       "indeksowych lub plików z danymi",
       "Błąd", stop},
      {-5, "", "Błąd", stop},
  };
  TLotsScene scene;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  for (const auto& r : rows) {
    scene.Group->Service().ErrorCode = r.Code;
    scene.Group->Service().LastMessage = "12/3";
    responder.AnswerMessageBox(platform::IDOK);
    scene.Group->ReportLoadError();
  }
  ASSERT_EQ(responder.Shown().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].Code);
    EXPECT_EQ(responder.Shown()[i].text, rows[i].Text);
    EXPECT_EQ(responder.Shown()[i].caption, rows[i].Caption);
    EXPECT_EQ(responder.Shown()[i].flags, rows[i].Flags);
  }
}

TEST(LotsGroupPanel, ImagesByVisibilityLoadAndKind) {
  const struct {
    bool Visible, Loaded, Main;
    int Image;
  } rows[] = {{true, true, true, 12},   {true, true, false, 16},  {true, false, true, 11},
              {true, false, false, 15}, {false, true, true, 14},  {false, true, false, 14},
              {false, false, true, 13}, {false, false, false, 13}};
  for (const auto& r : rows) EXPECT_EQ(LotsImageIndex(r.Visible, r.Loaded, r.Main), r.Image);

  TLotsScene scene(kLotsContours);
  TLotsDB& g = *scene.Group;
  EXPECT_EQ(g.GetImageIndex(), 15);
  for (int k = 0; k < 6; ++k) g.SetShown(k, false);
  EXPECT_FALSE(g.IsVisible());
  EXPECT_EQ(g.GetImageIndex(), 13);
  TLayerInfo info;
  g.ShowInfo(info);
  EXPECT_TRUE(info.TransformEnabled);
}

TEST(LotsGroupOptions, TheToolbarsOptionsAndNumberForms) {
  TLotsScene scene;
  TLotsDBI& base = *scene.Group;
  EXPECT_EQ(base.Kind(), TLotsDBI::kMainBase);
  base.SetOption(TLotsDBI::kPointNumbers, true);
  base.SetOption(TLotsDBI::kConnections, false);
  base.SetOption(9, true);  // ignored
  EXPECT_TRUE(base.Option(TLotsDBI::kPointNumbers));
  EXPECT_FALSE(base.Option(TLotsDBI::kConnections));
  EXPECT_FALSE(base.Option(9));
  base.SetPointNumberForm(TLotsDBI::kProperPart);
  base.SetLotNumberForm(TLotsDBI::kDesignation);
  EXPECT_EQ(base.PointNumberForm(), TLotsDBI::kProperPart);
  EXPECT_EQ(base.LotNumberForm(), TLotsDBI::kDesignation);
  EXPECT_EQ(scene.Group->PointMode(), 1);
  EXPECT_EQ(scene.Group->LotMode(), 3);
  // Redraw marks the group changed in the layer tree; the picture is the
  // caller's to redraw.
  scene.View.Calls.clear();
  base.Redraw();
  EXPECT_TRUE(scene.View.Calls.empty());
}

TEST(LotsGroupFiles, NamedWindowsFromTheBaseFolder) {
  TLotsScene none;
  EXPECT_FALSE(none.Group->NamedWindows().has_value());
  TLotsScene scene(kLotsMain, {{"okno.inf", "A 1 2 3\nB 10 20 0 5\n"}});
  ASSERT_TRUE(scene.Group->NamedWindows().has_value());
  const auto& windows = *scene.Group->NamedWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].Name, "B");
}

}  // namespace

namespace {

// The number text layer is found by "catalogue\layer" (or "/"), the
// catalogue's name without regard to case, Polish letters included, and
// only among text layers.
TEST(LotsGroupFiles, TheNumberTextLayerByCatalogueAndName) {
  platform::EnsureApplication();
  TBazaWarstw root("Widok");
  auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Działki", nullptr, "", "", nullptr);
  TKatalogWarstw* cat = catalogue.get();
  root.AddChild(std::move(catalogue));
  TMainWarstwaHeader text;
  text.Kind = 0;
  auto numbers = std::make_unique<TWarstwa>(nullptr, nullptr, text, "Numery", nullptr);
  TWarstwa* layer = numbers.get();
  cat->AddChild(std::move(numbers));
  TMainWarstwaHeader lines;
  lines.Kind = 1;
  cat->AddChild(std::make_unique<TWarstwa>(nullptr, nullptr, lines, "Linie", nullptr));

  EXPECT_EQ(TLotsDB::FindTextLayer(&root, "DZIAŁKI\\Numery", kMaskText), layer);
  EXPECT_EQ(TLotsDB::FindTextLayer(&root, "działki/Numery", kMaskText), layer);
  EXPECT_EQ(TLotsDB::FindTextLayer(&root, "Działki\\numery", kMaskText), nullptr);  // the layer's case counts
  EXPECT_EQ(TLotsDB::FindTextLayer(&root, "Działki\\Linie", kMaskText), nullptr);
  EXPECT_EQ(TLotsDB::FindTextLayer(&root, "Numery", kMaskText), nullptr);
  EXPECT_EQ(TLotsDB::FindTextLayer(nullptr, "Działki\\Numery", kMaskText), nullptr);
}

}  // namespace

// The colour entries newly loaded items get are the loading service's own:
// a colour chosen in the selection window changes them, never the entries
// the group was made with, which stay the defaults the sublayers go back to.
TEST(LotsGroupCreation, AChosenLoadColourLeavesTheDefaultsAlone) {
  TLotsScene main(kLotsMain);
  std::array<std::uint8_t, 4> initial{};
  for (int slot = 0; slot < 4; ++slot) initial[static_cast<std::size_t>(slot)] = main.Group->InitialSlotEntry(slot);
  std::uint8_t* load = main.Group->Service().ColorIndexes;
  ASSERT_NE(load, nullptr);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(load[slot], initial[static_cast<std::size_t>(slot)]);
  for (int slot = 0; slot < 4; ++slot) load[slot] = static_cast<std::uint8_t>(load[slot] + 1);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(main.Group->InitialSlotEntry(slot), initial[static_cast<std::size_t>(slot)]);
    EXPECT_EQ(main.Group->SlotEntry(slot), initial[static_cast<std::size_t>(slot)]);
  }
}

// Batch control's lines: a parcel alone or with its neighbours, a point, and
// names the base does not have, each answered without a box of the
// service's own (the caller asks whether to go on).
TEST(LotsGroupBatch, EachLineLoadsItsItemOrSaysWhatWasNotFound) {
  const struct {
    TBatchItemKind Kind;
    const char* Number;
    bool Neighbours;
    TLotsDBI::TBatchLoad Load;
    int Lots;
    const char* Message;
  } cases[] = {
      {TBatchItemKind::Parcel, "2-2", false, TLotsDBI::TBatchLoad::Loaded, 1, ""},
      {TBatchItemKind::Parcel, "2-2", true, TLotsDBI::TBatchLoad::Loaded, 3, ""},
      {TBatchItemKind::Point, "1-9", false, TLotsDBI::TBatchLoad::Loaded, 0, ""},
      {TBatchItemKind::Parcel, "12/3", false, TLotsDBI::TBatchLoad::NotFound, 0, "Działki nie znaleziono: 12/3"},
      {TBatchItemKind::Point, "7-7", false, TLotsDBI::TBatchLoad::NotFound, 0, "Punktu nie znaleziono: 7-7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Number);
    TLotsScene scene;
    // A box of the service's own would be an unexpected modal.
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    TBatchLine line;
    line.Kind = c.Kind;
    line.Number = c.Number;
    line.Text = c.Number;
    bool mark = false;
    TBatchExtent extent;
    std::string message;
    EXPECT_EQ(scene.Group->LoadBatchLine(line, c.Neighbours, mark, extent, message), c.Load);
    EXPECT_EQ(message, c.Message);
    EXPECT_EQ(scene.Group->LoadedLots()->Count(), c.Lots);
    if (c.Kind == TBatchItemKind::Point && c.Load == TLotsDBI::TBatchLoad::Loaded) {
      EXPECT_NE(scene.Point(c.Number), nullptr);
      EXPECT_TRUE(scene.Group->PointsOnlyExtent());
    }
    if (c.Lots > 0) {
      EXPECT_NE(scene.Lot(c.Number), nullptr);
    }
    EXPECT_TRUE(scene.Group->Service().ShowMessages) << "the service's boxes are on again";
  }
}
