// The launch of the intersection through fake intersection windows, and the
// dump of a group's loaded parcels, points and connections onto sublayers:
// what is made for each target, from which fields, in which order, and the
// objects kept and saved by the layers of the example set.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/load/selwindow.h"
#include "cadastre/view/example_window.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/small_base.h"
#include "common/dynamic_type.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "drawing/canvascfg.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls.h"
#include "platform/paint/gdi.h"
#include "shell/config/config.h"

// Named, not anonymous: the unity build puts this file beside the other
// tests of the group.
namespace lotsdump_test {

using namespace platform;

constexpr std::uint8_t kRoundFeature = 5;   // class 1, drawn with the table's round symbol
constexpr std::uint8_t kClass2Feature = 6;  // class 2 without a symbol in the table

// The program's libraries with their error box kept quiet (there are no
// library files beside the tests), released afterwards.
struct QuietLibraries {
  QuietLibraries() { SetLibraryErrorBox([](const std::string&) {}); }
  ~QuietLibraries() {
    ReleaseSymbolManager();
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
  }
};

// A group of the fixture's base whose lists the test fills itself, four
// free sublayers as targets and a canvas of symbol size 2 for the cuts.
struct Scene {
  explicit Scene(std::int32_t Kind = kLotsMain) : lots(Kind) {
    cfg = konf.GetGroup(std::make_unique<TCanvasCfg>());
    cfg->Skala = 1000;
    cfg->SkalaFlagi = 0;  // symbols take the canvas's size
    dims.SetWorldRect(TRealRect{0, 0, 100, 100});
    dims.SetDeviceSize(200, 200);
    canvas.SetSize(2);
    G().SetLabelCanvas(&canvas);
    for (TPodwarstwa* s : {static_cast<TPodwarstwa*>(&lotTexts), static_cast<TPodwarstwa*>(&pointTexts),
                           static_cast<TPodwarstwa*>(&symbols), static_cast<TPodwarstwa*>(&lines)})
      s->MarkLoaded();
    round.BoundsKind = TSymbolBoundsKind::Round;
    round.Bounds = TRealRect{0, 0, 0.75, 0};  // radius 0.75 x size 2 = 1.5
    S().PointSymbol.Symbol = &plain;
    S().StabilisedSymbol.Symbol = &stabilised;
    S().Control2Symbol.Symbol = &class2;
    S().ParcelNumberHeight = 2.5;
    S().PointNumberHeight = 1.5;
    S().LineScale = 3;
    std::unique_lock lock(G().Lock());
    G().LoadedPoints()->Clear();
    G().LoadedLots()->Clear();
    G().LoadedConnections()->Clear();
  }

  TLotsDB& G() { return *lots.Group; }
  TConfig& S() { return lots.Config; }

  // Appends a point with its number at (X + 1, Y + 2); its index.
  std::int32_t Point(const std::string& Number, double X, double Y, std::uint8_t Stabilised = 0,
                     std::uint8_t Feature = 0, std::int8_t Justification = 7, std::uint8_t State = 0) {
    TPointRecord r;
    r.Number = Number;
    r.X = X;
    r.Y = Y;
    r.NumberX = X + 1;
    r.NumberY = Y + 2;
    r.Justification = Justification;
    r.Stabilised = Stabilised;
    r.Feature = Feature;
    auto p = std::make_unique<TMPointG>(r, 0, 0, 0);
    p->State = State;
    std::unique_lock lock(G().Lock());
    return G().LoadedPoints()->Add(std::move(p));
  }
  // Appends a parcel with its number at (X + 1, Y + 2).
  void Lot(const std::string& Number, double X, double Y, std::int8_t Justification = 5, std::uint8_t State = 0) {
    auto l = std::make_unique<TMLot>(Number, State, X, Y, X + 1, Y + 2, Justification, 0);
    std::unique_lock lock(G().Lock());
    G().LoadedLots()->Add(std::move(l));
  }
  void Connection(std::int32_t A, std::int32_t B, std::uint8_t State = 1, std::uint8_t Users = 1) {
    auto c = std::make_unique<TMConnection>(A, B, 0, 0);
    c->SetState(State);
    c->SetUsers(Users);
    std::unique_lock lock(G().Lock());
    G().LoadedConnections()->Add(std::move(c));
  }
  // The class table: kRoundFeature class 1 with the round symbol,
  // kClass2Feature class 2 without a symbol.
  void ControlTable() {
    auto table = std::make_unique<TControlClasses>();
    (*table)[kRoundFeature] = TControlClass{1, &round};
    (*table)[kClass2Feature] = TControlClass{2, nullptr};
    G().Base().ControlClasses = std::move(table);
  }

