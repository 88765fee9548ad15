#include "platform/paint/gdiimage.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/memory/largepages.h"
#include "platform/paint/gdiimpl.h"

namespace platform {

namespace {

QRgb ToRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

QImage NewImage(int width, int height, TColor fill) {
  QImage image = NewRgbImage(width, height);
  image.fill(ToRgb(fill));
  return image;
}

void FreeImageBlock(void* Block) { std::free(Block); }

}  // namespace

QImage NewRgbImage(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const std::size_t line = static_cast<std::size_t>(width) * 4;
  if (line > static_cast<std::size_t>(INT_MAX) || static_cast<std::size_t>(height) > SIZE_MAX / line ||
      line * static_cast<std::size_t>(height) < largepages::kAdviseFrom)
    return QImage(width, height, QImage::Format_RGB32);
  const std::size_t bytes = line * static_cast<std::size_t>(height);
  // At a large page's bound, so that every whole large page of the image
  // lies in it and only its last part takes small pages (from anywhere in
  // the heap, a block's two unaligned ends took up to a large page more of
  // them: some 500 page faults more for an image of a window's size). The
  // gap before the bound is not touched.
  void* block = nullptr;
  if (posix_memalign(&block, largepages::kLargePage, bytes) != 0) return QImage();
  largepages::AdviseInterior(block, bytes);
  // The image frees the block when its last copy goes.
  return QImage(static_cast<uchar*>(block), width, height, static_cast<qsizetype>(line), QImage::Format_RGB32,
                &FreeImageBlock, block);
}

TColor PixelOf(const QImage& image, int x, int y) {
  if (!image.valid(x, y)) return 0xFFFFFFFFu;
  QRgb c = image.pixel(x, y);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

struct TBitmap::Impl {
  QImage image;
  std::unique_ptr<TCanvas> canvas;
};

const QImage* BitmapImage(const TBitmap& bitmap) { return &bitmap.Internal().image; }

TBitmap::TBitmap(int width, int height, TColor fill) : impl_(std::make_unique<Impl>()) {
  impl_->image = NewImage(width, height, fill);
}

std::unique_ptr<TBitmap> BitmapFromData(const void* data, std::size_t size, TColor behind) {
  QImage picture;
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX) ||
      !picture.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size)) || picture.isNull())
    return nullptr;
  auto bitmap = std::make_unique<TBitmap>(picture.width(), picture.height(), behind);
  QPainter painter(&bitmap->Internal().image);
  painter.drawImage(0, 0, picture);
  return bitmap;
}

namespace {

// The row length a DIB row of Info takes, or 0 for a bit count that is no
// DIB's of 1, 8 or 24 bits, a side below 1, or rows that do not fit Bits.
std::size_t DibRowNeed(const TDibInfo& Info, std::size_t RowBytes, std::size_t Size) {
  if (Info.Width < 1 || Info.Height == 0 || Info.Height == INT_MIN) return 0;
  const std::size_t w = static_cast<std::size_t>(Info.Width);
  const std::size_t h = static_cast<std::size_t>(Info.Height < 0 ? -Info.Height : Info.Height);
  std::size_t need = 0;
  switch (Info.BitCount) {
    case 1: need = (w + 7) / 8; break;
    case 8: need = w; break;
    case 24: need = 3 * w; break;
    default: return 0;
  }
  if (Info.BitCount != 24 && Info.Palette.empty()) return 0;
  if (RowBytes < need || h > Size / RowBytes) return 0;
  return need;
}

// The stored row of picture row Y (from the top) of Info.
std::size_t StoredRow(const TDibInfo& Info, int Y) {
  return Info.Height > 0 ? static_cast<std::size_t>(Info.Height - 1 - Y) : static_cast<std::size_t>(Y);
}

}  // namespace

