// Closing the parcel editor's edit set, on small hand-made edit sets put
// into the loaded lists of the editor fixture's group in place of its own:
// each set closes or stops at the first error with its code, message and
// marked places, and leaves the states, the edit set and Modified as they
// were. The end-point table finds what a pass over the list finds, and the
// command asks before writing and changes nothing on No.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "foundation/containers/objlist.h"
#include "parcels/editor/closing.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "view/markers/pointmarkers.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace closing_test {

using namespace platform;

struct TPt {
  const char* Number;
  double X, Y;
};
// A connection between two points by number, its state and parcel count.
struct TCn {
  const char* A;
  const char* B;
  std::uint8_t State;
  std::uint8_t Users;
};
struct TLt {
  const char* Number;
  double X, Y;
  std::uint8_t State;
};

// The square A (0,0), B (10,0), C (10,10), D (0,10) of new connections.
const std::vector<TPt> kSquare = {{"A", 0, 0}, {"B", 10, 0}, {"C", 10, 10}, {"D", 0, 10}};
const std::vector<TCn> kSquareSides = {{"A", "B", 8, 1}, {"B", "C", 8, 1}, {"C", "D", 8, 1}, {"D", "A", 8, 1}};

template <class T>
std::vector<T> Plus(std::vector<T> List, const std::vector<T>& More) {
  List.insert(List.end(), More.begin(), More.end());
  return List;
}

class ClosingTest : public editor_fixture::EditorFixture {
 protected:
  // The group's lists replaced by Points, Connections and Lots, every
  // point in the edit set and every parcel of state 1 or 2 in it.
  void Build(const std::vector<TPt>& Pts, const std::vector<TCn>& Cns, const std::vector<TLt>& Lts) {
    {
      std::unique_lock lock(group_->Lock());
      Table().Clear();
      Connections().Clear();
      Lots().Clear();
      Points().Clear();
      for (const TPt& p : Pts) {
        TPointRecord rec;
        rec.Number = p.Number;
        rec.X = p.X;
        rec.Y = p.Y;
        Points().Add(std::make_unique<TMPointG>(rec, 0, 0, 0));
      }
      for (const TLt& l : Lts)
        Lots().Add(std::make_unique<TMLot>(l.Number, l.State, l.X, l.Y, l.X, l.Y, std::int8_t{5}, std::uint8_t{0}));
      for (const TCn& c : Cns) {
        auto connection = std::make_unique<TMConnection>(PointIndex(c.A), PointIndex(c.B), TMConnection::kNoLot, 0);
        connection->SetState(c.State);
        connection->SetUsers(c.Users);
        Connections().Add(std::move(connection));
      }
    }
    editor_->AdjustEditSets();
    editor_->EditPoints.FillFrom(0, true);
    for (std::int32_t i = 0; i < Lots().Count(); ++i)
      editor_->EditLots.Put(i, Lot(i).State == 1 || Lot(i).State == 2 ? 1 : 0);
  }

  // Everything closing must leave alone: the states of every item, the
  // edit set's bits and Modified.
  std::string Snapshot() const {
    std::ostringstream s;
    for (std::int32_t i = 0; i < Points().Count(); ++i) s << int(Point(i).State) << editor_->EditPoints.Get(i) << ' ';
    s << '|';
    for (std::int32_t i = 0; i < Lots().Count(); ++i) s << int(Lot(i).State) << editor_->EditLots.Get(i) << ' ';
    s << '|';
    for (std::int32_t i = 0; i < Connections().Count(); ++i) s << int(Connection(i).Flags) << ' ';
    s << '|' << editor_->Modified << Points().Count() << Lots().Count() << Connections().Count();
    return s.str();
  }

  // "A D C B A": point numbers of ring K.
  std::string RingText(const TCloseData& Data, std::size_t K) const {
    std::string text;
    const auto start = static_cast<std::size_t>(Data.RingStarts[K]);
    for (std::int32_t i = 0; i < Data.RingLength(K); ++i)
      text += (i == 0 ? "" : " ") + Point(Data.RingPoints[start + static_cast<std::size_t>(i)]).Number;
    return text;
  }
};

// "x,y x,y": the marked places.
std::string Places(const std::vector<double>& Marked) {
  std::ostringstream s;
  for (std::size_t i = 0; i + 1 < Marked.size(); i += 2) s << (i == 0 ? "" : " ") << Marked[i] << ',' << Marked[i + 1];
  return s.str();
}

