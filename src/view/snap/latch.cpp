/*
 * Turns pointer moves, clicks, keys and values typed in the snapping window into map points, and
 * hands the accepted ones to the concrete tool. The paths meet in one pair of calls: AddPoint
 * stores the entry and tells whether the input is complete, then NextPoint advances the
 * three-entry window held in Entries and PointIndex. Clicks and snap keys get there through
 * LatchPoint, typed values through ComputeEntry, and axis guidance through a nested tool's
 * callback. The snap mode is shared with the view and the program-wide settings: Attach reads it
 * from the view and Detach writes it back. The pointer tools at the end add a Stage counter that
 * AddPoint and NextPoint move on together, so their order matters.
 */
#include "view/snap/latch.h"

#include <cmath>
#include <utility>

#include "drawing/canvascfg.h"
#include "drawing/drawparams.h"
#include "foundation/errors.h"
#include "layers/tree/layernode.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls.h"
#include "view/snap/baseline.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latchdialog.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"

namespace {

// Sublayer type masks of the snap searches.
constexpr std::uint32_t kVertexMask = 0xD342;
constexpr std::uint32_t kLineMask = 0xFFFED3FE;
constexpr std::uint32_t kBaseLinePickMask = 0x1002;

// Virtual-key codes of the snapping keys.
constexpr std::int32_t kVkMinus = 0xBD;
// The minus of the main keyboard and that of the numeric keypad have different codes; KeyDown
// treats both as the first character of a negative number.
constexpr std::int32_t kVkSubtract = 0x6D;

// Indexed by the snap mode number, so the order is fixed: entry 5 must stay the name of mode 5.
constexpr const char* kModeNames[] = {
    "Bez zatrzasku",
    "Zatrzask warunkowy",
    "Zatrzask bezwarunkowy",
    "Zatrzask do przecięcia",
    "Zatrzask do lini",
    "Zatrzask do lini pod kątem prostym",
    "Zatrzask do kąta prostego",
    "Zatrzask do kąta półpełnego",
    "Prowadzenie osi",
};

// Modes 0-4 and 8 at point index 0, 0-5 and 8 at 1, every mode at 2.
bool ModeAllowed(std::uint8_t Mode, std::int32_t PointIndex) {
  if (Mode == 8) return true;
  if (Mode > 8) return false;
  if (PointIndex <= 0) return Mode <= 4;
  if (PointIndex == 1) return Mode <= 5;
  return true;
}

// Redraw stores this result without checking it again, so it must itself be permitted by
// ModeAllowed at the same index. Mode 5 asked for at index 0 becomes 0, and mode 6 at index 1
// becomes 5.
std::uint8_t FallbackMode(std::int32_t PointIndex) {
  if (PointIndex <= 0) return 0;
  return PointIndex == 1 ? 5 : 6;
}

// The view's own settings win; without a view, or for a view that has none, the program-wide ones
// serve.
const TKrzyzConf& ConfOf(const TTvView* View) {
  if (View != nullptr && View->KrzyzConf() != nullptr) return *View->KrzyzConf();
  return KrzyzConf();
}

void Signal(std::uint8_t Kind) { PlaySignal(KrzyzConf(), Kind); }

}  // namespace

// --- TLatchKrzyz ----------------------------------------------------------

TLatchKrzyz::TLatchKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint, std::string Hint)
    : THintKrzyz(Status, std::move(OnPoint), std::move(Hint)) {}

// Copies the settings of a tool, not its progress: points, index, view, window, owned object and
// refusal start out empty. The two axis bits are masked off because the copy has no guidance of
// its own running. Excluded is shared as a plain pointer, so the object must outlive both tools.
TLatchKrzyz::TLatchKrzyz(const TLatchKrzyz& Source)
    : THintKrzyz(Source),
      SnapMode(Source.SnapMode),
      Options(static_cast<std::uint8_t>(Source.Options & (kKeepView | kDialog3d))),
      EntryMode(Source.EntryMode),
      Excluded(Source.Excluded),
      OwnSnapMode(Source.OwnSnapMode) {}

TLatchKrzyz::~TLatchKrzyz() {
  // Detach is this class's own: a base destructor would not run it.
  Canvas = nullptr;
  // Canvas is already null here, so ShowHide returns at once instead of drawing on a canvas while
  // the tool is being destroyed.
  Deactivate();
  // The window keeps the pointer given by SetKrzyz; it is cleared first so that the window does
  // not refer to a dying tool while it is freed.
  if (dialog_) {
    dialog_->SetKrzyz(nullptr);
    dialog_.reset();
  }
  Owned.reset();
}

std::int32_t TLatchKrzyz::Move(const TRealPoint& Point) {
  TLatchEntry& e = CurrentEntry();
  // Axis guidance: the nested midpoint tool moves this tool to the middle
  // of its segment.
  if (auto* middle = dynamic_cast<TLWskMiddleKrzyz*>(Nested.get()); middle != nullptr && middle->HasMiddle) {
    // Point is ignored here: with guidance running, this tool stands at the middle of the nested
    // segment, not under the pointer. Until the nested tool has its first point HasMiddle is false
    // and the pointer is followed as usual.
    e.X = middle->Middle.X;
    e.Y = middle->Middle.Y;
    return 0;
  }
  e.X = Point.X;
  e.Y = Point.Y;
  return 0;
}

