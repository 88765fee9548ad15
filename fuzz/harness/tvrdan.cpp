// Control files of old two-colour rasters (rasters/formats/danfile.h): read
// into the import's description record; an accepted record holds its
// limits (a placement in increasing order, a fit kind of at most 3, a
// degree of at most 15, texts within their fields, reals the raster file's
// 6-byte reals hold) and goes into a header that encodes; a refused one
// names its fault with one of the reader's messages, a bad line shown in at
// most 255 characters. The same bytes as a file beside a graphic file read
// alike.
//
// The writer's oracle: a header (the accepted record put into an empty one,
// or the input decoded as a raster file's header) is written, read back and
// put into a copy of itself: the reader takes what the writer wrote exactly
// when the written placement, fit kind and degree are in range, the numbers
// come back as written, and a second round writes the same bytes as the
// first.
//
// Input: a choice byte (bit 0: the header from the input rather than the
// record; bits 1-2: the state of the empty header), the control file (code
// page 1250) or the header's bytes.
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
                            "Błędny numer wpasowania", "Błędny numer generalizacji"})
    if (m == fixed) return true;
  const std::string_view prefix = "Błędna linia: ";
  return m.rfind(prefix, 0) == 0 &&
         platform::Utf8ToCp1250(std::string_view(m).substr(prefix.size())).size() <= tvr::kBadLineShown;
}

std::size_t Cp1250Size(const std::string& Utf8) { return platform::Utf8ToCp1250(Utf8).size(); }

// What the reader makes of a real as the writer writes it.
double Written(double X) {
  double y = 0;
  fuzz::Check(dan::ReadReal(dan::RealText(X), y), "a written real that does not read: " + dan::RealText(X));
  return y;
}

// Writes Header, reads it back into a copy of itself and checks what came
// back; the copy when the reader took it.
bool WriteRead(const tvr::TTvrHeader& Header, tvr::TTvrHeader& Back) {
  std::string text;
  try {
    text = tvr::DanText(Header);
  } catch (const Exception& e) {
    fuzz::Fail("the writer raised: " + e.Message());
  }
  tvr::TDanRecord record;
  std::string message;
  const bool accepted = tvr::ParseDanText(text, record, message);
  const bool placementOk = Written(Header.PlaceY1) < Written(Header.PlaceY2) &&
                           Written(Header.PlaceX1) < Written(Header.PlaceX2);
  const bool fitOk = Header.State < 2 || Header.FitKind <= 3;
  const bool degreeOk = Header.State != 3 || Header.Generalization <= 15;
  fuzz::Check(accepted == (placementOk && fitOk && degreeOk),
              "the reader took or refused what the writer wrote: " + message);
  if (!accepted) {
    fuzz::Check(message.rfind("Błędna linia", 0) != 0, "a written line the reader refused: " + message);
    return false;
  }
  Back = Header;
  tvr::ApplyDanRecord(record, Back);
  fuzz::Check(Back.FrameY1 == Written(Header.FrameY1) && Back.FrameX1 == Written(Header.FrameX1) &&
                  Back.FrameY2 == Written(Header.FrameY2) && Back.FrameX2 == Written(Header.FrameX2),
              "the frame came back changed");
  fuzz::Check(Back.PlaceY1 == Written(Header.PlaceY1) && Back.PlaceX1 == Written(Header.PlaceX1) &&
                  Back.PlaceY2 == Written(Header.PlaceY2) && Back.PlaceX2 == Written(Header.PlaceX2),
              "the placement came back changed");
  fuzz::Check(Back.MeanError == Written(Header.MeanError), "the fit error came back changed");
  fuzz::Check(Back.Acquisition == Header.Acquisition && Back.Resolution == Header.Resolution,
              "acquisition or resolution came back changed");
  fuzz::Check(Back.FitKind == (Header.State >= 2 ? Header.FitKind : 0), "the fit kind came back changed");
  const std::uint8_t degree = Header.Generalization == 0 ? 5 : Header.Generalization;
  fuzz::Check(Back.Generalization == (Header.State == 3 ? degree : Header.Generalization),
              "the degree came back changed");
  if (Header.Date >> 9 < 100) fuzz::Check(Back.Date == Header.Date, "the date came back changed");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const std::string_view text(reinterpret_cast<const char*>(in.Rest()), in.RestSize());

  tvr::TTvrHeader header;
  if (choice & 1) {
    header = tvr::DecodeHeader(std::span(in.Rest(), in.RestSize()));
  } else {
    tvr::TDanRecord record;
    std::string message;
    if (!tvr::ParseDanText(text, record, message)) {
      fuzz::Check(KnownMessage(message), "a refusal with another message: " + message);
      fuzz::Check(!record.Read, "a refused record marked read");
      return 0;
    }
    fuzz::Check(message.empty(), "an accepted file with a message");
    fuzz::Check(record.Read, "an accepted record not marked read");
    fuzz::Check(record.PlaceY1 < record.PlaceY2 && record.PlaceX1 < record.PlaceX2,
                "an accepted placement out of order");
    fuzz::Check(record.FitKind <= 3, "an accepted fit kind above 3");
    fuzz::Check(record.Generalization <= 15, "an accepted degree above 15");
    fuzz::Check(Cp1250Size(record.Designation) <= 13 && Cp1250Size(record.Description) <= 37 &&
                    Cp1250Size(record.Date) <= 8 && Cp1250Size(record.Remarks) <= tvr::kRemarksLength,
                "a text longer than its field");

    fuzz::PutFile("Arkusz.dan", text);
    std::string bytes;
    fuzz::Check(dan::ReadControlFile(dan::DanFileName(fuzz::PathOf("Arkusz.tif")), bytes),
                "the control file beside the graphic file unread");
    tvr::TDanRecord fromFile;
    fuzz::Check(tvr::ParseDanText(bytes, fromFile, message) && fromFile == record,
                "the file and its text read differently");

    header.State = static_cast<std::uint8_t>(1 + (choice >> 1) % 3);
    tvr::ApplyDanRecord(record, header);
    try {
      tvr::EncodeHeader(header);
    } catch (const Exception& e) {
      fuzz::Fail("an accepted record makes a header that does not encode: " + e.Message());
    }
  }

  tvr::TTvrHeader once;
  if (!WriteRead(header, once)) return 0;
  tvr::TTvrHeader twice;
  fuzz::Check(WriteRead(once, twice), "a header read back refused when written again");
  fuzz::Check(tvr::DanText(once) == tvr::DanText(twice), "a second round wrote other bytes");
  return 0;
}
