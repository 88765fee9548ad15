// What a line of an imported file may change in a point the base already
// holds, under the "Modyfikacja punktów" choices: the rule the point import
// and the parcel import's check pass share.
//
// Plain functions over values the caller passes; any thread, nothing kept.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cadbase/files/basefiles.h"

// The choices that bound the change of an existing point.
struct TPointChangeRights {
  bool Coordinates = false;
  bool Feature = false;
  bool Stabilization = false;
  bool NCoordinates = true;  // number position
  bool Align = false;        // leader and justification
  bool Operat = false;       // survey document
  // The lines carry survey documents; only then is the document compared.
  bool Documents = false;
  // The largest move of X, Y in metres (with Coordinates).
  double Displacement = 0;
  // The coordinates are multiples of 1/Resolution.
  std::int32_t Resolution = 100;
};

// The rights of an import's options (TPointImportOptions,
// TLotsImportOptions: the fields of the same names); Documents: the lines
// carry survey documents.
template <class TOptions>
TPointChangeRights PointChangeRights(const TOptions& Options, bool Documents, std::int32_t Resolution) {
  TPointChangeRights r;
  r.Coordinates = Options.Coordinates;
  r.Feature = Options.Feature;
  r.Stabilization = Options.Stabilization;
  r.NCoordinates = Options.NCoordinates;
  r.Align = Options.Align;
  r.Operat = Options.Operat;
  r.Documents = Documents;
  r.Displacement = Options.Displacement;
  r.Resolution = Resolution;
  return r;
}

// Whether a move of Dx, Dy metres stays within Limit metres; a move equal to
// the limit passes. Both positions are multiples of 1/Resolution, so the
// move is measured in those units, free of the rounding of decimal
// fractions (0.05 against a limit of 0.05 passes).
inline bool WithinDisplacement(double Dx, double Dy, double Limit, std::int32_t Resolution) {
  const double n = Resolution > 0 ? Resolution : 1;
  const double dx = std::round(Dx * n);
  const double dy = std::round(Dy * n);
  const double move = std::sqrt(dx * dx + dy * dy);
  const double limit = Limit * n;
  return move <= limit + 1e-9 * std::max(1.0, limit);
}

// Whether New (a TPointRecord or a TRingEntry; its survey document
// NewDocument) keeps every field of Stored that Rights protect: each field
// whose box is unticked equals the stored one exactly, and a permitted move
// of the coordinates stays within the limit.
template <class TNewPoint>
bool MayModifyPoint(const TPointChangeRights& Rights, const TNewPoint& New, std::int64_t NewDocument,
                    const TPointRecord& Stored) {
  const TPointChangeRights& r = Rights;
  if (!r.NCoordinates && (New.NumberX != Stored.NumberX || New.NumberY != Stored.NumberY)) return false;
  if (!r.Align && New.Justification != Stored.Justification) return false;
  if (!r.Feature && New.Feature != Stored.Feature) return false;
  if (!r.Stabilization && New.Stabilised != Stored.Stabilised) return false;
  if (r.Documents && !r.Operat && NewDocument != static_cast<std::int64_t>(Stored.Document)) return false;
  if (!r.Coordinates) return New.X == Stored.X && New.Y == Stored.Y;
  return WithinDisplacement(New.X - Stored.X, New.Y - Stored.Y, r.Displacement, r.Resolution);
}
