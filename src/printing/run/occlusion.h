// Occlusion of printed lines by texts and symbols: with "Przesłanianie" on,
// the print canvas cuts every segment of a sublayer that some text sublayer
// masks where it runs under a text's or symbol's outline. The text sublayers
// build their groups of outlines through the layer tree's clip factory,
// which this unit implements; the canvas keeps the groups in a
// TTextBoundsList, selects the sublayer being drawn and draws each segment
// through the list.
//
// GUI thread only (the print run's thread). A TTextBoundsList owns its
// groups, their outlines and its drawing parameters; the groups do not own
// the sublayers and layers they name.
#pragma once

#include <memory>

#include "drawing/realcanvas.h"
#include "foundation/geometry/realgeom.h"

class TDrawParams;
class TObject;

class TTextBoundsList {
 public:
  // Params: the print canvas's copy of its drawing parameters (texts are
  // measured with it, so outlines match the printed sizes).
  explicit TTextBoundsList(std::unique_ptr<TDrawParams> Params);
  ~TTextBoundsList();
  TTextBoundsList(const TTextBoundsList&) = delete;
  TTextBoundsList& operator=(const TTextBoundsList&) = delete;

  // Fills the list from the shown text sublayers under Root (a layer node),
  // as the layer catalogue's drawing prepares it.
  void Collect(TObject* Root);
  // Sublayer (a layer node) is about to draw: every layer- or sublayer-bound
  // group checks whether it applies.
  void SelectSublayer(TObject* Sublayer);
  // True when no group applies to the sublayer selected last.
  bool NothingApplies() const;
  // Cuts Seg by every applying group and draws what remains with the
  // canvas's line-or-dot operation.
  void DrawClippedLine(const TRealEnds& Seg, TRealCanvas& Canvas);

 private:
  // The walker that fills the groups at Collect.
  friend class TCreateTextBounds;
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Installs the print clip factory into the layer tree's host (start-up;
// tests install it themselves).
void InstallPrintClipFactory();
