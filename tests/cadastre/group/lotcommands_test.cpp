// The menu commands of the parcels group: numbers switched on after a
// small load, batch-control lines loaded and marked, a rectangle's load and
// its error, and the point and parcel locks as a second workstation of the
// base sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/load/selwindow.h"
#include "cadastre/view/example_window.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/grobj.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "shell/remote/batchfile.h"
#include "view/markers/pointmarkers.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotcommands_test {

using namespace platform;

// The lock report the commands make, recorded.
struct TReports {
  TReports() {
    TLotsDB::SetLockReport(
        [this](const std::string& Message, const std::vector<std::string>& Numbers, const TObjList& Conflicts) {
          Messages.push_back(Message);
          Lists.push_back(Numbers);
          std::vector<std::pair<std::int32_t, std::uint16_t>> held;
          for (std::int32_t i = 0; i < Conflicts.Count(); ++i)
            held.emplace_back(Conflicts.ItemAs<TErrorElem>(i)->Index, Conflicts.ItemAs<TErrorElem>(i)->ClientId);
          std::sort(held.begin(), held.end());
          Holders.push_back(held);
        });
  }
  ~TReports() { TLotsDB::SetLockReport({}); }
  std::vector<std::string> Messages;
  std::vector<std::vector<std::string>> Lists;
  // Per report: (position in the choice, holder's user id), sorted.
  std::vector<std::vector<std::pair<std::int32_t, std::uint16_t>>> Holders;
};

// A base of Lots square parcels "2-1".."2-N" in a strip, their corners
// "1-1".. ("1-" odd below, even above) and point "12"; with Extra, parcel
// "12" over the first square and a parcel "2-90" far away whose ring is too
// short to load. The group (client 7) and a second workstation (client 8)
// on the same base, in a folder of their own.
class LotCommandsTest : public ::testing::Test {
 protected:
  void Make(int Lots, bool Extra = false) {
    EnsureApplication();
    group_.reset();
    pointsThere_.reset();
    lotsThere_.reset();
    other_.reset();
    points_.clear();
    lots_.clear();
    dirs_.push_back(std::make_unique<ScratchFolder>());
    const std::string dir = dirs_.back()->Path();
    auto base = MakeSmallBase(dir, 7);
    ASSERT_EQ(base->Error, 0);
    std::vector<std::uint32_t> below, above;
    for (int i = 0; i <= Lots; ++i) {
      below.push_back(static_cast<std::uint32_t>(PutSmallPoint(*base, "1-" + std::to_string(2 * i + 1), 10.0 * i, 0)));
      above.push_back(static_cast<std::uint32_t>(PutSmallPoint(*base, "1-" + std::to_string(2 * i + 2), 10.0 * i, 10)));
      points_.push_back(static_cast<std::int32_t>(below.back()));
      points_.push_back(static_cast<std::int32_t>(above.back()));
    }
    for (int i = 0; i < Lots; ++i)
      lots_.push_back(PutSmallLot(*base, "2-" + std::to_string(i + 1),
                                  {below[i], below[i + 1], above[i + 1], above[i], below[i]}));
    point12_ = PutSmallPoint(*base, "12", 500, 500);
    if (Extra) {
      PutSmallLot(*base, "12", {below[0], below[1], above[1], above[0], below[0]});
      const auto far1 = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-900", 1000, 1000));
      const auto far2 = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-901", 1010, 1000));
      PutSmallLot(*base, "2-90", {far1, far2});
    }
    group_ = std::make_unique<TChoosingGroup>(std::move(base), kLotsMain, "", "ID", view_, config_, "Główna baza", "");
    other_ = std::make_unique<TDataBase>(dir, 8, true, true, true, kDefaultLotNumberFormat,
                                         kDefaultPointNumberFormat);
    ASSERT_EQ(other_->Error, 0);
    pointsThere_ = std::make_unique<TPointsService>(*other_);
    lotsThere_ = std::make_unique<TLotsService>(*other_);
  }

  std::int32_t LoadedLots() const { return group_->LoadedLots()->Count(); }
  std::int32_t LoadedPoints() const { return group_->LoadedPoints()->Count(); }

