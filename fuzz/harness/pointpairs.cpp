// The point-pair file of the coordinate transformation: read as the
// evaluation window reads it. Every pair read has finite coordinates and is
// active and pointed, whether or not the text ends in an error; the pairs
// written again and read back are the same pairs (coordinates to 15
// significant digits, descriptions byte for byte) without an error.
//
// Input: the file.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "view/fit/transform.h"

namespace {

void CheckPairs(const TPointFitList& Pairs) {
  for (const auto& p : Pairs) {
    const auto* pair = dynamic_cast<const TRPointFit*>(p.get());
    fuzz::Check(pair != nullptr, "a point read is no pair");
    fuzz::Check(std::isfinite(pair->X) && std::isfinite(pair->Y) && std::isfinite(pair->SourceX) &&
                    std::isfinite(pair->SourceY) && pair->Z == 0,
                "a pair read with a coordinate not finite");
    fuzz::Check(pair->Active && pair->Pointed, "a pair read not active and pointed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPointFitList pairs;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    ReadPointPairs(in, pairs);
  } catch (const EInOutError&) {
    // The pairs before the bad number stay.
  }
  CheckPairs(pairs);

  std::istringstream again(PointPairsText(pairs));
  TPointFitList reread;
  try {
    ReadPointPairs(again, reread);
  } catch (const EInOutError& e) {
    fuzz::Check(false, std::string("pairs written do not read back: ") + e.what());
  }
  CheckPairs(reread);
  fuzz::Check(reread.size() == pairs.size(), "pairs written read back as another number of pairs");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& a = static_cast<const TRPointFit&>(*pairs[i]);
    const auto& b = static_cast<const TRPointFit&>(*reread[i]);
    fuzz::Check(b.Name == a.Name, "a description does not read back as written");
    for (auto [x, y] : {std::pair{a.X, b.X}, std::pair{a.Y, b.Y}, std::pair{a.SourceX, b.SourceX},
                        std::pair{a.SourceY, b.SourceY}})
      fuzz::Check(PairNumberText(x) == PairNumberText(y), "a coordinate does not read back to 15 digits");
  }
  return 0;
}