bool TLatchKrzyz::Click(const TRealPoint& Point) {
  // A click carries no height, so Z comes from the current entry; a Z left there by the snapping
  // window therefore reaches the clicked point.
  TLatchEntry e{Point.X, Point.Y, CurrentEntry().Z};
  return LatchPoint(SnapMode, e);
}

void TLatchKrzyz::SetViewCursor() {
  if (View != nullptr) View->SetCursor(platform::crNone);
}

std::string TLatchKrzyz::GetHint() { return GetHintPart(PointIndex) + " " + GetLatchModeName(); }

std::int32_t TLatchKrzyz::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  return ShowLatchDialog(ScreenPoint, std::string()) ? kRightEnd : kRightNothing;
}

// The base class goes first, then View is narrowed to a map view. With another kind of view view_
// stays null, which the methods here treat as nothing to search and no base line.
void TLatchKrzyz::Attach() {
  THintKrzyz::Attach();
  view_ = dynamic_cast<TTvView*>(View);
  if (view_ == nullptr) return;
  if (!OwnSnapMode) Redraw(view_->SnapType);
  view_->SetOverlayVisible(true);
}

// The mode has to be written back before view_ is forgotten. With kKeepView the pointer survives,
// so MapView and BaseLine still answer after the tool is detached.
void TLatchKrzyz::Detach() {
  if (view_ != nullptr) view_->SetOverlayVisible(false);
  if (!OwnSnapMode) {
    if (view_ != nullptr) {
      view_->SnapType = SnapMode;
      if (view_->KrzyzConf() != nullptr) view_->KrzyzConf()->SnapType = SnapMode;
    }
    // The next tool and the next start of the program begin in this mode.
    KrzyzConf().SnapType = SnapMode;
  }
  if ((Options & kKeepView) == 0) view_ = nullptr;
  THintKrzyz::Detach();
}

namespace {

// The snap a key asks for with PointIndex points entered (F5 with Shift
// needs one point, F6 two), or -1.
std::int32_t SnapModeOfKey(std::int32_t Key, std::int32_t PointIndex) {
  // Shared by KeyDown and ClaimsKey so that both agree on which keys count. Shift+F5 before the
  // first point gives -1, and KeyDown then reports the key as not handled.
  switch (Key) {
    case platform::VK_F2: return 0;
    case platform::VK_F3: return 1;
    case platform::VK_F4: return 2;
    case platform::VK_F4 | kKeyShift: return 3;
    case platform::VK_F5: return 4;
    case platform::VK_F5 | kKeyShift: return PointIndex > 0 ? 5 : -1;
    case platform::VK_F6: return PointIndex > 1 ? 6 : -1;
    case platform::VK_F6 | kKeyShift: return PointIndex > 1 ? 7 : -1;
    default: return -1;
  }
}

// The keys that choose how coordinates are entered in the snap window.
bool IsEntryModeKey(std::int32_t Key) {
  return Key == (platform::VK_F7 | kKeyAltGr) || Key == (platform::VK_F8 | kKeyAltGr) ||
         Key == (platform::VK_F9 | kKeyAltGr);
}

}  // namespace

// Snap keys act at once on the current entry. Digits and minus open the snapping window with that
// character already in its first field, and the AltGr keys open it in the chosen entry mode.
std::int32_t TLatchKrzyz::KeyDown(std::int32_t Key) {
  const std::int32_t mode = SnapModeOfKey(Key, PointIndex);
  if (mode >= 0) {
    // Guard returning true means the snap threw; r is then meaningless, so the markers are put
    // back and no point is reported.
    bool r = false;
    // A snap that fails on the way is shown; the tool stays.
    if (Guard([&] { r = LatchPoint(static_cast<std::uint8_t>(mode), CurrentEntry()); })) {
      ShowAll();
      return kKeyHandled;
    }
    // After an accepted point the current entry still has its coordinates if AddPoint stored it,
    // because NextPoint copies the entry up, or at index 2 leaves it in place. After a refusal it
    // is the unchanged cursor position.
    return Fire(r, XY(CurrentEntry())) ? kKeyHandledEnd : kKeyHandled;
  }

  std::string text;
  if (Key >= '0' && Key <= '9')
    text.assign(1, static_cast<char>(Key));
  else if (Key >= platform::VK_NUMPAD0 && Key <= platform::VK_NUMPAD9)
    text.assign(1, static_cast<char>('0' + (Key - platform::VK_NUMPAD0)));
  else if (Key == kVkMinus || Key == kVkSubtract)
    text = "-";
  else if (Key == (platform::VK_F7 | kKeyAltGr))
    EntryMode = kEntryOffsets;
  else if (Key == (platform::VK_F8 | kKeyAltGr))
    EntryMode = kEntryDistances;
  else if (Key == (platform::VK_F9 | kKeyAltGr))
    EntryMode = kEntryAngles;
  else
    return kKeyNotHandled;
  return ShowLatchDialog(TPoint{0, 0}, text) ? kKeyHandledEnd : kKeyHandled;
}

