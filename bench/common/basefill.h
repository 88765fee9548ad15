// The scratch folders and generated parcel bases (cadastre/basedata.h) of
// the benchmarks that read and write parcel bases on the disk and on the
// memory file system: the disk's scratch folder, a fresh folder under a
// root, an empty base, and every point and parcel of the generated data
// written into a base in one write transaction.
//
// Benchmark thread only; the functions own nothing past their return.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "cadastre/basedata.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"

namespace benchfill {

// The disk's scratch folder: TOLVIKA_BENCH_DISK when set, else "tmp" in the
// build folder the program lies in (its folder's parent).
inline std::filesystem::path DiskRoot() {
  if (const char* given = std::getenv("TOLVIKA_BENCH_DISK"); given != nullptr && *given != '\0') return given;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::temp_directory_path();
  return exe.parent_path().parent_path() / "tmp";
}

// A folder of its own under Root, named Prefix and a random number, made
// anew; empty when it cannot be made.
inline std::filesystem::path MakeScratch(const std::filesystem::path& Root, const std::string& Prefix) {
  std::error_code ec;
  std::filesystem::create_directories(Root, ec);
  std::random_device random;
  std::filesystem::path folder;
  do {
    folder = Root / (Prefix + std::to_string(random()));
  } while (!std::filesystem::create_directory(folder, ec) && !ec);
  return ec ? std::filesystem::path() : folder;
}

// An empty base made in Dir (emptied first); what went wrong, or "".
inline std::string MakeEmpty(const std::string& Dir, std::uint16_t Client) {
  std::error_code ec;
  std::filesystem::remove_all(Dir, ec);
  std::filesystem::create_directories(Dir, ec);
  TDataBase made(Dir, Client, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  return made.Error == 0 ? "" : "empty base not made in " + Dir + ", error " + std::to_string(made.Error);
}

// Every point Point(d, j) in the order of j, then every parcel Lot(d, i)
// with the ring d.Ring(i) in the order of i, in one write transaction of
// Base; then, when that went well, Check(points, lots) with the services
// still open. What went wrong, or "".
template <class PointOf, class LotOf, class CheckFn>
std::string AddAll(TDataBase& Base, const cadbench::TBaseData& d, PointOf Point, LotOf Lot, CheckFn Check) {
  std::string why;
  TPointsService points(Base);
  TLotsService lots(Base);
  Base.LockFiles(true);
  for (int j = 0; why.empty() && j < d.Points; ++j) {
    TPointRecord p = Point(d, j);
    const int result = points.AddPoint(p, 0, false, nullptr, 0);
    if (result != kPointWritten) why = "AddPoint " + p.Number + ": " + std::to_string(result);
  }
  for (int i = 0; why.empty() && i < d.Lots; ++i) {
    TLotRecord l = Lot(d, i);
    const int result = lots.AddLot(l, d.Ring(i), false, nullptr, 0);
    if (result != kLotWritten) why = "AddLot " + l.Number + ": " + std::to_string(result);
  }
  if (!Base.UnlockFiles(true) && why.empty()) why = "transaction end failed, error " + std::to_string(Base.Error);
  if (!why.empty()) return why;
  return Check(points, lots);
}

}  // namespace benchfill
