// Writing a closed edit set into the base, on the small base of the group
// tests, loaded whole:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// The parcels are locked as the pointing command locks them (2-1 takes 2-2
// in, 2-2 takes both neighbours), edited through the editor's own
// operations and written with the closing data as closing would trace it.
// Afterwards the base (active parcels, their rings, the links of every
// point) and the group's lists (every connection's state and parcels) are
// compared with what the edit means. A write that fails half way keeps
// editing on with every name lock, says the parcel, and a second write
// finishes; another workstation's parcel is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "common/peer_process.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"
#include "parcels/editor/closing.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/editor/writing.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/cadastral.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace writing_test {

using namespace platform;

constexpr int kDocument = 42;

// The view's survey documents: one active document.
class TActiveDocument final : public TOperatServiceI {
 public:
  void ChooseOperat() override {}
  void RefreshActiveCaption() override {}
  int GetActiveOperat() override { return kDocument; }
  std::string OperatRefText(int) override { return "_"; }
  int FindOrAddOperatByRef(const std::string&) override { return 0; }
};

// A closing parcel and its ring by numbers.
struct TClosed {
  std::string Lot;
  std::vector<std::string> Ring;
};

// What the base holds and the group's lists say after an edit.
struct TExpected {
  std::vector<std::string> Lots;         // "number: ring" or "number: -" (not active)
  std::vector<std::string> Links;        // "point: parcels linked"
  std::vector<std::string> Connections;  // "a/b state parcels", sorted
};

// A ring line "number: a b c a" in one form for every start and direction:
// the least of its rotations, either way round.
std::string AnyOrder(const std::string& Line) {
  std::istringstream in(Line);
  std::string number;
  in >> number;
  std::vector<std::string> ring;
  for (std::string name; in >> name;) ring.push_back(name);
  if (ring.size() < 2 || ring.front() != ring.back()) return Line;
  ring.pop_back();
  std::vector<std::string> best;
  for (int way = 0; way < 2; ++way) {
    for (std::size_t start = 0; start < ring.size(); ++start) {
      std::vector<std::string> form(ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
      form.insert(form.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start));
      if (best.empty() || form < best) best = form;
    }
    std::reverse(ring.begin(), ring.end());
  }
  std::string text = number;
  for (const std::string& name : best) text += " " + name;
  return text;
}

// What the division of 2-2 leaves.
const std::vector<std::string> kDividedLots = {"2-1: 1-1 1-2 1-3 1-4 1-1", "2-2: 1-2 1-5 1-6 1-2",
                                               "2-3: 1-5 1-7 1-8 1-6 1-5", "2-4: 1-2 1-6 1-3 1-2"};
const std::vector<std::string> kDividedLinks = {"1-1: 2-1",         "1-2: 2-1 2-2 2-4", "1-3: 2-1 2-4",
                                                "1-4: 2-1",         "1-5: 2-2 2-3",     "1-6: 2-2 2-3 2-4",
                                                "1-7: 2-3",         "1-8: 2-3",         "1-9:"};
const std::vector<std::string> kDividedConnections = {
    "1-1/1-2 1 2-1", "1-1/1-4 1 2-1",     "1-3/1-4 1 2-1", "1-2/1-3 1 2-1 2-4", "1-2/1-5 1 2-2",
    "1-2/1-6 1 2-2 2-4", "1-3/1-6 1 2-4", "1-5/1-6 1 2-2 2-3", "1-5/1-7 1 2-3", "1-7/1-8 1 2-3",
    "1-6/1-8 1 2-3"};

class WritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!scene) scene.emplace();
    scene->View.Operats = &documents;
    // Every parcel's point and number in its middle, as closing needs them.
    TLotsService& service = scene->Group->LotsService();
    for (const auto& [number, x] : std::map<std::string, double>{{"2-1", 5}, {"2-2", 15}, {"2-3", 25}}) {
      TLotRecord old;
      ASSERT_TRUE(service.ReadLot(service.FindLot(number), old));
      TLotRecord lot = old;
      lot.X = lot.NumberX = x;
      lot.Y = lot.NumberY = 5;
      ASSERT_EQ(service.WriteLotIfChanged(lot, old, -1), kLotWritten);
    }
    scene->LoadAll();
    ASSERT_NE(scene->Group->LoadedLots(), nullptr);
    ASSERT_EQ(scene->Group->LoadedLots()->Count(), 3);
    editor = dynamic_cast<TETObject*>(&scene->Group->Editor());
    ASSERT_NE(editor, nullptr) << "the parcel operations are installed";
    openEdit.SetGroupIndex(9);
    openEdit.SetAllowAllUp(true);
    openEdit.SetDown(true);
    scene->Group->ToggleEditWithoutSaving(openEdit);
    ASSERT_TRUE(scene->Group->EditingOn());
  }
  void TearDown() override {
    if (scene && scene->Group && scene->Group->EditingOn()) scene->Group->EndLotEdit();
  }
  // A fresh base and group for the next case.
  void Fresh() {
    TearDown();
    scene.reset();
    SetUp();
  }

  TObjList& Lots() const { return *scene->Group->LoadedLots(); }
  TObjList& Points() const { return *scene->Group->LoadedPoints(); }
  TObjList& ConnectionList() const { return *scene->Group->LoadedConnections(); }
  std::int32_t LotIndex(const std::string& Number) const {
    for (std::int32_t i = 0; i < Lots().Count(); ++i)
      if (Lots().ItemAs<TMLot>(i)->Number == Number) return i;
    return -1;
  }
  std::int32_t PointIndex(const std::string& Number) const {
    for (std::int32_t i = 0; i < Points().Count(); ++i)
      if (Points().ItemAs<TMPointG>(i)->Number == Number) return i;
    return -1;
  }
  TMConnection* Between(const std::string& A, const std::string& B) const {
    const std::int32_t a = std::min(PointIndex(A), PointIndex(B));
    const std::int32_t b = std::max(PointIndex(A), PointIndex(B));
    for (std::int32_t i = 0; i < ConnectionList().Count(); ++i) {
      TMConnection* c = ConnectionList().ItemAs<TMConnection>(i);
      if (c->PointLo == a && c->PointHi == b && c->State() != 10) return c;
    }
    return nullptr;
  }

  // The parcels of these numbers locked as the pointing command does.
  void LockLots(const std::vector<std::string>& Numbers) {
    TIntList records;
    for (const std::string& n : Numbers) records.Add(scene->Lot(n)->RecNo);
    records.Sort();
    TEditRequest request;
    request.LotRecords = &records;
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(LockForEditing(*editor, request));
  }
  void DeleteConnection(const std::string& A, const std::string& B) {
    TMConnection* c = Between(A, B);
    ASSERT_NE(c, nullptr) << A << "/" << B;
    ASSERT_TRUE(editor->DeleteConnection(*c, -1)) << A << "/" << B;
  }
  // A new parcel placed as the adding tool places it, its number locked.
  void AddLot(const std::string& Number, double X, double Y) {
    TObjList conflicts;
    ASSERT_TRUE(scene->Group->LotsService().LockLotName(Number, conflicts));
    {
      std::unique_lock lock(scene->Group->Lock());
      Lots().Add(std::make_unique<TMLot>(Number, TMLot::kStateNew, X, Y, X, Y, 5, 0));
    }
    editor->AdjustEditSets();
    editor->EditLots.Put(Lots().Count() - 1, 1);
    editor->Modified = true;
  }

  // The closing data as closing traces it: the closing list, the closing
  // parcels with their rings.
  TCloseData Closed(const std::vector<TClosed>& Rings) const {
    TCloseData data;
    for (std::int32_t i = 0; i < ConnectionList().Count(); ++i) {
      const std::uint8_t s = ConnectionList().ItemAs<TMConnection>(i)->State();
      if (s == 2 || s == 3 || s == 4 || s == 5 || s == 8) data.Connections.push_back(i);
    }
    data.Usage.assign(data.Connections.size(), -1);
    for (const TClosed& closed : Rings) {
      data.Lots.push_back(LotIndex(closed.Lot));
      data.RingStarts.push_back(static_cast<std::int32_t>(data.RingPoints.size()));
      for (const std::string& point : closed.Ring) data.RingPoints.push_back(PointIndex(point));
    }
    return data;
  }

  // Every parcel of these numbers as the base holds it now.
  std::vector<std::string> BaseLots(const std::vector<std::string>& Numbers) const {
    TLotsService& service = scene->Group->LotsService();
    std::vector<std::string> lines;
    for (const std::string& number : Numbers) {
      std::string line = number + ":";
      TLotRecord lot;
      const std::int32_t recNo = service.FindLot(number);
      TStrList names;
      if (recNo < 0 || !service.ReadLot(recNo, lot)) {
        line += " -";
      } else if (!service.ReadLotRing(lot, kRingNumbers, names)) {
        line += " ring unreadable";
      } else {
        for (std::int32_t i = 0; i < names.Count(); ++i) line += " " + names.Get(i);
      }
      lines.push_back(line);
    }
    return lines;
  }
  // The parcels linked from every point of the base, by number.
  std::vector<std::string> BaseLinks() const {
    TDataBase& base = scene->Group->Base();
    TLotsService& service = scene->Group->LotsService();
    std::vector<std::string> lines;
    for (const auto& [number, recNo] : scene->P) {
      std::string line = number + ":";
      TPointRecord point;
      std::vector<std::uint32_t> links;
      base.LockFiles(false);
      const bool read = ReadPointRecord(base.Points, recNo, point) && ReadPointLinks(point, base.LinkFile, links);
      base.UnlockFiles(false);
      if (!read) {
        lines.push_back(line + " unreadable");
        continue;
      }
      std::vector<std::string> lots;
      for (const std::uint32_t l : links) lots.push_back(service.ReadLotNumber(static_cast<std::int32_t>(l)));
      std::sort(lots.begin(), lots.end());
      for (const std::string& l : lots) line += " " + l;
      lines.push_back(line);
    }
    return lines;
  }
  // Every connection of the group: its points, its state and, while it is
  // not removed, the parcels of its sides; sorted.
  std::vector<std::string> Connections() const {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < ConnectionList().Count(); ++i) {
      const TMConnection& c = *ConnectionList().ItemAs<TMConnection>(i);
      std::string a = Points().ItemAs<TMPointG>(c.PointLo)->Number;
      std::string b = Points().ItemAs<TMPointG>(c.PointHi)->Number;
      if (b < a) std::swap(a, b);
      std::string line = a + "/" + b + " " + std::to_string(c.State());
      if (c.State() != 10) {
        std::vector<std::string> sides;
        const auto side = [&](std::int32_t l) {
          sides.push_back(l >= 0 && l < Lots().Count() ? Lots().ItemAs<TMLot>(l)->Number : "?");
        };
        if (c.Users() >= 1) side(c.LotA);
        if (c.Users() >= 2) side(c.LotB);
        std::sort(sides.begin(), sides.end());
        if (c.Users() > 2) sides.push_back("users " + std::to_string(c.Users()));
        for (const std::string& s : sides) line += " " + s;
      }
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // The states and the edit sets: "lots 0 0 4 / points 000000000 / edit
  // 000 000000000" (the parcels' bits, then the points').
  std::string States() const {
    std::string text = "lots";
    for (std::int32_t i = 0; i < Lots().Count(); ++i) text += " " + std::to_string(Lots().ItemAs<TMLot>(i)->State);
    text += " / points ";
    for (std::int32_t i = 0; i < Points().Count(); ++i) text += std::to_string(Points().ItemAs<TMPointG>(i)->State);
    text += " / edit ";
    for (std::int32_t i = 0; i < editor->EditLots.BitCount(); ++i) text += editor->EditLots.Get(i) != 0 ? '1' : '0';
    text += ' ';
    for (std::int32_t i = 0; i < editor->EditPoints.BitCount(); ++i)
      text += editor->EditPoints.Get(i) != 0 ? '1' : '0';
    return text;
  }
  // The parcel names of the lock file held by a workstation, as a third one
  // finds them.
  std::vector<std::string> Held(const std::vector<std::string>& Names, std::uint16_t Client) const {
    TLockManager other(scene->Dir.Path(), 9);
    TObjList found;
    EXPECT_TRUE(other.FindLockedLots(Names, found));
    std::vector<std::string> held;
    for (std::int32_t i = 0; i < found.Count(); ++i) {
      const TErrorElem& e = *found.ItemAs<TErrorElem>(i);
      if (e.ClientId == Client) held.push_back(Names[static_cast<std::size_t>(e.Index)]);
    }
    std::sort(held.begin(), held.end());
    return held;
  }
  std::vector<std::string> OwnPointLocks() const {
    std::vector<std::string> points;
    EXPECT_TRUE(scene->Group->Base().LockManager->ReadPointLocks(points));
    return points;
  }
  TLotRecord Stored(const std::string& Number) const {
    TLotRecord lot;
    TLotsService& service = scene->Group->LotsService();
    EXPECT_TRUE(service.ReadLot(service.FindLot(Number), lot)) << Number;
    return lot;
  }

  // The complete write: true, nothing said, editing off, every name given
  // back, every state settled.
  void ExpectWritten(const TCloseData& Data) {
    {
      TScriptedResponder responder(Fail);
      EXPECT_TRUE(WriteClosedLots(*editor, Data));
      EXPECT_TRUE(responder.Shown().empty());
    }
    EXPECT_FALSE(scene->Group->EditingOn());
    EXPECT_FALSE(editor->Modified);
    EXPECT_EQ(Held({"2-1", "2-2", "2-3", "2-4"}, 7), std::vector<std::string>{});
    EXPECT_EQ(OwnPointLocks(), std::vector<std::string>{});
    for (std::int32_t i = 0; i < Lots().Count(); ++i) {
      const std::uint8_t s = Lots().ItemAs<TMLot>(i)->State;
      EXPECT_TRUE(s == 0 || s == 4) << Lots().ItemAs<TMLot>(i)->Number << " " << int(s);
    }
    for (std::int32_t i = 0; i < ConnectionList().Count(); ++i) {
      const std::uint8_t s = ConnectionList().ItemAs<TMConnection>(i)->State();
      EXPECT_TRUE(s == 0 || s == 1 || s == 10) << i << " " << int(s);
    }
    for (std::int32_t i = 0; i < Points().Count(); ++i) EXPECT_EQ(Points().ItemAs<TMPointG>(i)->State, 0);
    const std::string states = States();
    EXPECT_EQ(states.substr(states.find("edit ")).find('1'), std::string::npos) << states;
    EXPECT_TRUE(editor->MovedLots.empty());
  }
  // AnyRingOrder: the rings compared whatever corner they start at and
  // whichever way they run.
  void ExpectBase(const TExpected& Expected, bool AnyRingOrder) {
    std::vector<std::string> lots = BaseLots({"2-1", "2-2", "2-3", "2-4"});
    std::vector<std::string> expected = Expected.Lots;
    if (AnyRingOrder) {
      for (std::string& line : lots) line = AnyOrder(line);
      for (std::string& line : expected) line = AnyOrder(line);
    }
    EXPECT_EQ(lots, expected);
    EXPECT_EQ(BaseLinks(), Expected.Links);
    std::vector<std::string> connections = Expected.Connections;
    std::sort(connections.begin(), connections.end());
    EXPECT_EQ(Connections(), connections);
  }

  // The edits of the cases.
  // 2-1 deleted, the connection it shares with 2-2 deleted, 2-2 enlarged
  // over it; 1-5 / 1-6 is a border with 2-3 outside the edit set.
  TCloseData DeleteAndEnlarge() {
    LockLots({"2-1"});
    DeleteConnection("1-2", "1-3");
    editor->MarkLotDeleted(LotIndex("2-1"));
    return Closed({{"2-2", {"1-1", "1-2", "1-5", "1-6", "1-3", "1-4", "1-1"}}});
  }
  // 2-2 divided by 1-2 / 1-6: the lower triangle stays 2-2, the upper one
  // is the new 2-4. The neighbours are closed unchanged.
  TCloseData Divide() {
    LockLots({"2-2"});
    editor->AddConnection(PointIndex("1-2"), PointIndex("1-6"));
    {
      std::unique_lock lock(scene->Group->Lock());
      TMLot& lot = *Lots().ItemAs<TMLot>(LotIndex("2-2"));
      lot.X = lot.NumberX = 17;
      lot.Y = lot.NumberY = 3;
    }
    AddLot("2-4", 13, 7);
    return Closed({{"2-1", {"1-1", "1-2", "1-3", "1-4", "1-1"}},
                   {"2-2", {"1-2", "1-5", "1-6", "1-2"}},
                   {"2-3", {"1-5", "1-7", "1-8", "1-6", "1-5"}},
                   {"2-4", {"1-2", "1-6", "1-3", "1-2"}}});
  }

  // The cases of the edges of the write: the edit, and what the base and
  // the lists hold after it.
  struct TEditCase {
    const char* What;
    std::function<TCloseData()> Edit;
    TExpected Expected;
  };
  std::vector<TEditCase> EditCases() {
    return {
        {"a parcel deleted and its neighbour enlarged over it",
         [this] { return DeleteAndEnlarge(); },
         {{"2-1: -", "2-2: 1-1 1-2 1-5 1-6 1-3 1-4 1-1", "2-3: 1-5 1-7 1-8 1-6 1-5", "2-4: -"},
          {"1-1: 2-2", "1-2: 2-2", "1-3: 2-2", "1-4: 2-2", "1-5: 2-2 2-3", "1-6: 2-2 2-3", "1-7: 2-3",
           "1-8: 2-3", "1-9:"},
          {"1-1/1-2 1 2-2", "1-1/1-4 1 2-2", "1-3/1-4 1 2-2", "1-2/1-3 10", "1-2/1-5 1 2-2", "1-3/1-6 1 2-2",
           "1-5/1-6 1 2-2 2-3", "1-5/1-7 1 2-3", "1-7/1-8 1 2-3", "1-6/1-8 1 2-3"}}},
        {"a parcel divided in two", [this] { return Divide(); },
         {kDividedLots, kDividedLinks, kDividedConnections}},
        {"a parcel deleted and its area left out: the border no ring used stays its outside parcel's",
         [this] {
           LockLots({"2-1"});
           DeleteConnection("1-2", "1-5");
           DeleteConnection("1-3", "1-6");
           editor->MarkLotDeleted(LotIndex("2-2"));
           return Closed({{"2-1", {"1-1", "1-2", "1-3", "1-4", "1-1"}}});
         },
         {{"2-1: 1-1 1-2 1-3 1-4 1-1", "2-2: -", "2-3: 1-5 1-7 1-8 1-6 1-5", "2-4: -"},
          {"1-1: 2-1", "1-2: 2-1", "1-3: 2-1", "1-4: 2-1", "1-5: 2-3", "1-6: 2-3", "1-7: 2-3", "1-8: 2-3",
           "1-9:"},
          {"1-1/1-2 1 2-1", "1-1/1-4 1 2-1", "1-3/1-4 1 2-1", "1-2/1-3 1 2-1", "1-2/1-5 10", "1-3/1-6 10",
           "1-5/1-6 1 2-3", "1-5/1-7 1 2-3", "1-7/1-8 1 2-3", "1-6/1-8 1 2-3"}}},
    };
  }

  TActiveDocument documents;
  std::optional<TLotsScene> scene;
  TToolbarButton openEdit;
  TETObject* editor = nullptr;
};