void TLatchKrzyz::GetPoint(TRealPoint& Point) { Point = XY(CurrentEntry()); }

void TLatchKrzyz::ResetState() {
  // The window is being destroyed by someone else: only forget it.
  (void)dialog_.release();
}

bool TLatchKrzyz::ClaimsKey(std::int32_t Key) const {
  return SnapModeOfKey(Key, PointIndex) >= 0 || IsEntryModeKey(Key);
}

bool TLatchKrzyz::AddPoint(const TLatchEntry& Entry) { return false; }

// The new current entry starts as a copy of the point just entered, Z included, until the next
// move. At index 2 the window slides instead: entries A, B, C become B, C, C and the index stays
// 2, so A is lost.
void TLatchKrzyz::NextPoint() {
  if (PointIndex < 2) {
    Entries[static_cast<std::size_t>(PointIndex) + 1] = Entries[static_cast<std::size_t>(PointIndex)];
    ++PointIndex;
    return;
  }
  Entries[0] = Entries[1];
  Entries[1] = Entries[2];
}

std::unique_ptr<TLatchDialog> TLatchKrzyz::CreateDialog() {
  if ((Options & kDialog3d) != 0) return std::make_unique<TLatchDialog3d>();
  return std::make_unique<TLatchDialog>();
}

bool TLatchKrzyz::DoExtraResult(std::int32_t ModalResult) { return false; }

// Read by CreateDialog when the window is first made, and the window is then kept; set it before
// the first opening.
void TLatchKrzyz::SetOption(bool ThreeCoordinates) {
  if (ThreeCoordinates)
    Options |= kDialog3d;
  else
    Options &= static_cast<std::uint8_t>(~kDialog3d);
}

// With mode 2 and nothing found this gives "Zatrzask bezwarunkowy - brak obiektu w celowniku".
std::string TLatchKrzyz::GetLatchModeName() const {
  std::string name = LatchModeName(SnapMode);
  if (Refusal != nullptr) name += std::string(" - ") + Refusal;
  return name;
}

const char* TLatchKrzyz::LatchModeName(std::uint8_t Mode) {
  return Mode < std::size(kModeNames) ? kModeNames[Mode] : "";
}

void TLatchKrzyz::Redraw(std::uint8_t Mode) {
  if (Mode == SnapMode) return;
  // The marker is erased by drawing it a second time, and its shape depends on SnapMode. It must
  // be hidden while the old mode is still set, or the old shape would stay on the screen.
  HideAll();
  Refusal = nullptr;
  if (!ModeAllowed(Mode, PointIndex)) {
    SnapMode = FallbackMode(PointIndex);
  } else if (Mode == 8) {
    // Mode 8 is not stored in SnapMode, which keeps the mode used for snapping. Guidance itself
    // begins when the snapping window closes with mrCancel.
    Options |= kAxisRequested;
  } else {
    Options &= static_cast<std::uint8_t>(~kAxisRequested);
    SnapMode = Mode;
  }
  ShowAll();
  UpdateViewHint();
}

