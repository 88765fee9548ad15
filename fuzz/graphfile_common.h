// The harnesses of the graphic-file library's readers (rasters/graphfiles/
// graphlibrary.h): the input's bytes as a file, opened for colour reading
// and for two-colour reading, both plain and inverted. An accepted file has
// sides of 1 to 1,000,000, a depth of 1, 8 or 24 bits and at most 256
// palette colours (at most 2 for 1 bit), the same size both ways and a row
// order byte of 0 or 1; its rows (a few from the top, then rows in the
// order the choice byte picks, earlier ones after later ones) are written
// only inside their length (a guard after it stays), 1-bit rows have zero
// bits after the last pixel, an inverted two-colour row is the plain row's
// complement, and a row read again after others comes back the same. A
// small accepted image is written as a BMP file by the library and read
// back to the same colours.
//
// Input: a choice byte (bits 0-1 the order of the rows asked), the file's
// bytes. The file name's extension is the harness's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "rasters/graphfiles/graphlibrary.h"

namespace graphfuzz {

constexpr std::size_t kGuard = 8;
constexpr std::uint8_t kGuardByte = 0xA5;

inline std::size_t LineBytes(std::int32_t Bits, std::int32_t Width) {
  const auto w = static_cast<std::size_t>(Width);
  return Bits == 1 ? (w + 7) / 8 : Bits == 8 ? w : 3 * w;
}

// The rows to ask: the first few, then by the choice a few from the end, a
// jump back and forth, or the first again.
inline std::vector<std::int32_t> RowsToAsk(std::uint8_t Choice, std::int32_t Height) {
  std::vector<std::int32_t> rows;
  for (std::int32_t r = 0; r < Height && r < 6; ++r) rows.push_back(r);
  switch (Choice & 3) {
    case 1:
      for (std::int32_t r = Height - 1; r >= 0 && r >= Height - 3; --r) rows.push_back(r);
      break;
    case 2:
      rows.push_back(Height / 2);
      rows.push_back(0);
      rows.push_back(Height / 3);
      break;
    case 3:
      rows.push_back(0);
      break;
    default:
      break;
  }
  return rows;
}

// A colour line's bytes, in a buffer with a guard after it; empty when
// refused. Checks the guard and the padding of 1-bit lines.
inline std::vector<std::uint8_t> ColorLine(graphfiles::TGraphLibrary& Lib, const graphfiles::TColorGraphInfo& Info,
                                           std::int32_t Line) {
  const std::size_t n = LineBytes(Info.BitsPerPixel, Info.Width);
  std::vector<std::uint8_t> buffer(n + kGuard, kGuardByte);
  const bool ok = Lib.GetColorLine(Line, std::span(buffer).first(n));
  for (std::size_t i = n; i < buffer.size(); ++i) fuzz::Check(buffer[i] == kGuardByte, "a line written past its end");
  if (!ok) return {};
  buffer.resize(n);
  if (Info.BitsPerPixel == 1 && Info.Width % 8 != 0) {
    fuzz::Check((buffer[n - 1] & (0xFF >> (Info.Width % 8))) == 0, "bits after the last pixel of a 1-bit line");
  }
  return buffer;
}

inline std::vector<std::uint8_t> TwoColourRow(graphfiles::TGraphLibrary& Lib, std::int32_t Width, std::int32_t Row) {
  const std::size_t n = LineBytes(1, Width);
  std::vector<std::uint8_t> buffer(n + kGuard, kGuardByte);
  const bool ok = Lib.GetLine(Row, std::span(buffer).first(n));
  for (std::size_t i = n; i < buffer.size(); ++i) fuzz::Check(buffer[i] == kGuardByte, "a row written past its end");
  if (!ok) return {};
  buffer.resize(n);
  if (Width % 8 != 0) fuzz::Check((buffer[n - 1] & (0xFF >> (Width % 8))) == 0, "bits after the last pixel of a row");
  return buffer;
}

// The colour of pixel X of a line.
inline std::uint32_t PixelColor(const std::vector<std::uint8_t>& Line, const graphfiles::TColorGraphInfo& Info,
                                std::int32_t X) {
  const auto x = static_cast<std::size_t>(X);
  if (Info.BitsPerPixel == 1) return Info.Palette[(Line[x / 8] >> (7 - x % 8)) & 1] & 0xFFFFFF;
  if (Info.BitsPerPixel == 8) return Info.Palette[Line[x]] & 0xFFFFFF;
  return Line[3 * x + 2] | (Line[3 * x + 1] << 8) | (static_cast<std::uint32_t>(Line[3 * x]) << 16);
}

// Writes the accepted image as a BMP file and reads it back: the same
// colours, line for line.
inline void CheckBmpCopy(graphfiles::TGraphLibrary& Lib, const graphfiles::TColorGraphInfo& Info,
                         const std::vector<std::vector<std::uint8_t>>& Lines) {
  const std::string copy = fuzz::PathOf("copy.bmp");
  auto writer = graphfiles::MakeGraphFilesLibrary();
  const std::vector<std::uint32_t> palette(Info.Palette, Info.Palette + Info.ColorCount);
  if (!writer->OpenWriteColorGraphFile(copy, Info.BitsPerPixel, Info.Width, Info.Height, 300,
                                       Info.BitsPerPixel == 24 ? std::vector<std::uint32_t>{} : palette)) {
    fuzz::Check(Info.BitsPerPixel == 1 && Info.ColorCount > 2, "a BMP copy refused");
    return;
  }
  // Lines from the top.
  for (std::int32_t y = 0; y < Info.Height; ++y) {
    const std::int32_t stored = Info.TopDown ? y : Info.Height - 1 - y;
    fuzz::Check(writer->ColorWriteLine(y, Lines[static_cast<std::size_t>(stored)]), "a BMP copy line refused");
  }
  fuzz::Check(writer->CloseColorGraphFile(), "a BMP copy not completed");
  graphfiles::TColorGraphInfo back;
  fuzz::Check(Lib.OpenColorGraphFile(copy, false, back), "the BMP copy unreadable");
  fuzz::Check(back.Width == Info.Width && back.Height == Info.Height, "the BMP copy of another size");
  for (std::int32_t y = 0; y < Info.Height; ++y) {
    const std::int32_t stored = Info.TopDown ? y : Info.Height - 1 - y;
    const std::vector<std::uint8_t> line = ColorLine(Lib, back, back.TopDown ? y : back.Height - 1 - y);
    fuzz::Check(!line.empty(), "a BMP copy line unreadable");
    for (std::int32_t x = 0; x < Info.Width; ++x) {
      fuzz::Check(PixelColor(line, back, x) == PixelColor(Lines[static_cast<std::size_t>(stored)], Info, x),
                  "the BMP copy of another colour");
    }
  }
  Lib.CloseColorGraphFile();
}

inline int Run(const std::uint8_t* Data, std::size_t Size, const char* Extension) {
  fuzz::Choices in(Data, Size);
  const std::uint8_t choice = in.Byte();
  const std::string path = fuzz::PutFile(std::string("obraz.") + Extension, in.Rest(), in.RestSize());
  auto lib = graphfiles::MakeGraphFilesLibrary();

  graphfiles::TColorGraphInfo info;
  const bool colour = lib->OpenColorGraphFile(path, false, info);
  std::int32_t width = 0, height = 0;
  std::uint8_t order = 9;
  const bool twoColour = lib->OpenGraphFile(path, false, width, height, order);
  fuzz::Check(colour == twoColour, "a file opened one way only");
  if (!colour) return 0;
  fuzz::Check(info.Width >= 1 && info.Width <= 1000000 && info.Height >= 1 && info.Height <= 1000000,
              "accepted sides out of range");
  fuzz::Check(info.BitsPerPixel == 1 || info.BitsPerPixel == 8 || info.BitsPerPixel == 24, "an accepted depth");
  fuzz::Check(info.ColorCount >= 0 && info.ColorCount <= 256 && (info.BitsPerPixel != 1 || info.ColorCount <= 2) &&
                  (info.BitsPerPixel != 24 || info.ColorCount == 0),
              "an accepted palette count");
  fuzz::Check(width == info.Width && height == info.Height, "two sizes for one file");
  fuzz::Check(order == (info.TopDown ? 1 : 0), "a row order byte other than the colour reading's");

  std::vector<std::vector<std::uint8_t>> seen(static_cast<std::size_t>(std::min(info.Height, 64)));
  for (const std::int32_t r : RowsToAsk(choice, info.Height)) {
    const std::vector<std::uint8_t> line = ColorLine(*lib, info, r);
    if (line.empty() || r >= static_cast<std::int32_t>(seen.size())) continue;
    auto& before = seen[static_cast<std::size_t>(r)];
    fuzz::Check(before.empty() || before == line, "a line read again differs");
    before = line;
  }
  auto inverted = graphfiles::MakeGraphFilesLibrary();
  std::int32_t w2 = 0, h2 = 0;
  std::uint8_t o2 = 0;
  fuzz::Check(inverted->OpenGraphFile(path, true, w2, h2, o2), "a file refused when inverted");
  for (const std::int32_t r : RowsToAsk(choice, info.Height)) {
    const std::vector<std::uint8_t> plain = TwoColourRow(*lib, width, r + 1);
    const std::vector<std::uint8_t> swapped = TwoColourRow(*inverted, width, r + 1);
    if (plain.empty() || swapped.empty()) continue;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      std::uint8_t mask = 0xFF;
      if (i + 1 == plain.size() && width % 8 != 0) mask = static_cast<std::uint8_t>(0xFF00 >> (width % 8));
      fuzz::Check((plain[i] ^ swapped[i]) == mask, "an inverted row is not the plain row's complement");
    }
  }
  lib->CloseGraphFile();
  inverted->CloseGraphFile();

  // A small image: every line, copied through the BMP writer.
  if (static_cast<std::int64_t>(info.Width) * info.Height <= 4096) {
    std::vector<std::vector<std::uint8_t>> lines;
    for (std::int32_t y = 0; y < info.Height; ++y) {
      lines.push_back(ColorLine(*lib, info, y));
      if (lines.back().empty()) return 0;
    }
    lib->CloseColorGraphFile();
    CheckBmpCopy(*lib, info, lines);
  }
  return 0;
}

}  // namespace graphfuzz