// The edges of the write, one table: afterwards the base holds the new
// rings with their links, the lists follow them (a removed connection 10,
// every other 0 or 1 with the parcels of its sides), a border keeps its
// parcel outside the edit set, and editing has ended with every name given
// back.
TEST_F(WritingTest, AClosedEditReachesTheBaseAndTheLists) {
  for (const TEditCase& c : EditCases()) {
    SCOPED_TRACE(c.What);
    Fresh();
    const TCloseData data = c.Edit();
    ExpectWritten(data);
    ExpectBase(c.Expected, false);
  }
}

// The same edits closed by the closing's own tracing: the same parcels
// close, and the write gives the same base and lists (a ring may start at
// another corner or run the other way).
TEST_F(WritingTest, TracedClosingsWriteTheSameBase) {
  for (const TEditCase& c : EditCases()) {
    SCOPED_TRACE(c.What);
    Fresh();
    const TCloseData hand = c.Edit();
    TCloseData traced;
    {
      TScriptedResponder responder(Fail);
      ASSERT_TRUE(TraceEditedLots(*editor, traced));
    }
    EXPECT_EQ(traced.Lots, hand.Lots);
    ExpectWritten(traced);
    ExpectBase(c.Expected, true);
  }
}

// The stamps: a parcel archived and a parcel added carry the view's active
// survey document; a rewritten one keeps its own; the new record holds the
// editor's fields and what the service set, its extent that of its ring; a
// neighbour closed unchanged is not written at all.
TEST_F(WritingTest, RecordsAreStampedWithTheActiveDocument) {
  const std::int32_t oldRecNo = scene->Lot("2-1")->RecNo;
  const TLotRecord neighbour = Stored("2-3");
  const TCloseData data = Divide();
  ExpectWritten(data);
  const TLotRecord added = Stored("2-4");
  EXPECT_EQ(added.Document, static_cast<std::uint32_t>(kDocument));
  EXPECT_EQ(added.X, 13);
  EXPECT_EQ(added.Y, 7);
  EXPECT_EQ(added.Justification, 5);
  EXPECT_EQ(added.CreatedBy, 7);
  EXPECT_EQ(added.Archive, RecordActive);
  EXPECT_EQ(added.Extent.MinX, 10);
  EXPECT_EQ(added.Extent.MaxX, 20);
  EXPECT_EQ(Stored("2-2").Document, 0u);
  EXPECT_EQ(Stored("2-3"), neighbour);
  EXPECT_EQ(scene->Group->LotsService().FindLot("2-1"), oldRecNo);
  // The lists know the records as written.
  TMLot& lot = *scene->Lot("2-4");
  EXPECT_EQ(lot.RecNo, scene->Group->LotsService().FindLot("2-4"));
  EXPECT_EQ(lot.Modified, added.Modified);

  // A deleted parcel's archived record carries the document too.
  TearDown();
  scene->~TLotsScene();
  new (&scene) TLotsScene();
  SetUp();
  const std::int32_t deleted = scene->Lot("2-1")->RecNo;
  ExpectWritten(DeleteAndEnlarge());
  TLotRecord archived;
  ASSERT_TRUE(scene->Group->LotsService().ReadLot(deleted, archived));
  EXPECT_EQ(archived.Archive, RecordArchived);
  EXPECT_EQ(archived.Document, static_cast<std::uint32_t>(kDocument));
}

