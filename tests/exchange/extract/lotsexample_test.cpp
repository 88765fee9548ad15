// The layers-to-parcels extraction of the example map: the parcel
// boundaries of DZIALKI and the parcel numbers of NUMERY, extracted into an
// empty base, give the current parcels of the example base (archived
// versions aside): the same numbers (the base's carry the precinct "0012-",
// the drawing's do not), the same label positions and the same rings,
// corner for corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "exchange/extract/lotsextractor.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "foundation/storage/recordfile.h"
#include "layers/store/bazai.h"
#include "layers/store/layerapi.h"
#include "platform/files/codepage.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotsexample_test {

constexpr char kPrecinct[] = "0012-";

using TCorners = std::vector<std::pair<double, double>>;

struct TParcel {
  double X = 0, Y = 0;
  TCorners Ring;  // without the closing repeat, from its smallest corner
};

std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return platform::Cp1250ToUtf8(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The ring as a cycle starting at its smallest corner.
TCorners Canonical(TCorners Ring) {
  if (!Ring.empty() && Ring.front() == Ring.back()) Ring.pop_back();
  std::rotate(Ring.begin(), std::min_element(Ring.begin(), Ring.end()), Ring.end());
  return Ring;
}

// The active parcels of a base by number (Prefix cut off).
std::map<std::string, TParcel> Parcels(TDataBase& Base, const std::string& Prefix) {
  TLotsService lots(Base);
  std::map<std::string, TParcel> out;
  const std::int32_t records = FileLen(Base.Lots);
  for (std::int32_t r = 1; r < records; ++r) {
    TLotRecord lot;
    EXPECT_TRUE(ReadLotRecord(Base.Lots, r, lot));
    if (lot.Archive != RecordActive) continue;
    TObjList coords;
    EXPECT_TRUE(lots.ReadLotRing(lot, kRingCoords, coords)) << lot.Number;
    TParcel p;
    p.X = lot.X;
    p.Y = lot.Y;
    for (std::int32_t i = 0; i < coords.Count(); ++i)
      p.Ring.emplace_back(coords.ItemAs<TPointGCoord>(i)->X, coords.ItemAs<TPointGCoord>(i)->Y);
    p.Ring = Canonical(p.Ring);
    std::string number = lot.Number;
    if (number.rfind(Prefix, 0) == 0) number.erase(0, Prefix.size());
    out[number] = p;
  }
  return out;
}

TEST(LayersToLotsExample, ExtractionGivesTheBaseCurrentParcels) {
  ScratchFolder scratch;
  const std::string set = scratch / "set";
  ExampleSetFolder folder(set);
  TLayerStore store(set + "/baza.ini");
  TBaza* handle = DBInt::OpenBase(store, 1, "Przyklad");
  ASSERT_NE(handle, nullptr);
  TWarstwaFile* dzialki = nullptr;
  TWarstwaFile* numery = nullptr;
  TAllWarstwaHeader e;
  for (int r = DBInt::GetWarstwyList(store, e, handle); r == kDBOk; r = DBInt::GetWzorceList(store, e, handle)) {
    if (e.Name == "DZIALKI") dzialki = e.File;
    if (e.Name == "NUMERY") numery = e.File;
  }
  ASSERT_NE(dzialki, nullptr);
  ASSERT_NE(numery, nullptr);

  auto example = std::make_unique<TDataBase>(set + "/dzialki/", 1, false, true, false, kDefaultLotNumberFormat,
                                             kDefaultPointNumberFormat);
  ASSERT_EQ(example->Error, 0);
  const std::map<std::string, TParcel> expected = Parcels(*example, kPrecinct);
  const TNumberFormat lotFormat = example->LotFormat, pointFormat = example->PointFormat;
  example.reset();
  ASSERT_FALSE(expected.empty());

  const std::string empty = scratch / "pusta";
  std::filesystem::create_directories(empty);
  TDataBase(empty + "/", 1, true, false, false, lotFormat, pointFormat);
  TDataBase base(empty + "/", 1, true, true, true, lotFormat, pointFormat);
  ASSERT_EQ(base.Error, 0);
  TPointsService points(base);
  TLotsService lots(base);
  TLotsExtractionJob job;
  job.Base = &base;
  job.Points = &points;
  job.Lots = &lots;
  for (auto [target, file, number] : {std::tuple{&job.LotNumbers, numery, 0}, {&job.Connections, dzialki, 0}}) {
    target->Store = &store;
    target->Layer = file;
    target->Number = number;
    target->Linear = file == dzialki;
  }
  job.FirstPoint = "1";
  job.ReportFile = scratch / "WarBledy.rap";
  // The drawing's numbers are centred.
  job.AllowJustification = true;
  RecordingUi ui;
  TLayersExtractorToLots extractor(ui);
  EXPECT_FALSE(extractor.Run(job)) << ReadText(job.ReportFile);
  const std::map<std::string, TParcel> extracted = Parcels(base, "");
  ASSERT_EQ(extracted.size(), expected.size());
  for (const auto& [number, parcel] : expected) {
    SCOPED_TRACE(number);
    const auto it = extracted.find(number);
    ASSERT_NE(it, extracted.end());
    EXPECT_NEAR(it->second.X, parcel.X, 0.005);
    EXPECT_NEAR(it->second.Y, parcel.Y, 0.005);
    TCorners reversed = parcel.Ring;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_TRUE(it->second.Ring == parcel.Ring || it->second.Ring == Canonical(reversed));
  }
  DBInt::CloseBase(store, handle);
}

}  // namespace lotsexample_test