  void Dump(const TLotsDB::TDumpFlags& Flags = {}) {
    G().LotsToLayers(&lotTexts, &pointTexts, &symbols, &lines, Flags);
  }

  template <class T>
  static std::vector<T*> Objects(const TPodwarstwa& Sublayer) {
    std::vector<T*> out;
    const TGrObjList* list = Sublayer.Objects();
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
      T* obj = dynamic_cast<T*>(list->Get(i));
      EXPECT_NE(obj, nullptr) << "object " << i << " of another class";
      out.push_back(obj);
    }
    return out;
  }
  static std::vector<std::string> Texts(const TPodwarstwa& Sublayer) {
    std::vector<std::string> out;
    for (TNapis* t : Objects<TNapis>(Sublayer)) out.push_back(t->Text);
    return out;
  }

  QuietLibraries libraries;
  TLotsScene lots;
  TWindowDim dims;
  TKonfiguracja konf;
  TCanvasCfg* cfg = nullptr;
  TBitmap bitmap{200, 200};
  TDefRealCanvas canvas{&bitmap.Canvas(), konf, &dims};
  TPodwarstwaTextowa lotTexts{nullptr, nullptr, 0, nullptr};
  TPodwarstwaTextowa pointTexts{nullptr, nullptr, 1, nullptr};
  TPodwarstwaTextowa symbols{nullptr, nullptr, 2, nullptr};
  TPodwarstwaLiniowa lines{nullptr, nullptr, 3, nullptr};
  TSymbol plain, stabilised, class2, round;
};

int Count(const TPodwarstwa& Sublayer) { return Sublayer.Objects() != nullptr ? Sublayer.Objects()->Count() : 0; }

// --- The intersection launch ---------------------------------------------------

TEST(LotsCross, ProposedDivisionsByChosenParcels) {
  const struct {
    std::int64_t Chosen;
    int Divisions;
  } cases[] = {{1, 1}, {199, 1}, {200, 2}, {250, 2}, {19599, 98}, {19600, 99}, {19800, 99}, {1000000, 99}};
  for (const auto& c : cases) EXPECT_EQ(TLotsDB::ProposedDivisions(c.Chosen), c.Divisions) << c.Chosen;
}

// The fake intersection windows record what the command gave them.
class LotsCrossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLotsDB::TCrossWindows w;
    w.ComputeBase = [this](TLotsDB&, TLotsDB::TCrossBaseList& List) {
      ++computeShown;
      List = MakeList(computeList);
      return computeConfirmed;
    };
    w.Cross = [this](TLotsDB& Group, const TLotsDB::TCrossBaseList& List, int Count) {
      crossGroup = &Group;
      crossList.clear();
      for (const auto& item : List) crossList.push_back(item->Text);
      crossCount = Count;
      ++crossShown;
    };
    w.ObjectDatabasesOpen = [this](TLotsDB&) { return objectsOpen; };
    w.CloseObjectDatabases = [this](TLotsDB&) {
      ++closed;
      objectsOpen = false;
    };
    TLotsDB::SetCrossWindows(w);
  }
  void TearDown() override { TLotsDB::SetCrossWindows({}); }

  static TLotsDB::TCrossBaseList MakeList(const std::vector<std::string>& Texts) {
    TLotsDB::TCrossBaseList list;
    for (const std::string& text : Texts) {
      list.push_back(std::make_unique<TLotsDB::TCrossBaseItem>());
      list.back()->Text = text;
    }
    return list;
  }

  // The selection window answered with every parcel chosen (or cancelled).
  void AnswerSelection(TScriptedResponder& Responder, bool Ok) {
    Responder.AnswerForm(
        [Ok](TForm& Form) {
          auto& selection = dynamic_cast<TSelWindow&>(Form);
          if (!Ok) {
            Form.SetModalResult(mrCancel);
            return;
          }
          selection.SelectAll->Click();
          selection.BitBtn1->Click();
        },
        TSelWindow::kCaption);
  }

  std::vector<std::string> computeList{"ZESTAW2", "KODY:101"};
  bool computeConfirmed = true;
  int computeShown = 0;
  TLotsDB* crossGroup = nullptr;
  std::vector<std::string> crossList;
  int crossCount = -1;
  int crossShown = 0;
  bool objectsOpen = false;
  int closed = 0;
};

