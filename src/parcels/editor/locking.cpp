// Locking parcels for editing: the four commands of the edit toolbar that
// add parcels to the edit set (every loaded one, those of a rectangle, those
// chosen in the selection window, pointed ones) and the locking of their
// names in the base, all or nothing, with the refusals reported.
//
// A request is first worked out on copies of the edit sets (a dry run that
// changes no state); the parcels and points it would add are locked in the
// base in one call of the parcels service; only when that call locked every
// one of them is the request marked again on the real sets, with the
// states. A refused request therefore leaves the edit set, every state and
// every lock as they were. GUI thread only; the states are changed under the
// group's model lock held exclusively, as the redraw thread reads them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/extent.h"
#include "foundation/geometry/realgeom.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/threads/cancel.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/editview.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/windows/lockwnd.h"
#include "parcels/windows/unitywnd.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/dialogs.h"
#include "view/core/tvview.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"

namespace locking {

// The service's answer when this client's slot of the lock table has no
// room for every name of the request.
constexpr std::int32_t kLockTableFull = 10006;
constexpr char kTooManyToLock[] = "Zbyt dużo działek i punktów do zablokowania";
constexpr char kLockErrorCaption[] = "Błąd";
constexpr char kLotsHeldByOthers[] = " działek było już wcześniej zablokowane";
constexpr char kPointsHeldByOthers[] = " punktów było już wcześniej zablokowane";
constexpr char kLockRectPrompt[] =
    "Wskaż pierwszy punkt zaznaczanego obszaru|Wskaż drugi punkt zaznaczanego obszaru";
constexpr char kLockLotPrompt[] = "Wskaż działkę do zablokowania do edycji";
// The first capacity of the lists of items to lock.
constexpr std::size_t kLockListCapacity = 2000;

}  // namespace locking

bool LockForEditing(TETObject& Editor, const TEditRequest& Request) {
  TLotsDB& group = Editor.Group();
  if (!group.HasLists()) return false;
  Editor.AdjustEditSets();
  if (!Editor.LockLotsAndPoints(Request.Extent, Request.LotRecords, Request.PointRecords)) return false;
  {
    TEditBusy busy(Editor.View());
    const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t>& degrees = Editor.PointDegrees ? *Editor.PointDegrees : none;
    std::unique_lock hold(group.Lock());
    MarkEditSet(*group.LoadedPoints(), *group.LoadedLots(), *group.LoadedConnections(), degrees,
                Editor.EditPoints, Editor.EditLots, true, Request);
  }
  group.View().QueueRedraw(&group);
  return true;
}

bool TETObject::LockLotsAndPoints(const TExtent* Extent, const TIntList* LotRecords,
                                  const TIntList* PointRecords) {
  if (!group_.HasLists()) return false;
  const TObjList& points = *group_.LoadedPoints();
  const TObjList& lots = *group_.LoadedLots();
  const TEditRequest request{PointRecords, LotRecords, Extent};

  // The dry run: what the request adds, on copies of the sets.
  TBit wantedPoints = EditPoints;
  TBit wantedLots = EditLots;
  {
    TEditBusy busy(*view_);
    const std::vector<std::uint32_t> none;
    MarkEditSet(points, lots, *group_.LoadedConnections(), PointDegrees ? *PointDegrees : none, wantedPoints,
                wantedLots, false, request);
  }
  std::vector<TMLot*> lotsToLock;
  std::vector<TMPointG*> pointsToLock;
  lotsToLock.reserve(locking::kLockListCapacity);
  pointsToLock.reserve(locking::kLockListCapacity);
  for (std::int32_t i = 0; i < lots.Count(); ++i) {
    TMLot* lot = lots.ItemAs<TMLot>(i);
    if (wantedLots.Get(i) != 0 && EditLots.Get(i) == 0 && lot->State != editstate::kLotDiscarded)
      lotsToLock.push_back(lot);
  }
  for (std::int32_t i = 0; i < points.Count(); ++i)
    if (wantedPoints.Get(i) != 0 && EditPoints.Get(i) == 0) pointsToLock.push_back(points.ItemAs<TMPointG>(i));
  // Everything the request asks for is in the set already: nothing to ask
  // the base.
  if (lotsToLock.empty() && pointsToLock.empty()) return true;

  TObjList lotsHeld;
  TObjList pointsHeld;
  std::vector<TMLot*> lotsChanged;
  std::vector<TMPointG*> pointsChanged;
  TLotsService& service = group_.LotsService();
  const bool locked =
      service.LockLotsWithPoints(lotsToLock, pointsToLock, lotsHeld, pointsHeld, lotsChanged, pointsChanged);
  const std::int32_t error = service.Error;

  if (error == locking::kLockTableFull)
    platform::MessageBox(locking::kTooManyToLock, locking::kLockErrorCaption,
                         platform::MB_OK | platform::MB_ICONERROR);
  else if (error != 0)
    SayLockServiceError(error);
  if (lotsHeld.Count() > 0) ShowLockWindow(std::to_string(lotsHeld.Count()) + locking::kLotsHeldByOthers, lotsHeld);
  if (pointsHeld.Count() > 0)
    ShowLockWindow(std::to_string(pointsHeld.Count()) + locking::kPointsHeldByOthers, pointsHeld);
  if (!lotsChanged.empty() || !pointsChanged.empty())
    ShowUnityWindow(lotsChanged.empty() ? nullptr : &lotsChanged, pointsChanged.empty() ? nullptr : &pointsChanged);

  return locked && error == 0 && lotsHeld.Count() == 0 && pointsHeld.Count() == 0 && lotsChanged.empty() &&
         pointsChanged.empty();
}

