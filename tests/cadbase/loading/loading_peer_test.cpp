// The loading service with another workstation on the same base: a load's
// read transaction holds up the other's writer, and records the other
// appends between two loads are noticed by the next one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/base_peer.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/fake_group.h"
#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "foundation/geometry/clip.h"
#include "foundation/threads/cancel.h"
#include "platform/gui/app/application.h"

namespace loading_peer_tests {

using Names = std::vector<std::string>;

// Points and parcels share these number texts: P(1) is "1-1", which names both a point and a
// parcel.
std::string P(int k) { return "1-" + std::to_string(k); }

// A cancel window that runs Step at each look at it.
class HookCancel : public TCancel {
public:
  HookCancel() : TCancel(2000, kCancelLoadingLots) {}
  void CheckCanceled() override {
    // Step runs ahead of the base class's check, so the hook is reached whatever that check does.
    if (Step) Step();
    TCancel::CheckCanceled();
  }
  std::function<void()> Step;
};

// A point filter that runs Step at each question and lets everything pass.
class HookFilter : public TRecordFilterI {
public:
  bool PassFilter(std::string_view) override {
    if (Step) Step();
    return true;
  }
  std::function<void()> Step;
};

// Builds a small base in a scratch folder and attaches a service to the model's lists in layer
// mode. Tests either call the service's loaders directly or go through Select, then read the
// outcome from ErrorCode and the lists.
class LoadingPeers : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    base = MakeSmallBase(dir.Path());
    ASSERT_EQ(base->Error, 0);
    // Points 1-1 .. 1-4 with parcel 1-1 on them, 1-5 and 1-6 with parcel
    // 1-2 beside it, and 1-7 alone.
    const double xy[7][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {20, 10}, {50, 50}};
    // Records are numbered from 1 in the order of writing, so point 1-k is record k. The rings
    // below and the tests rely on this, for example when they use record 7 for the lone point.
    for (int k = 1; k <= 7; ++k) ASSERT_EQ(PutSmallPoint(*base, P(k), xy[k - 1][0], xy[k - 1][1]), k);
    // A ring lists point records and repeats the first one at its end to be closed. The two
    // parcels share points 2 and 3.
    ASSERT_EQ(PutSmallLot(*base, P(1), {1, 2, 3, 4, 1}), 1);
    ASSERT_EQ(PutSmallLot(*base, P(2), {2, 5, 6, 3, 2}), 2);
    service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
    service->ShowMessages = false;
    service->Attach(model.Lots, model.Points, model.Connections, model.LotRecords, model.PointRecords,
                    kModeLayer);
  }
  int Select(std::int32_t Mode, const TLoadArg& Arg, int How) {
    // Selections here run without a cancel window, and the analysis flag that comes back is
    // dropped.
    std::unique_ptr<TCancel> none;
    bool analysis = false;
    return service->SelectAndLoad(model.Lots, model.Points, model.Connections, model.LotRecords,
                                  model.PointRecords, Mode, analysis, Arg, How, none);
  }
  Names Points() const {
    Names names;
    for (std::int32_t i = 0; i < model.Points.Count(); ++i)
      names.push_back(model.Points.ItemAs<TMPointG>(i)->Number);
    return names;
  }

  // Members are destroyed in reverse order: the service goes before the model and the base it was
  // built over, and the folder goes last.
  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  TLoadedModel model;
  std::unique_ptr<TDataBaseService> service;
};

