// Terrain description files ".ofd" of types 1 to 4 (rasters/fit/terrain.h),
// read as the fit windows read them: the header, then the description of the
// type. A refusal is one of the readers' messages (or the header reader's
// own); an accepted description holds normalised rectangles whose mean is
// the default height, or triangles with vertices in ascending X, a plane
// that is not vertical and buckets naming only its triangles. Heights asked
// row by row over the extent are those of the full test, and points past
// the grid (the raised maximum Y among them) get the default height.
// With bit 2 of the choice byte the rest of the input is a run of the
// triangulation library's 60-byte records instead, as the library would
// deliver them (any bits, not-a-number and infinities included).
//
// Input: choice byte (bits 0-1: type 1 to 4; bit 2: library records), file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/storage/headerreader.h"
#include "fuzz_common.h"
#include "rasters/fit/terrain.h"

namespace {

constexpr int kScanSide = 24;

bool ReaderMessage(const std::string& m) {
  return m.rfind(kTerrainBadLine, 0) == 0 || m == kTerrainNoSquares || m == kTerrainNoTriangles ||
         m == kTerrainCannotOpen;
}

void CheckSquares(TOrtoSquare& d) {
  const auto& rects = d.Rects();
  fuzz::Check(!rects.empty(), "a rectangle description without rectangles");
  double sum = 0;
  for (const TRectZ& r : rects) {
    fuzz::Check(r.Extent.MinX <= r.Extent.MaxX && r.Extent.MinY <= r.Extent.MaxY, "a rectangle out of order");
    sum += r.Z;
  }
  const double mean = sum / static_cast<double>(rects.size());
  fuzz::Check(d.DefaultZ() == mean || (std::isnan(mean) && std::isnan(d.DefaultZ())), "default height not the mean");
  // A rectangle's centre gets the height of a rectangle that holds it.
  const std::size_t asked = std::min<std::size_t>(rects.size(), 50);
  for (std::size_t i = 0; i < asked; ++i) {
    const TRectZ r = d.Rects()[i];
    const double y = r.Extent.MinX / 2 + r.Extent.MaxX / 2;
    const double x = r.Extent.MinY / 2 + r.Extent.MaxY / 2;
    const double z = d.GetZ(y, x);
    if (!ExtentContainsPoint(r.Extent, y, x)) continue;
    const TRectZ& front = d.Rects().front();
    fuzz::Check(ExtentContainsPoint(front.Extent, y, x) && (front.Z == z || (std::isnan(z) && std::isnan(front.Z))),
                "the height found is not of the rectangle moved to the front");
  }
}

void CheckTriangles(TOrtoTriangle& d) {
  fuzz::Check(d.Count() > 0, "a triangle description without triangles");
  for (std::size_t i = 0; i < d.Count(); ++i) {
    const TSurfaceC& t = d.Triangle(i);
    fuzz::Check(t.Vertex(0).X <= t.Vertex(1).X && t.Vertex(1).X <= t.Vertex(2).X, "vertices not in X order");
    fuzz::Check(t.Plane().C != 0 && std::isfinite(t.Plane().C), "a vertical plane kept");
  }
  for (int b = 0; b < TOrtoTriangle::kGridSide * TOrtoTriangle::kGridSide; ++b) {
    for (const std::uint32_t i : d.Bucket(b)) fuzz::Check(i < d.Count(), "a bucket names no triangle");
  }
  const TExtent& e = d.Extent();
  // Row by row from the north, Y growing along a row, as the fit asks.
  for (int r = 0; r <= kScanSide; ++r) {
    const double x = e.MaxY - (e.MaxY - e.MinY) * r / kScanSide;
    for (int c = -1; c <= kScanSide + 1; ++c) {
      const double y = e.MinX + (e.MaxX - e.MinX) * c / kScanSide;
      const double full = d.GetZFull(y, x);
      const double z = d.GetZ(y, x);
      fuzz::Check(z == full || (std::isnan(z) && std::isnan(full)), "the shortcut differs from the full test");
    }
  }
  fuzz::Check(d.GetZ(e.MaxX, e.MinY / 2 + e.MaxY / 2) == d.DefaultZ() || std::isnan(d.DefaultZ()),
              "a point on the raised maximum Y got a triangle's height");
  fuzz::Check(d.GetZ(e.MinX / 2 + e.MaxX / 2, e.MinY) == d.DefaultZ() || std::isnan(d.DefaultZ()),
              "a point on the southern X bound got a triangle's height");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const int type = (choice & 3) + 1;
  if ((choice & 4) != 0) {
    std::vector<std::array<TTerrainVertex, 3>> triangles;
    for (std::size_t at = 0; at + kTrianglesRecordSize <= in.RestSize(); at += kTrianglesRecordSize) {
      triangles.push_back(DecodeTrianglesRecord(in.Rest() + at));
    }
    try {
      TOrtoTriangle d(triangles);
      CheckTriangles(d);
    } catch (const Exception& e) {
      fuzz::Check(e.Message() == kTerrainNoTriangles, "refused with " + e.Message());
    }
    return 0;
  }
  const std::string path = fuzz::PutFile("opis.ofd", in.Rest(), in.RestSize());
  std::unique_ptr<TTextHeaderReader> header;
  try {
    header = std::make_unique<TTextHeaderReader>(path);
  } catch (const Exception&) {
    // The header reader's own refusal ("Błąd w pliku: ...").
    return 0;
  }
  try {
    switch (type) {
      case 1: {
        TOrtoSquare1 d(*header, path);
        CheckSquares(d);
        break;
      }
      case 2: {
        TOrtoSquare2 d(*header, path);
        CheckSquares(d);
        break;
      }
      case 3: {
        TOrtoSquare3 d(path);
        CheckSquares(d);
        break;
      }
      default: {
        TOrtoTriangle d(path);
        CheckTriangles(d);
        break;
      }
    }
  } catch (const EConvertError&) {
    // A header value that is no number, as the header reader says it.
  } catch (const Exception& e) {
    fuzz::Check(ReaderMessage(e.Message()), "refused with " + e.Message());
  }
  return 0;
}
