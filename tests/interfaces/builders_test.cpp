// The query builders on a real map view with real toolbar buttons: the
// query files they write (compared byte for byte), the order and uniqueness
// of the items, the bases they search, the two ways of running (collecting
// with Inter, run at each pick with InterFinish) and their ends, and the
// interface libraries called in process. Parcels bases are fakes: the plain
// view has none.
#include "interfaces/builders.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/near_text.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/geometry/clip.h"
#include "interfaces/interfdescr.h"
#include "interfaces/interfindescr.h"
#include "interfaces/plugin_folder.h"
#include "interfaces/processes.h"
#include "interfaces/protocol.h"
#include "interfaces/run_fixture.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "platform/files/paths.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"
#include "view/small_map_fixture.h"

using runfixture::Exists;
using runfixture::FileText;
using runfixture::PumpUntil;

namespace {

const std::string kFake = HELPER_FAKEINTERF;

// --- The order of the items ---------------------------------------------------------

TEST(QueryItemsTest, PolishOrderWithoutLetterCaseAndEachItemOnce) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Added;
    std::vector<std::string> Held;
  };
  const TCase cases[] = {
      {"Polish letters in their place",
       {"ż", "z", "ł", "L", "ć", "C", "b", "Ą", "a", "ź", "Ś", "s"},
       {"a", "Ą", "b", "C", "ć", "L", "ł", "s", "Ś", "z", "ź", "ż"}},
      {"letter case ignored, the first one kept", {"Ab", "AB", "ab", "aB", "Łąka", "ŁĄKA"}, {"Ab", "Łąka"}},
      {"a prefix first, numbers as texts", {"12/3", "12/10", "5", "12", "Ab", "A"}, {"12", "12/10", "12/3", "5", "A", "Ab"}},
      {"the same parcel twice", {"7", "7", "30", "7"}, {"30", "7"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQueryItems items;
    std::set<std::string> seen;
    for (const std::string& item : c.Added) EXPECT_EQ(items.Add(item), seen.insert(platform::UpperCase(item)).second);
    EXPECT_EQ(items.Items(), c.Held);
    EXPECT_EQ(items.Count(), c.Held.size());
    for (const std::string& item : c.Added) EXPECT_TRUE(items.Contains(platform::LowerCase(item)));
    EXPECT_FALSE(items.Contains("brak"));
  }
}

TEST(QueryItemsTest, TheLibraryFilterNamesANodeAndALayer) {
  struct TCase {
    const char* Buffer;
    const char* Node;
    std::int32_t Layer;
  };
  const TCase cases[] = {
      {"prefix\\*\\2", "", 2},          {"x\\Warstwa ż\\7", "WARSTWA Ż", 7}, {"p/opisy/4", "OPISY", 4},
      {"p\\opisy", "OPISY", -1},        {"p\\opisy\\x", "OPISY", -1},        {"x\\Warstwa ż\\7 Gmina", "WARSTWA Ż", -1},
      {"p\\\\3", "", 3},                {"p\\*\\-2", "", -1},                {"", "", -1},
      {"bez kreski", "", -1},           {"p\\a\\b\\3", "A\\B", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Buffer);
    const TTextFilter filter = ParseLibraryTextFilter(c.Buffer);
    EXPECT_EQ(filter.Node, c.Node);
    EXPECT_EQ(filter.Layer, c.Layer);
  }
}

// --- The builders -------------------------------------------------------------------

// A parcels base: parcels as points (a click within the step hits one),
// their rings and the points' parcels, loaded points; what was asked is
// kept.
class FakeLots : public TInterfaceLotsBaseI {
 public:
  FakeLots(std::string Dir, std::string Id) : dir(std::move(Dir)), id(std::move(Id)) {}

  std::vector<std::string> LotsInClip(const TClip& Clip) override {
    std::vector<std::string> found;
    for (const auto& [number, at] : lots)
      if (Clip.ContainsPoint(at)) found.push_back(number);
    return found;
  }
  bool LotAtPosition(const TRealPoint& Point, const TRealPoint& Step, std::string& Number) override {
    for (const auto& [number, at] : lots)
      if (std::abs(at.X - Point.X) <= Step.X && std::abs(at.Y - Point.Y) <= Step.Y) {
        Number = number;
        return true;
      }
    return false;
  }
  std::vector<std::string> LotRing(const std::string& Number) override {
    auto it = rings.find(Number);
    return it == rings.end() ? std::vector<std::string>{} : it->second;
  }
  std::vector<std::string> PointLots(const std::string& PointNumber) override {
    pointLotsAsked.push_back(PointNumber);
    auto it = pointLots.find(PointNumber);
    return it == pointLots.end() ? std::vector<std::string>{} : it->second;
  }
  std::vector<std::string> PointsInClip(const TClip& Clip) override {
    std::vector<std::string> found;
    for (const auto& [number, at] : points)
      if (Clip.ContainsPoint(at)) found.push_back(number);
    return found;
  }
  bool PickPoint(const TRealRect& Extent, const TRealPoint& Point, std::string& Number) override {
    double best = -1;
    for (const auto& [number, at] : points) {
      if (at.X < Extent.Left || at.X > Extent.Right || at.Y < Extent.Top || at.Y > Extent.Bottom) continue;
      const double d = std::hypot(at.X - Point.X, at.Y - Point.Y);
      if (best < 0 || d < best) {
        best = d;
        Number = number;
      }
    }
    return best >= 0;
  }
  TWarstwaOgolna* LotNumbersNode() override { return numbers; }
  std::string InterfaceDataDir() override { return dir; }
  std::string InterfaceId() override { return id; }

  std::vector<std::pair<std::string, TRealPoint>> lots, points;
  std::map<std::string, std::vector<std::string>> rings, pointLots;
  std::vector<std::string> pointLotsAsked;
  TWarstwaOgolna* numbers = nullptr;
  std::string dir, id;
};

class CountingProcesses : public TProcesses {
 public:
  void NotifyAllChanged() override {
    ++changed;
    TProcesses::NotifyAllChanged();
  }
  int changed = 0;
};

class FakeAskHost : public TInterfaceAskHostI {
 public:
  TTvView& View() override { return *view; }
  std::string InterfaceDataDir() override { return dataDir; }
  std::string InterfaceId() override { return id; }
  TInterfaceLotsBaseI* MainLots() override { return main; }
  std::vector<TInterfaceLotsBaseI*> ExtraLots() override { return extras; }
  std::vector<TInterfaceLotsBaseI*> ContourLots() override { return contours; }
  TToolbarButton& InterButton() override { return *inter; }
  TToolbarButton& InterFinishButton() override { return *finish; }
  const TInterfaceQDescr* ChosenQuery() override { return query; }
  const TInterfInDescr* ChosenLibrary() override { return library; }
  int ChosenIndex() override { return index; }
  TProcesses& Processes() override { return processes; }
  platform::TComponent& RunWindowOwner() override { return *owner; }

  TTvView* view = nullptr;
  std::string dataDir = "/dane/dokument/";
  std::string id = "DOK";
  TInterfaceLotsBaseI* main = nullptr;
  std::vector<TInterfaceLotsBaseI*> extras, contours;
  TToolbarButton* inter = nullptr;
  TToolbarButton* finish = nullptr;
  const TInterfaceQDescr* query = nullptr;
  const TInterfInDescr* library = nullptr;
  int index = 3;
  CountingProcesses processes;
  platform::TComponent* owner = nullptr;
};

// The signals a builder gives.
template <class T>
class Heard : public T {
 public:
  using T::T;
  mutable std::vector<bool> signals;

 protected:
  void Signal(bool Found) const override { signals.push_back(Found); }
};

// The small map view with two catalogues of texts: "KATALOG" (identifier
// "ID-K") with layer 4 "OPISY" ("Łąka", "ab", "AB", "Zet" at X 20) and
// layer 2 "DWA" ("Dwa"), and "INNY" (identifier "ID-I") with layer 2
// "NAZWY" ("Ćma", "bez" at X 60). The main parcels base "7", "30", "12",
// "Ab", "AB" at X 10 and 30, Y 110..150, "7" with a ring of three points;
// an extra base with "E1", "E2" at X 70. The query interface is the test's
// interface program, not waited for and silent, so that the query files
// stay to be read.
class BuildersTest : public SmallMapTest, protected runfixture::TRunEnvironment {
 protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    SetUpRun();
    Keep("FAKEINTERF_MODE", "silent");
    holder = platform::MakeForm<platform::TForm>();
    runOwner = platform::MakeForm<platform::TForm>();
    inter = holder->Create<TToolbarButton>(holder.get(), "Inter");
    finish = holder->Create<TToolbarButton>(holder.get(), "InterFinish");
    // Buttons that stay down, each on its own.
    inter->SetGroupIndex(1);
    inter->SetAllowAllUp(true);
    finish->SetGroupIndex(2);
    finish->SetAllowAllUp(true);
    ask.view = view.get();
    ask.inter = inter;
    ask.finish = finish;
    ask.owner = runOwner.get();
    descr.Program = kFake;
    descr.Wait = false;
    ask.query = &descr;

    katalog = AddCatalogue("KATALOG", "ID-K");
    AddTexts(*katalog, "OPISY", 4, {{"Łąka", {20, 20}}, {"ab", {20, 40}}, {"AB", {20, 60}}, {"Zet", {20, 80}}});
    AddTexts(*katalog, "DWA", 2, {{"Dwa", {40, 20}}});
    inny = AddCatalogue("INNY", "ID-I");
    AddTexts(*inny, "NAZWY", 2, {{"Ćma", {60, 20}}, {"bez", {60, 40}}});

    mainLots.lots = {{"7", {10, 110}}, {"30", {10, 130}}, {"12", {10, 150}}, {"Ab", {30, 110}}, {"AB", {30, 130}}};
    mainLots.rings["7"] = {"p1", "p2", "p3", "p1"};
    mainLots.pointLots = {{"p1", {"7", "12"}}, {"p2", {"30", "7"}}, {"p3", {"12", "7"}}};
    mainLots.points = {{"P1", {10, 170}}, {"P2", {30, 170}}};
    extraLots.lots = {{"E1", {70, 110}}, {"E2", {70, 130}}};
    ask.main = &mainLots;
    ask.extras = {&extraLots};
  }
  void TearDown() override {
    // The tools go before the buttons they hold.
    view->SetDefaultKrzyz();
    TearDownRun();
    runOwner.reset();
    holder.reset();
    SmallMapTest::TearDown();
  }

  TKatalogWarstw* AddCatalogue(const std::string& Name, const std::string& Id) {
    auto made = std::make_unique<TKatalogWarstw>(nullptr, Name, nullptr, Id, "", view->GetCanvas());
    TKatalogWarstw* catalogue = made.get();
    view->Root()->AddChild(std::move(made));
    return catalogue;
  }
  void AddTexts(TKatalogWarstw& Catalogue, const std::string& Name, std::int32_t Number,
                const std::vector<std::pair<std::string, TRealPoint>>& Texts) {
    TMainWarstwaHeader header;
    header.Kind = 0;
    auto made = std::make_unique<TWarstwa>(nullptr, nullptr, header, Name, view->GetCanvas());
    TWarstwa* layer = made.get();
    layer->LayerNumber = Number;
    Catalogue.AddChild(std::move(made));
    TPodwarstwa* sub = layer->Sublayer(0);
    for (const auto& [text, at] : Texts) sub->AddObject(new NearText(at, text));
    sub->MarkLoaded();
    layer->SetVisible(true);
    sub->SetVisible(true);
    sub->SetFlag(kNodeDrawn);
  }

  // Gestures on the view's current tool.
  void Click(double X, double Y) {
    view->Krzyz()->HandleMove(TRealPoint{X, Y});
    view->Krzyz()->HandleClick(TRealPoint{X, Y});
  }
  void Rect(double X1, double Y1, double X2, double Y2) {
    view->Krzyz()->HandleMove(TRealPoint{X1, Y1});
    view->Krzyz()->HandleClick(TRealPoint{X1, Y1});
    view->Krzyz()->HandleMove(TRealPoint{X2, Y2});
    view->Krzyz()->HandleClick(TRealPoint{X2, Y2});
  }
  // The buttons as the user presses them.
  void PressInter(TInterfaceQAsk& Ask, bool Dll = false) {
    inter->SetDown(!inter->Down());
    Ask.StartSelection(Dll);
  }
  void PressFinish(TInterfaceQAsk& Ask, bool Dll = false) {
    finish->SetDown(!finish->Down());
    Ask.FinishSelection(Dll);
  }

  // The lines of a query file as the program reads them (CR LF ends, code
  // page 1250), checked to be exactly what the lines give.
  std::vector<std::string> QueryLines(const std::string& Path) {
    const std::string bytes = FileText(Path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) break;
      lines.push_back(platform::Cp1250ToUtf8(bytes.substr(start, end - start)));
      start = end + 2;
    }
    EXPECT_EQ(bytes, ExchangeFileBytes(lines)) << Path;
    return lines;
  }
  // The query paths the program was started with, in order.
  std::vector<std::string> StartedQueries() {
    std::vector<std::string> queries;
    for (const std::string& line : LogLines()) {
      if (line.rfind("start ", 0) != 0) continue;
      const std::size_t pid = line.find(' ', 6);
      const std::size_t id = line.rfind(' ');
      queries.push_back(line.substr(pid + 1, id - pid - 1));
    }
    return queries;
  }
  bool WaitForStarts(std::size_t Count) {
    return PumpUntil([&] { return StartedQueries().size() >= Count; });
  }
  // The exchange files in the temporary folder.
  std::set<std::string> ExchangeFiles() {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(platform::TempFolder())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("tv_", 0) == 0) files.insert(entry.path().string());
    }
    return files;
  }

  std::unique_ptr<platform::TForm> holder, runOwner;
  TToolbarButton* inter = nullptr;
  TToolbarButton* finish = nullptr;
  TInterfaceQDescr descr;
  FakeAskHost ask;
  FakeLots mainLots{"/dane/glowna", "GL"};
  FakeLots extraLots{"/dane/dodatkowa/", "DOD"};
  TKatalogWarstw* katalog = nullptr;
  TKatalogWarstw* inny = nullptr;
};

