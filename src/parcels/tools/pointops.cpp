#include "cadbase/locks/lockerrors.h"
#include "parcels/tools/pointops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "controls/smallwnd.h"
#include "controls/toolbars/toolbarbutton.h"
#include "drawing/drawparams.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/newpoint.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/lotlabels.h"
#include "parcels/tools/modwspwnd.h"
#include "parcels/windows/infownd.h"
#include "parcels/windows/lockwnd.h"
#include "parcels/windows/unitywnd.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "view/snap/latch.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace pointops {

constexpr unsigned kStopBox = platform::MB_OK | platform::MB_ICONERROR;
// The name-lock error of a slot without room for the names.
constexpr std::int32_t kNoRoomForNames = 10006;
// The right to modify the parcels base.
constexpr std::uint32_t kRightModifyLots = 0x0100;
// The point whose number the moving tool holds.
constexpr std::uint8_t kNumberHeld = 3;
// The progress window moves on at every this many candidates.
constexpr int kProgressStep = 100;
// The failed points named in the report; the rest counted.
constexpr std::size_t kNamedFailures = 20;

void Stop(const std::string& Text, const std::string& Caption) { platform::MessageBox(Text, Caption, kStopBox); }

// The pick box around P with the half-sides of Step.
TRealRect PickBox(const TRealPoint& P, const TRealPoint& Step) {
  return TRealRect{P.X - Step.X, P.Y - Step.Y, P.X + Step.X, P.Y + Step.Y};
}

// Whether a client other than Self holds a name of Conflicts.
bool HeldByOther(const TObjList& Conflicts, std::uint16_t Self) {
  for (std::int32_t i = 0; i < Conflicts.Count(); ++i)
    if (const auto* e = dynamic_cast<const TErrorElem*>(Conflicts.Items(i)); e != nullptr && e->ClientId != Self)
      return true;
  return false;
}

// The tool of Button ends: the button comes up.
void Release(TToolbarButton* Button) {
  if (Button != nullptr && Button->Down()) Button->ForceDown(false);
}

// A tool of Button: leaving it, or its end, raises the button.
void Bind(TKrzyz& Tool, TToolbarButton& Button) {
  Tool.Button = &Button;
  Tool.OnFinish = [button = &Button](TKrzyz*, std::int32_t) { Release(button); };
}

// The point tools as a tool's callback reaches them: null once they went.
TPointTools* Reach(const std::weak_ptr<TPointTools*>& Self) {
  const std::shared_ptr<TPointTools*> held = Self.lock();
  return held ? *held : nullptr;
}

// The entry of the new place of a moved point: the snapping point entry
// with a rubber line from the point's old place.
class TMoveToKrzyz final : public TLWskPunktKrzyz {
 public:
  TMoveToKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint, const TRealPoint& From)
      : TLWskPunktKrzyz(Status, std::move(OnPoint)), from_(From) {}
  void DrawCursor() override {
    if (Stage == 0 || Canvas == nullptr) return;
    const TLatchEntry& to = CurrentEntry();
    Canvas->LineDirect(from_.X, from_.Y, to.X, to.Y);
  }
  std::unique_ptr<TKrzyz> Clone() const override { return std::make_unique<TMoveToKrzyz>(*this); }

 private:
  TRealPoint from_;
};

// What the move tool holds, settled when the tool is freed (also when
// another tool takes its place without ending it): a lock taken by the
// first click is given back. No box may open there; a failed release is
// said from the event loop.
class TMoveEnd final : public TObject {
 public:
  explicit TMoveEnd(std::weak_ptr<TPointTools*> Self) : self_(std::move(Self)) {}
  ~TMoveEnd() override {
    if (TPointTools* tools = Reach(self_)) tools->EndMovePoint();
  }

 private:
  std::weak_ptr<TPointTools*> self_;
};

// The view's right-click hook taken away while a tool runs and put back
// when the tool is freed, however it ends (a nested tool that completes is
// freed without its finish callback).
class THookBack final : public TObject {
 public:
  explicit THookBack(TNTvView& View) : view_(View), hook_(std::move(View.OnToolPopup)) { View.OnToolPopup = nullptr; }
  ~THookBack() override {
    if (!view_.Destroying()) view_.OnToolPopup = std::move(hook_);
  }

 private:
  TNTvView& view_;
  std::function<void(int, int, TKrzyz*)> hook_;
};

