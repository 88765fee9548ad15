// The parcel lookups of a parcels group over the fixture's base (and a
// parcel 2-4 added above 2-1, sharing its top side): the picked point, the
// parcel at a position by its number and by its boundary, the points and
// parcels of an area, the numbers given to texts, the land-code check, the
// group as the query builders search it; and the parcels and points query
// interfaces run from a document window on the example set (offscreen).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/view/viewparts.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/small_base.h"
#include "common/env_value.h"
#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "controls/toolbars/toolbarbutton.h"
#include "drawing/canvascfg.h"
#include "drawing/strokefont.h"
#include "drawing/windowdim.h"
#include "foundation/geometry/clip.h"
#include "foundation/settings/settings.h"
#include "interfaces/answerwnd.h"
#include "interfaces/builders.h"
#include "interfaces/interfdescr.h"
#include "interfaces/protocol.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiimage.h"
#include "shell/config/configwnd.h"
#include "shell/document/mdichild.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "shell/remote/batchfile.h"
#include "view/tools/krzyz.h"

// Named: the tests are built in unity batches with the folder's other files.
namespace lookups_test {

using namespace platform;

// The fixture's base with 2-4 above 2-1 (points 3-1 at (10, 20) and 3-2 at
// (0, 20)); nothing loaded yet.
struct TScene {
  explicit TScene(std::int32_t Kind = kLotsMain, const std::map<std::string, std::string>& Files = {})
      : lots(Kind, Files) {
    TDataBase& base = G().Base();
    lots.P["3-1"] = PutSmallPoint(base, "3-1", 10, 20);
    lots.P["3-2"] = PutSmallPoint(base, "3-2", 0, 20);
    lots.L["2-4"] = PutSmallLot(base, "2-4", lots.Ring({"1-4", "1-3", "3-1", "3-2", "1-4"}));
  }

  TLotsDB& G() { return *lots.Group; }
  void LoadAll() { lots.LoadAll(); }
  // Only parcel Number loaded, with its points and connections.
  void LoadOnly(const std::string& Number) {
    G().UnloadGroup();
    bool mark = false;
    TBatchExtent extent;
    std::string message;
    TBatchLine line;
    line.Kind = TBatchItemKind::Parcel;
    line.Number = Number;
    ASSERT_EQ(G().LoadBatchLine(line, false, mark, extent, message), TLotsDBI::TBatchLoad::Loaded) << message;
    ASSERT_NE(lots.Lot(Number), nullptr);
  }
  // The parcel at (X, Y) (empty: none); Loaded must agree with the record.
  std::string LotAt(double X, double Y, TRealPoint Tolerance = {0, 0}) {
    TLotRecord lot;
    TMLot* loaded = nullptr;
    const bool found = G().LotAtPosition(TRealPoint{X, Y}, Tolerance, lot, loaded);
    if (!found) return "";
    EXPECT_NE(loaded, nullptr);
    if (loaded != nullptr) {
      EXPECT_EQ(loaded->Number, lot.Number);
    }
    return lot.Number;
  }
  // The index of a loaded point or parcel in its list (-1: not loaded).
  std::int32_t PointIndex(const std::string& Number) {
    return G().LoadedPoints()->IndexOf(lots.Point(Number));
  }

  TLotsScene lots;
};

std::vector<std::string> Numbers(const std::vector<TMPointG*>& Points) {
  std::vector<std::string> numbers;
  for (const TMPointG* p : Points) numbers.push_back(p->Number);
  return numbers;
}
std::vector<std::string> Numbers(const std::vector<TMLot*>& Lots) {
  std::vector<std::string> numbers;
  for (const TMLot* l : Lots) numbers.push_back(l->Number);
  return numbers;
}

// An area that gives no bounds: it must be asked about every point.
class TRingArea final : public TClip {
 public:
  TRingArea(TRealPoint Centre, double Inner, double Outer) : centre_(Centre), inner_(Inner), outer_(Outer) {}
  bool ContainsPoint(const TRealPoint& P) const override {
    const double d = std::hypot(P.X - centre_.X, P.Y - centre_.Y);
    return d >= inner_ && d <= outer_;
  }