TEST_F(LotsCrossTest, TheChosenParcelsGoToTheIntersectionWindow) {
  TLotsScene s;
  TScriptedResponder responder(Fail);
  AnswerSelection(responder, true);
  s.Group->CrossCompute();
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(crossShown, 1);
  EXPECT_EQ(crossGroup, s.Group.get());
  EXPECT_EQ(crossList, computeList);
  EXPECT_EQ(crossCount, 1);
  EXPECT_EQ(s.Group->ChosenLots()->Count(), 3) << "the chosen parcels stay chosen";
}

TEST_F(LotsCrossTest, TwoHundredFiftyChosenParcelsProposeTwoDivisions) {
  // A row of 250 parcels, each a square between four points.
  ScratchFolder dir;
  auto base = MakeSmallBase(dir.Path(), 7);
  std::vector<std::uint32_t> low, high;
  for (int i = 0; i <= 250; ++i) {
    low.push_back(static_cast<std::uint32_t>(PutSmallPoint(*base, "1-" + std::to_string(2 * i + 1), i, 0)));
    high.push_back(static_cast<std::uint32_t>(PutSmallPoint(*base, "1-" + std::to_string(2 * i + 2), i, 1)));
  }
  for (std::size_t i = 0; i < 250; ++i)
    PutSmallLot(*base, "2-" + std::to_string(i + 1), {low[i], low[i + 1], high[i + 1], high[i], low[i]});
  TConfig config;
  TFakeLotsView view;
  TLotsDB group(std::move(base), kLotsMain, "", "ID", view, config, "Główna baza", "");
  TScriptedResponder responder(Fail);
  AnswerSelection(responder, true);
  group.CrossCompute();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(group.ChosenLots()->Count(), 250);
  ASSERT_EQ(crossShown, 1);
  EXPECT_EQ(crossCount, 2);
}

TEST_F(LotsCrossTest, EndsSilently) {
  // A cancelled or empty intersection choice asks for no parcels; a
  // cancelled selection or one without parcels shows no intersection.
  const struct {
    const char* Name;
    bool Confirmed;
    bool EmptyList;
    int Selection;  // -1 not shown, 0 cancelled, 1 all chosen, 2 none chosen
  } cases[] = {
      {"cancelled", false, false, -1},
      {"empty list", true, true, -1},
      {"selection cancelled", true, false, 0},
      {"no parcel chosen", true, false, 2},
  };
  for (const auto& c : cases) {
    TLotsScene s;
    computeConfirmed = c.Confirmed;
    computeList = c.EmptyList ? std::vector<std::string>{} : std::vector<std::string>{"ZESTAW2"};
    crossShown = 0;
    TScriptedResponder responder(Fail);
    if (c.Selection == 0) AnswerSelection(responder, false);
    if (c.Selection == 2)
      responder.AnswerForm(
          [](TForm& Form) {
            auto& selection = dynamic_cast<TSelWindow&>(Form);
            selection.DeleteButton->Click();
            selection.BitBtn1->Click();
          },
          TSelWindow::kCaption);
    s.Group->CrossCompute();
    EXPECT_EQ(responder.Pending(), 0) << c.Name;
    EXPECT_EQ(crossShown, 0) << c.Name;
  }
}