// The browser's point edit for one record, without a list.
class TPointEditor final : public TPointGBrowserManager {
 public:
  using TPointGBrowserManager::TPointGBrowserManager;
  // The record in a buffer of its own: a manager without a list has none.
  bool Edit(const TPointRecord& Point) {
    std::array<std::uint8_t, PointRecSize> record{};
    if (!EncodePointRecord(Point, record.data())) return false;
    return EditRecord(record.data());
  }
};

// The message of a refused or failed point write (the services' results).
std::string WriteFailureText(int Result) {
  if (Result == kChangeWriteFailed) return kChangeWriteFailedText;
  if (Result == kPointNumberInvalid) return kPointNumberInvalidText;
  return "";
}

}  // namespace pointops

// --- Placement of one number --------------------------------------------------------------

unsigned QuarterOf(const TRealPoint& Point, const TRealPoint& End) {
  const double dx = End.X - Point.X;
  const double dy = End.Y - Point.Y;
  if (dx > 0) return dy > 0 ? kQuarterNE : kQuarterNW;
  return dy > 0 ? kQuarterSE : kQuarterSW;
}

int PlaceCodeOf(unsigned Occupied) {
  static constexpr struct {
    unsigned Quarters;
    int Code;
  } kRows[] = {
      {kQuarterNW | kQuarterSW | kQuarterSE, 1},
      {kQuarterNE | kQuarterSW | kQuarterSE, 2},
      {kQuarterNE | kQuarterNW | kQuarterSE, 3},
      {kQuarterNE | kQuarterNW | kQuarterSW, 4},
      {kQuarterNE | kQuarterNW, 6},
      {kQuarterNE | kQuarterSW, 4},
      {kQuarterNE | kQuarterSE, 3},
      {kQuarterNW | kQuarterSW, 4},
      {kQuarterNW | kQuarterSE, 1},
      {kQuarterSW | kQuarterSE, 5},
      {kQuarterNE, 6},
      {kQuarterNW, 4},
      {kQuarterSW, 1},
      {kQuarterSE, 5},
  };
  for (const auto& row : kRows)
    if ((Occupied & row.Quarters) == row.Quarters) return row.Code;
  return 4;
}

double NumberGap(double H, double SymbolSize, double Scale) { return H / 4 + SymbolSize * Scale * std::sqrt(2.0) / 2; }

TNumberPlace PlaceNumber(const TRealPoint& Point, const std::vector<TRealPoint>& Ends, double H, double W,
                         double Gap, bool ModAlign) {
  unsigned occupied = 0;
  for (const TRealPoint& end : Ends) occupied |= QuarterOf(Point, end);
  TNumberPlace place;
  place.Code = PlaceCodeOf(occupied);
  const double a = ModAlign ? 0 : H;
  const double b = ModAlign ? 0 : W;
  const double d = Gap;
  static constexpr std::int8_t kAligned[] = {0, 1, 3, 9, 7, 2, 8};
  place.Justification = ModAlign ? kAligned[place.Code] : 7;
  const double px = Point.X;
  const double py = Point.Y;
  switch (place.Code) {
    case 1: place.X = px + a + d; place.Y = py + d; break;
    case 2: place.X = px + a + d; place.Y = py - b - d; break;
    case 3: place.X = px - d; place.Y = py - b - d; break;
    case 4: place.X = px - d; place.Y = py + d; break;
    case 5: place.X = px + a + d; place.Y = py - b / 2; break;
    default: place.X = px - d; place.Y = py - b / 2; break;
  }
  return place;
}

// --- The tools --------------------------------------------------------------------------------

TPointTools::TPointTools(TLotsDB& Group) : group_(Group) {}

TPointTools::~TPointTools() {
  *self_ = nullptr;
  // A lock still held by a move in progress goes with the object.
  if (EditLockTaken) group_.PointsService().UnlockPointName(EditedPoint.Number);
}

TNTvView* TPointTools::MapView() const { return dynamic_cast<TNTvView*>(&group_.View()); }

TNTvView* TPointTools::ToolView(TToolbarButton& Button) {
  TNTvView* view = MapView();
  if (!Button.Down()) {
    if (view != nullptr) view->ResetKrzyz();
    return nullptr;
  }
  if (view == nullptr) Button.ForceDown(false);
  return view;
}

