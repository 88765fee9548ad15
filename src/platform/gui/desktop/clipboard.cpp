/*
 * Moves text, pictures and raw MIME data between the program and Qt's clipboard, and reports its
 * changes. Every entry point first makes sure the application object exists, since QClipboard
 * works only with one, and then copes with a null clipboard: readers return an empty result, and
 * the picture writers set the last error and return false. ClipboardBitmap relies on
 * ClipboardHasBitmap for those checks. The writers prepare or check their data before touching the
 * clipboard, so a failure leaves the old content in place.
 */
#include "platform/gui/desktop/clipboard.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPainter>

#include <utility>

#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiimpl.h"
#include "platform/paint/metafilesave.h"

namespace platform {

namespace {

// The size is passed explicitly, so image data with zero bytes inside is copied whole.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

std::string ClipboardText() {
  EnsureApplication();
  QClipboard* clipboard = QApplication::clipboard();
  return clipboard != nullptr ? FromQ(clipboard->text()) : std::string();
}

void SetClipboardText(std::string_view text) {
  EnsureApplication();
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(ToQ(text));
}

bool SetClipboardPicture(const TMetafile& picture) {
  EnsureApplication();
  const std::string svg = MetafileToSvg(picture);
  const std::string png = MetafileToPng(picture);
  QClipboard* clipboard = QApplication::clipboard();
  // Both forms are needed: if either came out empty, nothing is offered.
  if (svg.empty() || png.empty() || clipboard == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("image/svg+xml"), Bytes(svg));
  data->setData(QStringLiteral("image/png"), Bytes(png));
  // The decoded image makes hasImage() true for this content, so ClipboardHasBitmap also sees a
  // picture copied here.
  data->setImageData(QImage::fromData(Bytes(png), "PNG"));
  clipboard->setMimeData(data.release());  // the clipboard takes it
  return true;
}

std::string ClipboardData(std::string_view mimeType) {
  EnsureApplication();
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (data == nullptr || !data->hasFormat(ToQ(mimeType))) return {};
  return data->data(ToQ(mimeType)).toStdString();
}

bool ClipboardHasBitmap() {
  EnsureApplication();
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  return data != nullptr && data->hasImage();
}

std::unique_ptr<TBitmap> ClipboardBitmap() {
  if (!ClipboardHasBitmap()) return nullptr;
  const QImage picture = QApplication::clipboard()->image();
  // hasImage() only says that a picture is offered; fetching it can still yield a null image.
  if (picture.isNull()) return nullptr;
  // The white ground shows through wherever the picture is transparent, because the painter blends
  // over it: a black pixel at half opacity ends up mid-grey, about 128 in each channel.
  auto bitmap = std::make_unique<TBitmap>(picture.width(), picture.height(), clWhite);
  QImage* image = const_cast<QImage*>(BitmapImage(*bitmap));
  // Painting needs an image of the full size; a bitmap that did not get it is given up, not
  // returned cropped.
  if (image->width() != picture.width() || image->height() != picture.height()) return nullptr;
  QPainter painter(image);
  painter.drawImage(0, 0, picture);
  return bitmap;
}

bool SetClipboardBitmap(const TBitmap& bitmap) {
  EnsureApplication();
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // A deep copy: the bitmap may change or go after this call.
  clipboard->setImage(BitmapImage(bitmap)->copy());
  return true;
}

struct TClipboardWatch::Impl {
  std::function<void()> changed;
  QMetaObject::Connection connection;
};

TClipboardWatch::TClipboardWatch(std::function<void()> Changed) : impl_(std::make_unique<Impl>()) {
  EnsureApplication();
  impl_->changed = std::move(Changed);
  if (QClipboard* clipboard = QApplication::clipboard()) {
    // The slot captures the Impl, not the watch. The Impl stays at one heap address until impl_ is
    // freed, and the destructor disconnects before that happens.
    Impl* impl = impl_.get();
    impl_->connection = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [impl] {
      // An exception of the callback goes to the application, not through
      // the toolkit.
      if (impl->changed) GuardCall(impl->changed);
    });
  }
}

TClipboardWatch::~TClipboardWatch() { QObject::disconnect(impl_->connection); }

}  // namespace platform