TEST_F(LotsCrossTest, ObjectDatabasesOpenedMeanwhileAreClosedAgain) {
  // The first window opens them to list the codes: closed before, they are
  // closed again however the command ends; open before, they stay open.
  for (const bool openBefore : {false, true}) {
    for (const bool confirmed : {true, false}) {
      TLotsScene s;
      objectsOpen = openBefore;
      closed = 0;
      TLotsDB::TCrossWindows w;
      w.ComputeBase = [this, confirmed](TLotsDB&, TLotsDB::TCrossBaseList& List) {
        objectsOpen = true;
        List = MakeList({"KODY:101"});
        return confirmed;
      };
      w.Cross = [this](TLotsDB&, const TLotsDB::TCrossBaseList&, int) { ++crossShown; };
      w.ObjectDatabasesOpen = [this](TLotsDB&) { return objectsOpen; };
      w.CloseObjectDatabases = [this](TLotsDB&) {
        ++closed;
        objectsOpen = false;
      };
      TLotsDB::SetCrossWindows(w);
      TScriptedResponder responder(Fail);
      if (confirmed) AnswerSelection(responder, false);
      s.Group->CrossCompute();
      EXPECT_EQ(responder.Pending(), 0);
      EXPECT_EQ(closed, openBefore ? 0 : 1) << openBefore << confirmed;
      EXPECT_TRUE(objectsOpen == openBefore) << openBefore << confirmed;
    }
  }
}

TEST_F(LotsCrossTest, NothingWithoutTheWindows) {
  TLotsDB::SetCrossWindows({});
  EXPECT_FALSE(TLotsDB::CrossWindowsSet());
  TLotsScene s;
  TScriptedResponder responder(Fail);  // no selection window either
  s.Group->CrossCompute();
  EXPECT_TRUE(responder.Shown().empty());
}

// --- The dump --------------------------------------------------------------------

TEST(LotsDump, NoTargetMakesNothingAndTheGroupStaysAsItWas) {
  Scene s;
  s.Lot("2-1", 0, 0);
  const std::int32_t a = s.Point("1-1", 0, 0);
  const std::int32_t b = s.Point("1-2", 10, 0);
  s.Connection(a, b);
  s.G().LotsToLayers(nullptr, nullptr, nullptr, nullptr, {});
  for (const TPodwarstwa* sub : {static_cast<TPodwarstwa*>(&s.lotTexts), static_cast<TPodwarstwa*>(&s.pointTexts),
                                 static_cast<TPodwarstwa*>(&s.symbols), static_cast<TPodwarstwa*>(&s.lines)})
    EXPECT_EQ(Count(*sub), 0);
  // One target: only its part.
  s.G().LotsToLayers(nullptr, &s.pointTexts, nullptr, nullptr, {});
  EXPECT_EQ(Count(s.lotTexts), 0);
  EXPECT_EQ(Count(s.pointTexts), 2);
  EXPECT_EQ(Count(s.symbols), 0);
  EXPECT_EQ(Count(s.lines), 0);
  EXPECT_EQ(s.G().LoadedLots()->Count(), 1);
  EXPECT_EQ(s.G().LoadedPoints()->Count(), 2);
  EXPECT_EQ(s.G().LoadedConnections()->Count(), 1);
}

