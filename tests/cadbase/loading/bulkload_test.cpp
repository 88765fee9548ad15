/*
 * Tests the service that brings parcels and points from a base into a map or into a choice of
 * record numbers. The fixture builds a small base on disk, and the tests damage, archive or redate
 * its records through write transactions. A load session then ties the service to the lists of a
 * fake group, runs one or more loads, and the tests compare the lists, the history, the error code
 * and the calls the group received. Layer mode fills the map lists, while the choice modes collect
 * record numbers only. Record numbers count from 1 and list positions from 0, and many expected
 * values rest on that difference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/fake_group.h"
#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "foundation/geometry/clip.h"
#include "foundation/text/datetime.h"
#include "foundation/threads/cancel.h"
#include "platform/gui/app/application.h"

namespace bulkload_tests {

using Names = std::vector<std::string>;
using RecNos = std::vector<std::int32_t>;

// Points and parcels share these texts, so P(1) names point 1-1 in one list and parcel 1-1 in
// another.
std::string P(int k) { return "1-" + std::to_string(k); }

// The tests compare and step packed values as plain numbers, so a later moment must pack to a
// greater value.
TPackedDateTime Date(std::uint16_t Year, std::uint16_t Month = 1, std::uint16_t Day = 1) {
  TPackedDateTime d = 0;
  TDateTimeRec r;
  r.Year = Year;
  r.Month = Month;
  r.Day = Day;
  PackDateTime(d, r);
  return d;
}

// A service over the group's lists of a fake group, attached in a mode with
// its tables made (and a choice begun), as the group's first SelectAndLoad
// leaves it.
struct TLoadSession {
  // The service works on the colour tables and the group inside model, so both must come from the
  // same session.
  explicit TLoadSession(TDataBase& Base, std::int32_t Mode = kModeLayer)
      : service(Base, model.Colours, model.ColorIndexes, model.Group) {
    // Texts are read back from LastMessage instead of being shown, so a run does not wait for
    // anybody.
    service.ShowMessages = false;
    Attach(Mode);
  }
  void Attach(std::int32_t Mode) {
    // Attach comes first, then the tables, then the choice: ResetChoice works on what the two
    // steps before it have set up.
    service.Attach(model.Lots, model.Points, model.Connections, model.LotRecords, model.PointRecords, Mode);
    service.PrepareTables();
    // A choice starts empty at the base's counts.
    if (Mode != kModeLayer) service.ResetChoice();
  }
  // Without a cancel window an empty local pointer is handed over, because the service takes the
  // pointer itself by reference. The analysis flag a window may set is dropped here, and the
  // answer is that of SelectAndLoad.
  int Select(std::int32_t Mode, const TLoadArg& Arg, int How, std::unique_ptr<TCancel>* Cancel = nullptr) {
    std::unique_ptr<TCancel> none;
    bool analysis = false;
    return service.SelectAndLoad(model.Lots, model.Points, model.Connections, model.LotRecords,
                                 model.PointRecords, Mode, analysis, Arg, How, Cancel ? *Cancel : none);
  }
  // Names come in list order, which is the order of loading, so comparisons with this result check
  // the order too.
  Names Lots() const {
    Names names;
    for (std::int32_t i = 0; i < model.Lots.Count(); ++i) names.push_back(model.Lots.ItemAs<TMLot>(i)->Number);
    return names;
  }
  Names Points() const {
    Names names;
    for (std::int32_t i = 0; i < model.Points.Count(); ++i)
      names.push_back(model.Points.ItemAs<TMPointG>(i)->Number);
    return names;
  }
  Names History() const {
    Names names;
    for (std::int32_t i = 0; i < service.History.Count(); ++i) names.push_back(service.History.Get(i));
    return names;
  }
  // Returns a copy. Window callbacks take one before and one after their loads, and the earlier
  // copy must not grow with the live list.
  static RecNos Records(const TIntList& List) {
    RecNos out;
    for (std::int32_t i = 0; i < List.Count(); ++i) out.push_back(List.Get(i));
    return out;
  }

  // Declared before the service, so it is built first and destroyed last: the service's
  // constructor already refers to its members.
  TLoadedModel model;
  TDataBaseService service;
};

// The test framework makes a new fixture for each test, so no test sees the records another one
// changed. Cases looped inside one test do share the base, unless the loop makes a new one.
class BulkLoading : public ::testing::Test {
public:
  void SetUp() override {
    // Some tests make cancel windows, and a base may show a progress window while it builds an
    // index, so the application must exist before the base is made.
    platform::EnsureApplication();
    base = MakeSmallBase(dir.Path());
    ASSERT_EQ(base->Error, 0);
  }

  // Points 1-1 .. 1-6 on two squares side by side and 1-7 alone; parcel
  // 1-1 on the left square, 1-2 on the right one, sharing 1-2 .. 1-3.
  void MakeTwoLots() {
    // The asserted results fix the record numbers: point 1-k is record k, and the parcels are
    // records 1 and 2. Later tests use these numbers directly. A ring repeats its first point at
    // the end, and the common side runs 2 to 3 in the first ring and 3 to 2 in the second.
    const double xy[7][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {20, 10}, {50, 50}};
    for (int k = 1; k <= 7; ++k) ASSERT_EQ(PutSmallPoint(*base, P(k), xy[k - 1][0], xy[k - 1][1]), k);
    ASSERT_EQ(PutSmallLot(*base, P(1), {1, 2, 3, 4, 1}), 1);
    ASSERT_EQ(PutSmallLot(*base, P(2), {2, 5, 6, 3, 2}), 2);
  }
  // Reads, changes and writes back one record inside a write transaction. The checks are EXPECT,
  // since an ASSERT would leave the method before UnlockFiles and keep the files locked. The
  // number index is not touched, so a change that ends a version has to remove its key separately.
  void ChangeLot(std::int32_t RecNo, const std::function<void(TLotRecord&)>& Change) {
    base->LockFiles(true);
    TLotRecord lot;
    EXPECT_TRUE(ReadLotRecord(base->Lots, RecNo, lot));
    Change(lot);
    EXPECT_TRUE(WriteLotRecord(base->Lots, RecNo, lot));
    EXPECT_TRUE(base->UnlockFiles(true));
  }
  // Works as ChangeLot does. The point's key stays in the index even when the change archives the
  // point.
  void ChangePoint(std::int32_t RecNo, const std::function<void(TPointRecord&)>& Change) {
    base->LockFiles(true);
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(base->Points, RecNo, point));
    Change(point);
    EXPECT_TRUE(WritePointRecord(base->Points, RecNo, point));
    EXPECT_TRUE(base->UnlockFiles(true));
  }
  // A ring appended to Polaczen.dat for parcel RecNo (entries as given).
  void GiveRing(std::int32_t RecNo, const std::vector<std::uint32_t>& Entries) {
    std::uint32_t offset = 0;
    base->LockFiles(true);
    EXPECT_TRUE(AppendRing(base->RingFile, Entries, offset));
    // This transaction ends before ChangeLot begins its own. The parcel's former ring stays in the
    // file, and only the offset and count in its record move to the new one.
    EXPECT_TRUE(base->UnlockFiles(true));
    ChangeLot(RecNo, [&](TLotRecord& Lot) {
      Lot.RingOffset = offset;
      Lot.RingCount = static_cast<std::uint16_t>(Entries.size());
    });
  }
  // Parcels and points have separate number formats and formatters, so a key made for one kind
  // does not serve the other.
  std::string Key(const std::string& Number, bool Lot) {
    std::string key;
    EXPECT_TRUE(Lot ? FormatNumberField(Number, base->LotFormat, key)
                    : FormatNumberFieldEx(Number, base->PointFormat, key));
    return key;
  }

  // Declared before base, so the base is destroyed first and has closed its files by the time the
  // folder goes.
  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
};

// --- The dispatcher -------------------------------------------------------------

TEST_F(BulkLoading, SelectAndLoadActsOnEachHowWithItsArgumentAndHistoryText) {
  MakeTwoLots();
  TStrList list;
  list.Add(P(7));
  list.Add("zły numer");
  // The first pair spans X from -1 to 5, the second Y from -1 to 11. Points 1-1 and 1-4 lie
  // inside, and their parcel 1-1 then brings 1-2 and 1-3 from outside.
  const TLoadExtent left{-1, 5, -1, 11};
  struct Case {
    const char* name;
    int how;
    TLoadArg arg;
    int result;
    Names history;
    Names lots;
    Names points;
    Names calls;
  };
  // The window callback answers 7 in all cases, yet 7 is expected only for the plain window:
  // removing all and loading all run the window too but answer 0. Parcel 1-2 lists its points in
  // ring order, 2, 5, 6, 3.
  const Case cases[] = {
      {"window", kHowWindow, std::monostate{}, 7, {}, {}, {}, {"RunSelectionWindow 0"}},
      {"remove all", kHowRemoveAll, std::monostate{}, 0, {}, {}, {}, {"RunSelectionWindow 2"}},
      {"load all", kHowLoadAll, std::monostate{}, 0, {}, {}, {}, {"RunSelectionWindow 3"}},
      {"region", kHowRegion, left, 0, {"Okno"}, {P(1)}, {P(1), P(2), P(3), P(4)}, {}},
      {"control network without classes", kHowControlNetwork, left, 0, {"Osnowa"}, {}, {}, {}},
      {"parcel", kHowName, TLoadName{true, false, P(2)}, 0, {"d 1-2"}, {P(2)}, {P(2), P(5), P(6), P(3)}, {}},
      {"point", kHowName, TLoadName{false, false, P(7)}, 0, {"p 1-7"}, {}, {P(7)}, {}},
      {"missing parcel", kHowName, TLoadName{true, false, "9-9"}, 1, {}, {}, {}, {}},
      {"list", kHowList, static_cast<const TStrList*>(&list), 0, {"Lista"}, {}, {P(7)}, {}},
      // A wrong argument for the kind of work does nothing.
      {"window with an extent", kHowWindow, left, 0, {}, {}, {}, {}},
      {"region with a name", kHowRegion, TLoadName{true, false, P(1)}, 0, {}, {}, {}, {}},
      {"name without one", kHowName, std::monostate{}, 1, {}, {}, {}, {}},
      {"no list", kHowList, static_cast<const TStrList*>(nullptr), 0, {}, {}, {}, {}},
      {"unknown kind", 9, std::monostate{}, 0, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so lists, history and recorded calls start empty.
    TLoadSession s(*base);
    std::unique_ptr<TCancel> cancel = std::make_unique<TCancel>(2000, kCancelLoadingLots);
    TCancel* given = nullptr;
    s.model.Group.Window = [&](TDataBaseService& Service, int, bool& Analysis, TCancel* Cancel) {
      EXPECT_EQ(&Service, &s.service);
      given = Cancel;
      Analysis = true;
      return 7;
    };
    EXPECT_EQ(s.Select(kModeLayer, c.arg, c.how, &cancel), c.result);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(s.History(), c.history);
    EXPECT_EQ(s.Lots(), c.lots);
    EXPECT_EQ(s.Points(), c.points);
    EXPECT_EQ(s.model.Group.Calls, c.calls);
    if (!c.calls.empty()) {
      // Compared by address: the window must receive the very object passed to Select, or a cancel
      // pressed there would not reach the load.
      EXPECT_EQ(given, cancel.get()) << "the window works with the caller's cancel window";
    }
  }
}

TEST_F(BulkLoading, NameNotFoundAnswersOneAndLeavesHistory) {
  MakeTwoLots();
  TLoadSession s(*base);
  // A successful load first, so that there is a history entry and a point which the failed search
  // could wrongly remove.
  ASSERT_EQ(s.Select(kModeLayer, TLoadName{false, false, P(7)}, kHowName), 0);
  EXPECT_EQ(s.Select(kModeLayer, TLoadName{true, true, "9-9"}, kHowName), 1);
  EXPECT_EQ(s.History(), Names{"p 1-7"});
  EXPECT_EQ(s.service.LastMessage, "Działki nie znaleziono: 9-9");
  EXPECT_EQ(s.Points(), Names{P(7)});
}

TEST_F(BulkLoading, ParcelChoiceStartsWithTheLoadedParcelsChosenAndStateTwoNotInRecords) {
  MakeTwoLots();
  ASSERT_EQ(PutSmallLot(*base, P(3), {1, 2, 5, 1}), 3);
  TLoadSession s(*base);
  ASSERT_EQ(s.Select(kModeLayer, TLoadName{true, false, P(1)}, kHowName), 0);
  ASSERT_EQ(s.Select(kModeLayer, TLoadName{true, false, P(2)}, kHowName), 0);
  // Position 1 holds parcel 1-2, the second one loaded. In this state it still counts as chosen,
  // but its record number stays out of LotRecords.
  s.model.Lots.ItemAs<TMLot>(1)->State = TMLot::kStateNew;

  std::vector<bool> chosen;
  RecNos atStart;
  RecNos afterLoads;
  s.model.Group.Window = [&](TDataBaseService& Service, int, bool&, TCancel*) {
    for (std::int32_t r = 1; r <= 3; ++r) chosen.push_back(Service.ChosenLots->Get(r) != 0);
    atStart = TLoadSession::Records(s.model.LotRecords);
    // Record 2 is already chosen, so this adds nothing although LotRecords lacks it. Record 3 is
    // not chosen yet and is appended, which gives 1, 3.
    Service.LoadLot(2, 1);
    Service.LoadLot(3, 1);
    afterLoads = TLoadSession::Records(s.model.LotRecords);
    return 1;
  };
  EXPECT_EQ(s.Select(kModeLotChoice, std::monostate{}, kHowWindow), 1);
  EXPECT_EQ(chosen, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(atStart, RecNos{1});
  EXPECT_EQ(afterLoads, (RecNos{1, 3}));
  EXPECT_EQ(s.Lots(), (Names{P(1), P(2)})) << "a choice adds nothing to the map";
  EXPECT_EQ(s.service.ChosenLots, nullptr) << "the choice table lives for the call only";
}

TEST_F(BulkLoading, PointChoiceStartsWithTheLoadedPointsChosen) {
  MakeTwoLots();
  TLoadSession s(*base);
  ASSERT_EQ(s.Select(kModeLayer, TLoadName{true, false, P(1)}, kHowName), 0);

  std::vector<bool> chosen;
  RecNos atStart;
  RecNos afterLoads;
  s.model.Group.Window = [&](TDataBaseService& Service, int, bool&, TCancel*) {
    for (std::int32_t r = 1; r <= 7; ++r) chosen.push_back(Service.ChosenPoints->Get(r) != 0);
    atStart = TLoadSession::Records(s.model.PointRecords);
    // Point 1 came with the parcel and is already chosen, so the list does not get it twice. Point
    // 7 is new and goes to the end.
    Service.LoadPoint(1, 0);
    Service.LoadPoint(7, 0);
    afterLoads = TLoadSession::Records(s.model.PointRecords);
    return 1;
  };
  EXPECT_EQ(s.Select(kModePointChoice, std::monostate{}, kHowWindow), 1);
  EXPECT_EQ(chosen, (std::vector<bool>{true, true, true, true, false, false, false}));
  EXPECT_EQ(atStart, (RecNos{1, 2, 3, 4}));
  EXPECT_EQ(afterLoads, (RecNos{1, 2, 3, 4, 7}));
  EXPECT_EQ(s.service.ChosenPoints, nullptr);
}

// --- Everything -------------------------------------------------------------------

TEST_F(BulkLoading, LoadAllTakesEveryActiveRecordInEachMode) {
  MakeTwoLots();
  ASSERT_EQ(PutSmallPoint(*base, P(8), 70, 70), 8);
  // Gives the scan an eighth record it has to pass over, to tell active records from merely
  // existing ones.
  ChangePoint(8, [](TPointRecord& Point) { Point.Archive = RecordArchived; });
  struct Case {
    std::int32_t mode;
    Names lots;
    RecNos lotRecords;
    Names points;
    RecNos pointRecords;
    std::int32_t connections;
  };
  // Two rings of four segments make eight, and the common side is stored once, hence 7
  // connections. A parcel choice leaves the point records empty, and a point choice leaves the
  // parcel records empty.
  const Case cases[] = {
      {kModeLayer, {P(1), P(2)}, {1, 2}, {P(1), P(2), P(3), P(4), P(5), P(6), P(7)}, {1, 2, 3, 4, 5, 6, 7}, 7},
      {kModeLotChoice, {}, {1, 2}, {}, {}, 0},
      {kModePointChoice, {}, {}, {}, {1, 2, 3, 4, 5, 6, 7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TLoadSession s(*base, c.mode);
    std::unique_ptr<TCancel> none;
    s.service.LoadAll(none);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(s.Lots(), c.lots);
    EXPECT_EQ(TLoadSession::Records(s.model.LotRecords), c.lotRecords);
    EXPECT_EQ(s.Points(), c.points);
    EXPECT_EQ(TLoadSession::Records(s.model.PointRecords), c.pointRecords);
    EXPECT_EQ(s.model.Connections.Count(), c.connections);
    if (c.mode != kModeLayer) continue;
    // The segment 1-2 .. 1-3 is one connection of both parcels.
    std::int32_t slot = 0;
    // The arguments are positions in the point list, not record numbers: 1 and 2 stand for points
    // 1-2 and 1-3. LotA and LotB below are parcel positions in the same way.
    const TMConnection* shared = s.service.FindConnection(1, 2, slot);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Users(), 2);
    EXPECT_EQ(shared->LotA, 0);
    EXPECT_EQ(shared->LotB, 1);
    for (std::int32_t r = 1; r <= 7; ++r) EXPECT_EQ(s.service.PointMap->Get(r), r - 1);
    // The archived point was not loaded, and -1 marks a record without a place in the list.
    EXPECT_EQ(s.service.PointMap->Get(8), -1);
  }
}

TEST_F(BulkLoading, LoadAllAtAnArchiveDateTakesTheVersionsValidThen) {
  MakeTwoLots();
  // Parcel 1-1 archived in 2021 and its new version made then.
  ChangeLot(1, [](TLotRecord& Lot) {
    Lot.Archive = RecordArchived;
    Lot.Changed = Date(2019);
    Lot.Archived = Date(2021);
  });
  // An archived version keeps no key.
  std::string key = Key(P(1), true);
  std::int32_t keyRec = 0;
  base->LockFiles(true);
  DeleteKey(base->LotIndex, keyRec, key);
  ASSERT_TRUE(base->UnlockFiles(true));
  // Shows that the removed key belonged to the old version. The number is then free for the new
  // version, which becomes record 3.
  ASSERT_EQ(keyRec, 1);
  ASSERT_EQ(PutSmallLot(*base, P(1), {1, 2, 3, 4, 1}), 3);
  ChangeLot(3, [](TLotRecord& Lot) { Lot.Changed = Date(2021); });
  struct Case {
    TPackedDateTime date;
    RecNos lots;
  };
  // Record 1 holds from 2019 until 2021 and record 3 from 2021 on. So 2020 takes 1 and 2, 2022
  // takes 2 and 3, and 2018 precedes both versions and leaves record 2 alone.
  for (const Case& c : {Case{Date(2020), {1, 2}}, Case{Date(2022), {2, 3}}, Case{Date(2018), {2}}}) {
    SCOPED_TRACE(PackedDateToStr(c.date));
    TLoadSession s(*base, kModeLotChoice);
    s.service.ArchiveDate = c.date;
    std::unique_ptr<TCancel> none;
    s.service.LoadAll(none);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(TLoadSession::Records(s.model.LotRecords), c.lots);
  }
}

// A damaged base ends LoadAll with the code of its fault; the rings are
// checked against Polaczen.dat and Punkty.dat before they index a table.
TEST_F(BulkLoading, LoadAllOnADamagedBaseEndsWithTheFaultsCode) {
  struct Case {
    const char* name;
    std::function<void(BulkLoading&)> damage;
    std::int32_t error;
    std::string message;
    Names lots;
  };
  // Measured when a damage function runs, because each case makes its own base after this table
  // has been built.
  const auto ringBytes = [](BulkLoading& T) { return static_cast<std::uint32_t>(T.base->RingFile.Size()); };
  // A ring here has 5 entries of 4 bytes. Starting 8 bytes before the end, its 20 bytes overrun
  // the file; at offset 0xFFFFFFFC the end would wrap to 16 in 32 bits and seem to fit. A parcel
  // with a bad ring is already in the list when the load stops, so it appears among the expected
  // names, and the message gives its number. A bad record is refused before it is added.
  const Case cases[] = {
      {"ring file length no multiple of 4",
       [](BulkLoading& T) { ASSERT_EQ(T.base->RingFile.WriteAt(T.base->RingFile.Size(), "ab", 2), 2); },
       kLoadErrDisk, "", {}},
      {"ring beyond the file",
       [&](BulkLoading& T) { T.ChangeLot(2, [&](TLotRecord& Lot) { Lot.RingOffset = ringBytes(T); }); },
       kLoadErrRing, P(2), {P(1), P(2)}},
      {"ring ending past the file",
       [&](BulkLoading& T) { T.ChangeLot(2, [&](TLotRecord& Lot) { Lot.RingOffset = ringBytes(T) - 8; }); },
       kLoadErrRing, P(2), {P(1), P(2)}},
      {"ring at the last offset",
       [](BulkLoading& T) { T.ChangeLot(1, [](TLotRecord& Lot) { Lot.RingOffset = 0xFFFFFFFCu; }); },
       kLoadErrRing, P(1), {P(1)}},
      {"ring of the most entries",
       [](BulkLoading& T) { T.ChangeLot(2, [](TLotRecord& Lot) { Lot.RingCount = 0xFFFF; }); },
       kLoadErrRing, P(2), {P(1), P(2)}},
      {"open ring", [](BulkLoading& T) { T.GiveRing(2, {2, 5, 6, 3, 5}); }, kLoadErrRing, P(2), {P(1), P(2)}},
      {"ring point one past Punkty.dat", [](BulkLoading& T) { T.GiveRing(2, {2, 5, 8, 3, 2}); }, kLoadErrRing,
       P(2), {P(1), P(2)}},
      {"ring point 0", [](BulkLoading& T) { T.GiveRing(1, {1, 0, 3, 4, 1}); }, kLoadErrRing, P(1), {P(1)}},
      {"point archive flag 2",
       [](BulkLoading& T) { T.ChangePoint(5, [](TPointRecord& Point) { Point.Archive = 2; }); },
       kLoadErrRecord, "", {}},
      {"parcel archive flag 2",
       [](BulkLoading& T) { T.ChangeLot(2, [](TLotRecord& Lot) { Lot.Archive = 2; }); }, kLoadErrRecord, "",
       {P(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Damage stays in the files, so each case needs its own base, whose records again count from 1
    // as MakeTwoLots expects.
    ScratchFolder folder;
    base = MakeSmallBase(folder.Path());
    ASSERT_EQ(base->Error, 0);
    MakeTwoLots();
    c.damage(*this);
    TLoadSession s(*base);
    std::unique_ptr<TCancel> none;
    s.service.LoadAll(none);
    EXPECT_EQ(s.service.ErrorCode, c.error);
    EXPECT_EQ(s.service.LastMessage, c.message);
    EXPECT_EQ(s.Lots(), c.lots);
    if (c.error == kLoadErrDisk) {
      EXPECT_EQ(s.model.Points.Count(), 0) << "nothing is loaded";
    }
    // The base member outlives this pass but the folder does not, so its files must be closed
    // before the folder is removed.
    base.reset();
  }
}

TEST_F(BulkLoading, TextLayerFollowsLayerLoadsThatEndWell) {
  MakeTwoLots();
  struct Case {
    const char* name;
    std::int32_t mode;
    bool damaged;
    bool region;
    Names calls;
  };
  // The old text layer is unloaded before the scan and the new one loaded only after success, so a
  // failed load leaves just the first call. Choices do not touch the text layer.
  const Case cases[] = {
      {"everything", kModeLayer, false, false, {"UnloadTextLayer", "LoadTextLayer"}},
      {"region", kModeLayer, false, true, {"LoadTextLayerInWindow"}},
      {"everything in a point choice", kModePointChoice, false, false, {}},
      {"region in a parcel choice", kModeLotChoice, false, true, {}},
      {"everything failing", kModeLayer, true, false, {"UnloadTextLayer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damage remains in the base shared by all the cases, so the damaged case has to stay last
    // in the table.
    if (c.damaged) ChangePoint(7, [](TPointRecord& Point) { Point.Archive = 2; });
    TLoadSession s(*base, c.mode);
    s.model.Group.TextLayer = true;
    std::unique_ptr<TCancel> none;
    if (c.region) {
      s.service.LoadInRegion(TRectClip(-100, -100, 100, 100), false, nullptr);
    } else {
      s.service.LoadAll(none);
    }
    EXPECT_EQ(s.service.ErrorCode, c.damaged ? kLoadErrRecord : 0);
    EXPECT_EQ(s.model.Group.Calls, c.calls);
  }
}

TEST_F(BulkLoading, CancellationStopsAScanAfterTheRecordTaken) {
  MakeTwoLots();
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "not cancelled");
    TLoadSession s(*base);
    s.model.Group.TextLayer = true;
    auto cancel = std::make_unique<TCancel>(2000, kCancelLoadingLots);
    cancel->SetMessage("DZIAŁKI");
    // Set before the load begins. The scan still takes one record before it notices, so one point
    // is expected and the parcels are not reached. Cancelling is no error, and the code stays 0.
    if (cancelled) cancel->SetCanceled();
    s.service.LoadAll(cancel);
    EXPECT_EQ(s.service.ErrorCode, 0);
    // LoadAll gets the pointer by reference and could empty it, so it is checked before the
    // message is read.
    ASSERT_NE(cancel, nullptr);
    if (cancelled) {
      EXPECT_EQ(s.Points(), Names{P(1)});
      EXPECT_EQ(s.Lots(), Names{});
      EXPECT_EQ(cancel->Message(), "DZIAŁKI (punkty graniczne)");
      EXPECT_EQ(s.model.Group.Calls, Names{"UnloadTextLayer"});
    } else {
      EXPECT_EQ(s.model.Points.Count(), 7);
      EXPECT_EQ(s.Lots(), (Names{P(1), P(2)}));
      EXPECT_EQ(cancel->Message(), "NUMERY") << "the text layer's load shows the layer's name";
    }

    TLoadSession region(*base);
    region.service.LoadInRegion(TRectClip(-100, -100, 100, 100), false, cancel.get());
    EXPECT_EQ(region.service.ErrorCode, 0);
    // The same cancel window, still cancelled, serves the region load. The first point's parcel is
    // completed before the load stops, so 1-1 is there and 1-2 is not.
    EXPECT_EQ(region.Lots(), cancelled ? Names{P(1)} : (Names{P(1), P(2)}));
  }
}

// --- Region, control network, list ----------------------------------------------------

// At an archive date a parcel archived after it is reached by no link of a
// current point: the region finds it through its parcel point.
TEST_F(BulkLoading, RegionAtAnArchiveDateLoadsAParcelArchivedLaterThroughItsParcelPoint) {
  MakeTwoLots();
  // The corners lie at 100 and 110, outside the extent of 104 to 106 used below. Only the parcel
  // point at 105, 105 is inside, so no ring point can lead to the parcel.
  const double corners[4][2] = {{100, 100}, {110, 100}, {110, 110}, {100, 110}};
  for (int k = 8; k <= 11; ++k) ASSERT_EQ(PutSmallPoint(*base, P(k), corners[k - 8][0], corners[k - 8][1]), k);
  ASSERT_EQ(PutSmallLot(*base, P(5), {8, 9, 10, 11, 8}), 3);
  ChangeLot(3, [](TLotRecord& Lot) {
    Lot.X = 105;
    Lot.Y = 105;
    Lot.Archive = RecordArchived;
    Lot.Changed = Date(2019);
    Lot.Archived = Date(2021);
  });
  struct Case {
    TPackedDateTime date;
    Names lots;
    Names points;
  };
  // The first day of validity counts and the day of archiving does not: 2019 finds the parcel,
  // 2021 no longer does. Date 0 asks for the current state, in which the parcel is archived.
  const Case cases[] = {
      {Date(2020), {P(5)}, {P(8), P(9), P(10), P(11)}},
      {Date(2019), {P(5)}, {P(8), P(9), P(10), P(11)}},
      {Date(2021), {}, {}},
      {Date(2018), {}, {}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date == 0 ? std::string("current") : PackedDateToStr(c.date));
    TLoadSession s(*base);
    s.service.ArchiveDate = c.date;
    EXPECT_EQ(s.Select(kModeLayer, TLoadExtent{104, 106, 104, 106}, kHowRegion), 0);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(s.Lots(), c.lots);
    EXPECT_EQ(s.Points(), c.points);
  }
}

TEST_F(BulkLoading, RegionLoadsIsolatedPointsAloneAndLinkedOnesWithTheirParcels) {
  MakeTwoLots();
  struct Case {
    const char* name;
    std::int32_t mode;
    bool neighbours;
    TRectClip clip;
    Names lots;
    RecNos lotRecords;
    RecNos pointRecords;
  };
  // TRectClip takes two corners, X and Y of each, unlike TLoadExtent with its pairs. A single
  // point inside brings its parcel's whole ring. With neighbours, parcel 1-2 comes in at point 2,
  // so its points 5, 6 and 3 stand before 4. A parcel choice over point 5 gives record 2, and a
  // point choice takes just the points inside.
  const Case cases[] = {
      {"left corner", kModeLayer, false, TRectClip(-1, -1, 1, 1), {P(1)}, {1}, {1, 2, 3, 4}},
      {"left corner with neighbours", kModeLayer, true, TRectClip(-1, -1, 1, 1), {P(1), P(2)}, {1, 2},
       {1, 2, 5, 6, 3, 4}},
      {"lone point", kModeLayer, false, TRectClip(49, 49, 51, 51), {}, {}, {7}},
      {"parcel choice", kModeLotChoice, false, TRectClip(19, -1, 21, 1), {}, {2}, {}},
      {"point choice", kModePointChoice, false, TRectClip(-1, -1, 11, 1), {}, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoadSession s(*base, c.mode);
    s.service.LoadInRegion(c.clip, c.neighbours, nullptr);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(s.Lots(), c.lots);
    EXPECT_EQ(TLoadSession::Records(s.model.LotRecords), c.lotRecords);
    EXPECT_EQ(TLoadSession::Records(s.model.PointRecords), c.pointRecords);
  }
}

TEST_F(BulkLoading, RegionTreatsAParcelLinkOutsideDzialkiAsAFailedRead) {
  MakeTwoLots();
  // There are two parcels, so record 3 is the first number past the end of the file.
  ChangePoint(1, [](TPointRecord& Point) { Point.Links[0] = 3; });
  TLoadSession s(*base);
  s.service.LoadInRegion(TRectClip(-1, -1, 1, 1), false, nullptr);
  EXPECT_EQ(s.service.ErrorCode, kLoadErrRecord);
  EXPECT_EQ(s.Lots(), Names{});
}

TEST_F(BulkLoading, ControlNetworkLoadsPointsOfAControlClassInTheExtent) {
  struct Spot {
    double x;
    double y;
    std::uint8_t feature;
    bool archived;
  };
  // With the class file written below, only spots 1-1 and 1-4 qualify, so the border at 10, 10
  // belongs to the extent. The others differ from 1-1 in place, code or archive flag, so that each
  // tests one reason to be left out.
  const Spot spots[] = {
      {5, 5, 5, false},     // 1-1 inside
      {50, 5, 5, false},    // 1-2 outside
      {6, 6, 6, false},     // 1-3 a code without a class
      {10, 10, 5, false},   // 1-4 on the border
      {7, 7, 5, true},      // 1-5 archived
      {8, 8, 200, false},   // 1-6 a code beyond the table
  };
  for (int k = 1; k <= 6; ++k) {
    const Spot& spot = spots[k - 1];
    ASSERT_EQ(PutSmallPoint(*base, P(k), spot.x, spot.y), k);
    ChangePoint(k, [&](TPointRecord& Point) {
      Point.Feature = spot.feature;
      if (spot.archived) Point.Archive = RecordArchived;
    });
  }
  // The extent given with its corners swapped.
  const TLoadExtent extent{10, 0, 10, 0};
  {
    SCOPED_TRACE("no osnowy.cnf");
    TLoadSession s(*base);
    EXPECT_EQ(s.Select(kModeLayer, extent, kHowControlNetwork), 0);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(s.Points(), Names{});
    EXPECT_EQ(s.History(), Names{"Osnowa"});
  }
  // Written only after the first block, which needs the base without classes. Code 5 gets class 1,
  // while code 6 gets class 0, which counts as none. The base does not notice the new file by
  // itself, so the classes are read explicitly.
  dir.Put("osnowy.cnf", "5 1\n6 0\n");
  base->ReadControlClasses();
  ASSERT_NE(base->ControlClasses, nullptr);
  {
    SCOPED_TRACE("with osnowy.cnf");
    TLoadSession s(*base);
    EXPECT_EQ(s.Select(kModeLayer, extent, kHowControlNetwork), 0);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(s.Points(), (Names{P(1), P(4)}));
    EXPECT_EQ(s.History(), Names{"Osnowa"});
  }
}

TEST_F(BulkLoading, ListSkipsTextsThatAreNoNumbersAndLoadsPointsWithTheirParcels) {
  MakeTwoLots();
  TStrList list;
  for (const char* text : {"1-7", "zły numer", "1-99", "123456-1", "1-4"}) list.Add(text);
  for (const TPackedDateTime date : {TPackedDateTime{0}, Date(2020)}) {
    SCOPED_TRACE(date == 0 ? "current" : "archive date");
    TLoadSession s(*base);
    s.service.ArchiveDate = date;
    EXPECT_EQ(s.Select(kModeLayer, static_cast<const TStrList*>(&list), kHowList), 0);
    EXPECT_EQ(s.service.ErrorCode, 0);
    // Point 1-7 stands alone. Point 1-4 is loaded first and then its parcel 1-1, whose ring adds
    // 1, 2 and 3. The number 1-99 is well formed but has no point, and it is passed over without
    // an error.
    EXPECT_EQ(s.Points(), (Names{P(7), P(4), P(1), P(2), P(3)}));
    EXPECT_EQ(s.Lots(), Names{P(1)});
    EXPECT_EQ(s.History(), Names{"Lista"});
  }
}

// --- Key ranges at an archive date --------------------------------------------------------

TEST_F(BulkLoading, KeyRangesTakeTheRecordsValidAtTheDateBetweenTheirKeys) {
  MakeTwoLots();
  // The key of point 3 stays in the index, so inside the range 1-2 to 1-4 it is the date alone
  // that leaves the record out.
  ChangePoint(3, [](TPointRecord& Point) {
    Point.Archive = RecordArchived;
    Point.Archived = Date(2019);
  });
  struct Case {
    const char* low;
    const char* high;  // "" for no upper bound
    RecNos points;
  };
  // Both bounds belong to the range, so equal bounds give one record, and a lower bound above the
  // upper one gives none.
  const Case cases[] = {
      {"1-2", "1-4", {2, 4}},
      {"1-6", "", {6, 7}},
      {"1-4", "1-2", {}},
      {"1-5", "1-5", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.low) + ":" + c.high);
    TLoadSession s(*base, kModePointChoice);
    s.service.ArchiveDate = Date(2020);
    const std::string high = *c.high == 0 ? std::string() : Key(c.high, false);
    s.service.LoadPointsInKeyRange(Key(c.low, false), high, nullptr, 0);
    EXPECT_EQ(s.service.ErrorCode, 0);
    EXPECT_EQ(TLoadSession::Records(s.model.PointRecords), c.points);
  }
  TLoadSession s(*base, kModeLotChoice);
  s.service.ArchiveDate = Date(2020);
  // Equal bounds again, here for parcels: record 2 is taken and its neighbour in key order is not.
  s.service.LoadLotsInKeyRange(Key(P(2), true), Key(P(2), true), nullptr, 1);
  EXPECT_EQ(TLoadSession::Records(s.model.LotRecords), RecNos{2});
}

TEST_F(BulkLoading, IsValidAtDateFromAtOrBeforeAndToEmptyOrAfter) {
  TLoadSession s(*base);
  const TPackedDateTime at = Date(2020, 6, 15);
  s.service.ArchiveDate = at;
  struct Case {
    TPackedDateTime from;
    TPackedDateTime to;
    bool valid;
  };
  // A version holds from its first moment up to, but not including, its last. Ending exactly at
  // the date is too late, while starting exactly then is valid. A zero start sets no limit, and a
  // zero end means the version has not ended.
  const Case cases[] = {
      {0, 0, true},
      {at, 0, true},
      {at + 1, 0, false},
      {at - 1, at + 1, true},
      {at, at + 1, true},
      {at - 1, at, false},
      {Date(2019), Date(2020), false},
      {Date(2021), Date(2022), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
    EXPECT_EQ(s.service.IsValidAtDate(c.from, c.to), c.valid);
  }
}

}  // namespace bulkload_tests
