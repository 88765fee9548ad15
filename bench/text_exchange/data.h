// The data of the text-exchange benchmark: a parcel base of 100,000 parcels
// and their 500,000 points (the generated base of the parcel-base benchmarks,
// cadastre/basedata.h: parcel i owns points 5i .. 5i+4 and its ring is the
// five and the first again), written once through the points and parcels
// services on the memory file system and copied to the disk, an empty base
// beside it, and the point file an export of every point gives, made with
// the point writer alone. Built before anything is timed.
//
// The points take every field a line can carry: justifications 1 to 9, every
// fourth with a leader (a negative justification), features 0 to 6, every
// other one stabilised, the number's position 1 m off the point.
//
// Benchmark thread only; the data is made once for the process and owned by
// it (TExchangeData).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cadastre/basedata.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/basefill.h"
#include "parcels/text_exchange/pointlines.h"

namespace textbench {

inline constexpr std::uint16_t kClient = 7;
inline constexpr int kLots = 100000;
inline constexpr int kPoints = kLots * cadbench::kPointsPerLot;
// Every parcel's block: its number, parcel and ring count lines, six point
// lines and the empty line.
inline constexpr int kLinesPerLot = 3 + cadbench::kRingEntries + 1;
// "Ilość cyfr po przecinku" of the exports: centimetres.
inline constexpr int kDecimals = 2;
// Points checked field by field after an import (every kProbeStep-th).
inline constexpr int kProbeStep = 997;

enum class Medium { Disk, Memory };
inline const char* MediumName(Medium m) { return m == Medium::Disk ? "disk" : "shm"; }

// Point j as written into the base and into the file.
inline TPointRecord PointRecord(const cadbench::TBaseData& d, int j) {
  TPointRecord p = d.PointToAdd(j);
  const int justification = 1 + j % 9;
  p.Justification = static_cast<std::int8_t>(j % 4 == 0 ? -justification : justification);
  return p;
}

inline TLotRecord LotRecord(const cadbench::TBaseData& d, int i) {
  TLotRecord l = d.LotToAdd(i);
  l.Justification = static_cast<std::int8_t>(1 + i % 9);
  return l;
}

// The fields of a full export with the survey-document base closed: every
// box but "Operat", which the field window unticks then.
inline TPointLineFields ExportedFields() {
  TPointLineFields f;
  f.Operat = false;
  return f;
}

// The point lines of a base without survey documents: no document is
// looked up, and a number alone is not a line.
class TNoPoints : public TPointLookup {
 public:
  TNumberFormat PointNumberFormat() override { return kDefaultPointNumberFormat; }
  bool FindPoint(std::string_view, TPointRecord&) override { return false; }
};

// The base folders and files of one medium: "base" the full base, "empty"
// an empty one to copy, "work" the copy an import writes into, "points.txt"
// the point file of every point.
struct TMediumFolder {
  std::filesystem::path Root;
  std::string Dir(const char* Name) const { return (Root / Name).string() + "/"; }
  std::string File(const char* Name) const { return (Root / Name).string(); }
};

// The disk's scratch folder (common/basefill.h).
using benchfill::DiskRoot;

struct TExchangeData {
  TExchangeData();
  ~TExchangeData();
  TExchangeData(const TExchangeData&) = delete;
  TExchangeData& operator=(const TExchangeData&) = delete;

  const TMediumFolder& Folder(Medium m) const { return m == Medium::Disk ? disk : memory; }

  std::string why;  // what went wrong while building; empty when ready
  const cadbench::TBaseData& d;
  TMediumFolder disk;
  TMediumFolder memory;
  // The point file's lines in memory (UTF-8, no line ends), by point, and
  // the file's bytes as stored.
  std::vector<std::string> lines;
  std::string fileBytes;
  // Record numbers of the points and parcels in the base, in key order: what
  // the selection window loads for "*".
  std::vector<std::int32_t> pointRecNos;
  std::vector<std::int32_t> lotRecNos;
  double buildSeconds = 0;
};

}  // namespace textbench