// Collecting parcels: the header, the answer file, the data line of the
// base that answered and "**", then the clicked parcel and the others in
// order; a parcel clicked twice and "Ab"/"AB" once; a miss gives the
// failure signal; 1108 when the picking tool ends.
TEST_F(BuildersTest, CollectedParcelsAreWrittenClickedFirstThenInOrder) {
  Heard<TInterfaceQLAsk> lots(ask);
  PressInter(lots);
  ASSERT_TRUE(lots.Collecting());
  ASSERT_TRUE(inter->Down());
  const std::string query = lots.QueryFileName();
  const std::string answer = lots.AnswerFileName();
  EXPECT_TRUE(Exists(query));
  EXPECT_TRUE(Exists(answer));
  EXPECT_EQ(FileText(query), "") << "nothing is written before the query runs";

  Click(10, 110);  // 7
  Click(30, 110);  // Ab
  Click(30, 130);  // AB
  Click(90, 190);  // nothing
  Click(10, 130);  // 30
  Click(10, 130);  // 30 again
  EXPECT_EQ(lots.signals, (std::vector<bool>{true, true, true, false, true, true}));
  EXPECT_EQ(lots.Source(), &mainLots);
  EXPECT_EQ(lots.LastClickedLot(), "30");
  EXPECT_EQ(ask.processes.changed, 0);

  PressFinish(lots);
  EXPECT_FALSE(finish->Down());
  EXPECT_FALSE(inter->Down());
  EXPECT_FALSE(lots.Collecting());
  EXPECT_EQ(ask.processes.changed, 1);
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(StartedQueries(), std::vector<std::string>{query});
  EXPECT_EQ(QueryLines(query),
            (std::vector<std::string>{"1 0 50 1", answer, "/dane/glowna/", "**", "30", "7", "Ab"}));
  // Not waited for: the answer file went at once.
  EXPECT_FALSE(Exists(answer));
  EXPECT_TRUE(errors.empty());
}

