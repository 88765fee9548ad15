// The parcel import's check pass (parcels/text_exchange/lotsimporter.h:
// Run, then CheckPerimeters and CheckRemainingLocks as the command runs
// them) over a hostile secondary and primary file against a small base of
// two parcels, 2-1 over the points 1-1 .. 1-4 and 2-2 over 1-2, 1-5, 1-6,
// 1-3 (the points 10 apart, 1-1 at 0, 0), made once per process.
//
// Oracles: the stages end (the block counter at most one per line of the
// file); Run answers true exactly when the error state stayed 0, and false
// only with a report message written (state 11999); the points laid down
// decode and each number is there once, no more than the ring entries read;
// no more parcel records than blocks counted, each found again under its
// number; the base's files are byte for byte as they were (the check writes
// nothing; the record files' change counters aside); and once the importer
// has gone no temporary file is left in the temporary folder.
//
// Input: a choice byte (bit 0 a primary file, bit 1 justification changes
// allowed, bit 2 coordinates may move by 0.05, bit 3 number positions may
// not change, bit 4 justifications may change, bits 5-7 the decimals), a
// u16 length and the secondary file's bytes, then the primary file's.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "fuzz_common.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "platform/gui/app/application.h"
#include "shell/config/config.h"

namespace {

// The six files of the base, the change counters of the record files left
// out.
std::string BaseFiles(const std::string& Dir) {
  std::string all;
  for (const char* name : {LotsDataFileName, LotsIndexFileName, PointsDataFileName, PointsIndexFileName,
                           RingFileName, LinkFileName}) {
    std::vector<std::uint8_t> bytes = fuzz::ReadFile(Dir + "/" + name);
    const bool records = name != std::string(RingFileName) && name != std::string(LinkFileName);
    if (records && bytes.size() >= 16) bytes[14] = bytes[15] = 0;
    all += std::string(name) + ":" + std::string(bytes.begin(), bytes.end()) + "\n";
  }
  return all;
}

struct Scene {
  Scene() {
    platform::EnsureApplication();
    Dir = fuzz::PathOf("base");
    Temp = fuzz::PathOf("tmp");
    std::filesystem::create_directories(Dir);
    std::filesystem::create_directories(Temp);
    // The importer's temporary files go to a folder of their own, so that
    // one left behind is seen.
    ::setenv("TMPDIR", Temp.c_str(), 1);
    TDataBase(Dir, 7, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    auto base = std::make_unique<TDataBase>(Dir, 7, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    fuzz::Check(base->Error == 0, "the base cannot be made");
    {
      TPointsService points(*base);
      TLotsService lots(*base);
      const struct {
        const char* Number;
        double X, Y;
      } corners[] = {{"1-1", 0, 0}, {"1-2", 10, 0}, {"1-3", 10, 10}, {"1-4", 0, 10}, {"1-5", 20, 0}, {"1-6", 20, 10}};
      for (const auto& c : corners) {
        TPointRecord p;
        p.Number = c.Number;
        p.X = c.X;
        p.Y = c.Y;
        p.NumberX = c.X;
        p.NumberY = c.Y;
        p.Justification = 7;
        fuzz::Check(points.AddPoint(p, 0, false, nullptr, 100) == 0, "a point cannot be added");
      }
      TLotRecord a;
      a.Number = "2-1";
      a.X = a.NumberX = 5;
      a.Y = a.NumberY = 5;
      a.Justification = 7;
      fuzz::Check(lots.AddLot(a, {"1-1", "1-2", "1-3", "1-4", "1-1"}, false, nullptr, 0) == 0,
                  "a parcel cannot be added");
      TLotRecord b = a;
      b.Number = "2-2";
      b.X = b.NumberX = 15;
      fuzz::Check(lots.AddLot(b, {"1-2", "1-5", "1-6", "1-3", "1-2"}, false, nullptr, 0) == 0,
                  "a parcel cannot be added");
    }
    Group = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", View, Config, "Baza", "");
    Files = BaseFiles(Dir);
  }

  std::string Dir;
  std::string Temp;
  TNullLotsView View;
  TConfig Config;
  std::unique_ptr<TLotsDB> Group;
  std::string Files;
};

Scene& TheScene() {
  // Never freed: the group outlives every input and the process ends with it.
  static Scene* scene = new Scene();
  return *scene;
}

std::size_t LineCount(std::string_view Bytes) {
  return static_cast<std::size_t>(std::count(Bytes.begin(), Bytes.end(), '\n') +
                                  std::count(Bytes.begin(), Bytes.end(), '\r')) + 1;
}

void Oracles(TLotsImporter& Importer, bool Ran, std::string_view Secondary) {
  const std::size_t lines = LineCount(Secondary);
  fuzz::Check(Importer.Counter >= 0 && static_cast<std::size_t>(Importer.Counter) <= lines,
              "more blocks than lines");
  if (Ran)
    fuzz::Check(Importer.ErrorState() == kLotsImportOk, "a clean pass with a message");
  else
    fuzz::Check(Importer.ErrorState() == kLotsImportErrors, "a failed pass without a message");
  if (!Importer.Temp.IsCreated()) return;
  std::set<std::string> numbers;
  for (std::int32_t i = 0; i < Importer.Temp.PointCount(); ++i) {
    TRingEntry e;
    fuzz::Check(Importer.Temp.ReadPoint(i, e), "a point laid down does not decode");
    fuzz::Check(numbers.insert(e.Number).second, "a point laid down twice: " + e.Number);
  }
  fuzz::Check(static_cast<std::size_t>(Importer.Temp.PointCount()) <= lines, "more points than lines");
  const std::int32_t lots = Importer.Temp.LotCount(TImportSide::Secondary);
  fuzz::Check(lots <= Importer.Counter, "more parcel records than blocks");
  for (std::int32_t i = 0; i < lots; ++i) {
    TTempLotRecord lot;
    fuzz::Check(Importer.Temp.ReadLot(TImportSide::Secondary, i, lot), "a parcel record does not decode");
    TTempLotRecord found;
    bool error = false;
    fuzz::Check(Importer.Temp.FindLot(TImportSide::Secondary, lot.Number, found, error) && !error,
                "a parcel record not found by its number: " + lot.Number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scene& scene = TheScene();
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  const std::uint16_t length = choices.Word();
  const std::size_t secondaryLength = std::min<std::size_t>(length, choices.RestSize());
  const std::string_view rest(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());
  const std::string_view secondary = rest.substr(0, secondaryLength);
  const std::string_view primary = rest.substr(secondaryLength);

  TLotsImportOptions o;
  o.SecondaryName = fuzz::PutFile("wtorny.txt", secondary);
  if (choice & 1) o.PrimaryName = fuzz::PutFile("pierwotny.txt", primary);
  o.ReportName = fuzz::PathOf("raport.rap");
  scene.Config.AllowJustificationChange = (choice & 2) != 0;
  o.Coordinates = (choice & 4) != 0;
  o.Displacement = 0.05;
  o.NCoordinates = (choice & 8) == 0;
  o.Align = (choice & 16) != 0;
  o.Decimals = std::min(choice >> 5, 6);
  {
    TLotsImporter importer(o, *scene.Group);
    fuzz::Check(importer.ErrorState() == kLotsImportOk, "the input files cannot be read");
    const bool ran = importer.Run();
    Oracles(importer, ran, secondary);
    if (ran && importer.CheckPerimeters()) importer.CheckRemainingLocks();
    importer.FreeTempFiles();
  }
  std::error_code ec;
  fuzz::Check(std::filesystem::is_empty(scene.Temp, ec) && !ec, "a temporary file left behind");
  fuzz::Check(BaseFiles(scene.Dir) == scene.Files, "the check pass changed the base");
  return 0;
}
