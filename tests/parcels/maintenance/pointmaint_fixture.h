// The small shared parcel base of the renumbering and point maintenance
// tests (client 7, with its lock manager and its reservation store), what
// it holds read back through its keys, whether this process holds any of
// its locks, and a responder that notes, for every window it answers,
// whether the locks were free then.
//
// Test thread only (the GUI thread of the tests).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/storage/btree.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace pointmaint_fixture {

// A scripted responder that also notes, for each window it answers,
// whether the base's locks were all free at that moment.
class TLockNotingResponder : public platform::TScriptedResponder {
 public:
  // AnswersToSpare: answers left over at the end are no failure (a run
  // whose messages depend on where a fault struck).
  explicit TLockNotingResponder(std::function<bool()> LocksFree, bool AnswersToSpare = false)
      : TScriptedResponder([AnswersToSpare](const std::string& Failure) {
          if (!(AnswersToSpare && Failure.starts_with("Niewykorzystane odpowiedzi"))) Fail(Failure);
        }),
        locksFree_(std::move(LocksFree)) {}
  std::optional<TAnswer> Take(platform::TModalKind Kind, const std::string& Caption,
                              const std::string& Text = {}) override {
    FreeWhenShown.push_back(locksFree_());
    return TScriptedResponder::Take(Kind, Caption, Text);
  }
  // The texts of the message boxes shown, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& s : Shown())
      if (s.kind == platform::TModalKind::MessageBox) texts.push_back(s.text);
    return texts;
  }
  std::vector<bool> FreeWhenShown;

 private:
  std::function<bool()> locksFree_;
};

class PointMaintBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    OpenBase(dir.Path());
  }

  // A new base in Folder (made when missing), opened as the test's base.
  void OpenBase(const std::string& Folder) {
    CloseBase();
    baseDir = Folder;
    platform::CreateDirectory(Folder);
    base = MakeSmallBase(Folder, 7, true);
    ASSERT_EQ(base->Error, 0);
    ASSERT_TRUE(base->LockManager);
    auto store = std::make_unique<TReservationStore>(
        base->Directory, *base, true, false,
        [](const std::string&, const std::string&, unsigned) { return platform::IDYES; });
    store->OpenFiles(true);
    ASSERT_TRUE(store->IsOpen());
    base->Reservations = std::move(store);
    points = std::make_unique<TPointsService>(*base);
    lots = std::make_unique<TLotsService>(*base);
  }
  void CloseBase() {
    points.reset();
    lots.reset();
    base.reset();
  }

  // Neither the guard nor a transaction of this process over the base or
  // its reservation files is held.
  bool LocksFree() const {
    platform::File probe;
    if (!probe.Open(platform::JoinPath(baseDir, "tolvika.loc"), platform::FileAccess::ReadWrite,
                    platform::FileShare::DenyNone))
      return false;
    if (!probe.LockRange(8, 1)) return false;
    probe.UnlockRange(8, 1);
    auto* store = dynamic_cast<TReservationStore*>(base->Reservations.get());
    return base->LockAnchor.LockDepth == 0 && (store == nullptr || store->GroupFile().LockDepth == 0);
  }

  std::int32_t Point(const std::string& Number, double X, double Y, std::uint8_t Feature = 0) {
    return PutSmallPoint(*base, Number, X, Y, Feature);
  }
  std::int32_t Lot(const std::string& Number, const std::vector<std::int32_t>& Corners) {
    std::vector<std::uint32_t> ring;
    for (std::int32_t c : Corners) ring.push_back(static_cast<std::uint32_t>(c));
    ring.push_back(ring.front());
    return PutSmallLot(*base, Number, ring);
  }

  // The keyed parcels with the numbers of their ring points, then the keyed
  // points: "L 5-1 [5-1 5-2 5-3] | 5-1 5-2 ..."; "?" after a keyed record
  // that is not active.
  std::string Listing() {
    std::string out;
    base->LockFiles(false);
    std::string key;
    std::int32_t recNo = 0;
    SearchKey(base->LotIndex, recNo, key);
    for (int i = 0; DBOk && i < 1000; ++i) {
      TLotRecord lot;
      if (ReadLotRecord(base->Lots, recNo, lot)) {
        out += "L " + lot.Number + (lot.Archive == RecordActive ? "" : "?") + " [";
        TObjList ring;
        if (lots->ReadLotRing(lot, kRingPoints, ring))
          for (std::int32_t r = 0; r + 1 < ring.Count(); ++r)
            out += (r ? " " : "") + ring.ItemAs<TPointGClass>(r)->Rec.Number;
        out += "] ";
      }
      NextKey(base->LotIndex, recNo, key);
    }
    out += "|";
    key.clear();
    SearchKey(base->PointIndex, recNo, key);
    for (int i = 0; DBOk && i < 1000; ++i) {
      TPointRecord point;
      if (ReadPointRecord(base->Points, recNo, point))
        out += " " + point.Number + (point.Archive == RecordActive ? "" : "?");
      NextKey(base->PointIndex, recNo, key);
    }
    EXPECT_TRUE(base->UnlockFiles(false));
    return out;
  }

  // The six files of the base, for "nothing was written".
  std::string AllFiles() const { return SmallBaseFilesText(baseDir); }

  ScratchFolder dir;
  std::string baseDir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TPointsService> points;
  std::unique_ptr<TLotsService> lots;
};

}  // namespace pointmaint_fixture
