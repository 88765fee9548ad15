// The header summary of raster files (rasters/formats/rastercatalogue.h),
// read by the catalogue scan: from the first bytes of an old ".TVR" or a
// tiled ".TVN" file, never reading past them; an accepted header has the
// magic of its kind and texts within their fields; the same bytes as a file
// of that extension read alike.
//
// Input: a choice byte (kind: old when even, tiled when odd), the file's
// first bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "rasters/formats/rastercatalogue.h"

namespace {

bool SameSummary(const rastercat::TRasterSummary& A, const rastercat::TRasterSummary& B) {
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  return A.Title == B.Title && A.Remarks == B.Remarks && A.Width == B.Width && A.Height == B.Height &&
         same(A.FrameY1, B.FrameY1) && same(A.FrameX1, B.FrameX1) && same(A.FrameY2, B.FrameY2) &&
         same(A.FrameX2, B.FrameX2) && same(A.RealY1, B.RealY1) && same(A.RealX1, B.RealX1) &&
         same(A.RealY2, B.RealY2) && same(A.RealX2, B.RealX2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const bool old = in.Byte() % 2 == 0;
  const auto kind = old ? rastercat::TRasterFileKind::Old : rastercat::TRasterFileKind::Tiled;
  // An exact copy, so that the sanitizer sees a read past the input.
  const std::vector<std::uint8_t> bytes(in.Rest(), in.Rest() + in.RestSize());
  rastercat::TRasterSummary s;
  const bool accepted = rastercat::ParseRasterSummary(kind, bytes, s);
  if (accepted) {
    if (old)
      fuzz::Check(bytes.size() >= 5 && ((bytes[0] == 'e' && bytes[1] == 'S') || (bytes[0] == 'T' && bytes[1] == 'V')),
                  "an old header accepted without its magic");
    else
      fuzz::Check(bytes.size() >= 6 && std::memcmp(bytes.data(), "TVC2", 4) == 0,
                  "a tiled header accepted without its magic");
    fuzz::Check(platform::Utf8ToCp1250(s.Title).size() <= 50, "a title longer than its field");
    fuzz::Check(platform::Utf8ToCp1250(s.Remarks).size() <= 70, "remarks longer than their field");
  }
  const std::string file = fuzz::PutFile(old ? "summary.tvr" : "summary.tvn", bytes.data(), bytes.size());
  rastercat::TRasterSummary fromFile;
  const bool read = rastercat::ReadRasterSummary(file, fromFile);
  fuzz::Check(read == accepted, "the file read otherwise than its bytes");
  if (read) fuzz::Check(SameSummary(s, fromFile), "the file's summary differs from the bytes'");
  return 0;
}