// Each loader asks the other workstation for a write transaction while it
// runs: the writer is granted only once the load has ended.
TEST_F(LoadingPeers, ALoadsReadTransactionMakesAnotherWorkstationsWriterWait) {
  // The file has to be in place before ReadControlClasses, which gives the base the classes for
  // the control network case.
  dir.Put("osnowy.cnf", "0 1\n");
  base->ReadControlClasses();
  ASSERT_NE(base->ControlClasses, nullptr);
  TStrList list;
  list.Add(P(7));
  struct Case {
    const char* name;
    std::function<void(TDataBaseService&, std::unique_ptr<TCancel>&, HookFilter&)> load;
  };
  const Case cases[] = {
      {"everything", [](TDataBaseService& S, std::unique_ptr<TCancel>& C, HookFilter&) { S.LoadAll(C); }},
      {"region",
       [](TDataBaseService& S, std::unique_ptr<TCancel>& C, HookFilter&) {
         S.LoadInRegion(TRectClip(-1, -1, 60, 60), false, C.get());
       }},
      {"control network",
       [](TDataBaseService& S, std::unique_ptr<TCancel>& C, HookFilter&) {
         S.LoadControlNetwork(TLoadExtent{-1, 60, -1, 60}, C.get());
       }},
      {"list",
       [&](TDataBaseService& S, std::unique_ptr<TCancel>&, HookFilter& F) {
         // LoadList takes no cancel window, so this case is hooked through the point filter. The
         // filter lives for one pass of the loop and must be taken off again before the next.
         S.PointFilter = &F;
         S.LoadList(list);
         S.PointFilter = nullptr;
       }},
  };
  BasePeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->ClearLoaded();
    service->PrepareTables();
    std::string whileLoading;
    int asked = 0;
    // Runs inside the load, which stands still meanwhile. Just the first look sends the request;
    // further ones are counted, since a second "hold" would bring extra answers and upset the
    // reads below.
    const auto ask = [&]() {
      if (asked++ > 0) return;
      peer.Send("hold 1 0");
      whileLoading = peer.Read(500);
    };
    auto hook = std::make_unique<HookCancel>();
    // Step is set before the move, because the pointer handed to the loaders is a plain TCancel
    // without that field.
    hook->Step = ask;
    std::unique_ptr<TCancel> cancel = std::move(hook);
    HookFilter filter;
    filter.Step = ask;
    c.load(*service, cancel, filter);
    EXPECT_EQ(service->ErrorCode, 0);
    EXPECT_GE(asked, 1) << "the load never looked at its hook";
    EXPECT_EQ(whileLoading, "timeout") << "the writer went ahead while the load read";
    // With the load over, the waiting request is answered. Both answers must be read here, or the
    // next case would take them for its own.
    EXPECT_EQ(peer.Read(), "ok");
    EXPECT_EQ(peer.Read(), "released");
    EXPECT_GT(model.Points.Count(), 0);
  }
}

// A load that ends with a failure has released its transaction: the other
// workstation's writer is granted at once afterwards.
TEST_F(LoadingPeers, ALoadThatFailsReleasesItsReadTransaction) {
  // Parcel 1-2's ring left open, and the lone point 1-7 linked to a parcel
  // record beyond Dzialki.dat.
  std::uint32_t offset = 0;
  base->LockFiles(true);
  // Point 2 is not repeated at the end, so this ring of four is open, unlike the one written in
  // SetUp.
  const std::vector<std::uint32_t> open = {2, 5, 6, 3};
  ASSERT_TRUE(AppendRing(base->RingFile, open, offset));
  TLotRecord lot;
  ASSERT_TRUE(ReadLotRecord(base->Lots, 2, lot));
  // The record was read first, so that its other fields stay as they were; the ring's place and
  // length alone change.
  lot.RingOffset = offset;
  lot.RingCount = static_cast<std::uint16_t>(open.size());
  ASSERT_TRUE(WriteLotRecord(base->Lots, 2, lot));
  TPointRecord lone;
  ASSERT_TRUE(ReadPointRecord(base->Points, 7, lone));
  lone.LinkCount = 1;
  // The base has two parcel records, so 99 lies past the end.
  lone.Links[0] = 99;
  ASSERT_TRUE(WritePointRecord(base->Points, 7, lone));
  // The test's own lock has to be released before the other workstation asks for one, or a wait
  // could not be blamed on the load.
  ASSERT_TRUE(base->UnlockFiles(true));

  TStrList list;
  list.Add(P(7));
  std::unique_ptr<TCancel> none;
  struct Case {
    const char* name;
    std::function<void(TDataBaseService&)> load;
    std::int32_t error;
  };
  // Cases that reach parcel 1-2 end with the ring error. The region from 49 to 51 holds just point
  // 1-7 at 50, 50, and the list names it alone, so these two meet the bad link instead.
  const Case cases[] = {
      {"everything", [&](TDataBaseService& S) { S.LoadAll(none); }, kLoadErrRing},
      {"region", [](TDataBaseService& S) { S.LoadInRegion(TRectClip(49, 49, 51, 51), false, nullptr); },
       kLoadErrRecord},
      {"list", [&](TDataBaseService& S) { S.LoadList(list); }, kLoadErrRecord},
      {"a number", [&](TDataBaseService& S) { S.ParseName(P(2), true, none, false); }, kLoadErrRing},
      {"a range", [&](TDataBaseService& S) { S.ParseName(P(1) + ":" + P(2), true, none, false); },
       kLoadErrRing},
      {"a prefix", [&](TDataBaseService& S) { S.ParseName("1-*", true, none, false); }, kLoadErrRing},
      {"a number at a date",
       [&](TDataBaseService& S) {
         // The date is set for this one call and put back to 0, so that the next case runs without
         // it.
         S.ArchiveDate = 1;
         S.ParseName(P(2), true, none, false);
         S.ArchiveDate = 0;
       },
       kLoadErrRing},
      {"everything with a ring file of a broken length",
       [&](TDataBaseService& S) {
         // Two stray bytes stay at the end of the ring file, so this case has to be the last.
         ASSERT_EQ(base->RingFile.WriteAt(base->RingFile.Size(), "ab", 2), 2);
         S.LoadAll(none);
       },
       kLoadErrDisk},
  };
  BasePeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->ClearLoaded();
    service->PrepareTables();
    c.load(*service);
    EXPECT_EQ(service->ErrorCode, c.error);
    peer.Send("hold 1 0");
    const std::string granted = peer.Read(3000);
    if (granted != "ok") {
      // The other side may still be waiting for its lock, so it is ended before FAIL leaves the
      // test.
      peer.Kill();
      FAIL() << "the writer waited after the load: " << granted;
    }
    EXPECT_EQ(peer.Read(), "released");
  }
}