 private:
  TRealPoint centre_;
  double inner_, outer_;
};

// --- The picked point --------------------------------------------------------------------

// Equally near points: the first in the loaded list; a point of state 3 is
// passed over; the box's border counts; hidden points give nothing; a
// record that cannot be read gives false but still the point.
TEST(LotLookups, PickPointTakesTheNearestAndTheEarlierOfEquallyNear) {
  TScene s;
  s.LoadAll();
  const std::int32_t a = s.PointIndex("1-1");
  const std::int32_t b = s.PointIndex("1-2");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string earlier = a < b ? "1-1" : "1-2";
  const std::string later = a < b ? "1-2" : "1-1";
  const TRealRect box{-1, -1, 11, 1};
  TPointRecord record;
  TMPointG* loaded = nullptr;
  ASSERT_TRUE(s.G().PickPoint(box, record, 5, 0, loaded));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Number, earlier);
  EXPECT_EQ(record.Number, earlier);
  EXPECT_DOUBLE_EQ(record.X, loaded->X);

  // Nearer wins whatever the order; the border of the box counts.
  ASSERT_TRUE(s.G().PickPoint(TRealRect{6, -1, 10, 0}, record, 6, 0, loaded));
  EXPECT_EQ(loaded->Number, "1-2");
  ASSERT_FALSE(s.G().PickPoint(TRealRect{6, 0.5, 10, 1}, record, 6, 0, loaded));
  EXPECT_EQ(loaded, nullptr);

  s.lots.Point(earlier)->State = 3;
  ASSERT_TRUE(s.G().PickPoint(box, record, 5, 0, loaded));
  EXPECT_EQ(loaded->Number, later);
  s.lots.Point(earlier)->State = 0;

  // A current point whose number the base no longer has is read by its
  // record number; one whose record cannot be read either gives false.
  TMPointG& alone = *s.lots.Point("1-9");
  alone.Number = "9-9";
  ASSERT_TRUE(s.G().PickPoint(TRealRect{49, 49, 51, 51}, record, 50, 50, loaded));
  EXPECT_EQ(record.Number, "1-9");
  alone.RecNo = 100000;
  EXPECT_FALSE(s.G().PickPoint(TRealRect{49, 49, 51, 51}, record, 50, 50, loaded));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Number, "9-9");

  s.G().SetShown(kSubPoints, false);
  EXPECT_TRUE(s.G().PickPoint(box, record, 5, 0, loaded)) << "stabilised points are still shown";
  s.G().SetShown(kSubStabilised, false);
  EXPECT_FALSE(s.G().PickPoint(box, record, 5, 0, loaded));
  EXPECT_EQ(loaded, nullptr);
}

// --- The parcel at a position: the boundary ---------------------------------------------

// Positions whose X is a boundary point's: the ray runs beside the point,
// so the parcel to the right of the vertical side is the answer, and right
// of the last parcel there is none. Below a parcel the ray crosses its ring
// twice: none.
TEST(LotLookups, TheRayRunsBesideBoundaryPoints) {
  TScene s;
  s.LoadAll();
  const struct {
    double X, Y;
    const char* Lot;
  } rows[] = {
      {0, 5, "2-1"},  {10, 5, "2-2"}, {20, 5, "2-3"}, {30, 5, ""},   {5, 5, "2-1"},  {15, 5, "2-2"},
      {5, 15, "2-4"}, {10, 15, ""},   {0, 10, "2-4"}, {10, 0, "2-2"}, {5, -3, ""},   {15, 12, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.X) + ", " + std::to_string(r.Y));
    EXPECT_EQ(s.LotAt(r.X, r.Y), r.Lot);
  }
}

