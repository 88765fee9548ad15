// Control files of tiled rasters (rasters/formats/danfile.h): read into a
// header of 1, 8 or 24 bits per pixel; an accepted header holds its limits
// (a real extent in increasing order, a fit kind of at most 6, a tile side
// the format takes, a generalization factor of the ranges of its depth,
// name and remarks within their fields), a refused one names its fault with
// one of the reader's messages; the same bytes as a file beside a raster
// read alike.
//
// Input: a choice byte (bits per pixel: 1, 8, 24 by its value mod 3), the
// control file (code page 1250).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "rasters/formats/danfile.h"

namespace {

bool KnownMessage(const std::string& m) {
  for (const char* fixed : {"Błędne określenie RZECZY1 i RZECZY2", "Błędne określenie RZECZX1 i RZECZX2",
                            "Błędny numer wpasowania", "Błędny numer generalizacji", "Błędna wielkość kwadratu"})
    if (m == fixed) return true;
  return m.rfind("Błędna linia: ", 0) == 0;
}

bool InRange(float g, float low, float high) { return g >= low && g <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  static constexpr std::uint8_t kDepths[3] = {1, 8, 24};
  tvn::TTvnHeader header;
  header.BitsPerPixel = kDepths[in.Byte() % 3];
  const std::string_view text(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
  tvn::TTvnHeader fromText = header;
  std::string message;
  const bool accepted = tvn::ParseDanText(text, fromText, message);
  if (!accepted) {
    fuzz::Check(KnownMessage(message), "a refusal with another message: " + message);
    return 0;
  }
  fuzz::Check(message.empty(), "an accepted file with a message");
  const tvn::TTvnHeader& h = fromText;
  fuzz::Check(h.RealY1 < h.RealY2 && h.RealX1 < h.RealX2, "an accepted extent out of order");
  fuzz::Check(h.FitKind <= 6, "an accepted fit kind above 6");
  fuzz::Check(tvn::IsValidTileSide(h.TileSide), "an accepted tile side the format refuses");
  const float g = h.Generalization;
  fuzz::Check(g == 0 || InRange(g, 0.25f, 1.0f) || (h.BitsPerPixel == 8 && (g == -1 || InRange(g, 1.25f, 2.0f))),
              "an accepted generalization factor out of its ranges");
  fuzz::Check(platform::Utf8ToCp1250(h.Name).size() <= tvn::kNameLength, "a name longer than its field");
  fuzz::Check(platform::Utf8ToCp1250(h.Remarks).size() <= tvn::kRemarksLength, "remarks longer than their field");

  fuzz::PutFile("Raster.dan", text);
  tvn::TTvnHeader fromFile = header;
  fuzz::Check(tvn::ReadNewDanFile(fromFile, fuzz::PathOf("Raster.tvn")), "the file refused, its text accepted");
  const auto a = tvn::EncodeHeader(fromText);
  const auto b = tvn::EncodeHeader(fromFile);
  fuzz::Check(a == b, "the file and its text read differently");
  return 0;
}
