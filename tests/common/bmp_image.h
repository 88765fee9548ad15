// Windows bitmap (BMP) file images made in memory, for the tests of the
// files and windows that carry pictures as bytes (the user menus' icons).
// Test thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A BMP file image of w x h pixels, 24 bits, the pixel (x, y) counted from
// the top left of the colour rgbAt gives (0xRRGGBB).
inline std::vector<std::uint8_t> MakeBmpOf(int w, int h, const std::function<std::uint32_t(int x, int y)>& rgbAt) {
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = static_cast<std::uint32_t>(rowBytes * h);
  const std::uint32_t fileSize = 54 + pixels;
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) { out.push_back(v & 255); out.push_back((v >> 8) & 255); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.push_back('B'); out.push_back('M');
  u32(fileSize); u32(0); u32(54);
  u32(40); u32(static_cast<std::uint32_t>(w)); u32(static_cast<std::uint32_t>(h));
  u16(1); u16(24); u32(0); u32(pixels); u32(2835); u32(2835); u32(0); u32(0);
  for (int y = h - 1; y >= 0; --y) {  // rows are stored bottom-up
    for (int x = 0; x < w; ++x) {
      const std::uint32_t rgb = rgbAt(x, y);
      out.push_back(rgb & 255);  // blue, green, red
      out.push_back((rgb >> 8) & 255);
      out.push_back((rgb >> 16) & 255);
    }
    for (int p = w * 3; p < rowBytes; ++p) out.push_back(0);
  }
  return out;
}

// Every pixel of one colour.
inline std::vector<std::uint8_t> MakeBmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t rgb = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  return MakeBmpOf(w, h, [rgb](int, int) { return rgb; });
}

// The image as the bytes of a file.
inline std::string BmpBytes(const std::vector<std::uint8_t>& image) { return {image.begin(), image.end()}; }