void TETObject::LockSelectedLots(TToolbarButton& /*Button*/) { LockForEditing(*this, TEditRequest{}); }

void TETObject::StartLockLotsByRect(TToolbarButton& /*Button*/) {
  ResetLotEditButtons();
  TTvView* view = MapView();
  if (view == nullptr) return;
  auto tool = std::make_unique<TRectKrzyz>(view->Status(), [this](TKrzyz* Sender) {
    const auto& rect = static_cast<const TZoomRect&>(*Sender);
    TExtent extent = MakeExtent(rect.X1, rect.Y1, rect.X2, rect.Y2);
    NormalizeExtent(extent);
    TEditRequest request;
    request.Extent = &extent;
    LockForEditing(*this, request);
    return true;
  });
  tool->SetHint(locking::kLockRectPrompt);
  view->SetKrzyz(std::move(tool));
}

void TETObject::LockLotsInSelectionWindow(TToolbarButton& /*Button*/) {
  if (!group_.HasLists()) return;
  bool analysis = group_.Analysis();
  std::unique_ptr<TCancel> none;
  const int answer = group_.Service().SelectAndLoad(*group_.LoadedLots(), *group_.LoadedPoints(),
                                                    *group_.LoadedConnections(), *group_.ChosenLots(),
                                                    *group_.ChosenPoints(), kModeLotChoice, analysis, TLoadArg(),
                                                    kHowWindow, none);
  if (answer != platform::mrOk || group_.GetLoadError() > 0) return;
  TIntList& chosen = *group_.ChosenLots();
  chosen.Sort();
  TEditRequest request;
  request.LotRecords = &chosen;
  LockForEditing(*this, request);
}

void TETObject::StartLockLot(TToolbarButton& Button) {
  TTvView* view = ToolView(Button);
  if (view == nullptr) return;
  auto tool = std::make_unique<TWskPunktKrzyz>(view->Status(), [this](TKrzyz* Sender) {
    auto& pick = static_cast<TWskPunktKrzyz&>(*Sender);
    TLotRecord record;
    TMLot* loaded = nullptr;
    if (group_.LotAtPosition(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize(), record, loaded) &&
        loaded != nullptr) {
      TIntList records;
      records.Add(loaded->RecNo);
      TEditRequest request;
      request.LotRecords = &records;
      LockForEditing(*this, request);
    }
    // The tool stays for the next parcel until its button is raised.
    return false;
  });
  tool->SetHint(locking::kLockLotPrompt);
  // Leaving the tool raises the button that started it.
  tool->Button = &Button;
  view->SetKrzyz(std::move(tool));
}