bool TLatchKrzyz::LatchPoint(std::uint8_t Mode, const TLatchEntry& Entry) {
  // The top bit is dropped before the mode is judged: 0x82 snaps as mode 2. Axis guidance (8) is
  // no snap and ends here with false.
  Mode &= 0x7F;
  if (Mode > 7) return false;
  TLatchEntry e = Entry;
  const TRealPoint cursor = XY(Entry);
  Refusal = nullptr;
  // A snap that accepts no point says so with the error signal and in the
  // hint.
  const auto refuse = [this](const char* Why) {
    // Returning from here skips AddPoint and NextPoint, so a refused snap leaves the entered
    // points and the index as they were.
    Signal(kSignalError);
    Refusal = Why;
    return false;
  };
  switch (Mode) {
    case 0:
      break;
    case 1:
    case 2: {
      TSearchHit hit;
      TSearchHitGuard guard(hit);
      if (view_ != nullptr) {
        TSearch& s = view_->Search();
        s.Reset();
        s.FallbackToAll = ConfOf(view_).ActivePriority;
        s.SearchKind = TSearch::kPointSubsetOmit;
        s.OmitObject = Excluded;
        const bool vertexMarks = Canvas != nullptr && Canvas->Cfg() != nullptr && Canvas->Cfg()->MarkLineEnds;
        // When the canvas marks line ends, the mask is left as Reset made it; otherwise the search
        // is narrowed to the vertex types.
        if (!vertexMarks) s.TypeMask = kVertexMask;
        s.Run(cursor, GetCelownikSize(), hit);
      }
      // A miss, or having no view, separates the two modes: mode 1 goes on with the bare cursor
      // position, mode 2 refuses.
      if (hit.Sublayer != nullptr && hit.Object != nullptr) {
        Signal(kSignalOk);
        hit.Object->NearestPoint(cursor, e);
        // Has to follow NearestPoint, since the snapped position decides which end is the other
        // one, and precede AddPoint, since it may raise PointIndex from 0 to 1.
        LatchOnObject(*hit.Object, e);
      } else if (Mode == 2) {
        return refuse(kNothingInSight);
      }
      break;
    }
    case 3: {
      TIntersectionResult found;
      if (view_ != nullptr) view_->Search().FindIntersection(cursor, GetCelownikSize(), found, Excluded);
      if (!found.Found) return refuse(kNoIntersectionInSight);
      Signal(kSignalOk);
      // Only X and Y are taken from the intersection; Z stays that of the entry passed in.
      e.X = found.Point.X;
      e.Y = found.Point.Y;
      break;
    }
    case 4:
    case 5: {
      // The foot from the previous point needs one.
      if (Mode == 5 && PointIndex < 1) return refuse(kNoPreviousPointHint);
      TSearchHit hit;
      TSearchHitGuard guard(hit);
      if (view_ != nullptr) {
        TSearch& s = view_->Search();
        s.Reset();
        s.SearchKind = TSearch::kSubsetOmit;
        s.OmitObject = Excluded;
        s.TypeMask = kLineMask;
        s.Run(cursor, GetCelownikSize(), hit);
      }
      if (hit.Sublayer == nullptr || hit.Object == nullptr) return refuse(kNothingInSight);
      Signal(kSignalOk);
      // Without a canvas params stays null and the projection is called with null.
      std::unique_ptr<TDrawParams> params;
      if (Canvas != nullptr) {
        params = Canvas->CreateDrawParams();
        hit.Sublayer->PrepareTextParams(params.get());
      }
      // The object is searched for under the cursor in both modes, but the point projected onto it
      // differs: the cursor in mode 4, the previous point in mode 5, which gives the perpendicular
      // from that point.
      TLatchEntry from = e;
      if (Mode == 5) GetPrevEntry(from);
      hit.Object->ProjectPoint(XY(from), params.get(), e);
      break;
    }
    case 6:
    case 7: {
      // Both need the last direction: two previous points.
      if (PointIndex < 2) return refuse(kNoTwoPreviousPointsHint);
      // Both modes project the cursor onto a line; mode 6 uses the line through p1 across the last
      // segment, mode 7 the line of the segment itself. With p0 (0,0), p1 (10,0) and the cursor at
      // (12,7), mode 6 gives (10,7) and mode 7 gives (12,0).
      const TLatchEntry& p0 = Entries[0];
      const TLatchEntry& p1 = Entries[1];
      TRealPoint foot;
      if (Mode == 6)
        foot = PerpendicularFoot(XY(p1), TRealPoint{p1.Y - p0.Y, p0.X - p1.X}, cursor);
      else
        foot = PerpendicularFoot(XY(p0), TRealPoint{p1.X - p0.X, p1.Y - p0.Y}, cursor);
      e.X = foot.X;
      e.Y = foot.Y;
      break;
    }
    default:
      return false;
  }
  // AddPoint writes to the current entry and, in the segment tools, sets the Stage that NextPoint
  // tests; swapping the two would store the point one place too far.
  const bool r = AddPoint(e);
  NextPoint();
  return r;
}

// Acts on the first point only. The far end goes to entry 0 and the index to 1, so the snapped
// point is stored as entry 1 and NextPoint makes the index 2. One click on an object thus gives
// modes 6 and 7 the direction they need.
void TLatchKrzyz::LatchOnObject(const TEGraphObj& Object, TLatchEntry& Entry) {
  if (PointIndex != 0) return;
  Entries[1] = Entries[0];
  Entries[0] = Object.EndPointIndex(XY(Entry)) == 1 ? Object.GetEndPoint3() : Object.GetStartPoint3();
  PointIndex = 1;
}

// A second call with the same entry and the same SnapMode erases the first, so neither may change
// between the two.
void TLatchKrzyz::ShowHide(const TLatchEntry& Entry) {
  if (Canvas == nullptr) return;
  const TRealPoint p = XY(Entry);
  switch (SnapMode) {
    case 0:
    case 6:
    case 7:
      DrawCross(p);
      break;
    case 1:
      DrawCross(p);
      DrawFrame(p);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      DrawFrame(p);
      break;
    default:
      break;
  }
}

// Undoes NextPoint while keeping the cursor position: with A, B and the cursor at index 2, the
// cursor moves down over B and the index becomes 1. A point that has slid out of the window cannot
// be brought back.
void TLatchKrzyz::DropLastPoint() {
  if (PointIndex <= 0) return;
  Entries[static_cast<std::size_t>(PointIndex) - 1] = Entries[static_cast<std::size_t>(PointIndex)];
  --PointIndex;
}