// Nothing loaded above the position: no parcel, although the base has one
// there. A side shared with a parcel that is not loaded: the loaded one
// when the position lies in its ring, none when it lies in the other.
TEST(LotLookups, OnlyLoadedConnectionsAndParcelsAnswer) {
  TScene s;
  s.LoadOnly("2-1");
  EXPECT_EQ(s.LotAt(15, 5), "") << "2-2 holds the position, but none of its sides is loaded";
  EXPECT_EQ(s.LotAt(5, 5), "2-1") << "the top side is 2-4's too, which is not loaded";
  s.LoadOnly("2-4");
  EXPECT_EQ(s.LotAt(5, 5), "") << "the shared side leads to 2-1, which is not loaded";
  EXPECT_EQ(s.LotAt(5, 15), "2-4");
  s.LoadAll();
  EXPECT_EQ(s.LotAt(5, 5), "2-1");
  // Connections the ray passes through (states 8 to 10).
  {
    std::unique_lock lock(s.G().Lock());
    TObjList& connections = *s.G().LoadedConnections();
    for (std::int32_t i = 0; i < connections.Count(); ++i) connections.ItemAs<TMConnection>(i)->SetState(9);
  }
  EXPECT_EQ(s.LotAt(5, 5), "");
}

// --- The parcel at a position: the numbers first ----------------------------------------

// 2-1's number written inside 2-2: with numbers shown and a tolerance, the
// number answers; hidden numbers or a (0, 0) tolerance leave the boundary
// test alone, which adjacency analysis or hidden connections switch off.
TEST(LotLookups, NumbersFirstUnlessHiddenOrWithoutTolerance) {
  ScratchFolder fonts;
  PutSquareFont(fonts);
  TScene s;
  s.LoadAll();
  TWindowDim dims;
  dims.SetWorldRect(TRealRect{0, 0, 100, 100});
  dims.SetDeviceSize(200, 200);
  TKonfiguracja konf;
  konf.GetGroup(std::make_unique<TCanvasCfg>())->Skala = 1000;
  TBitmap bitmap{200, 200};
  TDefRealCanvas canvas{&bitmap.Canvas(), konf, &dims};
  s.G().SetLabelCanvas(&canvas);
  {
    std::unique_lock lock(s.G().Lock());
    TMLot& lot = *s.lots.Lot("2-1");
    lot.NumberX = 15;
    lot.NumberY = 5;
    lot.Justification = 5;
  }
  const struct {
    bool Numbers, Connections, Analysis;
    double Tolerance;
    const char* Lot;
  } rows[] = {
      {true, true, false, 1.5, "2-1"},  {false, true, false, 1.5, "2-2"}, {true, true, false, 0, "2-2"},
      {true, false, false, 1.5, "2-1"}, {false, false, false, 1.5, ""},   {true, true, true, 1.5, "2-1"},
      {false, true, true, 1.5, ""},     {true, true, false, 0.0001, "2-2"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.Numbers ? "numbers " : "") + (r.Connections ? "connections " : "") +
                 (r.Analysis ? "analysis " : "") + std::to_string(r.Tolerance));
    s.G().SetShown(kSubLotNumbers, r.Numbers);
    s.G().SetShown(kSubConnections, r.Connections);
    s.G().SetAnalysis(r.Analysis);
    EXPECT_EQ(s.LotAt(15, 5.5, TRealPoint{r.Tolerance, r.Tolerance}), r.Lot);
  }
  // Only parcels of states 0 and 1 have a number to hit.
  s.G().SetShown(kSubLotNumbers, true);
  s.G().SetShown(kSubConnections, true);
  s.G().SetAnalysis(false);
  s.lots.Lot("2-1")->State = 2;
  EXPECT_EQ(s.LotAt(15, 5.5, TRealPoint{1.5, 1.5}), "2-2");
  s.lots.Lot("2-1")->State = 1;
  EXPECT_EQ(s.LotAt(15, 5.5, TRealPoint{1.5, 1.5}), "2-1");
  FontManager().SetFolder("");
}