// A parcel with its neighbours: the clicked parcel first, the neighbours in
// order, the parcel itself not repeated, the ring's closing point not read
// twice. A rectangle after a click lists everything in order.
TEST_F(BuildersTest, NeighboursFollowTheClickedParcelAndARectangleListsAllInOrder) {
  TInterfaceQLAsk lots(ask);
  lots.WithNeighbours = true;
  PressInter(lots);
  Click(10, 110);
  EXPECT_EQ(mainLots.pointLotsAsked, (std::vector<std::string>{"p1", "p2", "p3"}));
  PressFinish(lots);
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(QueryLines(lots.QueryFileName()),
            (std::vector<std::string>{"1 0 50 1", lots.AnswerFileName(), "/dane/glowna/", "**", "7", "12", "30"}));

  lots.WithNeighbours = false;
  PressInter(lots);
  Click(30, 130);  // AB
  lots.RestartSelection(true);
  EXPECT_TRUE(lots.Collecting());
  EXPECT_TRUE(inter->Down());
  EXPECT_TRUE(Exists(lots.QueryFileName())) << "the restart keeps the query";
  Rect(0, 100, 20, 200);
  EXPECT_EQ(lots.LastClickedLot(), "");
  PressFinish(lots);
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(QueryLines(lots.QueryFileName()),
            (std::vector<std::string>{"1 0 50 1", lots.AnswerFileName(), "/dane/glowna/", "**", "12", "30", "7", "AB"}));
}

