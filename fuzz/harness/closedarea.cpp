// The closed-area search of the extractions (exchange/extract/
// layersextractor.h) over a hostile line layer file: the file of the input
// is the line layer DROGI of a small scratch database; its elements are
// loaded in the mode the choice byte gives and the outline is searched
// around points near the loaded elements and at positions of the input.
// Coordinates, radii, kinds, sublayer numbers and the header's count are
// the file's: the load must end normally or with an error of the layer
// store, the searches never raise, never loop without end and never read
// outside the tables.
//
// Oracles: the loaded entries are at most the records the file yields, none
// of zero length, sorted by their key; every search answers one of the
// search's result codes; a found outline has a finite area of at least 0,
// in parcel mode at least three vertices, in building mode element numbers
// of loaded entries; in parcel mode no segment is used by more than two
// outlines.
//
// Input: one choice byte (bit 0 building mode; bits 1-2 the sublayer asked:
// 0, 1, 2 or every one), a u16 count of search points (at most kMaxPoints),
// the layer file as a part (u16 length and its bytes), then the points
// (i16 X and i16 Y in tenths each).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "exchange/extract/layersextractor.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "fuzz_common.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kUser = 9;
constexpr std::size_t kMaxPoints = 64;
// Points near the loaded elements: this many entries, two points each.
constexpr std::size_t kNearEntries = 48;
constexpr int kMaxReads = 200000;

void MakeDatabase(const std::vector<std::uint8_t>& File) {
  const std::string dir = fuzz::PathOf("closed/kat") + "/";
  std::error_code ec;
  fs::remove_all(fuzz::PathOf("closed"), ec);
  fs::create_directories(dir);
  std::ofstream(dir + "DROGI---.--l", std::ios::binary)
      .write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
  std::ofstream(dir + "baza.cnf", std::ios::binary) << "12 L DROGI\n";
  std::ofstream(fuzz::PathOf("closed/baza.ini"), std::ios::binary)
      << "[baza]\nGmina=Gmina\n[Gmina]\nKat1=" << dir << "\n";
}

// The records of the layer file the walk yields (bounded).
std::int64_t Yielded(TLayerStore& Store, TWarstwaFile* Layer) {
  ObjectSaveRecord rec;
  std::int64_t n = 0;
  for (int rc = DBInt::ReadCurrent(Store, Layer, rec); rc == kDBOk && n < kMaxReads;
       rc = DBInt::ReadRecord(Store, Layer, rec)) {
    ++n;
    rec.Clear();
  }
  return n;
}

bool KnownCode(int Code) {
  static const std::set<int> codes{kAreaFound,       kNoContinuation,    kOverlappingElements, kNoCrossing,
                                   kAngleSumMismatch, kElementUsedThrice, kSegmentOfThreeLots};
  return codes.count(Code) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetDefaultLayerLockWait(nullptr);
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const TSearchMode mode = (choice & 1) != 0 ? TSearchMode::Building : TSearchMode::Parcel;
  const int asked = (choice >> 1) & 3;
  const int sublayer = asked == 3 ? kAllSublayers : asked;
  const std::size_t pointCount = std::min<std::size_t>(in.Word(), kMaxPoints);
  const std::vector<std::uint8_t> file = in.Part();

  MakeDatabase(file);
  TLayerStore store(fuzz::PathOf("closed/baza.ini"));
  TBaza* baza = DBInt::OpenBase(store, kUser, "Gmina");
  fuzz::Check(baza != nullptr, "the scratch database opens");
  TWarstwaFile* layer = nullptr;
  TAllWarstwaHeader entry;
  for (int r = DBInt::GetWarstwyList(store, entry, baza); r == kDBOk; r = DBInt::GetWzorceList(store, entry, baza))
    if (entry.Name == "DROGI") layer = entry.File;
  if (layer == nullptr) {
    DBInt::CloseBase(store, baza);
    return 0;
  }

  TLayersExtractor x;
  std::int64_t yielded = 0;
  try {
    if (DBInt::OpenWarstwa(store, layer, true) != kDBOk) {
      DBInt::CloseBase(store, baza);
      return 0;
    }
    yielded = Yielded(store, layer);
    x.LoadSegments(store, layer, mode, sublayer);
    DBInt::CloseWarstwa(store, layer);
  } catch (const Exception&) {
    try {
      DBInt::CloseWarstwa(store, layer);
    } catch (const Exception&) {
    }
    DBInt::CloseBase(store, baza);
    return 0;
  }
  if (yielded < kMaxReads) fuzz::Check(static_cast<std::int64_t>(x.SegmentCount()) <= yielded, "no more entries than records");
  double previous = -INFINITY;
  for (std::size_t i = 1; i <= x.SegmentCount(); ++i) {
    const TSegment& s = x.Segment(i);
    fuzz::Check(!(s.X1 == s.X2 && s.Y1 == s.Y2), "no entry of zero length");
    const double key = mode == TSearchMode::Building && s.Kind == 2 ? s.X1 - s.R : std::min(s.X1, s.X2);
    fuzz::Check(key >= previous, "the entries are sorted by their key");
    previous = key;
  }

  // Points just either side of the first entries' middles, then the input's.
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 1; i <= std::min(x.SegmentCount(), kNearEntries); ++i) {
    const TSegment& s = x.Segment(i);
    const double mx = (s.X1 + s.X2) / 2, my = (s.Y1 + s.Y2) / 2;
    const double dx = (s.X2 - s.X1) * 0.01, dy = (s.Y2 - s.Y1) * 0.01;
    points.emplace_back(mx - dy, my + dx);
    points.emplace_back(mx + dy, my - dx);
  }
  for (std::size_t i = 0; i < pointCount && in.RestSize() >= 4; ++i) {
    const auto px = static_cast<std::int16_t>(in.Word());
    const auto py = static_cast<std::int16_t>(in.Word());
    points.emplace_back(px / 10.0, py / 10.0);
  }

  std::set<std::uint32_t> elements;
  for (std::size_t i = 1; i <= x.SegmentCount(); ++i) elements.insert(x.Segment(i).Element);
  std::vector<std::pair<double, double>> vertices;
  x.WriteVertex = [&vertices](double X, double Y) { vertices.emplace_back(X, Y); };
  for (const auto& [px, py] : points) {
    vertices.clear();
    std::vector<std::uint32_t> list;
    double area = -1;
    const int code = x.FindClosedAreas(area, mode, px, py, true, list);
    fuzz::Check(KnownCode(code), "the search answers one of its codes");
    if (code != kAreaFound) continue;
    fuzz::Check(std::isfinite(area) && area >= 0, "a found outline has a finite area");
    if (mode == TSearchMode::Parcel) fuzz::Check(vertices.size() >= 3, "a ring has three vertices or more");
    for (const std::uint32_t e : list) fuzz::Check(elements.count(e) != 0, "the outline names loaded elements");
  }
  if (mode == TSearchMode::Parcel)
    for (std::size_t i = 1; i <= x.SegmentCount(); ++i) fuzz::Check(x.Segment(i).Uses <= 2, "a segment serves two outlines");
  DBInt::CloseBase(store, baza);
  return 0;
}