bool TPointTools::MayModify(const char* ReadOnlyCaption) const {
  const TDataBase& base = group_.Base();
  if (!UserManager().UserHasRight(base.ClientId, pointops::kRightModifyLots)) {
    pointops::Stop(kNoRight, "");
    return false;
  }
  if (base.ReadOnly) {
    pointops::Stop(kReadOnly, ReadOnlyCaption);
    return false;
  }
  return true;
}

namespace pointops {

// The point pick of Button on View with Prompt: each click calls At on the
// point tools with the pick's centre and step while they live; the tool
// stays for the next point.
void StartPick(TNTvView& View, TToolbarButton& Button, const char* Prompt, std::weak_ptr<TPointTools*> Self,
               bool (TPointTools::*At)(const TRealPoint& P, const TRealPoint& Step)) {
  TWskKoloKrzyz* tool = View.StartWskKoloKrzyz(
      0,
      [self = std::move(Self), At](TKrzyz* Sender) {
        auto& pick = static_cast<TWskKoloKrzyz&>(*Sender);
        if (TPointTools* tools = Reach(self)) (tools->*At)({pick.X, pick.Y}, pick.GetCelownikSize());
        return false;
      },
      Prompt);
  Bind(*tool, Button);
}

}  // namespace pointops

// --- Toolbar operations -------------------------------------------------------------------------

void TPointTools::StartPointInfo(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  pointops::StartPick(*view, Button, kInfoPrompt, self_, &TPointTools::PointInfoAt);
}

void TPointTools::StartEditPoint(TToolbarButton& Button) {
  if (!MayModify(kCannotEditCaption)) {
    // Refused: the button comes up and no tool starts.
    Button.ForceDown(false);
    return;
  }
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  pointops::StartPick(*view, Button, kEditPrompt, self_, &TPointTools::EditPointAt);
}

void TPointTools::StartAddPoint(TToolbarButton& Button) {
  if (!MayModify(kCannotAddCaption)) {
    // Refused: the button comes up and no tool starts.
    Button.ForceDown(false);
    return;
  }
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  std::weak_ptr<TPointTools*> self = self_;
  view->StartLWskPunktKrzyz(
      0, false,
      [self](TKrzyz* Sender) {
        auto* latch = dynamic_cast<TLatchKrzyz*>(Sender);
        TPointTools* tools = pointops::Reach(self);
        if (latch == nullptr || tools == nullptr) return false;
        TRealPoint at;
        latch->GetPrevPoint(at);
        tools->AddPointAt(at.X, at.Y);
        return false;
      },
      kAddPrompt);
  if (TKrzyz* tool = view->Krzyz()) pointops::Bind(*tool, Button);
}

void TPointTools::StartEditPointCoords(TToolbarButton& Button) {
  if (!MayModify(kCannotEditCaption)) {
    // Refused: the button comes up and no tool starts.
    Button.ForceDown(false);
    return;
  }
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  std::weak_ptr<TPointTools*> self = self_;
  TWskKoloKrzyz* tool = view->StartWskKoloKrzyz(
      0,
      [self](TKrzyz* Sender) {
        auto& pick = static_cast<TWskKoloKrzyz&>(*Sender);
        TPointTools* tools = pointops::Reach(self);
        if (tools == nullptr || tools->Holding) return false;
        if (!tools->PickPointToMove({pick.X, pick.Y}, pick.GetCelownikSize())) return false;
        auto entry = std::make_unique<pointops::TMoveToKrzyz>(
            pick.Status,
            [self](TKrzyz* Entry) {
              auto* latch = dynamic_cast<TLatchKrzyz*>(Entry);
              TPointTools* owner = pointops::Reach(self);
              if (latch == nullptr || owner == nullptr) return true;
              TRealPoint to;
              latch->GetPrevPoint(to);
              owner->MovePointTo(to.X, to.Y);
              // Done: the entry ends and the pick waits for the next point.
              return true;
            },
            TRealPoint{tools->EditedPoint.X, tools->EditedPoint.Y});
        entry->SetHint(kMoveToPrompt);
        entry->OnFinish = [self](TKrzyz*, std::int32_t) {
          if (TPointTools* owner = pointops::Reach(self)) owner->EndMovePoint();
        };
        entry->Data = std::make_unique<pointops::TMoveEnd>(self);
        pick.StartNested(std::move(entry));
        return false;
      },
      kMovePrompt);
  pointops::Bind(*tool, Button);
}

// --- The clicks ---------------------------------------------------------------------------------