// The last message box shown: its text, with " (caption)" and " stop" when
// it has the stop icon.
std::string LastBox(const TScriptedResponder& Responder) {
  if (Responder.Shown().empty()) return "none";
  const TShownModal& box = Responder.Shown().back();
  return box.text + " (" + box.caption + ")" + ((box.flags & MB_ICONERROR) == MB_ICONERROR ? " stop" : "");
}

// The second parcel's ring cannot be written (the rings file refuses its
// second write): the write stops there and says the parcel with the
// service's message; editing goes on with every name lock (another
// workstation cannot take the new number), the parcel written before stays
// written and in the edit set as a parcel of the base, nothing else is
// marked written, and the connections are as closing left them. A second
// write with the same closing writes the rest: the parcel written before is
// not written again.
TEST_F(WritingTest, AFailedWriteKeepsEditingAndASecondWriteFinishes) {
  PeerProcess peer{HELPER_LOCKPEER};
  ASSERT_EQ(peer.Ask("openws " + scene->Dir.Path()), "ok 0");
  const TCloseData data = Divide();
  const std::vector<std::string> connections = Connections();
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    {
      FaultScope fault({FaultOp::Write, 2, false, "Polaczen"});
      EXPECT_FALSE(WriteClosedLots(*editor, data));
      EXPECT_TRUE(FaultStruck());
    }
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(LastBox(responder), std::string("Działka 2-4: ") + kChangeWriteFailedText + " (Błąd) stop");
  }
  EXPECT_TRUE(scene->Group->EditingOn());
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(Held({"2-1", "2-2", "2-3", "2-4"}, 7), (std::vector<std::string>{"2-1", "2-2", "2-3", "2-4"}));
  EXPECT_EQ(OwnPointLocks().size(), 8u);
  EXPECT_EQ(peer.Ask("locklots 2-4"), "ok 0 0");
  EXPECT_EQ(peer.Ask("locklots 2-2"), "ok 0 0");
  EXPECT_EQ(States(), "lots 1 1 1 2 / points 111111110 / edit 1111 111111110");
  EXPECT_EQ(Connections(), connections);
  EXPECT_EQ(BaseLots({"2-1", "2-2", "2-3", "2-4"}),
            (std::vector<std::string>{"2-1: 1-1 1-2 1-3 1-4 1-1", "2-2: 1-2 1-5 1-6 1-2", "2-3: 1-5 1-7 1-8 1-6 1-5",
                                      "2-4: -"}));
  const std::int32_t written = scene->Group->LotsService().FindLot("2-2");
  EXPECT_EQ(scene->Lot("2-2")->RecNo, written);

  ExpectWritten(data);
  ExpectBase({kDividedLots, kDividedLinks, kDividedConnections}, false);
  EXPECT_EQ(scene->Group->LotsService().FindLot("2-2"), written);
  EXPECT_EQ(peer.Ask("locklots 2-4"), "ok 1 0");
}