TEST(LotsDump, ParcelNumberTexts) {
  // Contour denominators only in a contours group (kinds 1 and 3), taking
  // precedence over the cut at "-"; a number without the separator whole.
  const struct {
    const char* Name;
    std::int32_t Kind;
    bool CutLot, CutLand;
    const char* Number;
    const char* Text;
  } cases[] = {
      {"whole", kLotsMain, false, false, "12-34/5", "12-34/5"},
      {"cut at the dash", kLotsMain, true, false, "12-34/5", "34/5"},
      {"no dash: whole", kLotsMain, true, false, "345", "345"},
      {"denominators: not a contours group", kLotsMain, false, true, "12-34/5", "12-34/5"},
      {"denominators: not a contours group, cut", kLotsExtra, true, true, "12-34/5", "34/5"},
      {"denominator", kLotsContours, true, true, "12-34/RIIIa", "RIIIa"},
      {"denominator, kind 3", kLotsMainWithCodes, false, true, "7/Ls", "Ls"},
      {"no slash: whole", kLotsContours, true, true, "12-34", "12-34"},
      {"contours, cut at the dash", kLotsContours, true, false, "12-34/Ps", "34/Ps"},
  };
  for (const auto& c : cases) {
    Scene s(c.Kind);
    s.Lot(c.Number, 0, 0);
    TLotsDB::TDumpFlags f;
    f.CutLotNumbers = c.CutLot;
    f.CutLandLotNumbers = c.CutLand;
    s.Dump(f);
    EXPECT_EQ(Scene::Texts(s.lotTexts), std::vector<std::string>{c.Text}) << c.Name;
  }
}

TEST(LotsDump, ParcelNumbersWithAndWithoutLeader) {
  Scene s;
  s.Lot("2-1", 0, 0, 4);
  s.Lot("2-2", 10, 0, -3);
  s.Lot("2-3", 20, 0, 5, 2);        // a new parcel of the editor: not dumped
  s.Lot("2-4", 30, 0, 0);           // a broken justification byte
  s.Lot("2-5", 40, 0, -112);        // broken, with a leader
  s.Dump();
  const auto texts = Scene::Objects<TWysNapis>(s.lotTexts);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(Scene::Texts(s.lotTexts), (std::vector<std::string>{"2-1", "2-2", "2-4", "2-5"}));
  // Plain: at the number position, not underlined, the justification as stored.
  EXPECT_EQ(DynamicType(texts[0]), typeid(TWysNapis));
  EXPECT_EQ(texts[0]->Position.X, 1);
  EXPECT_EQ(texts[0]->Position.Y, 2);
  EXPECT_EQ(texts[0]->GetJustyfikacja(), 4);
  EXPECT_FALSE(texts[0]->IsUnderline());
  EXPECT_FLOAT_EQ(texts[0]->Height, 2.5f);
  // A leader to the parcel point, underlined, the absolute justification.
  auto* led = dynamic_cast<TWysKatOdnNapis*>(texts[1]);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->Position.X, 11);
  EXPECT_EQ(led->Position.Y, 2);
  EXPECT_NEAR(led->GetRefPoint().X, 10, 1e-6);
  EXPECT_NEAR(led->GetRefPoint().Y, 0, 1e-6);
  EXPECT_TRUE(led->IsUnderline());
  EXPECT_EQ(led->GetJustyfikacja(), 3);
  EXPECT_FLOAT_EQ(led->Height, 2.5f);
  // A justification outside 1..9 is the default 7 and sets no other flag.
  for (const TWysNapis* t : {texts[2], texts[3]}) {
    EXPECT_EQ(t->GetJustyfikacja(), 7) << t->Text;
    EXPECT_FALSE(t->IsOverline()) << t->Text;
  }
  EXPECT_FALSE(texts[2]->IsUnderline());
  EXPECT_TRUE(texts[3]->IsUnderline());
}

