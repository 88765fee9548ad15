// The locking commands that take their request from the map view, on the
// real main form with the example set loaded whole: pointing (318) locks the
// parcel under each click and stays for the next one until it is left,
// which raises its button; a click inside no parcel does nothing; the
// rectangle (302) takes its corners in either order and ends after one
// rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/app/responder.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace locktools_test {

using namespace platform;

class LockToolsTest : public editor_fixture::EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(OpenEditor(false), nullptr);
    ASSERT_GE(group->LoadedLots()->Count(), 2) << "the example set has parcels";
    ASSERT_TRUE(group->Shown(kSubConnections));
  }

  // Parcels of the loaded list whose state is 1, by number, sorted.
  std::vector<std::string> Locked() const {
    std::vector<std::string> numbers;
    const TObjList& lots = *group->LoadedLots();
    for (std::int32_t i = 0; i < lots.Count(); ++i)
      if (lots.ItemAs<TMLot>(i)->State == 1) numbers.push_back(lots.ItemAs<TMLot>(i)->Number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  // The parcel names this workstation holds in the lock file, sorted.
  std::vector<std::string> OwnLotNames() const {
    std::vector<std::string> names;
    EXPECT_TRUE(group->Base().LockManager->ReadLotLocks(names));
    std::sort(names.begin(), names.end());
    return names;
  }
  // The parcel under a pixel of the view as the group looks it up (the
  // rings of the base), without the number labels; null for none.
  TMLot* LotAtPixel(int X, int Y) const {
    TRealPoint at;
    view->ClientToWorld(TPoint{X, Y}, at);
    TLotRecord record;
    TMLot* loaded = nullptr;
    return group->LotAtPosition(at, TRealPoint{0, 0}, record, loaded) ? loaded : nullptr;
  }
  // A pixel over a stored parcel of state 0 other than Except, and one over
  // no parcel; false when the view shows none such.
  bool FindPixel(const TMLot* Except, TPoint& Pixel, TMLot*& Lot) const {
    for (int y = 2; y < view->ClientHeight(); y += 4)
      for (int x = 2; x < view->ClientWidth(); x += 4) {
        TMLot* lot = LotAtPixel(x, y);
        if (lot != nullptr && lot != Except && lot->State == 0 && lot->RecNo >= 0) {
          Pixel = TPoint{x, y};
          Lot = lot;
          return true;
        }
      }
    return false;
  }
  bool FindEmptyPixel(TPoint& Pixel) const {
    for (int y = 2; y < view->ClientHeight(); y += 4)
      for (int x = 2; x < view->ClientWidth(); x += 4)
        if (LotAtPixel(x, y) == nullptr) {
          Pixel = TPoint{x, y};
          return true;
        }
    return false;
  }
  // A move to the pixel and a left click there, through the windowing
  // system.
  void Click(const TPoint& Pixel) {
    view->MouseMoveTo(Pixel.X, Pixel.Y);
    view->MouseDownAt(TMouseButton::Left, Pixel.X, Pixel.Y);
    view->MouseUpAt(TMouseButton::Left, Pixel.X, Pixel.Y);
    Application().ProcessMessages();
  }
};

TEST_F(LockToolsTest, PointingLocksOneParcelAfterAnother) {
  TScriptedResponder responder(Fail);
  TPoint firstPixel;
  TMLot* first = nullptr;
  ASSERT_TRUE(FindPixel(nullptr, firstPixel, first)) << "a parcel in the window";
  TToolbarButton button;
  button.SetAllowAllUp(true);
  button.SetGroupIndex(1);
  button.SetDown(true);
  editor->StartLockLot(button);
  auto* tool = dynamic_cast<TWskPunktKrzyz*>(view->Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Hint(), "Wskaż działkę do zablokowania do edycji");

  Click(firstPixel);
  EXPECT_EQ(view->Krzyz(), tool) << "the tool stays for the next parcel";
  EXPECT_EQ(first->State, 1);
  const std::vector<std::string> afterFirst = Locked();
  EXPECT_EQ(OwnLotNames(), afterFirst);

  TPoint empty;
  if (FindEmptyPixel(empty)) {
    Click(empty);
    EXPECT_EQ(view->Krzyz(), tool) << "a click inside no parcel keeps the tool";
    EXPECT_EQ(Locked(), afterFirst);
  }

  TPoint secondPixel;
  TMLot* second = nullptr;
  ASSERT_TRUE(FindPixel(first, secondPixel, second)) << "a parcel the first did not bring in";
  Click(secondPixel);
  EXPECT_EQ(view->Krzyz(), tool);
  EXPECT_EQ(second->State, 1);
  EXPECT_EQ(OwnLotNames(), Locked());
  EXPECT_TRUE(responder.Shown().empty());

  // Leaving the tool raises its button.
  view->SetDefaultKrzyz();
  EXPECT_FALSE(button.Down());
  EXPECT_TRUE(editor->ReleaseLocks(false));
  EXPECT_TRUE(OwnLotNames().empty());
}

TEST_F(LockToolsTest, TheRectangleTakesItsCornersInEitherOrder) {
  TScriptedResponder responder(Fail);
  TToolbarButton button;
  editor->StartLockLotsByRect(button);
  auto* tool = dynamic_cast<TRectKrzyz*>(view->Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Hint(), "Wskaż pierwszy punkt zaznaczanego obszaru|Wskaż drugi punkt zaznaczanego obszaru");
  // The upper right corner first, the lower left second: both bounds come
  // in the wrong order.
  const TPoint upperRight{view->ClientWidth() - 3, 2};
  const TPoint lowerLeft{2, view->ClientHeight() - 3};
  TRealPoint a;
  TRealPoint b;
  view->ClientToWorld(upperRight, a);
  view->ClientToWorld(lowerLeft, b);
  ASSERT_GT(a.X, b.X);
  ASSERT_GT(a.Y, b.Y);
  Click(upperRight);
  Click(lowerLeft);
  EXPECT_EQ(dynamic_cast<TRectKrzyz*>(view->Krzyz()), nullptr) << "one rectangle ends the tool";
  // Every parcel whose ring lies in the rectangle is locked.
  int inside = 0;
  const TObjList& lots = *group->LoadedLots();
  for (std::int32_t i = 0; i < lots.Count(); ++i) {
    const TMLot& lot = *lots.ItemAs<TMLot>(i);
    if (lot.Extent.MinX < b.X || lot.Extent.MaxX > a.X || lot.Extent.MinY < b.Y || lot.Extent.MaxY > a.Y) continue;
    ++inside;
    EXPECT_EQ(lot.State, 1) << lot.Number;
  }
  EXPECT_GT(inside, 0) << "the window shows a whole parcel";
  EXPECT_EQ(OwnLotNames(), Locked());
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_TRUE(editor->ReleaseLocks(false));
}

}  // namespace locktools_test