bool TPointTools::PointInfoAt(const TRealPoint& P, const TRealPoint& Step) {
  const TRealRect box = pointops::PickBox(P, Step);
  TPointRecord record;
  TMPointG* loaded = nullptr;
  if (group_.HasLists() && group_.PickPoint(box, record, P.X, P.Y, loaded)) {
    ShowPointShortInfo(record, group_.PointsService(), InfoContextOf(group_));
    return true;
  }
  TNTvView* view = MapView();
  if (view == nullptr) return false;
  for (const TExtraLotsDB& extra : view->ExtraBases()) {
    if (extra.Group == nullptr || !extra.Group->HasLists()) continue;
    loaded = nullptr;
    if (!extra.Group->PickPoint(box, record, P.X, P.Y, loaded)) continue;
    TInfoWindowContext context = InfoContextOf(*extra.Group);
    context.BaseName = extra.Name;
    ShowPointShortInfo(record, extra.Group->PointsService(), context);
    return true;
  }
  return false;
}

bool TPointTools::EditPointAt(const TRealPoint& P, const TRealPoint& Step) {
  TPointRecord record;
  TMPointG* loaded = nullptr;
  if (!group_.HasLists() || !group_.PickPoint(pointops::PickBox(P, Step), record, P.X, P.Y, loaded)) return false;
  bool redraw = false;
  {
    pointops::TPointEditor editor(nullptr, 0, &group_.Service(), group_.Base(),
                                  MakePointBrowserContext(group_.Settings(), group_.View().SurveyDocuments()));
    editor.Edit(record);
    redraw = editor.RedrawNeeded;
  }
  if (redraw) group_.View().QueueRedraw(nullptr);
  return true;
}

bool TPointTools::AddPointAt(double X, double Y) {
  std::int32_t recNo = -1;
  if (AddPointAtPlace(group_, X, Y, recNo) == TNewPointResult::Cancelled) return false;
  group_.View().QueueRedraw(&group_);
  return true;
}

bool TPointTools::PickPointToMove(const TRealPoint& P, const TRealPoint& Step) {
  using namespace pointops;
  TPointRecord record;
  TMPointG* loaded = nullptr;
  if (!group_.HasLists() || !group_.PickPoint(PickBox(P, Step), record, P.X, P.Y, loaded) || loaded == nullptr)
    return false;
  TPointsService& points = group_.PointsService();
  std::vector<TMPointG*> changed;
  TObjList conflicts;
  std::vector<std::int32_t> own;
  bool locked = false;
  std::int32_t error = 0;
  {
    // The guard and the write transaction only for the checks: released
    // before any window opens and before the user's next click.
    TChangeScope scope(group_.Base(), TChangeScope::TFiles::All);
    if (!scope.Held()) {
      scope.End();
      SayLockServiceError(0);
      return false;
    }
    points.CollectChangedPoints({loaded}, changed);
    if (changed.empty()) {
      locked = points.LockPointName(record.Number, conflicts, &own);
      error = points.Error;
    }
  }
  if (!changed.empty()) {
    ShowUnityWindow(nullptr, &changed);
    return false;
  }
  if (!locked) {
    if (error == kNoRoomForNames) {
      Stop(kTooManyLocks, kErrorCaption);
      return false;
    }
    if (error != 0) {
      SayLockServiceError(error);
      return false;
    }
    if (own.empty() || HeldByOther(conflicts, group_.Base().ClientId)) {
      ShowLockWindow(kCannotEdit, conflicts);
      return false;
    }
  }
  EditedPoint = record;
  EditLockTaken = locked;
  Holding = true;
  return true;
}

bool TPointTools::MovePointTo(double X, double Y) {
  using namespace pointops;
  if (!Holding) return false;
  Holding = false;
  const TPointRecord old = EditedPoint;
  TPointRecord moved = old;
  moved.X = X;
  moved.Y = Y;
  // The number keeps its place relative to the point.
  moved.NumberX = old.NumberX + (X - old.X);
  moved.NumberY = old.NumberY + (Y - old.Y);
  TOperatServiceI* documents = group_.View().SurveyDocuments();
  const int active = documents != nullptr ? documents->GetActiveOperat() : 0;
  TObjList held;
  const int result = group_.PointsService().ModifyPoint(moved, old, true, &held, group_.Settings().DecimalFactor,
                                                        active > 0 ? active : -1);
  bool redraw = false;
  if (result == kPointWritten) {
    group_.Base().Flush();
    TDataBaseService& service = group_.Service();
    service.CheckBaseChanged();
    TObjList lockList;
    service.UpdateLoadedPoint(old, moved, redraw, &lockList);
  }
  EndMovePoint();
  if (result != kPointWritten) {
    // The loaded point and the map stay as the base holds them.
    if (result == kPointNumberLocked)
      ShowLockWindow(kCannotModify, held);
    else
      Stop(WriteFailureText(result), kErrorCaption);
    return false;
  }
  if (redraw) group_.View().QueueRedraw(nullptr);
  return true;
}

