/*
 * Keeps equally sized pictures as ARGB32 images and paints them by alpha. Bitmaps enter by being
 * cut to the list's size and having their masked pixels cleared, while SVG layers are painted
 * together on a transparent image. An index is a position in one vector that only grows, so
 * indexes already handed out stay valid. Refused input leaves the stored pictures as they were.
 */
#include "platform/paint/imagelist.h"

#include <algorithm>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/paint/gdiimpl.h"

namespace platform {

struct TImageList::Impl {
  std::vector<QImage> images;  // ARGB32, transparent pixels have alpha 0
};

namespace {

// A larger source is accepted, and a bitmap without an image counts as too small.
bool FitsList(const QImage* source, int width, int height) {
  return source != nullptr && source->width() >= width && source->height() >= height;
}

QImage Cut(const QImage& source, int width, int height) {
  return source.copy(0, 0, width, height).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Sizes below 1 become 1, so the pixel loops and cuts have at least one pixel.
TImageList::TImageList(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(std::max(1, width)), height_(std::max(1, height)) {}

TImageList::~TImageList() = default;

int TImageList::Count() const { return static_cast<int>(impl_->images.size()); }

bool TImageList::ReplaceMasked(int index, const TBitmap& image, TColor maskColor) {
  if (index < 0 || index >= Count()) return false;
  const QImage* source = BitmapImage(image);
  if (!FitsList(source, width_, height_)) return false;
  // The work is done on a separate copy that enters the slot only when finished.
  QImage cut = Cut(*source, width_, height_);
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<QRgb*>(cut.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      // The colour is compared in the source, and a match writes 0, which drops the colour along
      // with the alpha.
      if (PixelOf(*source, x, y) == maskColor) row[x] = 0;
    }
  }
  impl_->images[static_cast<size_t>(index)] = std::move(cut);
  return true;
}

bool TImageList::Replace(int index, const TBitmap& image, const TBitmap& mask) {
  if (index < 0 || index >= Count()) return false;
  const QImage* source = BitmapImage(image);
  const QImage* maskImage = BitmapImage(mask);
  if (!FitsList(source, width_, height_) || !FitsList(maskImage, width_, height_)) return false;
  QImage cut = Cut(*source, width_, height_);
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<QRgb*>(cut.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      // Only exact black keeps a pixel; a nearly black mask pixel such as 0x010101 already makes
      // it transparent.
      if (PixelOf(*maskImage, x, y) != clBlack) row[x] = 0;
    }
  }
  impl_->images[static_cast<size_t>(index)] = std::move(cut);
  return true;
}

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
  // An empty slot is appended first so that the index check in ReplaceMasked accepts it; a refusal
  // takes it away again and the count is unchanged.
  impl_->images.emplace_back();
  int index = Count() - 1;
  if (!ReplaceMasked(index, image, maskColor)) {
    impl_->images.pop_back();
    return -1;
  }
  return index;
}

int TImageList::Add(const TBitmap& image, const TBitmap& mask) {
  impl_->images.emplace_back();
  int index = Count() - 1;
  if (!Replace(index, image, mask)) {
    impl_->images.pop_back();
    return -1;
  }
  return index;
}

bool TImageList::Draw(TCanvas& canvas, int index, int x, int y) const {
  if (index < 0 || index >= Count()) return false;
  TPaintSession session(canvas);
  QPainter* painter = session.Painter();
  if (painter == nullptr) return false;
  painter->save();
  // Blending by alpha is what leaves the canvas visible under cleared pixels. The save and restore
  // around it keep the painter's earlier mode.
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawImage(x, y, impl_->images[static_cast<size_t>(index)]);
  painter->restore();
  return true;
}

TColor TImageList::Pixel(int index, int x, int y) const {
  if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= width_ || y >= height_) {
    // RGB leaves the top byte 0, so this value cannot be mistaken for a real colour, white
    // included.
    return 0xFFFFFFFFu;
  }
  QRgb p = impl_->images[static_cast<size_t>(index)].pixel(x, y);
  if (qAlpha(p) == 0) return 0xFFFFFFFFu;
  return RGB(static_cast<unsigned>(qRed(p)), static_cast<unsigned>(qGreen(p)),
             static_cast<unsigned>(qBlue(p)));
}

int TImageList::Alpha(int index, int x, int y) const {
  if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return qAlpha(impl_->images[static_cast<size_t>(index)].pixel(x, y));
}

const void* TImageList::NativeImage(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // Points into the vector, so adding an image may move the storage and leave the pointer
  // dangling.
  return &impl_->images[static_cast<size_t>(index)];
}

int TImageList::AddSvg(const std::vector<TSvgLayer>& layers) {
  QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is converted. Later layers paint over earlier
    // ones, and a failed layer returns before anything is appended.
    QPainter painter(&image);
    for (const TSvgLayer& layer : layers)
      if (!RenderSvg(painter, layer.Svg, layer.X, layer.Y, layer.Width, layer.Height, layer.Opacity)) return -1;
  }
  impl_->images.push_back(image.convertToFormat(QImage::Format_ARGB32));
  return Count() - 1;
}

}  // namespace platform
