#include "platform/gui/desktop/clipboard.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/paint/metafilesave.h"

namespace platform {

namespace {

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
  if (svg.empty() || png.empty() || clipboard == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("image/svg+xml"), Bytes(svg));
  data->setData(QStringLiteral("image/png"), Bytes(png));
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

}  // namespace platform
