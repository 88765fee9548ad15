// Control files of tiled rasters (rasters/formats/danfile.h): read into a
// header of 1, 8 or 24 bits per pixel; an accepted header holds its limits
// (a real extent in increasing order, a fit kind of at most 6, a tile side
// the format takes, a generalization factor of the ranges of its depth,
// name and remarks within their fields), a refused one names its fault with
// one of the reader's messages; the same bytes as a file beside a raster
// read alike.
//
// The writer's oracle (the export's control file): a header (the accepted
// one, or the input decoded as a tiled raster file's header) is written and
// read back into a header of its depth: the reader takes what the writer
// wrote exactly when the written extent, fit kind, generalization factor
// and tile side are in range (a real that is no number is a bad line), the
// numbers come back as the reader reads their written texts, the date
// (when it is one) and the small integers unchanged, and the header read
// back is written and read again alike (for reals below 10^15).
//
// Input: a choice byte (bits 0-6: bits per pixel 1, 8, 24 by their value
// mod 3; bit 7: the header from the input rather than from the file), the
// control file (code page 1250) or the header's bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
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

bool FactorInRange(float g, std::uint8_t BitsPerPixel) {
  return g == 0 || InRange(g, 0.25f, 1.0f) || (BitsPerPixel == 8 && (g == -1 || InRange(g, 1.25f, 2.0f)));
}

// What the reader makes of a real as the writer writes it (the value cut to
// the characters that are read); false when it is no number.
bool Written(double X, double& Y) { return dan::ReadReal(dan::RealText(X).substr(0, dan::kValueLength), Y); }

// Writes Header, reads it back into a header of its depth and checks what
// came back.
void WriteRead(const tvn::TTvnHeader& Header) {
  std::string text;
  try {
    text = tvn::NewDanText(Header);
  } catch (const Exception& e) {
    fuzz::Fail("the writer raised: " + e.Message());
  }
  const std::array<double, 9> reals = {Header.X1,     Header.Y1,     Header.X2,     Header.Y2,     Header.RealX1,
                                       Header.RealY1, Header.RealX2, Header.RealY2, Header.Quality};
  std::array<double, 9> written{};
  bool numbers = true;
  for (std::size_t i = 0; i < reals.size(); ++i) numbers = Written(reals[i], written[i]) && numbers;
  double factor = 0;
  numbers = Written(Header.Generalization, factor) && numbers;
  tvn::TTvnHeader back;
  back.BitsPerPixel = Header.BitsPerPixel;
  std::string message;
  const bool accepted = tvn::ParseDanText(text, back, message);
  if (!numbers) {
    fuzz::Check(!accepted && message.rfind("Błędna linia: ", 0) == 0, "a real that is no number was taken");
    return;
  }
  const float g = static_cast<float>(factor);
  const std::uint32_t side = Header.TileSide == 0 ? tvn::kDefaultTileSide : Header.TileSide;
  const bool inRange = written[5] < written[7] && written[4] < written[6] && Header.FitKind <= 6 &&
                       FactorInRange(g, Header.BitsPerPixel) && tvn::IsValidTileSide(side);
  fuzz::Check(accepted == inRange, "the reader took or refused what the writer wrote: " + message);
  if (!accepted) {
    fuzz::Check(message.rfind("Błędna linia", 0) != 0, "a written line the reader refused: " + message);
    return;
  }
  const std::array<double, 9> got = {back.X1,     back.Y1,     back.X2,     back.Y2,     back.RealX1,
                                     back.RealY1, back.RealX2, back.RealY2, back.Quality};
  fuzz::Check(got == written, "a real came back changed");
  fuzz::Check(back.Generalization == g, "the generalization factor came back changed");
  fuzz::Check(back.Acquisition == Header.Acquisition && back.Resolution == Header.Resolution &&
                  back.FitKind == Header.FitKind && back.TileSide == side,
              "an integer came back changed");
  const std::uint32_t month = (Header.Date >> 21) & 15, day = (Header.Date >> 16) & 31;
  if (month >= 1 && month <= 12 && day >= 1)
    fuzz::Check(back.Date == (Header.Date & 0xFFFF0000u), "the date came back changed");
  // The header read back, written and read again, is read alike.
  const bool small = std::all_of(reals.begin(), reals.end(), [](double X) { return std::fabs(X) < 1e15; });
  if (!small) return;
  tvn::TTvnHeader again;
  again.BitsPerPixel = Header.BitsPerPixel;
  fuzz::Check(tvn::ParseDanText(tvn::NewDanText(back), again, message), "a second round refused: " + message);
  fuzz::Check(tvn::EncodeHeader(again) == tvn::EncodeHeader(back), "a second round read otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  static constexpr std::uint8_t kDepths[3] = {1, 8, 24};
  const std::uint8_t choice = in.Byte();
  tvn::TTvnHeader header;
  header.BitsPerPixel = kDepths[(choice & 0x7F) % 3];
  if (choice & 0x80) {
    std::array<std::uint8_t, tvn::kHeaderSize> area{};
    std::copy_n(in.Rest(), std::min<std::size_t>(in.RestSize(), area.size()), area.begin());
    tvn::TTvnHeader decoded = tvn::DecodeHeader(area);
    decoded.BitsPerPixel = header.BitsPerPixel;
    WriteRead(decoded);
    return 0;
  }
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
  fuzz::Check(FactorInRange(h.Generalization, h.BitsPerPixel), "an accepted generalization factor out of its ranges");
  fuzz::Check(platform::Utf8ToCp1250(h.Name).size() <= tvn::kNameLength, "a name longer than its field");
  fuzz::Check(platform::Utf8ToCp1250(h.Remarks).size() <= tvn::kRemarksLength, "remarks longer than their field");

  fuzz::PutFile("Raster.dan", text);
  tvn::TTvnHeader fromFile = header;
  fuzz::Check(tvn::ReadNewDanFile(fromFile, fuzz::PathOf("Raster.tvn")), "the file refused, its text accepted");
  const auto a = tvn::EncodeHeader(fromText);
  const auto b = tvn::EncodeHeader(fromFile);
  fuzz::Check(a == b, "the file and its text read differently");

  WriteRead(fromText);
  return 0;
}
