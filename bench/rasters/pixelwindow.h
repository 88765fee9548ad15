// The benchmarks' window of one world unit per device pixel: the world
// rectangle (0, 0)-(Height, Width) on a device of Width by Height pixels,
// turned by Angle when it is not 0. Used by the drawing benchmarks of this
// program on their one thread.
#pragma once

#include "drawing/windowdim.h"

inline void ShowPixelWindow(TWindowDim& Dim, int Width, int Height, double Angle) {
  if (Angle != 0.0) Dim.SetAngle(Angle);
  Dim.X1 = 0;
  Dim.Y1 = 0;
  Dim.X2 = Height;
  Dim.Y2 = Width;
  Dim.SetDeviceSize(Width, Height);
}