TEST(LotsDump, PointNumbersAndSymbols) {
  Scene s;
  s.ControlTable();
  s.S().UnderlineControlNames = true;
  s.Point("1-1", 0, 0);                        // plain
  s.Point("1-2", 10, 0, 1);                    // stabilised
  s.Point("1-3", 20, 0, 0, kRoundFeature, -2); // class 1, the table's symbol, leader
  s.Point("1-4", 30, 0, 1, kClass2Feature);    // class 2, the settings' symbol
  s.Point("1-5", 40, 0, 0, 0, 7, 1);           // state 1: not dumped
  TLotsDB::TDumpFlags f;
  f.CutPointNumbers = true;
  f.ChangePointsCoord = true;
  s.Dump(f);
  EXPECT_EQ(Scene::Texts(s.pointTexts), (std::vector<std::string>{"1", "2", "3", "4"}));
  const auto texts = Scene::Objects<TWysNapis>(s.pointTexts);
  ASSERT_EQ(texts.size(), 4u);
  // Without a leader at the point itself (ChangePointsCoord); a control
  // point's number underlined.
  EXPECT_EQ(texts[0]->Position.X, 0);
  EXPECT_EQ(texts[0]->Position.Y, 0);
  EXPECT_FALSE(texts[0]->IsUnderline());
  EXPECT_FLOAT_EQ(texts[0]->Height, 1.5f);
  EXPECT_EQ(texts[3]->Position.X, 30);
  EXPECT_TRUE(texts[3]->IsUnderline());
  // A leader keeps its number position and points at the point.
  auto* led = dynamic_cast<TWysKatOdnNapis*>(texts[2]);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->Position.X, 21);
  EXPECT_EQ(led->Position.Y, 2);
  EXPECT_NEAR(led->GetRefPoint().X, 20, 1e-6);
  EXPECT_EQ(led->GetJustyfikacja(), 2);
  EXPECT_TRUE(led->IsUnderline());

  const auto symbols = Scene::Objects<TGrSymbol>(s.symbols);
  ASSERT_EQ(symbols.size(), 4u);
  const TSymbol* expected[] = {&s.plain, &s.stabilised, &s.round, &s.class2};
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    EXPECT_EQ(symbols[i]->Symbol, expected[i]) << i;
    EXPECT_EQ(symbols[i]->Position.X, 10.0 * static_cast<double>(i)) << i;
    EXPECT_EQ(symbols[i]->Position.Y, 0) << i;
  }

  // Without ChangePointsCoord the number stays at its position.
  Scene t;
  t.Point("1-1", 0, 0);
  t.Dump();
  const auto kept = Scene::Objects<TWysNapis>(t.pointTexts);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->Text, "1-1");
  EXPECT_EQ(kept[0]->Position.X, 1);
  EXPECT_EQ(kept[0]->Position.Y, 2);
}

TEST(LotsDump, AMissingDumpSymbolGivesTheNumberButNoSymbol) {
  // "Symbol punktu przy zrzucie na warstwy" names a symbol the library does
  // not hold: the setting has no symbol.
  Scene s;
  s.S().PointSymbol = TSymbolRef{nullptr, "BRAK"};
  s.Point("1-1", 0, 0);
  s.Point("1-2", 10, 0, 1);
  s.Dump();
  EXPECT_EQ(Scene::Texts(s.pointTexts), (std::vector<std::string>{"1-1", "1-2"}));
  const auto symbols = Scene::Objects<TGrSymbol>(s.symbols);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0]->Symbol, &s.stabilised);
}

TEST(LotsDump, AdjacencyAnalysisTakesEachOuterPointOnceByNumber) {
  Scene s;
  const std::int32_t p9 = s.Point("9", 0, 0);
  const std::int32_t p10 = s.Point("10", 10, 0);
  const std::int32_t p2 = s.Point("2", 10, 10);
  const std::int32_t p5 = s.Point("5", 0, 10);
  const std::int32_t inner = s.Point("7", 5, 5);
  const std::int32_t hidden = s.Point("8", 50, 50);
  s.Point("1", 70, 70);  // on no connection
  s.Connection(p9, p10);
  s.Connection(p10, p2);
  s.Connection(p2, p5);
  s.Connection(p5, p9);
  s.Connection(p9, inner, 1, 2);  // shared by two parcels
  s.Connection(p2, hidden, 10);   // state 10
  s.Connection(p5, 1000);         // beyond the points: ignored
  s.G().SetAnalysis(true);
  s.Dump();
  EXPECT_EQ(Scene::Texts(s.pointTexts), (std::vector<std::string>{"10", "2", "5", "9"}));
  EXPECT_EQ(Count(s.symbols), 4);
  // The connections drawn: the outer ones, not the shared, not state 10.
  EXPECT_EQ(Count(s.lines), 4);
  s.G().SetAnalysis(false);
}