// The other workstation appends a point between two loads: in layer mode
// the next load marks the base changed (only isolated points are added from
// then on); in a point choice the choice goes stale (nothing is added).
TEST_F(LoadingPeers, RecordsAppendedElsewhereBetweenTwoLoadsAreNoticedByTheNextLoad) {
  struct Case {
    const char* name;
    std::int32_t mode;
    bool append;
  };
  const Case cases[] = {
      {"layer, nothing appended", kModeLayer, false},
      {"layer, a point appended", kModeLayer, true},
      {"point choice, nothing appended", kModePointChoice, false},
      {"point choice, a point appended", kModePointChoice, true},
  };
  BasePeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");
  std::int32_t appended = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->ClearLoaded();
    // Each case starts from a fresh load of parcel 1-1. It takes in what earlier cases appended,
    // so the base must not count as changed yet.
    ASSERT_EQ(Select(kModeLayer, TLoadName{true, false, P(1)}, kHowName), 0);
    ASSERT_FALSE(service->BaseChanged);
    // The count grows in each case, even one that appends nothing, so a number is not used twice:
    // the second case appends 2-2 and the fourth 2-4.
    const std::string number = "2-" + std::to_string(++appended);
    if (c.append) {
      ASSERT_EQ(peer.Ask("addpt " + number + " 30 30").substr(0, 3), "ok ");
    }

    if (c.mode == kModeLayer) {
      // Both choices are points without a parcel, which a changed base still lets in.
      const std::string named = c.append ? number : P(7);
      EXPECT_EQ(Select(kModeLayer, TLoadName{false, false, named}, kHowName), 0);
      EXPECT_EQ(service->ErrorCode, 0);
      EXPECT_EQ(service->BaseChanged, c.append);
      EXPECT_EQ(Points().back(), named) << "an isolated point is loaded either way";
      EXPECT_EQ(Select(kModeLayer, TLoadName{true, false, P(2)}, kHowName), 0);
      // Parcel 1-1 is there from the first load; 1-2 joins it just when nothing was appended.
      EXPECT_EQ(model.Lots.Count(), c.append ? 1 : 2) << "after a change elsewhere no parcel is added";
      continue;
    }
    bool stale = false;
    std::int32_t added = 0;
    // The group calls this in place of a selection window, so staleness and the effect of
    // LoadPoint are seen while the choice is open. The 1 it returns is what Select gives back
    // below.
    model.Group.Window = [&](TDataBaseService& Service, int, bool&, TCancel*) {
      stale = Service.ChoiceStale;
      const std::int32_t before = model.PointRecords.Count();
      Service.LoadPoint(7, 0);
      added = model.PointRecords.Count() - before;
      return 1;
    };
    EXPECT_EQ(Select(kModePointChoice, std::monostate{}, kHowWindow), 1);
    // The function refers to locals of this pass of the loop, so it must not outlive it.
    model.Group.Window = nullptr;
    EXPECT_EQ(stale, c.append);
    EXPECT_EQ(added, c.append ? 0 : 1);
  }
}

}  // namespace loading_peer_tests