// The edit sets, each with what closing says of it. A set that closes
// gives its rings and the usage of its closing list.
TEST_F(ClosingTest, EditSetsCloseOrStopAtTheFirstError) {
  const struct {
    const char* Name;
    std::vector<TPt> Points;
    std::vector<TCn> Connections;
    std::vector<TLt> Lots;
    int Code;
    std::string Message;
    std::string Marked;  // or, for a set that closes, "rings / usage"
  } rows[] = {
      // Traced clockwise from the top side, the parcel on the right: four
      // right angles, 2 pi for a ring of five.
      {"square, number inside", kSquare, kSquareSides, {{"1", 5, 5, 2}}, 0, "", "D C B A D / 0 0 0 0"},
      {"square, number left of it", kSquare, kSquareSides, {{"1", -5, 5, 2}}, 7,
       "Działka: 1 nie jest domknięta lub jej numer leży poza nią", "-5,5"},
      // Below: the square is walked round its outside, 6 pi instead of 2.
      {"square, number below it", kSquare, kSquareSides, {{"1", 5, -5, 1}}, 11, "Niezgodna suma kątów (1)", "5,-5"},
      {"two numbers in one ring", kSquare, kSquareSides, {{"1", 5, 5, 1}, {"2", 3, 3, 2}}, 4,
       "Istnieją dwa numery w tych samych granicach (2)", "3,3"},
      // A connection from C into the parcel ending at E: the walk turns into
      // it and finds no way on.
      {"dangling connection", Plus(kSquare, {{"E", 7, 7}}), Plus(kSquareSides, {{"C", "E", 8, 1}}),
       {{"1", 3, 5, 2}}, 3, "Brak kontynuacji połączenia (1)", "3,5"},
      {"free edited connection", Plus(kSquare, {{"E", 20, 0}, {"F", 20, 10}}),
       Plus(kSquareSides, {{"E", "F", 2, 1}}), {{"1", 5, 5, 2}}, 8, "Połączenie E_F jest wolne", "20,0 20,10"},
      {"free new connection", Plus(kSquare, {{"E", 20, 0}, {"F", 20, 10}}), Plus(kSquareSides, {{"F", "E", 8, 1}}),
       {{"1", 5, 5, 2}}, 8, "Połączenie E_F jest wolne", "20,0 20,10"},
      {"border with a parcel outside left unused", Plus(kSquare, {{"E", 20, 0}, {"F", 20, 10}}),
       Plus(kSquareSides, {{"E", "F", 4, 2}}), {{"1", 5, 5, 2}}, 0, "", "D C B A D / 0 0 0 0 -1"},
      {"border with one parcel left unused", Plus(kSquare, {{"E", 20, 0}, {"F", 20, 10}}),
       Plus(kSquareSides, {{"E", "F", 5, 1}}), {{"1", 5, 5, 2}}, 8, "Połączenie E_F jest wolne", "20,0 20,10"},
      // A' lies on A: the side from D ends at A', the side from B at A.
      {"two points at one place", Plus(kSquare, {{"A'", 0, 0}}),
       {{"A", "B", 8, 1}, {"B", "C", 8, 1}, {"C", "D", 8, 1}, {"D", "A'", 8, 1}}, {{"1", 5, 5, 2}}, 12,
       "Połączenia dochodzą do różnych punktów (A)", "0,0"},
      // C to M lies on C to D: the walk arriving at C from D meets it.
      {"connection running back along the walk", Plus(kSquare, {{"M", 7, 10}}),
       Plus(kSquareSides, {{"C", "M", 8, 1}}), {{"1", 5, 5, 2}}, 6, "Połączenia się nakładają (C_M)",
       "10,10 7,10"},
      // D to M lies on C to D across the ray: both cut it at one place.
      {"connections over each other above the number", Plus(kSquare, {{"M", 6, 10}}),
       Plus(kSquareSides, {{"D", "M", 8, 1}}), {{"1", 5, 5, 2}}, 6, "Połączenia się nakładają (D_M)",
       "0,10 6,10"},
      // Z lies on B and a connection joins them: no direction, reported as
      // an overlap rather than walked some way.
      {"connection of zero length", Plus(kSquare, {{"Z", 10, 0}}), Plus(kSquareSides, {{"B", "Z", 8, 1}}),
       {{"1", 5, 5, 2}}, 6, "Połączenia się nakładają (B_Z)", "10,0 10,0"},
      // The deleted and removed connections and the deleted parcel take no
      // part: the deleted D to M would overlap, the parcel would be a
      // second number.
      {"dead connections and parcels left out", Plus(kSquare, {{"M", 6, 10}}),
       Plus(kSquareSides, {{"D", "M", 6, 1}, {"M", "C", 9, 1}, {"D", "M", 10, 1}, {"M", "C", 7, 1}}),
       {{"9", 4, 4, 3}, {"1", 5, 5, 2}, {"8", 6, 6, 4}}, 0, "", "D C B A D / 0 0 0 0"},
      // Two parcels sharing the side B to C: the shared side used twice.
      {"two parcels side by side", Plus(kSquare, {{"E", 20, 0}, {"F", 20, 10}}),
       Plus(kSquareSides, {{"B", "E", 8, 1}, {"E", "F", 8, 1}, {"F", "C", 8, 1}}), {{"1", 5, 5, 1}, {"2", 15, 5, 2}},
       0, "", "D C B A D, C F E B C / 0 -2 0 0 1 1 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Build(row.Points, row.Connections, row.Lots);
    const std::string before = Snapshot();
    TCloseData data;
    TCloseError error;
    const bool closed = TraceLots(*editor_, data, error);
    EXPECT_EQ(closed, row.Code == 0);
    EXPECT_EQ(error.Code, row.Code);
    EXPECT_EQ(error.Message, row.Message);
    if (closed) {
      std::string rings;
      for (std::size_t k = 0; k < data.RingStarts.size(); ++k) rings += (k == 0 ? "" : ", ") + RingText(data, k);
      std::string usage;
      for (const std::int32_t u : data.Usage) usage += " " + std::to_string(u);
      EXPECT_EQ(rings + " /" + usage, row.Marked);
      EXPECT_EQ(data.RingStarts.size(), data.Lots.size());
    } else {
      EXPECT_EQ(Places(error.Marked), row.Marked);
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

// The command: an error is said in a stop box and the edit set stays; a
// set that closes is asked about, and No (or Cancel) changes nothing.
TEST_F(ClosingTest, CommandSaysErrorsAndAsksBeforeWriting) {
  TToolbarButton& close = view_.Tools.Button(304);
  {
    Build(kSquare, kSquareSides, {{"1", -5, 5, 2}});
    const std::string before = Snapshot();
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    editor_->CloseLots(close);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[0].text, "Działka: 1 nie jest domknięta lub jej numer leży poza nią");
    EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
    EXPECT_EQ(Snapshot(), before);
  }
  for (const int answer : {IDNO, IDCANCEL}) {
    Build(kSquare, kSquareSides, {{"1", 5, 5, 2}});
    editor_->Modified = true;
    const std::string before = Snapshot();
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(answer);
    editor_->CloseLots(close);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Potwierdź");
    EXPECT_EQ(responder.Shown()[0].text, "Działki zostały poprawnie zamknięte. Zaktualizować dane ?");
    EXPECT_EQ(responder.Shown()[0].flags & 0xF, MB_YESNOCANCEL);
    EXPECT_EQ(Snapshot(), before);
  }
  // The working data of an error is dropped with it.
  Build(kSquare, kSquareSides, {{"1", 5, -5, 2}});
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  TCloseData data;
  EXPECT_FALSE(TraceEditedLots(*editor_, data));
  EXPECT_TRUE(data.Connections.empty() && data.Lots.empty() && data.Usage.empty() && data.RingPoints.empty() &&
              data.RingStarts.empty());
  EXPECT_EQ(responder.Shown().at(0).text, "Niezgodna suma kątów (1)");
}

// --- The end-point table -----------------------------------------------------------------------

TEST(ClosingEndTable, SizeForTheEntries) {
  EXPECT_EQ(EndTableSize(0), 50u);
  EXPECT_EQ(EndTableSize(1), 52u);   // 0.4 rounds down
  EXPECT_EQ(EndTableSize(2), 55u);   // 0.8 rounds up
  EXPECT_EQ(EndTableSize(10), 74u);
  EXPECT_EQ(EndTableSize(10000), 24050u);
}

// Every lookup yields exactly the entries a pass over the list yields, each
// once: on a grid whose ends meet four at a point, with many keys sharing
// a home slot (coordinates 100 apart hash alike) and ends at one place
// entered twice (a connection of no length).
TEST(ClosingEndTable, LookupsFindWhatAPassFinds) {
  std::vector<double> ends;
  auto add = [&](double X1, double Y1, double X2, double Y2) {
    ends.insert(ends.end(), {X1, Y1, X2, Y2});
  };
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      add(i * 100.0, j * 100.0, (i + 1) * 100.0, j * 100.0);
      add(i * 100.0, j * 100.0, i * 100.0, (j + 1) * 100.0);
    }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-5e5, 5e5);
  for (int i = 0; i < 500; ++i) add(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
  add(300, 300, 300, 300);
  add(-0.5, -0.25, 0.5, 0.25);

  TEndTable table;
  EndTableBuild(table, ends);
  ASSERT_EQ(table.Slots.size(), EndTableSize(ends.size() / 4));
  const TEndTable none;
  std::vector<std::int32_t> fromTable;
  std::vector<std::int32_t> fromPass;
  for (std::size_t i = 0; i < ends.size(); i += 2) {
    EndTableProbe(table, ends, ends[i], ends[i + 1], fromTable);
    EndTableProbe(none, ends, ends[i], ends[i + 1], fromPass);
    std::sort(fromTable.begin(), fromTable.end());
    ASSERT_EQ(fromTable, fromPass) << ends[i] << "," << ends[i + 1];
  }
  EndTableProbe(table, ends, 100, 100, fromTable);
  EXPECT_EQ(fromTable.size(), 4u);
  EndTableProbe(table, ends, 300, 300, fromTable);
  EXPECT_EQ(std::count(fromTable.begin(), fromTable.end(), static_cast<std::int32_t>(ends.size() / 4 - 2)), 1);
  EndTableProbe(table, ends, 12345.5, 0.5, fromTable);
  EXPECT_TRUE(fromTable.empty());
}


// --- The example set in its map window ----------------------------------------------------------

// The example set, loaded and locked whole, closes as it is stored and No
// leaves it as it was; a connection added beside it is free, said and
// marked at both ends in the view's current marker set.
class ClosingExampleTest : public editor_fixture::EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(OpenEditor(true), nullptr);
  }
  std::vector<std::uint8_t> States() const {
    std::vector<std::uint8_t> states;
    const TObjList& list = *group->LoadedConnections();
    for (std::int32_t i = 0; i < list.Count(); ++i) states.push_back(list.ItemAs<TMConnection>(i)->Flags);
    const TObjList& lots = *group->LoadedLots();
    for (std::int32_t i = 0; i < lots.Count(); ++i) states.push_back(lots.ItemAs<TMLot>(i)->State);
    return states;
  }
  std::size_t MarkedPoints() const {
    if (view->ViewMarkers.empty()) return 0;
    auto* marker = dynamic_cast<TViewMarker*>(view->ViewMarkers.back().get());
    return marker != nullptr ? marker->Points.size() : 0;
  }
};

