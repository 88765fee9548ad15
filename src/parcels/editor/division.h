// One end of a dividing line laid across a parcel, as the division window
// hands it to the parcel editor (TETObject::ApplyDivisionLine takes a start
// and an end).
//
// A plain value: any thread may copy it; the caller owns it.
#pragma once

struct TDivisionEnd {
  // An existing point lies at the end (X, Y): no new point is made.
  bool AtVertex = false;
  // The end of the line.
  double X = 0;
  double Y = 0;
  // Both ends of the connection the end lies on, used only when no point
  // lies there: that connection is split at the new point.
  double X1 = 0;
  double Y1 = 0;
  double X2 = 0;
  double Y2 = 0;
};