  // Which of Numbers' records the second workstation cannot lock (its
  // holder's positions), each tried alone.
  std::vector<bool> HeldForThere(const std::vector<std::int32_t>& RecNos, bool Points) {
    std::vector<bool> held;
    for (std::int32_t recNo : RecNos) {
      TIntList one;
      one.Add(recNo);
      TObjList conflicts;
      const bool locked =
          Points ? pointsThere_->LockPointsByRecNo(one, conflicts) : lotsThere_->LockLotsByRecNo(one, conflicts);
      held.push_back(!locked);
      if (locked) {
        if (Points)
          pointsThere_->UnlockPointName(pointsThere_->ReadPointNumber(recNo));
        else
          EXPECT_TRUE(lotsThere_->UnlockAllLots());
      }
    }
    return held;
  }

  std::vector<std::unique_ptr<ScratchFolder>> dirs_;
  TConfig config_;
  TFakeLotsView view_;
  std::vector<std::int32_t> points_;
  std::vector<std::int32_t> lots_;
  std::int32_t point12_ = 0;
  std::unique_ptr<TChoosingGroup> group_;
  std::unique_ptr<TDataBase> other_;
  std::unique_ptr<TPointsService> pointsThere_;
  std::unique_ptr<TLotsService> lotsThere_;
};

// 29 parcels switch the parcel numbers on, 30 do not; the points, more
// than 30 either way, never switch theirs.
TEST_F(LotCommandsTest, FewerThanThirtyLoadedParcelsShowTheirNumbers) {
  for (const auto& [count, shown] : {std::pair{29, true}, std::pair{30, false}}) {
    SCOPED_TRACE(count);
    Make(count);
    group_->SetShown(kSubLotNumbers, false);
    group_->SetShown(kSubPointNumbers, false);
    group_->Load(nullptr, nullptr);
    ASSERT_EQ(LoadedLots(), count);
    view_.Calls.clear();
    group_->ShowSelection();
    EXPECT_EQ(group_->Shown(kSubLotNumbers), shown);
    EXPECT_FALSE(group_->Shown(kSubPointNumbers));
    const bool synced = std::count(view_.Calls.begin(), view_.Calls.end(),
                                   "SyncLotDisplayButtons" + std::to_string(kSubLotNumbers)) == 1;
    EXPECT_EQ(synced, shown);
  }
}

// "P 12" loads the point 12, "12" alone the parcel 12 with its corners,
// "p" alone looks for a point named "p" (not found: the service's message);
// no box is shown.
TEST_F(LotCommandsTest, BatchLinesNameAPointOrAParcel) {
  Make(2, true);
  TScriptedResponder responder(Fail);
  const struct {
    const char* Line;
    TLotsDBI::TBatchLoad Load;
    int Points;
    int Lots;
  } lines[] = {
      {"P 12", TLotsDBI::TBatchLoad::Loaded, 1, 0},
      {"12", TLotsDBI::TBatchLoad::Loaded, 5, 1},
      {"p", TLotsDBI::TBatchLoad::NotFound, 5, 1},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Line);
    const TBatchLine line = ParseBatchLine(l.Line);
    bool mark = true;
    TBatchExtent extent;
    std::string message;
    EXPECT_EQ(group_->LoadBatchLine(line, false, mark, extent, message), l.Load);
    EXPECT_EQ(LoadedPoints(), l.Points);
    EXPECT_EQ(LoadedLots(), l.Lots);
    if (l.Load == TLotsDBI::TBatchLoad::NotFound) {
      EXPECT_NE(message, "");
    }
    EXPECT_TRUE(mark) << "a view without markers leaves the flag";
    EXPECT_EQ(extent.Points, 0);
  }
  EXPECT_TRUE(group_->PointsOnlyExtent()) << "a point line";
  EXPECT_TRUE(responder.Shown().empty());
}