TEST_F(ClosingExampleTest, WholeSetClosesAndAFreeConnectionIsMarked) {
  TCloseData data;
  TCloseError error;
  ASSERT_TRUE(TraceLots(*editor, data, error)) << error.Message;
  ASSERT_FALSE(data.Lots.empty());
  for (std::size_t k = 0; k < data.Lots.size(); ++k) {
    const auto start = static_cast<std::size_t>(data.RingStarts[k]);
    const auto length = static_cast<std::size_t>(data.RingLength(k));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(data.RingPoints[start], data.RingPoints[start + length - 1]);
  }

  TToolbarButton close;
  const std::vector<std::uint8_t> locked = States();
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    editor->CloseLots(close);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Potwierdź");
  }
  EXPECT_EQ(States(), locked);

  // Two points of the edit set right of everything, joined: no ring meets
  // the connection, no ray reaches it.
  TObjList& points = *group->LoadedPoints();
  double right = 0, top = 0;
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    right = std::max(right, points.ItemAs<TMPointG>(i)->X);
    top = std::max(top, points.ItemAs<TMPointG>(i)->Y);
  }
  std::int32_t ends[2] = {-1, -1};
  {
    std::unique_lock lock(group->Lock());
    for (int e = 0; e < 2; ++e) {
      TPointRecord rec;
      rec.Number = e == 0 ? "991" : "992";
      rec.X = right + 1000;
      rec.Y = top - 10.0 * e;
      ends[e] = points.Add(std::make_unique<TMPointG>(rec, 0, 0, 0));
    }
  }
  editor->AdjustEditSets();
  editor->EditPoints.Put(ends[0], 1);
  editor->EditPoints.Put(ends[1], 1);
  editor->AddConnection(ends[1], ends[0]);
  const std::vector<std::uint8_t> added = States();
  ASSERT_EQ(added.size(), locked.size() + 1);
  view->ClearLastViewMarker();
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    editor->CloseLots(close);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[0].text, "Połączenie 991_992 jest wolne");
    EXPECT_EQ(MarkedPoints(), 2u);
  }
  EXPECT_EQ(States(), added);
}

}  // namespace closing_test