void TPointTools::EndMovePoint() {
  Holding = false;
  if (!EditLockTaken) return;
  EditLockTaken = false;
  if (!group_.PointsService().UnlockPointName(EditedPoint.Number))
    platform::QueueCall([] { TETObject::SayUnlockFailed(false, true); });
}

// --- Number settings and placement ---------------------------------------------------------------

std::int8_t TPointTools::DefaultJustification() const {
  const TConfig& s = group_.Settings();
  return s.AllowJustificationChange ? s.DefaultJustification : static_cast<std::int8_t>(7);
}

void TPointTools::NumberSettings(TKrzyz* Tool) {
  const TDataBase& base = group_.Base();
  const bool mayWrite = !base.ReadOnly && UserManager().UserHasRight(base.ClientId, pointops::kRightModifyLots);
  const bool allowJustification = group_.Settings().AllowJustificationChange;
  platform::TModalResult result = platform::mrCancel;
  bool select = false;
  {
    auto window = platform::MakeForm<TModWspWnd>(WriteOnDisk, mayWrite, allowJustification);
    result = window->ShowModal();
    if (result == platform::mrOk || result == TModWspWnd::kPlaceResult) {
      WriteOnDisk = window->WriteOnDisk->Checked() && mayWrite;
      ModAllOption = window->ModAll->Checked();
      PrimaryOption = window->Primary->Checked();
      ModAlignOption = window->ModAlign->Checked() && allowJustification;
      select = window->SelectPoints->Checked();
    }
  }
  if (result != platform::mrOk && result != TModWspWnd::kPlaceResult) {
    if (TNTvView* view = MapView()) view->ResetKrzyz();
    return;
  }
  if (result != TModWspWnd::kPlaceResult) return;
  if (select && Tool != nullptr)
    NumberSettingsArea(*Tool);
  else
    PlacePointNumbers(nullptr);
}

void TPointTools::NumberSettingsArea(TKrzyz& Tool) {
  TNTvView* view = MapView();
  if (view == nullptr) return;
  std::weak_ptr<TPointTools*> self = self_;
  auto rect = std::make_unique<TRectKrzyz>(Tool.Status, [self](TKrzyz* Sender) {
    auto& r = static_cast<TRectKrzyz&>(*Sender);
    const TRealRect area = r.Rect();
    if (TPointTools* tools = pointops::Reach(self)) tools->PlacePointNumbers(&area);
    return true;
  });
  rect->SetHint(kAreaPrompt);
  // The settings are not offered while the rectangle is drawn.
  rect->Data = std::make_unique<pointops::THookBack>(*view);
  Tool.StartNested(std::move(rect));
}

std::vector<TMPointG*> TPointTools::PlacementCandidates(const TRealRect* Area) const {
  std::vector<TMPointG*> found;
  const TObjList* points = group_.LoadedPoints();
  if (points == nullptr) return found;
  TRealRect area{};
  if (Area != nullptr) area = RealRect(Area->Left, Area->Top, Area->Right, Area->Bottom);
  const std::int8_t justification = DefaultJustification();
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    auto* p = points->ItemAs<TMPointG>(i);
    if (p == nullptr || p->Archive != RecordActive || p->State == pointops::kNumberHeld) continue;
    if (Area != nullptr && (p->X < area.Left || p->X > area.Right || p->Y < area.Top || p->Y > area.Bottom))
      continue;
    const bool onPoint = p->NumberX == p->X && p->NumberY == p->Y && p->Justification == justification;
    if (PrimaryOption ? !onPoint : (ModAllOption || onPoint)) found.push_back(p);
  }
  return found;
}