// --- Areas ----------------------------------------------------------------------------

TEST(LotLookups, PointsInAreaInListOrderWhileShown) {
  TScene s;
  s.LoadAll();
  auto inListOrder = [&](std::vector<std::string> Numbers) {
    std::sort(Numbers.begin(), Numbers.end(),
              [&](const std::string& A, const std::string& B) { return s.PointIndex(A) < s.PointIndex(B); });
    return Numbers;
  };
  const TRectClip square(-1, -1, 10, 10);
  EXPECT_EQ(Numbers(s.G().PointsInArea(square)), inListOrder({"1-1", "1-2", "1-3", "1-4"}));
  const TRingArea ring(TRealPoint{0, 0}, 9, 11);
  EXPECT_EQ(Numbers(s.G().PointsInArea(ring)), inListOrder({"1-2", "1-4"})) << "an area without bounds";
  s.lots.Point("1-3")->State = 3;
  EXPECT_EQ(Numbers(s.G().PointsInArea(square)), inListOrder({"1-1", "1-2", "1-4"}));
  s.G().SetShown(kSubPoints, false);
  s.G().SetShown(kSubStabilised, false);
  EXPECT_TRUE(s.G().PointsInArea(square).empty());
}

// A parcel touches an area by a point of its ring as the base holds it (an
// area inside the parcel without a corner does not); an archived one by its
// parcel point; states 3 and 4 never; nothing in an adjacency analysis or
// with the connections hidden.
TEST(LotLookups, LotsInAreaByTheirRingsAndNothingInAnAnalysis) {
  TScene s;
  s.LoadAll();
  auto inListOrder = [&](std::vector<std::string> Numbers) {
    std::sort(Numbers.begin(), Numbers.end(), [&](const std::string& A, const std::string& B) {
      return s.G().LoadedLots()->IndexOf(s.lots.Lot(A)) < s.G().LoadedLots()->IndexOf(s.lots.Lot(B));
    });
    return Numbers;
  };
  const TRectClip corner(9, -1, 11, 1);
  EXPECT_EQ(Numbers(s.G().LotsInArea(corner)), inListOrder({"2-1", "2-2"}));
  EXPECT_TRUE(s.G().LotsInArea(TRectClip(12, 2, 18, 8)).empty());
  EXPECT_EQ(Numbers(s.G().LotsInArea(TRectClip(9, 9, 11, 11))), inListOrder({"2-1", "2-2", "2-4"}));

  {
    std::unique_lock lock(s.G().Lock());
    TMLot& archived = *s.lots.Lot("2-3");
    archived.Archive = RecordArchived;
    archived.X = 25;
    archived.Y = 5;
  }
  EXPECT_EQ(Numbers(s.G().LotsInArea(TRectClip(24, 4, 26, 6))), std::vector<std::string>{"2-3"});
  EXPECT_TRUE(s.G().LotsInArea(TRectClip(29, -1, 31, 1)).empty()) << "an archived parcel by its parcel point only";
  for (std::uint8_t state : {3, 4}) {
    s.lots.Lot("2-2")->State = state;
    EXPECT_EQ(Numbers(s.G().LotsInArea(corner)), std::vector<std::string>{"2-1"}) << int(state);
  }
  s.lots.Lot("2-2")->State = 0;
  s.G().SetAnalysis(true);
  EXPECT_TRUE(s.G().LotsInArea(corner).empty());
  s.G().SetAnalysis(false);
  s.G().SetShown(kSubConnections, false);
  EXPECT_TRUE(s.G().LotsInArea(corner).empty());
}

// --- Numbers of texts, land codes -----------------------------------------------------

int ByXThenY(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 0;
}

