// The least-squares fit of the six coefficients of an affine transformation
// to pairs of points (source before, target after the transformation) and
// the residuals of a fit. The coefficient evaluation window of the layer
// transformation and the digitizer calibration use these.
//
// Pure functions over the caller's values: any thread may call them.
#pragma once

#include <span>

#include "foundation/geometry/realgeom.h"

struct TAffinePair {
  double SourceX, SourceY, TargetX, TargetY;
};

// a..f of Rec by least squares over the pairs (Rec.s untouched): the normal
// equations of the design matrix (SourceX, SourceY, 1) solved by the matrix
// unit in extended precision, with the coordinates taken relative to the
// centroids of the sources and of the targets (so that points a few metres
// apart at coordinates in the millions keep their precision); with exactly
// three pairs the transformation passes through them. False, Rec unchanged, when there are fewer than 3
// pairs or the source points lie on one line or coincide (the normal
// matrix is then singular, or so nearly so that its coefficients would be
// of no use), or when a coefficient comes out not finite.
bool FitAffine(std::span<const TAffinePair> Pairs, TAffineMatrix& Rec);

// Residuals[i] := distance of pair i's target from Rec applied to its
// source (single precision); returns sqrt(S / (2k - 4)) with S the sum of
// the squared distances and k = Pairs.size(). Fewer than 3 pairs: -1 (no
// mean error), residuals untouched. Residuals must hold Pairs.size() values
// (EInternalError otherwise).
double AffineResiduals(std::span<const TAffinePair> Pairs, const TAffineMatrix& Rec, std::span<float> Residuals);
