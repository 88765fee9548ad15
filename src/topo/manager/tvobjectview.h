// The map view of an objects manager over a real map view: redraws go to
// the view's sublayer redraw, the marker set is the view's own marker (the
// last of its view markers), the hint is the current tool's when it shows
// one, and corrected lengths take the view's scale correction.
//
// GUI thread only. Does not own the view, which outlives it.
#pragma once

#include "topo/manager/neighbours.h"

class TTvView;

class TTvObjectView final : public TObjectViewI {
 public:
  explicit TTvObjectView(TTvView& View) : view_(View) {}

  void RedrawSublayer(TEGraphObj& Object, TWarstwaOgolna& Sublayer) override;
  void PrepareMarkers() override;
  void AddMarker(double X, double Y) override;
  void RedrawMarkers() override;
  void SetWindow(const TRealRect& R) override;
  void SetToolHint(const std::string& Hint) override;
  const IScaleCorrection* ScaleCorrection() const override;

 private:
  TTvView& view_;
};