TEST(LotsDump, ConnectionsByStateAndStyle) {
  Scene s;
  const TLine* style = s.G().LineStyle();
  const std::int32_t a = s.Point("a", 0, 0);
  const std::int32_t b = s.Point("b", 10, 0);
  const std::int32_t c = s.Point("c", 10, 10);
  s.Connection(a, b, 1);
  s.Connection(b, c, 0);   // both sides in one parcel
  s.Connection(a, c, 10);  // never
  s.Connection(a, c, 4, 2);  // shared: outside an analysis it goes too
  s.Dump();
  auto special = Scene::Objects<TLiniaSpecjalna>(s.lines);
  ASSERT_EQ(special.size(), 2u);
  EXPECT_EQ(DynamicType(special[0]), typeid(TLiniaSpecjalna));
  EXPECT_EQ(special[0]->Style.LineDef, style);
  EXPECT_FLOAT_EQ(special[0]->Style.Multiplier, 3.0f);
  EXPECT_EQ(special[1]->P2.X, 10);
  EXPECT_EQ(special[1]->P2.Y, 10);

  // All connections, as plain segments in the sublayer's style.
  Scene t;
  const std::int32_t ta = t.Point("a", 0, 0);
  const std::int32_t tb = t.Point("b", 10, 0);
  t.Connection(ta, tb, 1);
  t.Connection(ta, tb, 0);
  t.Connection(ta, tb, 10);
  TLotsDB::TDumpFlags f;
  f.MoveAllConnections = true;
  f.DefLineType = true;
  t.Dump(f);
  const auto plain = Scene::Objects<TNELinia>(t.lines);
  ASSERT_EQ(plain.size(), 2u);
  for (const TNELinia* l : plain) {
    EXPECT_EQ(typeid(*l), typeid(TDefSpecLinia));
    EXPECT_EQ(l->P1.X, 0);
    EXPECT_EQ(l->P2.X, 10);
  }
}

TEST(LotsDump, CutConnectionsStopAtRoundSymbols) {
  // Round symbol radius 1.5 (0.75 x size 2); other symbols and points
  // without a symbol keep their end.
  enum TEnd { Round, Plain, Square, NoSymbol };
  const struct {
    const char* Name;
    bool Cut;
    TEnd A, B;
    double Length;
    double From, To;
  } cases[] = {
      {"not asked", false, Round, Round, 10, 0, 10},
      {"both round", true, Round, Round, 10, 1.5, 8.5},
      {"one round", true, Round, Plain, 10, 1.5, 10},
      {"square symbol", true, Square, Round, 10, 0, 8.5},
      {"no symbol", true, NoSymbol, NoSymbol, 10, 0, 10},
      {"closer than the radii: whole", true, Round, Round, 2.5, 0, 2.5},
      {"as close as the radii: whole", true, Round, Round, 3, 0, 3},
  };
  for (const auto& c : cases) {
    Scene s;
    s.ControlTable();
    TSymbol square;
    square.BoundsKind = TSymbolBoundsKind::Rectangle;
    square.Bounds = TRealRect{-1, -1, 1, 1};
    (*s.G().Base().ControlClasses)[8] = TControlClass{0, &square};
    auto end = [&](TEnd E, double X) {
      switch (E) {
        case Round: return s.Point("r", X, 0, 0, kRoundFeature);
        case Square: return s.Point("q", X, 0, 0, 8);
        case NoSymbol: return s.Point("n", X, 0, 0, 9);
        default: return s.Point("p", X, 0);
      }
    };
    if (c.A == NoSymbol || c.B == NoSymbol) s.S().PointSymbol.Symbol = nullptr;
    const std::int32_t a = end(c.A, 0);
    const std::int32_t b = end(c.B, c.Length);
    s.Connection(a, b);
    TLotsDB::TDumpFlags f;
    f.CutConnections = c.Cut;
    s.Dump(f);
    const auto lines = Scene::Objects<TNELinia>(s.lines);
    ASSERT_EQ(lines.size(), 1u) << c.Name;
    EXPECT_NEAR(lines[0]->P1.X, c.From, 1e-9) << c.Name;
    EXPECT_NEAR(lines[0]->P2.X, c.To, 1e-9) << c.Name;
    EXPECT_EQ(lines[0]->P1.Y, 0) << c.Name;
    EXPECT_EQ(lines[0]->P2.Y, 0) << c.Name;
  }
}