// The first base that answers is the source: a rectangle over parcels of
// both bases searches only it. Points are searched the same way.
TEST_F(BuildersTest, OnlyTheBaseThatAnsweredFirstIsSearched) {
  TInterfaceQLAsk lots(ask);
  lots.RestartSelection(false);
  PressInter(lots);
  Click(70, 110);  // E1, only in the extra base
  EXPECT_EQ(lots.Source(), &extraLots);
  lots.RestartSelection(true);
  Rect(0, 100, 100, 200);
  EXPECT_EQ(lots.Items().Items(), (std::vector<std::string>{"E1", "E2"}));
  EXPECT_EQ(lots.DatabaseId(), "DOD");
  PressFinish(lots);
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(QueryLines(lots.QueryFileName()),
            (std::vector<std::string>{"1 0 50 1", lots.AnswerFileName(), "/dane/dodatkowa/", "**", "E1", "E2"}));

  descr.ItemKind = 2;
  descr.Option = 7;
  TInterfaceQPAsk points(ask);
  PressInter(points);
  Click(11, 171);
  Click(30, 160);  // 10 away: outside the step
  points.RestartSelection(true);
  Rect(0, 160, 100, 200);
  PressFinish(points);
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(QueryLines(points.QueryFileName()),
            (std::vector<std::string>{"2 0 50 7", points.AnswerFileName(), "/dane/glowna/", "**", "P1", "P2"}));
}