std::unique_ptr<TBitmap> BitmapFromDibRows(const TDibInfo& Info, std::size_t RowBytes,
                                           std::span<const std::uint8_t> Bits) {
  if (DibRowNeed(Info, RowBytes, Bits.size()) == 0) return nullptr;
  const int w = Info.Width;
  const int h = Info.Height < 0 ? -Info.Height : Info.Height;
  auto bitmap = std::make_unique<TBitmap>(w, h);
  QImage& image = bitmap->Internal().image;
  if (image.width() != w || image.height() != h) return nullptr;
  std::vector<QRgb> palette(Info.Palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = ToRgb(Info.Palette[i]);
  const auto colour = [&](std::size_t index) { return index < palette.size() ? palette[index] : qRgb(0, 0, 0); };
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = Bits.data() + StoredRow(Info, y) * RowBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      switch (Info.BitCount) {
        case 1: out[x] = colour((row[ux / 8] >> (7 - ux % 8)) & 1u); break;
        case 8: out[x] = colour(row[ux]); break;
        default: out[x] = qRgb(row[3 * ux + 2], row[3 * ux + 1], row[3 * ux]); break;
      }
    }
  }
  return bitmap;
}

bool BitmapToDibRows(const TBitmap& Bitmap, const TDibInfo& Info, std::size_t RowBytes,
                     std::span<std::uint8_t> Bits) {
  const QImage& image = *BitmapImage(Bitmap);
  const int w = image.width();
  const int h = image.height();
  if (DibRowNeed(Info, RowBytes, Bits.size()) == 0 || w > Info.Width ||
      h > (Info.Height < 0 ? -Info.Height : Info.Height)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Most pixels of a picture share a few colours: each colour is looked up
  // in the palette once.
  std::unordered_map<QRgb, std::uint8_t> nearest;
  const auto index = [&](QRgb c) {
    const auto found = nearest.find(c);
    if (found != nearest.end()) return found->second;
    const auto i = static_cast<std::uint8_t>(NearestPaletteIndex(Info.Palette, RGB(qRed(c), qGreen(c), qBlue(c))));
    nearest.emplace(c, i);
    return i;
  };
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = Bits.data() + StoredRow(Info, y) * RowBytes;
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      const QRgb c = in[x] & 0xFFFFFFu;
      switch (Info.BitCount) {
        case 1: {
          const auto bit = static_cast<std::uint8_t>(0x80u >> (ux % 8));
          row[ux / 8] = static_cast<std::uint8_t>(index(c) & 1u ? row[ux / 8] | bit : row[ux / 8] & ~bit);
          break;
        }
        case 8: row[ux] = index(c); break;
        default:
          row[3 * ux] = static_cast<std::uint8_t>(qBlue(c));
          row[3 * ux + 1] = static_cast<std::uint8_t>(qGreen(c));
          row[3 * ux + 2] = static_cast<std::uint8_t>(qRed(c));
          break;
      }
    }
  }
  return true;
}

TBitmap::~TBitmap() {
  if (impl_->canvas) EndCanvas(*impl_->canvas);
}

int TBitmap::Width() const { return impl_->image.width(); }
int TBitmap::Height() const { return impl_->image.height(); }

void TBitmap::SetSize(int width, int height, TColor fill) {
  QImage image = NewImage(width, height, fill);
  if (impl_->canvas) impl_->canvas->Lock();
  {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, impl_->image);
  }
  if (impl_->canvas) EndCanvas(*impl_->canvas);
  impl_->image = std::move(image);
  if (impl_->canvas) {
    RestartCanvas(*impl_->canvas, &impl_->image, &impl_->image);
    impl_->canvas->Unlock();
  }
}

TColor TBitmap::Pixel(int x, int y) const { return PixelOf(impl_->image, x, y); }

bool TBitmap::SameAs(const TBitmap& other) const {
  const QImage& a = impl_->image;
  const QImage& b = other.impl_->image;
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if ((ra[x] & 0xFFFFFFu) != (rb[x] & 0xFFFFFFu)) return false;
  }
  return true;
}

TCanvas& TBitmap::Canvas() {
  if (!impl_->canvas) {
    EnsureApplication();
    impl_->canvas = MakeCanvas(&impl_->image, &impl_->image, TCanvasTarget::Image);
  }
  return *impl_->canvas;
}