void TLatchKrzyz::GetPrevPoint(TRealPoint& Point) const {
  TLatchEntry e;
  GetPrevEntry(e);
  Point = XY(e);
}

void TLatchKrzyz::GetPrevEntry(TLatchEntry& Entry) const {
  // Without a previous point there is only the current one.
  Entry = Entries[static_cast<std::size_t>(PointIndex > 0 ? PointIndex - 1 : 0)];
}

// Once a two-point tool has run NextPoint for its second point, that segment lies in entries 0 and
// 1, whether the index was 1 or had already reached 2 through LatchOnObject.
void TLatchKrzyz::GetFirstSegment(TRealPoint& P1, TRealPoint& P2) const {
  P1 = XY(Entries[0]);
  P2 = XY(Entries[1]);
}

void TLatchKrzyz::SaveState(TLatchState& State) const {
  State.PointIndex = PointIndex;
  State.Entries = Entries;
}

void TLatchKrzyz::RestoreState(const TLatchState& State) {
  // PointIndex is used unchecked as an index into Entries, so a saved value is forced into 0..2: 5
  // becomes 2, -1 becomes 0.
  PointIndex = State.PointIndex < 0 ? 0 : (State.PointIndex > 2 ? 2 : State.PointIndex);
  Entries = State.Entries;
}

// The window is made once and reused, so its tool, position, buttons and modes are set again at
// each opening. True is returned only when an accepted point or a descendant's result completes
// the input, or when HandleBackspace says so; closing the window is not enough.
bool TLatchKrzyz::ShowLatchDialog(const TPoint& ScreenPoint, const std::string& Text) {
  if (!dialog_) dialog_ = CreateDialog();
  TLatchDialog& d = *dialog_;
  d.SetKrzyz(this);
  d.PlaceNear(ScreenPoint.X, ScreenPoint.Y);
  d.EnableButtons(PointIndex);
  d.ShowSnapMode(SnapMode);
  d.SetInputMode(EntryMode);
  if (!Text.empty()) d.SetFirstFieldText(Text);

  const int r = d.ShowModal();
  // The window may have gone meanwhile (ResetState): its values are read
  // only while it is there.
  TLatchDialog* dlg = dialog_.get();
  const double a = dlg != nullptr ? dlg->A : 0.0;
  const double b = dlg != nullptr ? dlg->B : 0.0;
  const float z = dlg != nullptr ? static_cast<float>(dlg->Z) : 0.0f;
  const std::uint8_t inputMode = dlg != nullptr ? dlg->InputMode() : EntryMode;

  if (r == platform::mrOk) {
    // Remembered before the values are computed, so the window opens in the same mode again even
    // if they turn out to be unusable.
    EntryMode = inputMode;
    TLatchEntry p;
    bool computed = false;
    if (Guard([&] { computed = ComputeEntry(inputMode, a, b, p); })) {
      ShowAll();
      return false;
    }
    if (!computed) return false;
    // ComputeEntry leaves Z at its default; the height comes from the window alone.
    p.Z = z;
    const bool added = AddPoint(p);
    NextPoint();
    return Fire(added, XY(p));
  }
  if (r == platform::mrCancel) {
    // Closing with mrCancel still keeps the typed Z for the next point. It is also where requested
    // guidance starts; kAxisRunning prevents a second start, and clearing it makes AxisPoint end
    // the guidance after its next midpoint.
    CurrentEntry().Z = z;
    if ((Options & kAxisRequested) != 0) {
      if ((Options & kAxisRunning) == 0) {
        StartAxisGuidance();
        Options |= kAxisRunning;
      }
    } else {
      Options &= static_cast<std::uint8_t>(~kAxisRunning);
    }
    return false;
  }
  if (r == platform::mrAbort) return HandleBackspace();
  if (r == kLatchBaseLineByPoints) {
    StartBaseLineByPoints();
    return false;
  }
  if (r == kLatchBaseLinePick) {
    StartBaseLinePick();
    return false;
  }
  if (r == kLatchBaseLineRemove) {
    if (view_ != nullptr) view_->SetPaintInPaint(nullptr);
    return false;
  }
  // One snap in another mode, coded as an offset: kLatchSnapOnce + 3 snaps by mode 3. SnapMode is
  // not changed.
  if (r >= kLatchSnapOnce && r <= kLatchSnapOnce + 7) {
    CurrentEntry().Z = z;
    bool accepted = false;
    if (Guard([&] { accepted = LatchPoint(static_cast<std::uint8_t>(r - kLatchSnapOnce), CurrentEntry()); })) {
      ShowAll();
      return false;
    }
    return Fire(accepted, XY(CurrentEntry()));
  }
  // kAxisRunning is not set here, so unless guidance was already running, AxisPoint finishes it
  // after a single midpoint.
  if (r == kLatchSnapOnce + 8) {
    StartAxisGuidance();
    return false;
  }
  if (r >= kResultExtraFirst && r <= kResultExtraLast) {
    EntryMode = inputMode;
    CurrentEntry().Z = z;
    return DoExtraResult(r);
  }
  return false;
}