// A rectangle over the broken parcel: the load error is shown and
// everything loaded before goes; a good rectangle loads its parcels and
// asks for a redraw of the group. The tool ends either way.
TEST_F(LotCommandsTest, ARectanglesLoadErrorClearsTheGroup) {
  Make(3, true);
  TScriptedResponder responder(Fail);
  EXPECT_TRUE(group_->LoadAreaPicked(TRealRect{-1, -1, 11, 11}));
  EXPECT_GE(LoadedLots(), 1);
  EXPECT_EQ(view_.Redraws.size(), 1u);
  EXPECT_EQ(view_.Redraws[0], group_.get());
  EXPECT_TRUE(responder.Shown().empty());

  responder.AnswerMessageBox(IDOK);
  EXPECT_TRUE(group_->LoadAreaPicked(TRealRect{1020, 1020, -1, -1}));
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR) << responder.Shown()[0].text;
  EXPECT_EQ(LoadedLots(), 0) << "a positive code drops what was loaded";
  EXPECT_EQ(LoadedPoints(), 0);
}

// Three of the chosen points held by the second workstation: the report
// names them, and the other chosen points are now this workstation's, so
// the second one cannot take them; released, all are free again.
TEST_F(LotCommandsTest, LockingPointsOfWhichThreeWereHeldLocksTheOthers) {
  Make(3);
  TScriptedResponder responder(Fail);
  TReports reports;
  TObjList conflicts;
  for (const char* number : {"1-2", "1-4", "1-5"})
    ASSERT_TRUE(pointsThere_->LockPointName(number, conflicts, nullptr)) << number;
  group_->Choose = points_;
  group_->LockPoints();
  EXPECT_EQ(group_->Windows, 1);
  ASSERT_EQ(reports.Messages.size(), 1u);
  EXPECT_EQ(reports.Messages[0], "3 punktów było już wcześniej zablokowane");
  std::vector<std::string> named = reports.Lists[0];
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"1-2", "1-4", "1-5"}));
  // The holders go with the report, at their places in the whole choice
  // (not in the narrowed second call).
  using THeld = std::vector<std::pair<std::int32_t, std::uint16_t>>;
  EXPECT_EQ(reports.Holders[0], (THeld{{1, 8}, {3, 8}, {4, 8}}));
  EXPECT_TRUE(responder.Shown().empty());

  ASSERT_TRUE(pointsThere_->UnlockAllPoints());
  std::vector<bool> held = HeldForThere(points_, true);
  std::vector<bool> expected(points_.size(), true);
  expected[1] = expected[3] = expected[4] = false;  // given up by their holder
  EXPECT_EQ(held, expected);

  group_->UnlockPoints();
  EXPECT_EQ(HeldForThere(points_, true), std::vector<bool>(points_.size(), false));
}