// Texts inside 2-1 and 2-3 get those numbers and the tag, one outside none;
// the progress window is gone afterwards.
TEST(LotLookups, AssignLotNumbersTagsTheTextsInsideParcels) {
  TScene s;
  TSortedObjList texts(100, ByXThenY);
  for (const TRealPoint p : {TRealPoint{5, 5}, TRealPoint{25, 5}, TRealPoint{40, 40}}) {
    auto text = std::make_unique<TTextElem>();
    text->Text = "t";
    text->X = p.X;
    text->Y = p.Y;
    texts.Add(std::move(text));
  }
  texts.Sort();
  const std::size_t formsBefore = VisibleForms().size();
  EXPECT_EQ(s.G().AssignLotNumbers(texts, 17), 2);
  EXPECT_EQ(VisibleForms().size(), formsBefore);
  const char* expected[] = {"2-1", "2-3", ""};
  for (std::int32_t i = 0; i < 3; ++i) {
    const TTextElem& t = *texts.ItemAs<TTextElem>(i);
    EXPECT_EQ(t.LotNumber, expected[i]);
    EXPECT_EQ(t.Tag, expected[i][0] != 0 ? 17 : 0);
  }
}

TEST(LotLookups, CheckLandCodeTable) {
  // The file is in code page 1250 ("\xa3" is "Ł").
  TScene withCodes(kLotsMain, {{"Kody_U.ini", "[Kontury klasyfikacyjne]\r\nR=I,IIa,IIIb\r\n\xa3=II\r\n"}});
  TScene plain;
  TScene contours(kLotsContours);
  ASSERT_EQ(withCodes.G().Kind(), kLotsMainWithCodes);
  const struct {
    TScene* Scene;
    const char* Number;
    bool Result;
    const char* After;
  } rows[] = {
      {&withCodes, "12/riia", true, "12/RIIa"},
      {&withCodes, "12/RIIA", true, "12/RIIa"},
      {&withCodes, "12/XX", false, "12/XX"},
      {&withCodes, "12", true, "12"},
      {&withCodes, "12/riia/2", false, "12/riia/2"},
      {&withCodes, "0012-101/łii", true, "0012-101/ŁII"},
      {&withCodes, "1234567890123456789/rIIIb", true, "1234567890123456789/RIIIb"},
      {&withCodes, "12345678901234567890/riiib", true, "12345678901234567890/RIII"},
      {&plain, "12/XX", true, "12/XX"},
      {&contours, "12/XX", true, "12/XX"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Number);
    std::string number = r.Number;
    EXPECT_EQ(r.Scene->G().CheckLandCode(number), r.Result);
    EXPECT_EQ(number, r.After);
  }
}

// --- The query builders' view ------------------------------------------------------------

TEST(LotLookups, TheInterfaceBaseAnswersOverTheSameLookups) {
  TScene s;
  s.LoadAll();
  TInterfaceLotsBaseI* base = s.G().InterfaceBase();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(s.G().InterfaceBase(), base);

  auto sorted = [](std::vector<std::string> V) {
    std::sort(V.begin(), V.end());
    return V;
  };
  const TRectClip corner(9, -1, 11, 1);
  EXPECT_EQ(sorted(base->LotsInClip(corner)), (std::vector<std::string>{"2-1", "2-2"}));
  EXPECT_EQ(base->LotsInClip(corner), Numbers(s.G().LotsInArea(corner)));
  EXPECT_EQ(base->PointsInClip(TRectClip(-1, -1, 10, 10)), Numbers(s.G().PointsInArea(TRectClip(-1, -1, 10, 10))));
  std::string number;
  ASSERT_TRUE(base->LotAtPosition(TRealPoint{15, 5}, TRealPoint{0, 0}, number));
  EXPECT_EQ(number, "2-2");
  EXPECT_FALSE(base->LotAtPosition(TRealPoint{15, 12}, TRealPoint{0, 0}, number));
  EXPECT_EQ(base->LotRing("2-1"), (std::vector<std::string>{"1-1", "1-2", "1-3", "1-4", "1-1"}));
  EXPECT_TRUE(base->LotRing("7-7").empty());
  EXPECT_EQ(sorted(base->PointLots("1-3")), (std::vector<std::string>{"2-1", "2-2", "2-4"}));
  EXPECT_TRUE(base->PointLots("1-9").empty());
  EXPECT_TRUE(base->PointLots("7-7").empty());
  ASSERT_TRUE(base->PickPoint(TRealRect{19, -1, 21, 1}, TRealPoint{19.5, 0.5}, number));
  EXPECT_EQ(number, "1-5");
  EXPECT_FALSE(base->PickPoint(TRealRect{40, 40, 45, 45}, TRealPoint{42, 42}, number));
  EXPECT_EQ(base->LotNumbersNode(), nullptr);
  EXPECT_EQ(base->InterfaceDataDir(), s.G().Base().Directory);
  EXPECT_EQ(base->InterfaceId(), "ID");
}

