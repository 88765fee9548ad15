// Opening a parcel base (cadbase/database.h) whose record files carry hostile
// headers and user headers. A fresh base is made, then the input overwrites
// the start of record 0 of Dzialki.dat and of Punkty.dat (engine header and
// number format header) and may cut either file short. The base must open
// with Error 0 or one of its own codes, never raise, and a base that opened
// holds number formats whose widths add up to 22 (parcels) and 16 (points),
// the ones its user headers describe; one whose record files are not whole
// records opened as a damaged base.
//
// Input: one choice byte (bit 0: cut Dzialki.dat after the bytes written;
// bit 1: the same for Punkty.dat; bit 2: open shared), a length byte for
// each file, then the bytes written over each file's start.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "fuzz_common.h"

namespace {

bool KnownError(std::int32_t Error) {
  static const std::int32_t known[] = {0, 2, 100, 101, 1000, 1001, 1002, 1003, 1004, 10002, 10009};
  return std::find(std::begin(known), std::end(known), Error) != std::end(known);
}

void Overwrite(const std::string& Name, const std::uint8_t* Bytes, std::size_t Size, bool Cut) {
  std::vector<std::uint8_t> file = fuzz::ReadFile(fuzz::PathOf(Name));
  if (file.size() < Size) file.resize(Size);
  std::copy(Bytes, Bytes + Size, file.begin());
  if (Cut) file.resize(Size);
  fuzz::PutFile(Name, file.data(), file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  std::size_t lotBytes = choices.Byte();
  std::size_t pointBytes = choices.Byte();
  const std::uint8_t* rest = choices.Rest();
  std::size_t restSize = choices.RestSize();
  lotBytes = std::min<std::size_t>({lotBytes, LotRecSize, restSize});
  pointBytes = std::min<std::size_t>({pointBytes, PointRecSize, restSize - lotBytes});

  const std::string& directory = fuzz::Scratch();
  {
    TDataBase fresh(directory, 1, false, false, false, kDefaultLotNumberFormat,
                    kDefaultPointNumberFormat);
    fuzz::Check(fresh.Error == 0, "a new base could not be made: " + std::to_string(fresh.Error));
  }
  Overwrite(LotsDataFileName, rest, lotBytes, (choice & 1) != 0);
  Overwrite(PointsDataFileName, rest + lotBytes, pointBytes, (choice & 2) != 0);
  const std::vector<std::uint8_t> lotsFile = fuzz::ReadFile(fuzz::PathOf(LotsDataFileName));
  const std::vector<std::uint8_t> pointsFile = fuzz::ReadFile(fuzz::PathOf(PointsDataFileName));

  auto base = std::make_unique<TDataBase>(directory, 1, (choice & 4) != 0, true, false,
                                          kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  fuzz::Check(KnownError(base->Error), "an error code of no table: " + std::to_string(base->Error));
  if (base->Error != 0) return 0;
  fuzz::Check(ValidWidths(TBaseFileKind::Lots, base->LotFormat), "parcel widths of another sum");
  fuzz::Check(ValidWidths(TBaseFileKind::Points, base->PointFormat), "point widths of another sum");
  // What opened was read from the user headers written.
  TNumberFormat lots{};
  TNumberFormat points{};
  fuzz::Check(lotsFile.size() >= 21 &&
                  DecodeNumberFormatHeader(TBaseFileKind::Lots, lotsFile.data() + 16, lots) &&
                  lots == base->LotFormat,
              "the parcel format is not the one of the user header");
  fuzz::Check(pointsFile.size() >= 21 &&
                  DecodeNumberFormatHeader(TBaseFileKind::Points, pointsFile.data() + 16, points) &&
                  points == base->PointFormat,
              "the point format is not the one of the user header");
  // A record file that is not whole records opens only as a damaged base,
  // and a damaged base names one of its files.
  if (lotsFile.size() % LotRecSize != 0 || pointsFile.size() % PointRecSize != 0)
    fuzz::Check(base->Damaged(), "a cut record file opened as a sound base");
  fuzz::Check(!base->Damaged() || !base->DamageReason.empty(), "a damage without its reason");
  fuzz::Check(base->LotCount() <= base->Lots.RecCount && base->PointCount() <= base->Points.RecCount,
              "more active records than records");
  return 0;
}