// Parcels alike; a choice of which nothing was held reports nothing.
TEST_F(LotCommandsTest, LockingParcelsReportsTheHeldOnesAndLocksTheRest) {
  Make(3);
  TScriptedResponder responder(Fail);
  TReports reports;
  TObjList conflicts;
  ASSERT_TRUE(lotsThere_->LockLotName("2-2", conflicts));
  group_->Choose = lots_;
  group_->LockLots();
  ASSERT_EQ(reports.Messages.size(), 1u);
  EXPECT_EQ(reports.Messages[0], "1 działek było już wcześniej zablokowane");
  EXPECT_EQ(reports.Lists[0], (std::vector<std::string>{"2-2"}));
  EXPECT_EQ(reports.Holders[0], (std::vector<std::pair<std::int32_t, std::uint16_t>>{{1, 8}}));
  ASSERT_TRUE(lotsThere_->UnlockAllLots());
  EXPECT_EQ(HeldForThere(lots_, false), (std::vector<bool>{true, false, true}));

  group_->UnlockLots();
  group_->Choose = {lots_[0]};
  group_->LockLots();
  EXPECT_EQ(reports.Messages.size(), 1u) << "nothing held: no report";
  EXPECT_EQ(HeldForThere(lots_, false), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(responder.Shown().empty());
}

// Without a report installed the held numbers are told in a box captioned
// "Blokada", one number a line, never silently.
TEST(LotCommands, TheLockReportIsABoxUntilTheLockWindowExists) {
  EnsureApplication();
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  TObjList conflicts;
  conflicts.Add(std::make_unique<TErrorElem>(0, 8));
  conflicts.Add(std::make_unique<TErrorElem>(1, 8));
  TLotsDB::ReportLocks("2 punktów było już wcześniej zablokowane", {"1-2", "1-4"}, conflicts);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Blokada");
  EXPECT_EQ(responder.Shown()[0].text, "2 punktów było już wcześniej zablokowane\n1-2\n1-4");
}

class LotCommandsView : public ExampleWindowTest {};

// On the example set: a batch parcel the base does not have but that is a
// text of the number text layer ("1", the number of a point) is marked at
// that text in the view's own marker, which is emptied first when marking
// was off, and the extent takes the text's point; a parcel of the base is
// marked at its parcel point.
TEST_F(LotCommandsView, ABatchParcelMissingFromTheBaseIsMarkedAtItsNumberText) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->NumberTextLayer(), nullptr);
  ASSERT_FALSE(view.ViewMarkers.empty());
  auto* marker = dynamic_cast<TViewMarker*>(view.ViewMarkers.back().get());
  ASSERT_NE(marker, nullptr);
  view.AddToLastViewMarker(-5, -5);

  bool mark = false;
  TBatchExtent extent;
  std::string message;
  EXPECT_EQ(group->LoadBatchLine(ParseBatchLine("1"), false, mark, extent, message), TLotsDBI::TBatchLoad::Loaded)
      << message;
  EXPECT_TRUE(mark);
  ASSERT_EQ(marker->Points.size(), 1u) << "the old point went";
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  view.SearchTextPattern("1", *group->NumberTextLayer(), hit);
  ASSERT_NE(hit.Object, nullptr);
  const TRealPoint text = hit.Object->GetStartPoint();
  EXPECT_EQ(marker->Points[0]->Point.X, text.X);
  EXPECT_EQ(marker->Points[0]->Point.Y, text.Y);
  EXPECT_EQ(extent.Points, 1);

  // A parcel of the base: its parcel point joins the marker.
  EXPECT_EQ(group->LoadBatchLine(ParseBatchLine("0012-106"), false, mark, extent, message),
            TLotsDBI::TBatchLoad::Loaded)
      << message;
  ASSERT_EQ(marker->Points.size(), 2u);
  const TObjList& lots = *group->LoadedLots();
  ASSERT_GT(lots.Count(), 0);
  bool atTheParcel = false;
  for (std::int32_t i = 0; i < lots.Count(); ++i) {
    const TMLot& lot = *lots.ItemAs<TMLot>(i);
    if (lot.Number == "0012-106") atTheParcel = marker->Points[1]->Point.X == lot.X && marker->Points[1]->Point.Y == lot.Y;
  }
  EXPECT_TRUE(atTheParcel);
  // Not anywhere: not found, nothing marked.
  EXPECT_EQ(group->LoadBatchLine(ParseBatchLine("9999-999"), false, mark, extent, message),
            TLotsDBI::TBatchLoad::NotFound);
  EXPECT_EQ(marker->Points.size(), 2u);
  EXPECT_TRUE(responder.Shown().empty());
}

// The parcel numbers switch on after a small load only at the view's first
// fit to the whole data: the set's attach made that fit, so "Wybieranie
// działek" emptying the group (none loaded, fewer than 30) leaves the
// numbers as they were.
TEST_F(LotCommandsView, NumbersSwitchOnlyAtTheFirstFit) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  group->SetShown(kSubLotNumbers, false);
  responder.AnswerForm(
      [](TForm& Form) {
        auto& selection = dynamic_cast<TSelWindow&>(Form);
        selection.DeleteButton->Click();
        selection.BitBtn1->Click();
      },
      TSelWindow::kCaption);
  view.Selection();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(group->LoadedLots()->Count(), 0);
  EXPECT_FALSE(group->Shown(kSubLotNumbers)) << "not the first fit";
  view.WaitForRedraw(true);
}

}  // namespace lotcommands_test