TRealPoint TPointTools::DefaultMeasure(const TMPointG& Point) const {
  const TConfig& s = group_.Settings();
  std::string text;
  PointDisplayName(group_, Point.Number, text);
  if (text.empty()) text = Point.Number;
  std::unique_ptr<TDrawParams> params;
  TNTvView* view = MapView();
  if (view != nullptr && view->GetCanvas() != nullptr) params = view->GetCanvas()->CreateDrawParams();
  if (!params) params = std::make_unique<TDrawParams>();
  params->SetSize(s.PointNumberHeight);
  params->ScaleAnchors = s.PointNumberFactors;
  params->SetItalic(PointNumberItalic(group_, Point.Feature));
  try {
    const TRealPoint size = params->TextSize(text);
    return TRealPoint{size.X, size.Y};
  } catch (...) {
    // No stroke font: the nominal height, and a width of a narrow font.
    return TRealPoint{s.PointNumberHeight, s.PointNumberHeight * 0.6 * static_cast<double>(text.size())};
  }
}

TNumberPlace TPointTools::PlaceOf(const TMPointG& Point, std::int32_t Index,
                                  const std::vector<std::vector<std::int32_t>>& Ends, std::int8_t Default) const {
  TNumberPlace place;
  if (PrimaryOption) {
    place.X = Point.X;
    place.Y = Point.Y;
    place.Justification = Default;
    return place;
  }
  const TObjList& points = *group_.LoadedPoints();
  std::vector<TRealPoint> ends;
  if (Index >= 0 && static_cast<std::size_t>(Index) < Ends.size())
    for (const std::int32_t e : Ends[static_cast<std::size_t>(Index)]) {
      const auto* other = points.ItemAs<TMPointG>(e);
      ends.push_back(TRealPoint{other->X, other->Y});
    }
  const TRealPoint size = MeasureNumber ? MeasureNumber(Point) : DefaultMeasure(Point);
  double scale = 1.0;
  if (TNTvView* view = MapView(); view != nullptr && view->GetCanvas() != nullptr)
    scale = view->GetCanvas()->CreateDrawParams()->GetCfgScale();
  const double symbol = PointCircleRadius(group_, Point.Feature, Point.Stabilised != 0);
  return PlaceNumber(TRealPoint{Point.X, Point.Y}, ends, size.X, size.Y, NumberGap(size.X, symbol, scale),
                     ModAlignOption);
}