// InterFinish while collecting with nothing picked runs a query of two
// lines (the parcel clicked in the query before is not in it); releasing
// Inter abandons the query: both files go, nothing runs, 1108 is told.
TEST_F(BuildersTest, AnEmptyQueryHasTwoLinesAndAnAbandonedOneLeavesNoFile) {
  TInterfaceQLAsk lots(ask);
  PressInter(lots);
  Click(10, 110);
  PressFinish(lots);
  PressInter(lots);
  Click(90, 190);
  PressFinish(lots);
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(QueryLines(lots.QueryFileName()), (std::vector<std::string>{"1 0 50 1", lots.AnswerFileName()}));

  PressInter(lots);
  Click(10, 110);
  const std::string query = lots.QueryFileName(), answer = lots.AnswerFileName();
  EXPECT_TRUE(Exists(query));
  const int changed = ask.processes.changed;
  PressInter(lots);
  EXPECT_FALSE(lots.Collecting());
  EXPECT_FALSE(Exists(query));
  EXPECT_FALSE(Exists(answer));
  EXPECT_EQ(ask.processes.changed, changed + 1);
  runfixture::PumpFor(100);
  EXPECT_EQ(StartedQueries().size(), 2u);
}

// Run at each pick: every pick that finds something is a query and a run
// window of its own; a miss gives no signal and runs nothing; releasing
// InterFinish drops the query begun for the next pick.
TEST_F(BuildersTest, EveryPickRunsItsOwnQueryWhenRunAtEachPick) {
  Heard<TInterfaceQLAsk> lots(ask);
  PressFinish(lots);
  ASSERT_TRUE(finish->Down());
  EXPECT_FALSE(lots.Collecting());
  const std::string first = lots.QueryFileName(), firstAnswer = lots.AnswerFileName();
  Click(10, 110);
  Click(90, 190);
  Click(10, 150);
  EXPECT_TRUE(lots.signals.empty());
  EXPECT_TRUE(finish->Down()) << "the tool of the next query holds the button";
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_TRUE(PumpUntil([&] { return runOwner->ComponentCount() == 0; })) << "the run windows freed themselves";
  // The two programs run at once: their starts are logged in either order.
  const std::vector<std::string> started = StartedQueries();
  ASSERT_EQ(started.size(), 2u);
  ASSERT_NE(started[0], started[1]);
  ASSERT_TRUE(started[0] == first || started[1] == first);
  EXPECT_EQ(QueryLines(first), (std::vector<std::string>{"1 0 50 1", firstAnswer, "/dane/glowna/", "**", "7"}));
  const std::vector<std::string> second = QueryLines(started[0] == first ? started[1] : started[0]);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[4], "12");

  const std::string next = lots.QueryFileName(), nextAnswer = lots.AnswerFileName();
  EXPECT_NE(next, started[1]);
  EXPECT_TRUE(Exists(next));
  const int changed = ask.processes.changed;
  PressFinish(lots);
  EXPECT_FALSE(Exists(next));
  EXPECT_FALSE(Exists(nextAnswer));
  EXPECT_EQ(ask.processes.changed, changed + 1);
  EXPECT_EQ(ExchangeFiles(), (std::set<std::string>{started[0], started[1]}));
}