// --- On the example set's layers --------------------------------------------------

// The first sublayer of kind T in the tree under Group, depth first.
template <class T>
T* FirstSublayer(TGrupaWarstw& Group) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    if (auto* found = dynamic_cast<T*>(Group.GetItem(i))) return found;
    if (auto* inner = dynamic_cast<TGrupaWarstw*>(Group.GetItem(i)))
      if (T* found = FirstSublayer<T>(*inner)) return found;
  }
  return nullptr;
}

using LotsDumpExample = ExampleWindowTest;

TEST_F(LotsDumpExample, TheObjectsBelongToTheSublayersAndAreSavedWithThem) {
  // No line-style file beside the tests: the library's box kept quiet.
  SetLibraryErrorBox([](const std::string&) {});
  struct TLoud {
    ~TLoud() { SetLibraryErrorBox(nullptr); }
  } loud;
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  group->Load(nullptr, nullptr);
  const int lotCount = group->LoadedLots()->Count();
  ASSERT_GT(lotCount, 0);
  TPodwarstwaTextowa* texts = FirstSublayer<TPodwarstwaTextowa>(*view.Root());
  TPodwarstwaLiniowa* lines = FirstSublayer<TPodwarstwaLiniowa>(*view.Root());
  ASSERT_NE(texts, nullptr);
  ASSERT_NE(lines, nullptr);
  view.WaitForRedraw(true);
  const std::string textsName = texts->FullName, linesName = lines->FullName;
  const int textsBefore = texts->Objects() != nullptr ? texts->Objects()->Count() : 0;
  const int linesBefore = lines->Objects() != nullptr ? lines->Objects()->Count() : 0;
  group->LotsToLayers(texts, nullptr, nullptr, lines, {});
  const int linesMade = (lines->Objects() != nullptr ? lines->Objects()->Count() : 0) - linesBefore;
  ASSERT_EQ(texts->Objects()->Count(), textsBefore + lotCount);
  EXPECT_GT(linesMade, 0);
  EXPECT_TRUE(texts->NodeState.GetModified());
  texts->Save();
  lines->Save();
  view.WaitForRedraw(true);
  Close(window);

  // Opened again: the sublayers hold what the dump gave them.
  TNMDIChild* again = OpenExample();
  ASSERT_NE(again, nullptr);
  TNTvView& second = ViewOf(*again);
  TPodwarstwaTextowa* texts2 = FirstSublayer<TPodwarstwaTextowa>(*second.Root());
  TPodwarstwaLiniowa* lines2 = FirstSublayer<TPodwarstwaLiniowa>(*second.Root());
  ASSERT_NE(texts2, nullptr);
  ASSERT_NE(lines2, nullptr);
  EXPECT_EQ(texts2->FullName, textsName);
  EXPECT_EQ(lines2->FullName, linesName);
  if (!texts2->IsLoaded()) second.Root()->Load(nullptr, nullptr);
  ASSERT_NE(texts2->Objects(), nullptr);
  EXPECT_EQ(texts2->Objects()->Count(), textsBefore + lotCount);
  ASSERT_NE(lines2->Objects(), nullptr);
  EXPECT_EQ(lines2->Objects()->Count(), linesBefore + linesMade);
  second.WaitForRedraw(true);
  Close(again);
}

}  // namespace lotsdump_test