struct TBitmapRows::Impl {
  QImage image;  // the bitmap's pixels, not owned
  int top = 0;
  int height = 0;
  std::unique_ptr<TCanvas> canvas;
};

TBitmapRows::TBitmapRows(TBitmap& bitmap, int top, int height) : impl_(std::make_unique<Impl>()) {
  // The bitmap's own canvas paints from its creation on, so the pixels are
  // the bitmap's alone (not shared with a copy) before they are read here.
  TCanvas& own = bitmap.Canvas();
  TCanvasLock lock(own);
  QImage& image = bitmap.Internal().image;
  const int total = image.height();
  top = std::clamp(top, 0, total - 1);
  height = std::clamp(height, 1, total - top);
  // A device of the bitmap's whole size, so that figures are cut at its
  // edges as the bitmap's own canvas cuts them (the toolkit draws a line cut
  // at another edge on other pixels); the rows are the canvas's limit. The
  // constant view does not copy the pixels: the bitmap's canvas keeps
  // painting on them.
  auto* pixels = const_cast<uchar*>(image.constBits());
  impl_->image = QImage(pixels, image.width(), total, image.bytesPerLine(), image.format());
  impl_->top = top;
  impl_->height = height;
  impl_->canvas = MakeCanvas(&impl_->image, &impl_->image, TCanvasTarget::Image);
  LimitCanvasToRows(*impl_->canvas, top, height);
}

TBitmapRows::~TBitmapRows() {
  if (impl_->canvas) EndCanvas(*impl_->canvas);
}

int TBitmapRows::Top() const { return impl_->top; }
int TBitmapRows::Height() const { return impl_->height; }
TCanvas& TBitmapRows::Canvas() { return *impl_->canvas; }

struct TImageSurface::Impl {
  QImage image;
};

TImageSurface::TImageSurface(int width, int height, TColor fill) : impl_(std::make_unique<Impl>()) {
  Resize(width, height, fill);
}

TImageSurface::~TImageSurface() = default;

void TImageSurface::Resize(int width, int height, TColor fill) {
  if (width < 1 || height < 1) {
    impl_->image = QImage();
    return;
  }
  impl_->image = NewImage(width, height, fill);
}

int TImageSurface::SurfaceWidth() const { return impl_->image.width(); }
int TImageSurface::SurfaceHeight() const { return impl_->image.height(); }
void* TImageSurface::NativeImage() { return impl_->image.isNull() ? nullptr : &impl_->image; }
void TImageSurface::SurfaceChanged(int, int, int, int) { ++changes_; }

std::uint32_t TImageSurface::PixelAt(int x, int y) const {
  TColor c = PixelOf(impl_->image, x, y);
  return c == 0xFFFFFFFFu ? 0 : c;
}

struct TSurfaceCanvas::Impl {
  TPaintSurface* surface = nullptr;
  QImage spare{1, 1, QImage::Format_RGB32};  // while the surface has no size
  std::unique_ptr<TCanvas> canvas;
};

TSurfaceCanvas::TSurfaceCanvas(TPaintSurface& surface) : impl_(std::make_unique<Impl>()) {
  EnsureApplication();
  impl_->surface = &surface;
  Impl* impl = impl_.get();
  impl_->canvas = MakeSurfaceCanvas(
      [impl] {
        auto* image = static_cast<QImage*>(impl->surface->NativeImage());
        return image != nullptr ? image : &impl->spare;
      },
      // What a call drew is shown at once: figures drawn outside a paint
      // (the tools' inverted lines under the pointer) reach the screen
      // without waiting for the canvas to be released.
      [impl] {
        if (impl->surface->NativeImage() != nullptr) impl->surface->SurfaceChanged(0, 0, 0, 0);
      });
}

TSurfaceCanvas::~TSurfaceCanvas() { Update(); }

TCanvas& TSurfaceCanvas::Canvas() { return *impl_->canvas; }

void TSurfaceCanvas::Update() {
  if (impl_->surface->NativeImage() != nullptr) impl_->surface->SurfaceChanged(0, 0, 0, 0);
}

}  // namespace platform