bool TLatchKrzyz::ComputeEntry(std::uint8_t Mode, double A, double B, TLatchEntry& P) const {
  // A mode remembered from earlier can outlive the points or the base line
  // it needs: such input is refused rather than read from nothing.
  const auto needPrevious = [this](std::int32_t Count) {
    if (PointIndex < Count) throw ETolvikaError(std::string(kNoPreviousPoint));
  };
  // Cleared first, so a refused or unknown mode leaves no old coordinates in P.
  P = TLatchEntry{};
  switch (Mode) {
    case kEntryXY:
      P.X = A;
      P.Y = B;
      return true;
    case kEntryRelative: {
      needPrevious(1);
      TLatchEntry prev;
      GetPrevEntry(prev);
      // With the previous point (100,200), A = 5 and B = -3 give (105,197).
      P.X = prev.X + A;
      P.Y = prev.Y + B;
      return true;
    }
    case kEntryAzimuth: {
      needPrevious(1);
      TLatchEntry prev;
      GetPrevEntry(prev);
      // The angle counts from the X axis towards Y: from (100,200), A = 10 and B = pi/2 give
      // (100,210).
      P.X = prev.X + A * std::cos(B);
      P.Y = prev.Y + A * std::sin(B);
      return true;
    }
    case kEntryLastDirection: {
      needPrevious(2);
      const TLatchEntry& e0 = Entries[0];
      const TLatchEntry& e1 = Entries[1];
      const double dx = e1.X - e0.X;
      const double dy = e1.Y - e0.Y;
      const double l = std::hypot(dx, dy);
      // A is divided by this length next, so two equal previous points must be refused.
      if (l == 0.0) throw ETolvikaError(TolvikaErrorCode::PreviousLineZero);
      const double k = A / l;
      // The angle is measured at e1 from the direction back to e0. With e0 (0,0), e1 (10,0) and A
      // = 5, k is 0.5: B = 0 gives (5,0), back along the segment, B = pi gives (15,0), straight
      // on, and B = pi/2 gives (10,-5).
      P.X = e1.X + k * (dy * std::sin(B) - dx * std::cos(B));
      P.Y = e1.Y - k * (dy * std::cos(B) + dx * std::sin(B));
      return true;
    }
    case kEntryOffsets:
    case kEntryDistances:
    case kEntryAngles:
    case kEntryPolar: {
      const TBaseLine* line = BaseLine();
      if (line == nullptr) throw ETolvikaError(std::string(kNoBaseLine));
      TRealPoint q;
      if (Mode == kEntryOffsets)
        line->BaseLinePointByOffsets(A, B, q);
      else if (Mode == kEntryDistances)
        line->BaseLinePointByDistances(A, B, q);
      else if (Mode == kEntryAngles)
        line->BaseLinePointByAngles(A, B, q);
      else
        line->BaseLineByDistanceAngle(A, B, q);
      P.X = q.X;
      P.Y = q.Y;
      return true;
    }
    default:
      // A descendant's own mode ends with a result of its own.
      return false;
  }
}

// The base line is the view's overlay painter; an overlay of another type counts as no base line.
TBaseLine* TLatchKrzyz::BaseLine() const {
  return view_ != nullptr ? dynamic_cast<TBaseLine*>(view_->OverlayPainter()) : nullptr;
}

void TLatchKrzyz::StartAxisGuidance() {
  auto middle = std::make_unique<TLWskMiddleKrzyz>(
      Status, [this](TKrzyz* Sender) { return AxisPoint(static_cast<TLWskMiddleKrzyz&>(*Sender)); });
  middle->OnFinish = [this](TKrzyz*, std::int32_t) {
    Options &= static_cast<std::uint8_t>(~(kAxisRequested | kAxisRunning));
  };
  // The plain pointer is taken before the move, because middle is empty once the nesting chain
  // owns the tool.
  TLWskMiddleKrzyz* m = middle.get();
  // Its own Attach takes the view's mode; it points in this tool's.
  if (view_ != nullptr) view_->SnapType = SnapMode;
  StartNestedInner(std::move(middle));
  m->Redraw(SnapMode);
}

// Runs after the nested NextPoint, when the finished pair lies in entries 0 and 1, also for later
// pairs after the window has slid. Z is averaged as well: heights 2 and 4 give 3.
bool TLatchKrzyz::AxisPoint(TLWskMiddleKrzyz& Middle) {
  TLatchEntry prev;
  Middle.GetPrevEntry(prev);
  const TLatchEntry& first = Middle.Entries[0];
  TLatchEntry p{(prev.X + first.X) / 2.0, (prev.Y + first.Y) / 2.0, (prev.Z + first.Z) / 2.0f};
  HideMarker();
  const bool added = AddPoint(p);
  NextPoint();
  // The result of Fire is not used: whether the nested tool ends depends on kAxisRunning alone.
  Fire(added, XY(p));
  // Guidance that runs goes on with the next pair.
  return (Options & kAxisRunning) == 0;
}

