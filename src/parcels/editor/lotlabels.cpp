/*
 * Finds the parcel number under the cursor, describes it for a move tool and draws it at once.
 * Both searches put the entries of their list through TryNumber with one running best distance, so
 * an entry replaces the answer only when it is strictly nearer. A negative justification means a
 * number with a leader throughout, and JustificationOf gives the alignment without that sign. The
 * TToolSettlement destructor runs its callback and leaves a failure to be reported from the event
 * loop.
 */
#include "parcels/editor/lotlabels.h"

#include <cmath>
#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/services/lotmodel.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "objects/layerobjects.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/editview.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotlabels {


// One number tried against P: by its parcel point when it has a leader,
// else (or when that misses) by its label. Best and the answer as
// FindLotNumberAt keeps them.
bool TryNumber(const TLotsDB& Group, TRealCanvas* Canvas, const TRealPoint& P, const TRealPoint& Step,
               const std::string& Number, double X, double Y, double NumberX, double NumberY,
               std::int8_t Justification, double& Best, bool& Inner, std::string& Text) {
  const bool leader = Justification < 0;
  // The pick box is strict on both axes, but nearness is the straight distance: with a Step of 3
  // by 3, offsets 2 and 2 hit at about 2.83, while an offset of 3 misses. A point inside the box
  // that does not beat Best falls through, as the label may still be nearer.
  if (leader && std::fabs(X - P.X) < Step.X && std::fabs(Y - P.Y) < Step.Y) {
    const double d = std::hypot(X - P.X, Y - P.Y);
    if (d < Best) {
      Best = d;
      Inner = true;
      return true;
    }
  }
  if (Canvas == nullptr) return false;
  // Text is the caller's buffer, reused from entry to entry. A number displayed as nothing has no
  // label to hit, though its parcel point has been tried by now.
  Text.clear();
  LotDisplayName(Group, Number, Text);
  if (Text.empty()) return false;
  const TConfig& s = Group.Settings();
  const TScaleAnchors& factors = Group.Kind() == kLotsContours ? s.ContourNumberFactors : s.ParcelNumberFactors;
  double d = 0;
  if (!TextHitTestOnCanvas(Text, TRealPoint{NumberX, NumberY}, JustificationOf(Justification), s.ParcelNumberHeight,
                           leader, Group.Italic(kItalicLotNumbers), leader, TRealPoint{X, Y}, P, Step, *Canvas,
                           factors, d))
    return false;
  if (d >= Best) return false;
  Best = d;
  Inner = false;
  return true;
}

}  // namespace lotlabels

TRealCanvas* LotLabelCanvas(const TLotsDB& Group) {
  if (TRealCanvas* canvas = Group.LabelCanvas()) return canvas;
  // A view of another class gives null here, and the searches then find numbers by their parcel
  // points alone.
  if (auto* view = dynamic_cast<TTvView*>(&Group.View())) return view->GetCanvas();
  return nullptr;
}

bool FindLotNumberAt(const TLotsDB& Group, TRealCanvas* Canvas, const TRealPoint& P, const TRealPoint& Step,
                     const std::function<bool(std::int32_t Index, const TMLot& Lot)>& Candidate, std::int32_t& Index,
                     bool& InnerPoint) {
  Index = -1;
  InnerPoint = false;
  const TObjList* lots = Group.LoadedLots();
  if (lots == nullptr) return false;
  // Close to the largest double, so the first hit wins at whatever distance.
  double best = 1.7e308;
  std::string text;
  for (std::int32_t i = 0; i < lots->Count(); ++i) {
    const TMLot& lot = *lots->ItemAs<TMLot>(i);
    // Asked before the hit test, so a refused parcel cannot lower best and hide an accepted one.
    if (Candidate && !Candidate(i, lot)) continue;
    bool inner = false;
    // With hits at 5, 3 and 3 the second is kept: the third does not beat 3 and leaves Index
    // alone.
    if (!lotlabels::TryNumber(Group, Canvas, P, Step, lot.Number, lot.X, lot.Y, lot.NumberX, lot.NumberY,
                              lot.Justification, best, inner, text))
      continue;
    Index = i;
    InnerPoint = inner;
  }
  return Index >= 0;
}

