// What a benchmark checks of a drawn view: the objects loaded under a node
// of its layer tree and the pixels of an image that are not the background.
// Benchmark thread only, with no redraw running.
#pragma once

#include <cstdint>

#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "platform/paint/gdiimage.h"

namespace benchcheck {

// The objects loaded under Node, its sublayers' lists counted.
inline std::int64_t CountObjects(TWarstwaOgolna& Node) {
  if (auto* sub = dynamic_cast<TPodwarstwa*>(&Node)) return sub->Objects() != nullptr ? sub->Objects()->Count() : 0;
  std::int64_t n = 0;
  if (auto* group = dynamic_cast<TGrupaWarstw*>(&Node))
    for (int i = 0; i < group->GetCount(); ++i) n += CountObjects(*group->GetItem(i));
  return n;
}

// The pixels of Image other than Background.
inline std::int64_t DrawnPixels(const platform::TBitmap& Image, std::uint32_t Background) {
  std::int64_t n = 0;
  for (int y = 0; y < Image.Height(); ++y)
    for (int x = 0; x < Image.Width(); ++x)
      if (Image.Pixel(x, y) != Background) ++n;
  return n;
}

// A digest of every pixel of Image (FNV-1a over the pixels' values, row by
// row), cut to 48 bits so that a benchmark counter (a double) holds it
// exactly: two images with the same digest are, for a benchmark's purpose,
// the same image.
inline std::int64_t PixelDigest(const platform::TBitmap& Image) {
  std::uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < Image.Height(); ++y)
    for (int x = 0; x < Image.Width(); ++x) {
      h ^= Image.Pixel(x, y);
      h *= 1099511628211ull;
    }
  return static_cast<std::int64_t>(h & ((std::uint64_t{1} << 48) - 1));
}

}  // namespace benchcheck
