// The neighbours of an objects manager over a real map view.
//
// TTvObjectView: redraws go to the view's sublayer redraw, the marker set is
// the view's own marker (the last of its view markers), the hint is the
// current tool's when it shows one, and corrected lengths take the view's
// scale correction.
//
// TTvObjectNotifier: the main form of the cadastral view's document window
// answers whether the CanRunInterface button is down and tells its running
// interface programs that something changed; an object's notification
// programs hear of it through the exchanges (topo/exchanges.h).
//
// GUI thread only. Neither owns the view, which outlives it.
#pragma once

#include "topo/manager/neighbours.h"

class TNTvView;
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

class TTvObjectNotifier final : public TObjectNotifierI {
 public:
  explicit TTvObjectNotifier(TNTvView& View) : view_(View) {}

  bool CanRunInterface() const override;
  void NotifyAllChanged() override;
  // The record's notification programs, without messages.
  void NotifyObjectInterfaces(TObjectDatabase& Database, const TObjectRecord& Record) override;

 private:
  TNTvView& view_;
};