TPlaceRun TPointTools::PlacePointNumbers(const TRealRect* Area) {
  using namespace pointops;
  TPlaceRun run;
  TObjList* points = group_.LoadedPoints();
  if (points == nullptr) return run;
  const std::int8_t justification = DefaultJustification();
  TDataBase& base = group_.Base();
  TPointsService& service = group_.PointsService();
  // With the base written: the lock manager's guard from the check to the
  // last write, so that no other workstation changes a point meanwhile.
  // Each write takes its own write transaction inside it, so that a write
  // that fails is known at its point and put back there.
  std::optional<TLockGuard> guard;
  std::vector<TMPointG*> candidates;
  if (WriteOnDisk) {
    if (!MayModify(kCannotEditCaption)) {
      run.Refused = true;
      return run;
    }
    if (PrimaryOption && platform::MessageBox(kPrimaryQuestion, "", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
                             platform::IDYES) {
      run.Refused = true;
      return run;
    }
    if (base.LockManager) {
      guard.emplace(*base.LockManager);
      if (!guard->IsHeld()) {
        guard.reset();
        SayLockServiceError(0);
        run.Refused = true;
        return run;
      }
    }
    candidates = PlacementCandidates(Area);
    TObjList conflicts;
    std::vector<TMPointG*> changed;
    bool clear = candidates.empty() || service.CheckPointsUnchanged(candidates, conflicts, changed);
    // Names only this workstation holds (the parcel editor's) stop nothing;
    // the points are then checked for changes alone.
    TObjList others;
    for (std::int32_t i = 0; i < conflicts.Count(); ++i) {
      const auto* e = dynamic_cast<const TErrorElem*>(conflicts.Items(i));
      if (e != nullptr && e->ClientId != base.ClientId) others.Add(std::make_unique<TErrorElem>(e->Index, e->ClientId));
    }
    if (!clear && service.Error == 0 && conflicts.Count() > 0 && others.Count() == 0) {
      TReadScope hold(base, TChangeScope::TFiles::All);
      service.CollectChangedPoints(candidates, changed);
      clear = changed.empty();
    }
    if (!clear) {
      const std::int32_t error = service.Error;
      if (guard) guard->Leave();
      run.Refused = true;
      if (others.Count() > 0)
        ShowLockWindow(std::to_string(others.Count()) + kLockedSuffix, others);
      else if (!changed.empty())
        ShowUnityWindow(nullptr, &changed);
      else
        Stop(error == kNoRoomForNames ? kTooManyLocks : LockServiceErrorText(error), kErrorCaption);
      return run;
    }
  } else {
    candidates = PlacementCandidates(Area);
  }
  run.Candidates = static_cast<int>(candidates.size());

  // The other ends of the connections of kind 1 at every loaded point.
  std::vector<std::vector<std::int32_t>> ends(static_cast<std::size_t>(points->Count()));
  if (const TObjList* connections = group_.LoadedConnections(); connections != nullptr && !PrimaryOption) {
    for (std::int32_t i = 0; i < connections->Count(); ++i) {
      const auto* c = connections->ItemAs<TMConnection>(i);
      if (c == nullptr || c->State() != 1) continue;
      if (c->PointLo < 0 || c->PointHi < 0 || c->PointLo >= points->Count() || c->PointHi >= points->Count()) continue;
      ends[static_cast<std::size_t>(c->PointLo)].push_back(c->PointHi);
      ends[static_cast<std::size_t>(c->PointHi)].push_back(c->PointLo);
    }
  }
  std::vector<std::int32_t> indexes(candidates.size(), -1);
  for (std::int32_t i = 0, k = 0; i < points->Count() && k < static_cast<std::int32_t>(candidates.size()); ++i)
    if (points->Items(i) == candidates[static_cast<std::size_t>(k)]) indexes[static_cast<std::size_t>(k++)] = i;

  {
    // The main form takes no input until the run ends: only the progress
    // window's abort button is pressed while messages are handled.
    const platform::TMainFormDisabled mainOff;
    const auto progress = platform::MakeForm<TProgressAbortWnd>(kPlaceProgress, run.Candidates);
    progress->Show();
    for (std::size_t n = 0; n < candidates.size(); ++n) {
      // The pending messages first, so that the abort button is seen.
      if (n % kProgressStep == 0)
        progress->Step(static_cast<std::int32_t>(n));
      else
        platform::Application().ProcessMessages();
      if (progress->Aborted()) {
        run.Aborted = true;
        break;
      }
      TMPointG& point = *candidates[n];
      const TNumberPlace place = PlaceOf(point, indexes[n], ends, justification);
      const double oldX = point.NumberX;
      const double oldY = point.NumberY;
      const std::int8_t oldJustification = point.Justification;
      {
        std::unique_lock lock(group_.Lock());
        point.NumberX = place.X;
        point.NumberY = place.Y;
        point.Justification = place.Justification;
      }
      if (WriteOnDisk) {
        TPointRecord old;
        int result = kChangeWriteFailed;
        if (service.ReadPoint(point.RecNo, old)) {
          TPointRecord record = old;
          record.NumberX = place.X;
          record.NumberY = place.Y;
          record.Justification = place.Justification;
          result = service.ModifyPoint(record, old, false, nullptr, group_.Settings().DecimalFactor, -1);
          if (result == kPointWritten) {
            // The loaded copy is as new as the record written.
            TPointRecord stored;
            if (service.ReadPoint(point.RecNo, stored)) {
              std::unique_lock lock(group_.Lock());
              point.Modified = stored.Modified;
              point.NumberX = stored.NumberX;
              point.NumberY = stored.NumberY;
            }
          }
        }
        if (result != kPointWritten) {
          // Not written (or not read): the loaded point keeps what the base
          // holds, and its time, so that it is not taken for current.
          std::unique_lock lock(group_.Lock());
          point.NumberX = oldX;
          point.NumberY = oldY;
          point.Justification = oldJustification;
          run.Failed.push_back(point.Number);
          continue;
        }
      }
      ++run.Placed;
    }
  }
  if (guard) guard->Leave();
  group_.View().QueueRedraw(nullptr);
  if (!run.Failed.empty()) {
    std::string names;
    for (std::size_t i = 0; i < run.Failed.size() && i < kNamedFailures; ++i)
      names += (i == 0 ? "" : ", ") + run.Failed[i];
    if (run.Failed.size() > kNamedFailures)
      names += " i " + std::to_string(run.Failed.size() - kNamedFailures) + " innych";
    Stop(kNotWritten + std::to_string(run.Failed.size()) + kNotWrittenCount + names, kErrorCaption);
  }
  return run;
}