// Pressing Inter while InterFinish runs at each pick: the open query is
// dropped with its files, the end of its tool leaves the new query alone,
// and the new query collects and runs.
TEST_F(BuildersTest, InterWhileRunAtEachPickDropsTheOpenQueryAndKeepsTheNewOne) {
  TInterfaceQLAsk lots(ask);
  PressFinish(lots);
  const std::string dropped = lots.QueryFileName(), droppedAnswer = lots.AnswerFileName();
  ASSERT_TRUE(Exists(dropped));
  PressInter(lots);
  EXPECT_TRUE(lots.Collecting());
  EXPECT_TRUE(inter->Down());
  EXPECT_FALSE(finish->Down());
  EXPECT_FALSE(Exists(dropped));
  EXPECT_FALSE(Exists(droppedAnswer));
  const std::string query = lots.QueryFileName(), answer = lots.AnswerFileName();
  EXPECT_EQ(ExchangeFiles(), (std::set<std::string>{query, answer}));

  Click(10, 130);
  PressFinish(lots);
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(StartedQueries(), std::vector<std::string>{query});
  EXPECT_EQ(QueryLines(query), (std::vector<std::string>{"1 0 50 1", answer, "/dane/glowna/", "**", "30"}));
  EXPECT_EQ(ExchangeFiles(), (std::set<std::string>{query}));
}

// Query files that cannot be made: said, Inter released, nothing picked.
TEST_F(BuildersTest, QueryFilesThatCannotBeMadeAreSaid) {
  Keep("TMPDIR", scratch / "plik");
  Keep("XDG_RUNTIME_DIR", scratch / "plik");
  scratch.Put("plik", "not a folder");
  responder->AnswerMessageBox(platform::IDOK);
  TInterfaceQLAsk lots(ask);
  PressInter(lots);
  ASSERT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(responder->Shown()[0].text, "Nie można utworzyć pliku - zapytania lub odpowiedzi");
  EXPECT_EQ(responder->Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder->Shown()[0].flags & platform::MB_ICONERROR, platform::MB_ICONERROR);
  EXPECT_FALSE(inter->Down());
  EXPECT_FALSE(lots.Collecting());
  EXPECT_EQ(dynamic_cast<TWskKoloKrzyz*>(view->Krzyz()), nullptr) << "no picking tool";
}

// A query file that cannot be written when it runs: said, both files go,
// nothing runs.
TEST_F(BuildersTest, AQueryThatCannotBeWrittenRunsNothing) {
  responder->AnswerMessageBox(platform::IDOK);
  TInterfaceQLAsk lots(ask);
  PressInter(lots);
  Click(10, 110);
  const std::string query = lots.QueryFileName();
  // A folder in the file's place cannot be written.
  std::filesystem::remove(query);
  std::filesystem::create_directory(query);
  PressFinish(lots);
  ASSERT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(responder->Shown()[0].text.rfind("Nie można zapisać pliku zapytania dla interfejsu", 0), 0u);
  EXPECT_EQ(responder->Shown()[0].caption, "Błąd");
  std::filesystem::remove(query);
  EXPECT_TRUE(ExchangeFiles().empty());
  runfixture::PumpFor(100);
  EXPECT_TRUE(StartedQueries().empty());
}

