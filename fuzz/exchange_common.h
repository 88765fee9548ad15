// What the point line and parcel block harnesses and their seeds share: a
// point record made in one call, a point base of the default point number
// format holding one stored point, and a document base that numbers the
// references in the order met. One thread, as every harness; each base owns
// what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parcels/text_exchange/pointlines.h"

namespace fuzz {

// A point with the fields a point line carries, the rest left at their
// defaults (no document).
inline TPointRecord ExchangePoint(std::string Number, double X, double Y, double NumberX, double NumberY,
                                  int Feature, bool Stabilised, int Justification) {
  TPointRecord p;
  p.Number = std::move(Number);
  p.X = X;
  p.Y = Y;
  p.NumberX = NumberX;
  p.NumberY = NumberY;
  p.Feature = static_cast<std::uint8_t>(Feature);
  p.Stabilised = Stabilised ? 1 : 0;
  p.Justification = static_cast<std::int8_t>(Justification);
  return p;
}

// The base: the default point number format and the one point given.
class OnePointBase : public TPointLookup {
 public:
  explicit OnePointBase(TPointRecord Point) : Stored(std::move(Point)) {}
  TNumberFormat PointNumberFormat() override { return kDefaultPointNumberFormat; }
  bool FindPoint(std::string_view Number, TPointRecord& Point) override {
    if (Number != Stored.Number) return false;
    Point = Stored;
    return true;
  }
  TPointRecord Stored;
};

// Documents by their references, in the order met; "1#OP_1" is known at
// start. With FailSomeAdds, adding fails now and then, as a full disk would
// make it.
class DocumentList : public TOperatRefs {
 public:
  explicit DocumentList(bool FailSomeAdds = false) : FailSomeAdds(FailSomeAdds) {}
  std::string OperatRefText(std::int32_t Number) override {
    return Number >= 1 && static_cast<std::size_t>(Number) <= Refs.size() ? Refs[Number - 1] : "_";
  }
  std::int32_t FindOperatByRef(const std::string& Ref) override {
    if (!IsOperatRef(Ref)) return 0;
    for (std::size_t i = 0; i < Refs.size(); ++i)
      if (Refs[i] == Ref) return static_cast<std::int32_t>(i + 1);
    return -1;
  }
  std::int32_t FindOrAddOperatByRef(const std::string& Ref) override {
    const std::int32_t found = FindOperatByRef(Ref);
    if (found != -1) return found;
    if (FailSomeAdds && Ref.size() % 7 == 3) return 0;
    Refs.push_back(Ref);
    return static_cast<std::int32_t>(Refs.size());
  }
  bool FailSomeAdds;
  std::vector<std::string> Refs{"1#OP_1"};
};

}  // namespace fuzz