// Best must be set before the first call. Index and InnerPoint are written only on a nearer hit:
// with Best at 4 and a nearest number at 6, all three keep the previous group's answer.
bool FindInsertedNumberAt(const TLotsDB& Group, TRealCanvas* Canvas, const TRealPoint& P, const TRealPoint& Step,
                          double& Best, std::int32_t& Index, bool& InnerPoint) {
  const TObjList& numbers = Group.InsertedNumbers();
  std::string text;
  bool found = false;
  for (std::int32_t i = 0; i < numbers.Count(); ++i) {
    const TMLotP& n = *numbers.ItemAs<TMLotP>(i);
    bool inner = false;
    // The position rectangle holds the text's place and the leader's target.
    if (!lotlabels::TryNumber(Group, Canvas, P, Step, n.Number, n.Position.Right, n.Position.Bottom, n.Position.Left,
                              n.Position.Top, static_cast<std::int8_t>(n.Justification), Best, inner, text))
      continue;
    Index = i;
    InnerPoint = inner;
    found = true;
  }
  return found;
}

void FillLotLabel(const TLotsDB& Group, const std::string& Number, double X, double Y, double NumberX,
                  double NumberY, std::int8_t Justification, bool Inner, TGetNapisRes& Label) {
  Label = TGetNapisRes{};
  LotDisplayName(Group, Number, Label.Text);
  if (Label.Text.empty()) Label.Text = Number;
  const bool leader = Justification < 0;
  Label.X = NumberX;
  Label.Y = NumberY;
  Label.TargetX = X;
  Label.TargetY = Y;
  Label.Flag4 = Group.Italic(kItalicLotNumbers) ? 1 : 0;
  Label.Flag1 = leader ? 1 : 0;
  Label.Leader = leader;
  Label.Mode = Inner ? TMoveNapisKrzyz::kMoveTarget : TMoveNapisKrzyz::kMoveText;
  Label.Justification = JustificationOf(Justification);
}

void DrawLotNumber(TEditViewI& View, const TLotsDB& Group, std::int32_t Index, std::uint32_t Colour, bool Leader) {
  const TObjList* lots = Group.LoadedLots();
  if (lots == nullptr || Index < 0 || Index >= lots->Count()) return;
  const TMLot& lot = *lots->ItemAs<TMLot>(Index);
  const TEditCanvas drawing(View);
  TRealCanvas* canvas = drawing.Canvas();
  if (canvas == nullptr) return;
  const TConfig& s = Group.Settings();
  const bool leader = Leader && lot.Justification < 0;
  // The sign goes to the painter only together with the leader: -3 stays -3 with it and becomes 3
  // without.
  const auto justification = static_cast<std::int8_t>(leader ? lot.Justification : JustificationOf(lot.Justification));
  TNTvView::PaintLotNumber(*canvas, Group, false, lot.X, lot.Y, lot.NumberX, lot.NumberY, lot.Number, Colour,
                           s.ParcelNumberHeight, justification, leader ? 1 : 0, Group.Italic(kItalicLotNumbers) ? 1 : 0,
                           s.ParcelNumberFactors);
}

TToolSettlement::~TToolSettlement() {
  // An empty token counts as expired too, so the callback then never runs.
  if (owner_.expired() || !settle_) return;
  bool released = false;
  try {
    released = settle_();
  } catch (...) {
    // A tool is freed inside the view's tool swap: nothing may leave here.
  }
  if (!released) {
    // Copied because the queued call runs after this object is gone; capturing this would read
    // freed memory.
    const bool points = pointNames_;
    platform::QueueCall([points] { TETObject::SayUnlockFailed(!points, points); });
  }
}

