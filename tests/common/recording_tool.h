// A view tool that records the moves and clicks it is handed and never
// ends, for tests of what reaches a view's tool (the outside pointer, the
// digitizer). The vectors belong to the test and outlive the tool.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "view/tools/krzyz.h"

class RecordingTool : public TKrzyz {
 public:
  RecordingTool(std::vector<TRealPoint>& Moves, std::vector<TRealPoint>& Clicks)
      : TKrzyz(0, nullptr), moves_(Moves), clicks_(Clicks) {}
  std::int32_t Move(const TRealPoint& Point) override {
    moves_.push_back(Point);
    return 0;
  }
  bool Click(const TRealPoint& Point) override {
    clicks_.push_back(Point);
    return false;
  }

 private:
  std::vector<TRealPoint>& moves_;
  std::vector<TRealPoint>& clicks_;
};
