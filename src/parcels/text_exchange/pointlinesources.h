// The base's services behind the point lines' interfaces, for the point and
// parcel exchange commands: the points of an open base (its points service
// and point number format) and its survey-document base.
//
// GUI thread only, as the services they stand for; each holds a reference to
// a service the caller owns and keeps alive while it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parcels/text_exchange/pointlines.h"

class TOperatService;
class TPointsService;

class TPointsServiceLookup : public TPointLookup {
 public:
  TPointsServiceLookup(TPointsService& Service, const TNumberFormat& Format)
      : Service_(Service), Format_(Format) {}
  TNumberFormat PointNumberFormat() override { return Format_; }
  // TPointsService.FindPointEx, exact.
  bool FindPoint(std::string_view Number, TPointRecord& Point) override;

 private:
  TPointsService& Service_;
  TNumberFormat Format_;
};

class TOperatServiceRefs : public TOperatRefs {
 public:
  explicit TOperatServiceRefs(TOperatService& Service) : Service_(Service) {}
  std::string OperatRefText(std::int32_t Number) override;
  std::int32_t FindOperatByRef(const std::string& Ref) override;
  std::int32_t FindOrAddOperatByRef(const std::string& Ref) override;

 private:
  TOperatService& Service_;
};
