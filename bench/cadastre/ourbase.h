// The generated base (basedata.h) written through the points and parcels
// services into a base folder, as the parcel-base benchmarks build it: the
// base opened as a workstation opens it (client 7), made empty, filled in
// one outer write transaction and counted.
//
// Benchmark thread only. The caller owns the base an OpenBase answers; Fill
// takes the base it is given and closes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "cadastre/basedata.h"
#include "cadbase/database.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"

namespace cadbench {

inline constexpr std::uint16_t kClient = 7;

// The base in dir (ending with a separator), with or without services;
// none when it does not open.
inline std::unique_ptr<TDataBase> OpenBase(const std::string& dir, bool services) {
  auto base = std::make_unique<TDataBase>(dir, kClient, true, true, services, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) base.reset();
  return base;
}

// An empty base made anew in dir (outside the timing).
inline bool MakeEmpty(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  TDataBase made(dir, kClient, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  return made.Error == 0;
}

// Adds every point, then every parcel, in one outer write transaction, and
// closes the base; an empty text, or what went wrong.
inline std::string Fill(std::unique_ptr<TDataBase> base, const TBaseData& d) {
  TPointsService points(*base);
  TLotsService lots(*base);
  base->LockFiles(true);
  std::string why;
  for (const int j : d.PointOrder) {
    TPointRecord p = d.PointToAdd(j);
    const int result = points.AddPoint(p, 0, false, nullptr, 0);
    if (result != kPointWritten) {
      why = "AddPoint " + p.Number + ": " + std::to_string(result) + ", error " + std::to_string(points.Error);
      break;
    }
  }
  for (std::size_t k = 0; why.empty() && k < d.LotOrder.size(); ++k) {
    const int i = d.LotOrder[k];
    TLotRecord l = d.LotToAdd(i);
    const int result = lots.AddLot(l, d.Ring(i), false, nullptr, 0);
    if (result != kLotWritten) why = "AddLot " + l.Number + ": " + std::to_string(result) + ", error " + std::to_string(lots.Error);
  }
  if (!base->UnlockFiles(true) && why.empty()) why = "transaction end failed, error " + std::to_string(base->Error);
  base.reset();
  if (why.empty() && DBErrorCode != 0) why = "close failed, error " + std::to_string(DBErrorCode);
  return why;
}

// Whether the base in dir holds exactly the generated parcels and points.
inline std::string Counted(const std::string& dir, const TBaseData& d) {
  auto base = OpenBase(dir, false);
  if (!base) return "base does not open";
  if (base->LotCount() != d.Lots || base->PointCount() != d.Points)
    return "base holds " + std::to_string(base->LotCount()) + " parcels and " + std::to_string(base->PointCount()) +
           " points";
  return "";
}

// The generated base made anew in dir; an empty text, or what went wrong.
inline std::string BuildOnce(const std::string& dir, const TBaseData& d) {
  if (!MakeEmpty(dir)) return "base not made";
  auto base = OpenBase(dir, false);
  if (!base) return "base does not open";
  std::string why = Fill(std::move(base), d);
  return why.empty() ? Counted(dir, d) : why;
}

}  // namespace cadbench