void TLatchKrzyz::StartBaseLineByPoints() {
  auto tool = std::make_unique<TLWskLineKrzyzI>(
      Status,
      [this](TKrzyz* Sender) {
        TRealPoint p1;
        TRealPoint p2;
        static_cast<TLatchKrzyz*>(Sender)->GetFirstSegment(p1, p2);
        // Two equal points give no direction, so false keeps the tool running and the user can
        // enter another second point.
        if (SameRealPoint(p1, p2) || view_ == nullptr) return false;
        view_->SetPaintInPaint(std::make_unique<TBaseLine>(p1, p2));
        return true;
      },
      "Wprowadź linię bazową");
  // The nested tool reads the view's mode in its Attach, so this tool's mode has to be there
  // before it starts.
  if (view_ != nullptr) view_->SnapType = SnapMode;
  StartNestedInner(std::move(tool));
}

void TLatchKrzyz::StartBaseLinePick() {
  auto tool = std::make_unique<TWskKoloKrzyz>(
      Status, [this](TKrzyz* Sender) { return PickBaseLine(static_cast<TWskKoloKrzyz&>(*Sender)); },
      "Wskaż linię bazową");
  StartNestedInner(std::move(tool));
}

bool TLatchKrzyz::PickBaseLine(TWskKoloKrzyz& Picker) {
  TRealPoint at;
  Picker.GetPoint(at);
  // The picked position becomes this tool's current position even when no line is found there.
  CurrentEntry().X = at.X;
  CurrentEntry().Y = at.Y;
  if (view_ == nullptr) return false;
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  TSearch& s = view_->Search();
  s.Reset();
  s.SearchKind = TSearch::kClassSubset;
  s.TypeMask = kBaseLinePickMask;
  s.ObjectClass = ObjectClass<TLinia>();
  s.Run(at, Picker.GetCelownikSize(), hit);
  if (hit.Sublayer == nullptr || hit.Object == nullptr) return false;
  // Only the coordinates of the ends are taken, so the base line does not follow later changes of
  // the picked object.
  const TRealPoint p1 = hit.Object->GetStartPoint();
  const TRealPoint p2 = hit.Object->GetEndPoint();
  // A line of no length gives no direction: every construction on it
  // would divide by zero.
  if (SameRealPoint(p1, p2)) {
    Signal(kSignalError);
    return false;
  }
  view_->SetPaintInPaint(std::make_unique<TBaseLine>(p1, p2));
  return true;
}

// --- TLWskPunktKrzyz -------------------------------------------------------

std::int32_t TLWskPunktKrzyz::Move(const TRealPoint& Point) {
  // Stage 0 suppresses the marker; the first move ends it, when there is a position to draw at.
  if (Stage == 0) Stage = 1;
  return TLatchKrzyz::Move(Point);
}

bool TLWskPunktKrzyz::AddPoint(const TLatchEntry& Entry) {
  // The old marker must be erased before the current entry changes, or the second drawing would
  // fall on the new position and leave the old one visible.
  HideAll();
  CurrentEntry() = Entry;
  Stage = 1;
  return true;
}

void TLWskPunktKrzyz::DrawMarker() {
  if (Stage != 0) ShowHide(CurrentEntry());
}

void TLWskPunktKrzyz::SetViewCursor() {
  if (View != nullptr) View->SetCursor(KrzyzConf().RysujKrzyz ? platform::crNone : platform::crCross);
}

std::unique_ptr<TKrzyz> TLWskPunktKrzyz::Clone() const { return std::make_unique<TLWskPunktKrzyz>(*this); }

// Stage is deliberately absent from the initializers and so starts at 0. The implicit copy
// constructors of the derived tools pass through here, so their clones also wait for a first move.
TLWskPunktKrzyz::TLWskPunktKrzyz(const TLWskPunktKrzyz& Source) : TLatchKrzyz(Source) {}

// --- TLWskLineKrzyz --------------------------------------------------------

bool TLWskLineKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  CurrentEntry() = Entry;
  // The first point sets Stage 2 and returns false; the second returns true and sets Stage 1,
  // ready for a new segment.
  if (Stage < 2) {
    Stage = 2;
    return false;
  }
  Stage = 1;
  return true;
}

void TLWskLineKrzyz::NextPoint() {
  TLWskPunktKrzyz::NextPoint();
  // Stage 2 lasts only from AddPoint to here. The line is drawn again only after the window has
  // advanced, when the previous entry is the point just entered.
  if (Stage == 2) {
    Stage = 3;
    ShowAll();
  }
}

void TLWskLineKrzyz::DrawCursor() {
  // At index 0 GetPrevEntry would return the current entry itself, so there is no line to draw.
  if (Stage < 2 || PointIndex < 1 || Canvas == nullptr) return;
  TLatchEntry prev;
  GetPrevEntry(prev);
  const TLatchEntry& cur = CurrentEntry();
  Canvas->LineDirect(prev.X, prev.Y, cur.X, cur.Y);
}

