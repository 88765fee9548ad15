#include "topo/manager/tvobjectview.h"

#include "view/core/tvview.h"
#include "view/tools/hinttools.h"

void TTvObjectView::RedrawSublayer(TEGraphObj& Object, TWarstwaOgolna& Sublayer) {
  view_.RedrawPodwarstwa(TGrObjItem{&Object, &Sublayer});
}

void TTvObjectView::PrepareMarkers() { view_.ClearLastViewMarker(); }

void TTvObjectView::AddMarker(double X, double Y) { view_.AddToLastViewMarker(X, Y); }

void TTvObjectView::RedrawMarkers() { view_.ShowLastViewMarker(); }

void TTvObjectView::SetWindow(const TRealRect& R) { view_.SetWindow(RealRect(R.Left, R.Top, R.Right, R.Bottom)); }

void TTvObjectView::SetToolHint(const std::string& Hint) {
  if (auto* tool = dynamic_cast<THintKrzyz*>(view_.Krzyz())) tool->SetHint(Hint);
}

const IScaleCorrection* TTvObjectView::ScaleCorrection() const { return view_.DistanceParam; }