// --- Query interfaces on the example set --------------------------------------------

// The program's main form with the example set's profile, the tests'
// interface program as a parcels and a points query interface (waited for,
// its query copied before it answers), the set opened in a document window
// and its main parcels base loaded whole.
class ExampleQueryTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(false);
    for (int kind : {1, 2}) {
      auto query = std::make_unique<TInterfaceQDescr>();
      query->ItemKind = kind;
      query->Name = kind == 1 ? "Działki" : "Punkty";
      query->Program = HELPER_FAKEINTERF;
      query->Wait = true;
      query->SublayerNo = -1;
      frame->Settings.Config.QueryInterfaceList.push_back(std::move(query));
    }
    frame->FillInterfacesCombo();
    ASSERT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
    Application().ProcessMessages();
    window = ActiveNMDIChild();
    ASSERT_NE(window, nullptr);
    window->View().WaitForRedraw(false);
    group = dynamic_cast<TNTvView&>(window->View()).MainGroup();
    ASSERT_NE(group, nullptr);
    group->Load(nullptr, nullptr);
    ASSERT_GT(group->LoadedLots()->Count(), 0);
  }
  void TearDown() override {
    for (TInterfaceWnd* answer : AnswerWindows()) answer->Close();
    Application().ProcessMessages();
    TearDownFrame();
  }

  // The user chooses interface Index and presses or releases a button.
  void Choose(int Index) {
    frame->Interfaces->SetItemIndex(Index);
    frame->InterfacesChange();
  }
  void Press(TToolbarButton& Button, bool Down) {
    Button.SetDown(Down);
    frame->ButtonClick(Button);
  }
  // A click of the view's current tool at world point P.
  void Click(const TRealPoint& P) {
    TKrzyz* tool = window->View().Krzyz();
    ASSERT_NE(tool, nullptr);
    tool->HandleMove(P);
    tool->HandleClick(P);
  }
  std::vector<TInterfaceWnd*> AnswerWindows() const {
    std::vector<TInterfaceWnd*> found;
    if (!frame) return found;
    for (int i = 0; i < frame->ComponentCount(); ++i)
      if (auto* answer = dynamic_cast<TInterfaceWnd*>(frame->Components(i))) found.push_back(answer);
    return found;
  }
  // Waits for the program's answer window; the query as the program read it.
  std::string RunAndReadQuery(const std::string& Copy) {
    for (int i = 0; i < 400 && AnswerWindows().empty(); ++i) {
      Application().ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(AnswerWindows().size(), 1u);
    return ScratchFolder::Get(Copy);
  }
  // The query file's bytes as the interfaces read them.
  static std::string QueryBytes(const std::vector<std::string>& Lines) {
    std::string bytes;
    for (const std::string& line : Lines) bytes += Utf8ToCp1250(line) + "\r\n";
    return bytes;
  }

  TNMDIChild* window = nullptr;
  TLotsDB* group = nullptr;
};