// Takes back the last point and returns to Stage 1, so the next click is a first point again. The
// line is hidden before the entries move, because erasing it needs the old ends.
std::int32_t TLWskLineKrzyz::Backspace() {
  if (Stage < 2) return 0;
  HideAll();
  DropLastPoint();
  Stage = 1;
  ShowAll();
  return 1;
}

std::string TLWskLineKrzyz::GetStatusText(const TRealPoint& Point) {
  // "No point" is recognised by address, not by value: a copy of NoPoint() would be formatted as
  // ordinary coordinates.
  if (&Point == &NoPoint()) return {};
  std::string text = TLWskPunktKrzyz::GetStatusText(Point);
  if (Stage == 3 && PointIndex >= 1) {
    TLatchEntry prev;
    GetPrevEntry(prev);
    const TLatchEntry& cur = CurrentEntry();
    // The segment's length goes in front of the coordinates; offsets of 3 and 4 show 5.
    text = KrzyzConf().FormatCoord(std::hypot(cur.X - prev.X, cur.Y - prev.Y)) + "  " + text;
  }
  return text;
}

std::unique_ptr<TKrzyz> TLWskLineKrzyz::Clone() const { return std::make_unique<TLWskLineKrzyz>(*this); }

// --- TLWskLineKrzyzI -------------------------------------------------------

bool TLWskLineKrzyzI::AddPoint(const TLatchEntry& Entry) {
  // The base leaves Stage 1 after a full segment. Putting it back to 2 makes NextPoint go on to 3,
  // so the line stays attached to the last point: clicks A, B, C return false, true, true and give
  // AB and BC.
  const bool complete = TLWskLineKrzyz::AddPoint(Entry);
  // The next segment starts at this one's end.
  if (complete) Stage = 2;
  return complete;
}

std::unique_ptr<TKrzyz> TLWskLineKrzyzI::Clone() const { return std::make_unique<TLWskLineKrzyzI>(*this); }

// --- TLWskMiddleKrzyz ------------------------------------------------------

std::int32_t TLWskMiddleKrzyz::Move(const TRealPoint& Point) {
  TLWskPunktKrzyz::Move(Point);
  // Recomputed on each move, so it drops back to false after Backspace or a finished pair and the
  // parent follows the pointer again.
  HasMiddle = Stage >= 2 && PointIndex >= 1;
  if (HasMiddle) {
    TLatchEntry prev;
    GetPrevEntry(prev);
    Middle = TRealPoint{(Point.X + prev.X) / 2.0, (Point.Y + prev.Y) / 2.0};
  }
  return 1;
}

std::unique_ptr<TKrzyz> TLWskMiddleKrzyz::Clone() const { return std::make_unique<TLWskMiddleKrzyz>(*this); }

// --- TLWskRectKrzyz --------------------------------------------------------

void TLWskRectKrzyz::DrawCursor() {
  if (!RectangleShown() || Canvas == nullptr) return;
  TLatchEntry prev;
  GetPrevEntry(prev);
  const TLatchEntry& cur = CurrentEntry();
  Canvas->AddRectangle(prev.X, prev.Y, cur.X, cur.Y);
}

void TLWskRectKrzyz::DrawMarker() {
  // Once the rectangle is drawn it takes the marker's place.
  if (Stage != 0 && !RectangleShown()) ShowHide(CurrentEntry());
}

std::string TLWskRectKrzyz::GetStatusText(const TRealPoint& Point) {
  if (&Point == &NoPoint()) return {};
  const TKrzyzConf& conf = KrzyzConf();
  std::string text = conf.FormatCoord(Point.X) + " , " + conf.FormatCoord(Point.Y);
  if (Stage >= 2 && PointIndex >= 1) {
    TLatchEntry prev;
    GetPrevEntry(prev);
    // Absolute differences keep width and height positive whichever way the corner is dragged:
    // from (10,10) to (4,25) shows 6 and 15 before the coordinates.
    text = conf.FormatCoord(std::fabs(Point.X - prev.X)) + " , " + conf.FormatCoord(std::fabs(Point.Y - prev.Y)) +
           "  " + text;
  }
  return text;
}

std::unique_ptr<TKrzyz> TLWskRectKrzyz::Clone() const { return std::make_unique<TLWskRectKrzyz>(*this); }

// --- TLWskRectNSKrzyz ------------------------------------------------------

void TLWskRectNSKrzyz::DrawCursor() {
  if (!RectangleShown() || Canvas == nullptr) return;
  TLatchEntry prev;
  GetPrevEntry(prev);
  const TLatchEntry& cur = CurrentEntry();
  Canvas->RectangleIfVisible(prev.X, prev.Y, cur.X, cur.Y);
}

std::unique_ptr<TKrzyz> TLWskRectNSKrzyz::Clone() const { return std::make_unique<TLWskRectNSKrzyz>(*this); }
