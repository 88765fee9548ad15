/*
 * Moves pictures between bitmaps and image files. Saving encodes the bitmap's QImage as PNG;
 * loading decodes to a QImage, converts it to 32-bit rows and copies those onto the canvas of a
 * new bitmap. Each failure path sets the same error code, so a caller cannot tell from it whether
 * a file was unreadable or too large.
 */
#include "platform/paint/imagefile.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include "platform/files/files.h"
#include "platform/paint/gdiimpl.h"

namespace platform {

bool SaveBitmapToFile(const TBitmap& bitmap, const std::string& fileName) {
  const QImage* image = BitmapImage(bitmap);
  if (image == nullptr || !image->save(QString::fromStdString(fileName), "PNG")) {
    SetLastError(kErrorGeneralFailure);
    return false;
  }
  return true;
}

std::unique_ptr<TBitmap> LoadBitmapFromFile(const std::string& fileName, int maxSide) {
  QImageReader reader(QString::fromStdString(fileName));
  const auto tooLarge = [maxSide](const QSize& size) {
    // A side equal to the limit passes: with maxSide 256, 256 by 10 is accepted and 257 by 10
    // refused.
    return maxSide > 0 && (size.width() > maxSide || size.height() > maxSide);
  };
  // A format that cannot tell its size before decoding is checked after it.
  if (tooLarge(reader.size())) {
    SetLastError(kErrorGeneralFailure);
    return nullptr;
  }
  QImage loaded;
  if (!reader.read(&loaded) || loaded.isNull() || tooLarge(loaded.size())) {
    SetLastError(kErrorGeneralFailure);
    return nullptr;
  }
  // 32-bit rows are blue, green, red, unused bytes: the layout of a
  // top-down 32-bit DIB.
  const QImage rows = loaded.convertToFormat(QImage::Format_RGB32);
  auto bitmap = std::make_unique<TBitmap>(rows.width(), rows.height());
  TDibInfo info;
  info.Width = rows.width();
  // The negative height marks the rows as top-down; a positive one would turn the picture upside
  // down.
  info.Height = -rows.height();
  info.BitCount = 32;
  const std::size_t size = static_cast<std::size_t>(rows.sizeInBytes());
  if (!bitmap->Canvas().StretchDIBits(0, 0, rows.width(), rows.height(), 0, 0, rows.width(),
                                      rows.height(), rows.constBits(), size, info)) {
    SetLastError(kErrorGeneralFailure);
    return nullptr;
  }
  return bitmap;
}

}  // namespace platform
