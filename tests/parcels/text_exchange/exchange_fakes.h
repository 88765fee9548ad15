// Fakes for the tests of the point lines and parcel blocks: a point base of
// the default point number format holding the points a test stores, a
// document base with one known reference, and a point record made in one
// call. Single-threaded, like the tests; each fake owns what it holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parcels/text_exchange/pointlines.h"

namespace exchange_fakes {

// The base: the default point number format and the points in Stored.
class TFakePointBase : public TPointLookup {
 public:
  TNumberFormat PointNumberFormat() override { return kDefaultPointNumberFormat; }
  bool FindPoint(std::string_view Number, TPointRecord& Point) override {
    auto it = Stored.find(std::string(Number));
    if (it == Stored.end()) return false;
    Point = it->second;
    return true;
  }
  std::map<std::string, TPointRecord> Stored;
};

// The document base: the known reference is document 7; any other
// well-formed reference is added as 40 (and kept in Added) unless adding
// fails. A closed document base answers 0 to everything.
class TFakeDocumentBase : public TOperatRefs {
 public:
  explicit TFakeDocumentBase(std::string KnownRef) : Known(std::move(KnownRef)) {}
  std::string OperatRefText(std::int32_t Number) override { return Number == 7 && !Closed ? Known : "_"; }
  std::int32_t FindOperatByRef(const std::string& Ref) override {
    if (!IsOperatRef(Ref) || Closed) return 0;
    return Ref == Known ? 7 : -1;
  }
  std::int32_t FindOrAddOperatByRef(const std::string& Ref) override {
    const std::int32_t found = FindOperatByRef(Ref);
    if (found != -1) return found;
    Added.push_back(Ref);
    return AddFails ? 0 : 40;
  }
  std::string Known;
  bool Closed = false;
  bool AddFails = false;
  std::vector<std::string> Added;
};

inline TPointRecord Rec(const char* Number, double X, double Y, double NX, double NY, int Feature, bool Stab,
                        int Justification, std::uint32_t Document = 0) {
  TPointRecord r;
  r.Number = Number;
  r.X = X;
  r.Y = Y;
  r.NumberX = NX;
  r.NumberY = NY;
  r.Feature = static_cast<std::uint8_t>(Feature);
  r.Stabilised = Stab ? 1 : 0;
  r.Justification = static_cast<std::int8_t>(Justification);
  r.Document = Document;
  return r;
}

}  // namespace exchange_fakes