// Texts below the descriptor's node, in its layer: the data line is the
// document's ("xxx" when it has none), the identifier the catalogue's of
// the text clicked; a rectangle takes every such text and no identifier.
TEST_F(BuildersTest, TextsArePickedBelowTheNamedNodeInTheNumberedLayer) {
  descr.ItemKind = 3;
  descr.LayerName = "katalog";
  descr.SublayerNo = 4;
  for (const char* dir : {"/dane/dokument/", ""}) {
    SCOPED_TRACE(dir);
    ask.dataDir = dir;
    Heard<TInterfaceQLayerAsk> texts(ask);
    PressInter(texts);
    EXPECT_EQ(texts.Source(), 3);
    Click(20, 20);  // Łąka
    Click(40, 20);  // Dwa: layer 2
    Click(60, 20);  // Ćma: another catalogue
    Click(20, 60);  // AB
    EXPECT_EQ(texts.signals, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(texts.DatabaseId(), "ID-K");
    const std::string query = texts.QueryFileName();
    PressFinish(texts);
    EXPECT_EQ(QueryLines(query),
              (std::vector<std::string>{"3 0 50 1", texts.AnswerFileName(), DataLine(dir), "**", "AB", "Łąka"}));
  }
  EXPECT_EQ(DataLine(""), "xxx");

  ask.dataDir = "/dane/dokument/";
  TInterfaceQLayerAsk texts(ask);
  PressInter(texts);
  texts.RestartSelection(true);
  Rect(0, 0, 100, 200);
  EXPECT_EQ(texts.Items().Items(), (std::vector<std::string>{"ab", "Łąka", "Zet"}));
  EXPECT_EQ(texts.DatabaseId(), "");
  EXPECT_EQ(texts.DataDirectory(), "/dane/dokument/");
}

// An interface library: OpenInterf with the view's set name when picking
// starts; its filter "prefix\*\2" takes layer 2 in the whole tree; one
// InterfAction with every item once, the catalogue's identifier and the
// document's data directory.
TEST_F(BuildersTest, ALibraryGetsItsFilterAndEveryItemOnce) {
  TestPluginFolder plugins;
  bool ok = false;
  TInterfInDescr library(platform::TSharedLibrary::Load(plugins.Add("query1")), ok);
  ASSERT_TRUE(ok);
  ask.query = nullptr;
  ask.library = &library;
  Keep("TOLVIKA_TEST_PLUGIN_FILTER", "prefix\\*\\2");
  TInterfaceQLayerAsk texts(ask);
  PressInter(texts, true);
  ASSERT_TRUE(texts.Collecting());
  EXPECT_TRUE(texts.DllMode());
  EXPECT_EQ(texts.QueryFileName(), "");
  EXPECT_TRUE(plugins.Logged("open query1 " + view->Baza()));
  EXPECT_EQ(texts.Filter().Node, "");
  EXPECT_EQ(texts.Filter().Layer, 2);
  texts.RestartSelection(true);
  Rect(0, 0, 100, 200);
  texts.RestartSelection(false);
  Click(60, 20);  // Ćma again
  EXPECT_EQ(texts.DatabaseId(), "ID-I");
  PressFinish(texts, true);
  EXPECT_FALSE(inter->Down());
  EXPECT_TRUE(plugins.Logged("action query1 ID-I|/dane/dokument/|3|bez|\xC6" "ma|Dwa"));
  EXPECT_TRUE(ExchangeFiles().empty());

  // Without an identifier of its own the document's is given.
  PressInter(texts, true);
  texts.RestartSelection(true);
  Rect(50, 0, 100, 30);
  PressFinish(texts, true);
  EXPECT_TRUE(plugins.Logged("action query1 DOK|/dane/dokument/|1|\xC6" "ma"));
}

// A library that refuses the query: the view's tool ends and both buttons
// are released, silently.
TEST_F(BuildersTest, ALibraryThatRefusesReleasesBothButtonsSilently) {
  TestPluginFolder plugins;
  bool ok = false;
  TInterfInDescr library(platform::TSharedLibrary::Load(plugins.Add("query1")), ok);
  ask.query = nullptr;
  ask.library = &library;
  Keep("TOLVIKA_TEST_PLUGIN_REFUSE", "1");
  TInterfaceQLAsk lots(ask);
  for (bool viaInter : {true, false}) {
    SCOPED_TRACE(viaInter);
    if (viaInter)
      PressInter(lots, true);
    else
      PressFinish(lots, true);
    EXPECT_FALSE(inter->Down());
    EXPECT_FALSE(finish->Down());
    EXPECT_FALSE(lots.Collecting());
    EXPECT_NE(dynamic_cast<TNullKrzyz*>(view->Krzyz()), nullptr);
  }
  EXPECT_TRUE(responder->Shown().empty());
  for (const std::string& line : plugins.Log()) EXPECT_NE(line.rfind("action", 0), 0u) << line;
}

}  // namespace
