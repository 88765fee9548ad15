#include "rasters/formats/danfile.h"

#include <algorithm>
#include <cstdint>

#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/files/smallfile.h"
#include "platform/gui/forms/dialogs.h"

namespace tvn {

namespace {

// A control file is a few hundred bytes; more than this is not one.
constexpr std::size_t kMaxDanFileBytes = 1 << 20;

bool InRange(float g, float low, float high) { return g >= low && g <= high; }

}  // namespace

bool ParseDanText(std::string_view Text, TTvnHeader& Header, std::string& Message) {
  std::string designation;
  std::string description;
  std::int64_t side = Header.TileSide;
  std::string_view line;
  while (NextLine(Text, line)) {
    if (TrimBlanks(line).empty()) continue;
    const auto bad = [&] {
      Message = "Błędna linia: " + platform::Cp1250ToUtf8(line);
      return false;
    };
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return bad();
    const std::string key = UpperAsciiText(TrimBlanks(line.substr(0, eq)));
    const std::string_view value = TrimBlanks(line.substr(eq + 1, kDanValueLength));
    const std::string text = platform::Cp1250ToUtf8(value);
    double real = 0;
    std::int32_t integer = 0;
    const auto asReal = [&](double& field) {
      if (!TryStrToReal(text, real)) return false;
      field = real;
      return true;
    };
    const auto asInt = [&] { return TryStrToInt(text, integer); };
    bool ok = true;
    if (key == "GODLO") {
      designation = std::string(value);
    } else if (key == "OPIS") {
      description = std::string(value);
    } else if (key == "X1") {
      ok = asReal(Header.X1);
    } else if (key == "Y1") {
      ok = asReal(Header.Y1);
    } else if (key == "X2") {
      ok = asReal(Header.X2);
    } else if (key == "Y2") {
      ok = asReal(Header.Y2);
    } else if (key == "RZECZX1") {
      ok = asReal(Header.RealX1);
    } else if (key == "RZECZY1") {
      ok = asReal(Header.RealY1);
    } else if (key == "RZECZX2") {
      ok = asReal(Header.RealX2);
    } else if (key == "RZECZY2") {
      ok = asReal(Header.RealY2);
    } else if (key == "JAKOSC") {
      ok = asReal(Header.Quality);
    } else if (key == "GENERALIZACJA") {
      double g = 0;
      ok = asReal(g);
      if (ok) Header.Generalization = static_cast<float>(g);
    } else if (key == "POZYSKANIE") {
      ok = asInt();
      if (ok) Header.Acquisition = static_cast<std::uint8_t>(integer);
    } else if (key == "WPASOWANIE") {
      ok = asInt();
      if (ok) Header.FitKind = static_cast<std::uint8_t>(integer);
    } else if (key == "ROZDZIELCZOSC") {
      ok = asInt();
      if (ok) Header.Resolution = static_cast<std::uint16_t>(integer);
    } else if (key == "KWADRAT") {
      ok = asInt();
      if (ok) side = integer;
    } else if (key == "DATA") {
      try {
        ParsePackedDate(Header.Date, text, "0");
      } catch (const EConvertError&) {
        ok = false;
      }
    } else if (key == "UWAGI") {
      Header.Remarks = platform::Cp1250ToUtf8(value.substr(0, kRemarksLength));
    }
    if (!ok) return bad();
  }

  std::string name = designation;
  if (name.size() < kDesignationLength) name.resize(kDesignationLength, ' ');
  name += description;
  Header.Name = platform::Cp1250ToUtf8(std::string_view(name).substr(0, kNameLength));

  if (!(Header.RealY1 < Header.RealY2)) {
    Message = "Błędne określenie RZECZY1 i RZECZY2";
    return false;
  }
  if (!(Header.RealX1 < Header.RealX2)) {
    Message = "Błędne określenie RZECZX1 i RZECZX2";
    return false;
  }
  if (Header.FitKind > 6) {
    Message = "Błędny numer wpasowania";
    return false;
  }
  const float g = Header.Generalization;
  const bool generalizationOk = g == 0 || InRange(g, 0.25f, 1.0f) ||
                                (Header.BitsPerPixel == 8 && (g == -1 || InRange(g, 1.25f, 2.0f)));
  if (!generalizationOk) {
    Message = "Błędny numer generalizacji";
    return false;
  }
  if (side == 0) side = kDefaultTileSide;
  if (!IsValidTileSide(side > 0xFFFF || side < 0 ? 0 : static_cast<std::uint32_t>(side))) {
    Message = "Błędna wielkość kwadratu";
    return false;
  }
  Header.TileSide = static_cast<std::uint16_t>(side);
  return true;
}

namespace {

// A text of the header as code page 1250 bytes of at most Length, every
// control character a blank.
std::string DanTextField(const std::string& Utf8, std::size_t Length) {
  std::string bytes = platform::Utf8ToCp1250(Utf8);
  if (bytes.size() > Length) bytes.resize(Length);
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return bytes;
}

std::string DanReal(double Value) {
  std::string text = RealToStr(Value, 2);
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text;
}

}  // namespace

std::string NewDanText(const TTvnHeader& Header) {
  const std::string name = DanTextField(Header.Name, kNameLength);
  std::string text;
  const auto line = [&](const char* Key, const std::string& Value) {
    text += Key;
    text += '=';
    text += Value;
    text += "\r\n";
  };
  line("GODLO", name.substr(0, std::min(name.size(), kDesignationLength)));
  line("OPIS", name.size() > kDesignationLength ? name.substr(kDesignationLength) : std::string());
  line("X1", DanReal(Header.X1));
  line("Y1", DanReal(Header.Y1));
  line("X2", DanReal(Header.X2));
  line("Y2", DanReal(Header.Y2));
  line("RZECZX1", DanReal(Header.RealX1));
  line("RZECZY1", DanReal(Header.RealY1));
  line("RZECZX2", DanReal(Header.RealX2));
  line("RZECZY2", DanReal(Header.RealY2));
  line("POZYSKANIE", std::to_string(Header.Acquisition));
  line("ROZDZIELCZOSC", std::to_string(Header.Resolution));
  line("DATA", PackedDateToStr(Header.Date));
  line("UWAGI", DanTextField(Header.Remarks, kRemarksLength));
  line("JAKOSC", DanReal(Header.Quality));
  line("WPASOWANIE", std::to_string(Header.FitKind));
  line("GENERALIZACJA", DanReal(Header.Generalization));
  line("KOMPRESJA", std::to_string(Header.Compression));
  line("KWADRAT", std::to_string(Header.TileSide));
  return text;
}

std::string DanFileName(const std::string& RasterName) {
  const std::string ext = platform::ExtractFileExt(RasterName);
  return RasterName.substr(0, RasterName.size() - ext.size()) + ".dan";
}

bool ReadNewDanFile(TTvnHeader& Header, const std::string& RasterName) {
  const std::string name = DanFileName(RasterName);
  std::string bytes;
  std::string message;
  if (platform::ReadSmallFile(platform::ResolvePath(name), kMaxDanFileBytes, bytes) !=
      platform::TSmallFileRead::Read) {
    message = "Nie mozna otworzyć pliku: " + name;
  } else if (ParseDanText(bytes, Header, message)) {
    return true;
  }
  platform::MessageBox(message, "", platform::MB_ICONERROR);
  return false;
}

}  // namespace tvn