// Every way a parcel may fail to go in stops the write at it, is said with
// the parcel's number and keeps editing on with the names: a deleted parcel
// the base cannot archive, an edited parcel whose stored record cannot be
// read (it is not taken for written), a new parcel whose number the base
// holds meanwhile, a ring point the base does not hold, an exception raised
// part way (the names are kept: no other workstation may take the parcels
// not yet written).
TEST_F(WritingTest, AParcelThatCannotBeWrittenStopsTheWrite) {
  const struct {
    const char* What;
    std::function<TCloseData()> Edit;
    std::function<void()> Spoil;
    std::optional<FaultPlan> Fault;  // armed while writing
    std::string Message;
    std::string States;  // the parcels' states after the failure
  } cases[] = {
      {"the stored record of an edited parcel cannot be read", [this] { return DeleteAndEnlarge(); },
       [this] { scene->Lot("2-2")->RecNo = 999; }, std::nullopt, std::string("Działka 2-2: ") + kLotsReadErrorText,
       "4 1 0"},
      {"the number of a new parcel was taken in the base", [this] { return Divide(); },
       [this] {
         TLotRecord lot;
         lot.Number = "2-4";
         EXPECT_EQ(scene->Group->LotsService().AddLot(lot, {"1-7", "1-8", "1-9", "1-7"}, false, nullptr, 0),
                   kLotWritten);
       },
       std::nullopt, "Działka 2-4: Działka o takim numerze już istnieje", "1 1 1 2"},
      {"a ring point is not in the base", [this] { return Divide(); },
       [this] {
         std::unique_lock lock(scene->Group->Lock());
         scene->Point("1-6")->Number = "1-66";
       },
       std::nullopt, "Działka 2-2: Brak w bazie punktu granicy działki", "1 1 1 2"},
      {"a deleted parcel cannot be archived", [this] { return DeleteAndEnlarge(); }, [] {},
       FaultPlan{FaultOp::Read, 1, false, "Dzialki.dat"}, std::string("Działka 2-1: ") + kChangeWriteFailedText,
       "3 1 0"},
      {"an exception raised while the second parcel is written", [this] { return DeleteAndEnlarge(); },
       [] {
         BeforeLotWrite = [](const std::string& Number) {
           if (Number == "2-2") throw Exception("Brak pamięci");
         };
       },
       std::nullopt, "Działka 2-2: Brak pamięci", "4 1 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Fresh();
    const TCloseData data = c.Edit();
    c.Spoil();
    {
      TScriptedResponder responder(Fail);
      responder.AnswerMessageBox(IDOK);
      {
        std::optional<FaultScope> fault;
        if (c.Fault) fault.emplace(*c.Fault);
        EXPECT_FALSE(WriteClosedLots(*editor, data));
      }
      EXPECT_EQ(responder.Pending(), 0);
      EXPECT_EQ(LastBox(responder), c.Message + " (Błąd) stop");
    }
    BeforeLotWrite = nullptr;
    EXPECT_TRUE(scene->Group->EditingOn());
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(States().substr(5, c.States.size()), c.States);
    EXPECT_FALSE(Held({"2-1", "2-2"}, 7).empty());
  }
}

// Another workstation holds 2-3 while this one deletes 2-1 and enlarges 2-2
// over it: the write leaves 2-3's record alone, the border with it keeps
// 2-3 as its other side, and 2-3 stays locked by the other workstation
// after this one has given its names back.
TEST_F(WritingTest, AParcelAnotherWorkstationHoldsIsLeftAlone) {
  PeerProcess peer{HELPER_LOCKPEER};
  ASSERT_EQ(peer.Ask("openws " + scene->Dir.Path()), "ok 0");
  ASSERT_EQ(peer.Ask("locklots 2-3"), "ok 1 0");
  const TLotRecord held = Stored("2-3");
  const std::int32_t heldRecNo = scene->Group->LotsService().FindLot("2-3");
  const TCloseData data = DeleteAndEnlarge();
  ExpectWritten(data);
  EXPECT_EQ(scene->Group->LotsService().FindLot("2-3"), heldRecNo);
  EXPECT_EQ(Stored("2-3"), held);
  EXPECT_EQ(Held({"2-1", "2-2", "2-3"}, 2), std::vector<std::string>{"2-3"});
  EXPECT_EQ(Held({"2-1", "2-2", "2-3"}, 7), std::vector<std::string>{});
  EXPECT_EQ(peer.Ask("locklots 2-2"), "ok 1 0");
  EXPECT_EQ(peer.Ask("unlockall"), "ok 1 1");
}

}  // namespace writing_test
