#include "platform/paint/metafilesave.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/paint/gdiimpl.h"

namespace platform {

namespace {

// The SVG file's own unit: a hundredth of a millimetre, so that the
// drawing's width and height in millimetres are the recording's exactly.
constexpr int kHundredthsPerInch = 2540;
// The resolution the toolkit takes for the screen's.
constexpr double kScreenDpi = 96.0;

bool Drawable(const TMetafile& picture) {
  return !picture.Recording() && picture.Width() > 0 && picture.Height() > 0 && picture.PhysicalWidth() > 0 &&
         picture.PhysicalHeight() > 0;
}

// Plays the recording over the whole of device (w by h of its units); false
// when the device cannot be painted on.
bool PlayOnto(const TMetafile& picture, QPaintDevice& device, QImage* image, TCanvasTarget target, int w, int h) {
  std::unique_ptr<TCanvas> canvas = MakeCanvas(&device, image, target, w, h);
  bool ok = false;
  {
    TPaintSession session(*canvas);
    if (QPainter* painter = session.Painter()) {
      // The toolkit plays a recording onto a device of another resolution
      // than the screen's enlarged by that resolution over the screen's;
      // the recording is meant to fill the device's units as they are.
      painter->scale(kScreenDpi / device.logicalDpiX(), kScreenDpi / device.logicalDpiY());
      ok = picture.PlayStretched(*canvas, TGdiRect{0, 0, w, h});
    }
  }
  EndCanvas(*canvas);
  return ok;
}

QByteArray SvgBytes(const TMetafile& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setResolution(kHundredthsPerInch);
  generator.setSize(QSize(picture.PhysicalWidth(), picture.PhysicalHeight()));
  generator.setViewBox(QRect(0, 0, picture.Width(), picture.Height()));
  if (!PlayOnto(picture, generator, nullptr, TCanvasTarget::Printer, picture.Width(), picture.Height())) return {};
  return bytes;
}

QByteArray PdfBytes(const TMetafile& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QPdfWriter writer(&buffer);
  writer.setCreator(QStringLiteral("Tolvika"));
  // The page is the recording's physical size; the device units are the
  // reference device's dots, so that thin lines stay as thin.
  const QSizeF mm(picture.PhysicalWidth() / 100.0, picture.PhysicalHeight() / 100.0);
  const double dotsPerMm = std::max(picture.ReferenceDotsPerMmX(), picture.ReferenceDotsPerMmY());
  writer.setResolution(std::clamp(static_cast<int>(std::lround(dotsPerMm * 25.4)), 72, 2400));
  writer.setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                   QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  if (!PlayOnto(picture, writer, nullptr, TCanvasTarget::Printer, writer.width(), writer.height())) return {};
  buffer.close();
  return bytes;
}

bool Fail(std::uint32_t code, std::string text, std::string& error) {
  error = std::move(text);
  SetLastError(code);
  return false;
}

}  // namespace

bool SaveMetafileToFile(const TMetafile& picture, const std::string& path, TPictureFileFormat format,
                        std::string& error) {
  EnsureApplication();
  error.clear();
  const std::string cannotWrite = "Nie można zapisać pliku \"" + path + "\": ";
  if (!Drawable(picture))
    return Fail(kErrorInvalidParameter, cannotWrite + "rysunek jest pusty", error);
  const QByteArray bytes = format == TPictureFileFormat::Svg ? SvgBytes(picture) : PdfBytes(picture);
  if (bytes.isEmpty()) return Fail(kErrorGeneralFailure, cannotWrite + "nie można narysować rysunku", error);

  std::string temp;
  if (MakeTempFile(FolderOfFile(path), "rys", temp) == 0) {
    const std::uint32_t code = LastError();
    return Fail(code, "Nie można utworzyć pliku \"" + path + "\": " + ErrorText(code), error);
  }
  File file;
  bool ok = file.Open(temp, FileAccess::Write, FileShare::Exclusive);
  if (ok) {
    const auto size = static_cast<std::size_t>(bytes.size());
    ok = file.WriteAt(0, bytes.constData(), size) == static_cast<std::int64_t>(size) && file.Flush();
  }
  std::uint32_t code = ok ? kErrorSuccess : LastError();
  // Closed before the rename whatever happened; a failed close is a failed write.
  if (file.IsOpen() && !file.Close() && ok) {
    ok = false;
    code = LastError();
  }
  if (ok && !RenameFile(temp, path)) {
    ok = false;
    code = LastError();
  }
  if (!ok) {
    DeleteFile(temp);
    return Fail(code, cannotWrite + ErrorText(code), error);
  }
  return true;
}

std::string MetafileToSvg(const TMetafile& picture) {
  EnsureApplication();
  if (!Drawable(picture)) return {};
  return SvgBytes(picture).toStdString();
}

std::string MetafileToPng(const TMetafile& picture) {
  EnsureApplication();
  if (!Drawable(picture)) return {};
  const double scale = std::min(1.0, static_cast<double>(kMaxPictureImageSide) /
                                         std::max(picture.Width(), picture.Height()));
  const int w = std::max(1, static_cast<int>(std::lround(picture.Width() * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(picture.Height() * scale)));
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (!PlayOnto(picture, image, &image, TCanvasTarget::Image, w, h)) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return bytes.toStdString();
}

}  // namespace platform