// A parcel clicked inside its boundary and a point clicked at its place:
// each interface program gets the number, after the header, the answer
// file, the base's data directory and "**", and its answer opens
// "Informacja". No box is shown ("Brak działek" refused them before).
TEST_F(ExampleQueryTest, ParcelsAndPointsInterfacesRunOnTheExampleSet) {
  const std::string copy = scratch_ / "query-copy";
  EnvValue mode("FAKEINTERF_MODE", "answer");
  EnvValue copied("FAKEINTERF_QUERY_COPY", copy);
  const std::string dataLine = DataLine(group->InterfaceDirectory());

  // A current parcel and a place inside its ring (the middle of its
  // extent, or else a point of a grid over it).
  std::string lot;
  TRealPoint inside{};
  for (std::int32_t i = 0; i < group->LoadedLots()->Count() && lot.empty(); ++i) {
    const TMLot& l = *group->LoadedLots()->ItemAs<TMLot>(i);
    if (l.State != 0 || l.Archive != RecordActive) continue;
    TLotClass record;
    ASSERT_TRUE(group->LotsService().FindLotEx(l.Number, record, true)) << l.Number;
    for (int k = 0; k < 81 && lot.empty(); ++k) {
      const double u = 0.1 + 0.1 * (k % 9), v = 0.1 + 0.1 * (k / 9);
      const TRealPoint p{l.Extent.MinX + u * (l.Extent.MaxX - l.Extent.MinX),
                         l.Extent.MinY + v * (l.Extent.MaxY - l.Extent.MinY)};
      if (group->LotsService().LotContainsPoint(record.Rec, p.X, p.Y)) {
        lot = l.Number;
        inside = p;
      }
    }
  }
  ASSERT_FALSE(lot.empty());

  TScriptedResponder responder([](const std::string& What) { ADD_FAILURE() << What; });
  Choose(0);
  Press(*frame->Inter, true);
  ASSERT_TRUE(frame->Inter->Down());
  ASSERT_TRUE(window->LotsAsk->Collecting());
  Click(inside);
  EXPECT_EQ(window->LotsAsk->Items().Items(), std::vector<std::string>{lot});
  Press(*frame->InterFinish, true);
  const std::string lotQuery = RunAndReadQuery(copy);
  const TInterfaceQDescr& lots = *frame->Settings.Config.QueryInterfaceList[0];
  EXPECT_EQ(lotQuery, QueryBytes({PickingQueryHeader(1, lots.Option), window->LotsAsk->AnswerFileName(), dataLine,
                                  "**", lot}));
  for (TInterfaceWnd* answer : AnswerWindows()) answer->Close();
  Application().ProcessMessages();
  std::filesystem::remove(copy);

  // A point: the first loaded current one, clicked where it lies.
  const TMPointG* point = nullptr;
  for (std::int32_t i = 0; i < group->LoadedPoints()->Count() && point == nullptr; ++i) {
    const TMPointG* p = group->LoadedPoints()->ItemAs<TMPointG>(i);
    if (p->State == 0 && p->Archive == RecordActive) point = p;
  }
  ASSERT_NE(point, nullptr);
  Choose(1);
  Press(*frame->Inter, true);
  ASSERT_TRUE(window->PointsAsk->Collecting());
  Click(TRealPoint{point->X, point->Y});
  EXPECT_EQ(window->PointsAsk->Items().Items(), std::vector<std::string>{point->Number});
  Press(*frame->InterFinish, true);
  const std::string pointQuery = RunAndReadQuery(copy);
  const TInterfaceQDescr& points = *frame->Settings.Config.QueryInterfaceList[1];
  EXPECT_EQ(pointQuery, QueryBytes({PickingQueryHeader(2, points.Option), window->PointsAsk->AnswerFileName(),
                                    dataLine, "**", point->Number}));
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace lookups_test
