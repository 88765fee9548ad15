/*
 * Turns drawing into print jobs or PDF files, and records drawing in memory to be played back. A
 * printer object keeps a device built lazily from its settings: the measuring methods share it,
 * and BeginDoc replaces it with the job's own, on which a canvas paints until EndDoc or Abort
 * drops both. The canvas pointer doubles as the job's state, as it does for a metafile's
 * recording, so SetSettings and the metafile's setters that could disturb running work refuse
 * while it is set. An empty printer name selects PDF output throughout. Failures leave a code in
 * LastError, and those of the job calls also a Polish text.
 */
#include "platform/paint/gdiprint.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimpl.h"
#include "platform/services/services.h"

namespace platform {

namespace {

// Cuts after the last slash or backslash, so "/tmp/a\b.pdf" gives "b.pdf"; a path that ends in a
// separator gives an empty name.
std::string FileNameOnly(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The queue's own word on taking jobs; true when the server does not say.
// Without the services module (which holds the print server's client
// library) false, with the reason.
bool QueueAcceptsJobs(const std::string& name, std::string& why) {
  const services::TServices* server = services::LoadServices(why);
  // The null test comes first, so that a failed load returns with the reason LoadServices gave.
  return server != nullptr && server->QueueAcceptsJobs(name, why);
}

// A PDF file is complete when it ends with its end-of-file marker.
bool PdfComplete(const std::string& path) {
  File f;
  if (!f.Open(path, FileAccess::Read, FileShare::DenyWrite)) return false;
  std::int64_t size = f.Size();
  // Keeps the offset below from going under zero: it is unsigned, and a 20-byte file would
  // otherwise be read from a huge position.
  if (size < 32) return false;
  char tail[32];
  // Reads the last 32 bytes, from offset 968 in a file of 1000; a short read counts as incomplete.
  if (f.ReadAt(static_cast<std::uint64_t>(size) - sizeof tail, tail, sizeof tail) !=
      static_cast<std::int64_t>(sizeof tail))
    return false;
  // Searched for in the whole tail, as a line break may follow the marker.
  return std::string_view(tail, sizeof tail).find("%%EOF") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> InstalledPrinters() {
  EnsureApplication();
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  return names;
}

std::string DefaultPrinterName() {
  EnsureApplication();
  return QPrinterInfo::defaultPrinterName().toStdString();
}

// Starts from the struct's own defaults and replaces only what the queue answers with a usable
// value. For an unknown name PrinterName stays empty, which the rest of the code takes as PDF
// output.
TPrinterSettings PrinterDefaults(const std::string& name) {
  EnsureApplication();
  TPrinterSettings s;
  if (name.empty()) return s;
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return s;
  QPrinter printer(info, QPrinter::HighResolution);
  s.PrinterName = name;
  s.OutputFile.clear();
  if (printer.resolution() > 0) s.Resolution = printer.resolution();
  QPageLayout layout = printer.pageLayout();
  // The page size is the upright one whatever the orientation: a landscape A4 gives 210 by 297
  // with Landscape set. Swapping the sides here would turn the page twice in MakeDevice.
  QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
  if (mm.width() > 0 && mm.height() > 0) {
    s.PaperWidthMm = mm.width();
    s.PaperHeightMm = mm.height();
  }
  s.Landscape = layout.orientation() == QPageLayout::Landscape;
  s.Copies = 1;
  return s;
}

struct TPrinter::Impl {
  // The device set up from the settings: measured between jobs, printed on
  // during one. Made anew after every job.
  std::unique_ptr<QPrinter> printer;
  // Non-null exactly while a job runs (Printing). Declared after the printer so that it is
  // destroyed first, since it paints on it.
  std::unique_ptr<TCanvas> canvas;
  // Empty for a printer's job and between jobs; while set, the file is this object's to rename or
  // delete.
  std::string tempFile;  // the PDF being written, renamed at the end
};

namespace {

std::unique_ptr<QPrinter> MakeDevice(const TPrinterSettings& s) {
  EnsureApplication();
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (s.PrinterName.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
  } else {
    printer->setPrinterName(QString::fromStdString(s.PrinterName));
  }
  printer->setResolution(s.Resolution);
  printer->setDocName(QString::fromStdString(s.Title));
  // Copies below 1 become 1 and, in the next statement, paper sides below 1 mm become 1 mm; the
  // stored settings keep the values as given.
  printer->setCopyCount(std::max(s.Copies, 1));
  QPageSize size(QSizeF(std::max(s.PaperWidthMm, 1.0), std::max(s.PaperHeightMm, 1.0)),
                 QPageSize::Millimeter);
  const auto orientation = s.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (s.PrinterName.empty()) {
    // A file has no edge the device cannot reach.
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0)));
  } else {
    // The printable area starts where the printer can reach: the job's
    // canvas has its origin there.
    printer->setFullPage(false);
    // Paper and orientation go in before the layout is read back, because the margins the device
    // needs can depend on them. Setting the margins to that minimum makes the paint rectangle the
    // whole reachable area, which PageWidth and PhysicalOffsetX report.
    printer->setPageSize(size);
    printer->setPageOrientation(orientation);
    QPageLayout layout = printer->pageLayout();
    printer->setPageMargins(layout.minimumMargins(), layout.units());
  }
  return printer;
}

}  // namespace

// Impl must exist before SetSettings runs, as that asks Printing. Going through it applies the
// resolution's limits from the start.
TPrinter::TPrinter(const TPrinterSettings& settings) : impl_(std::make_unique<Impl>()) {
  SetSettings(settings);
}

const std::string& TPrinter::Title() const { return settings_.Title; }

TPrinter::~TPrinter() {
  if (Printing()) Abort();
}

bool TPrinter::SetSettings(const TPrinterSettings& settings) {
  if (Printing()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  settings_ = settings;
  settings_.Resolution = std::clamp(settings.Resolution, 36, 2400);
  // Drops the device measured with the old settings; the next measure or job builds one from the
  // new.
  impl_->printer.reset();
  return true;
}

bool TPrinter::ResetToDefaults() {
  // PrinterDefaults knows no title and no file, so these are carried over by hand. While a job
  // runs SetSettings refuses the result and nothing changes.
  TPrinterSettings fresh = PrinterDefaults(settings_.PrinterName);
  fresh.Title = settings_.Title;
  // A PDF file keeps its name; a printer no longer installed gives way to one.
  if (settings_.PrinterName.empty()) fresh.OutputFile = settings_.OutputFile;
  return SetSettings(fresh);
}

// Only the file name from the settings counts as known; one asked for in BeginDoc is not shown.
std::string TPrinter::DisplayName() const {
  if (!settings_.PrinterName.empty()) return settings_.PrinterName;
  if (settings_.OutputFile.empty()) return "Plik PDF";
  return "Plik PDF " + FileNameOnly(settings_.OutputFile);
}

// Returns false, so that a caller can report and leave in one statement.
bool TPrinter::Fail(std::uint32_t code, std::string text) {
  errorText_ = std::move(text);
  SetLastError(code);
  return false;
}

// Settles the target first, then makes the device and its canvas. The canvas is stored only once
// painting has begun, so after a failed start Printing is still false and no temporary file is
// left.
bool TPrinter::BeginDoc() {
  // Tested before jobFile_ is cleared: the running job needs that name in EndDoc.
  if (Printing()) return Fail(kErrorInvalidParameter, "Drukowanie już trwa");
  errorText_.clear();
  EnsureApplication();
  std::string target;
  jobFile_.clear();
  if (settings_.PrinterName.empty()) {
    jobFile_ = settings_.OutputFile;
    if (jobFile_.empty()) {
      // Asked for this job only: a later printout must not replace the
      // file unasked.
      TSaveDialog dialog;
      dialog.SetTitle("Zapisz wydruk jako");
      dialog.SetFilter("Pliki PDF (*.pdf)|*.pdf");
      dialog.SetDefaultExt("pdf");
      dialog.SetFileName(askedFile_);
      dialog.SetOptions(ofOverwritePrompt | ofPathMustExist);
      if (!dialog.Execute() || dialog.FileName().empty())
        return Fail(kErrorCancelled, "Drukowanie anulowane");
      jobFile_ = dialog.FileName();
      // Kept only as the next dialog's suggestion; settings_.OutputFile stays empty, which is what
      // makes the next job ask again.
      askedFile_ = jobFile_;
    }
    // The file is written under a temporary name beside its own.
    std::string temp;
    // The same folder means the same file system, so the final rename need not copy the data.
    if (MakeTempFile(FolderOfFile(jobFile_), "wydruk", temp) == 0) {
      const std::uint32_t code = LastError();
      // ErrorText is qualified because the class's own ErrorText, which takes no argument, hides
      // the namespace's function here.
      return Fail(code, "Nie można utworzyć pliku \"" + jobFile_ + "\": " + platform::ErrorText(code));
    }
    impl_->tempFile = temp;
    target = jobFile_;
  } else {
    target = settings_.PrinterName;
    if (QPrinterInfo::printerInfo(QString::fromStdString(settings_.PrinterName)).isNull())
      return Fail(kErrorFileNotFound, "Drukarka \"" + target + "\" nie jest zainstalowana");
    std::string why;
    if (!QueueAcceptsJobs(settings_.PrinterName, why))
      return Fail(kErrorAccessDenied, "Drukarka \"" + target + "\" nie przyjmuje zadań" +
                                          (why.empty() ? std::string() : ": " + why));
  }
  impl_->printer = MakeDevice(settings_);
  // Must be set before MakeCanvas, which starts painting and so opens the output. A device made
  // just for measuring gets no file name.
  if (!impl_->tempFile.empty()) impl_->printer->setOutputFileName(QString::fromStdString(impl_->tempFile));
  auto canvas = MakeCanvas(impl_->printer.get(), nullptr, TCanvasTarget::Printer);
  // MakeCanvas returns a canvas even when painting could not start; a null painter is the sign of
  // that.
  if (TPaintSession(*canvas).Painter() == nullptr) {
    // The canvas goes before the printer it paints on.
    canvas.reset();
    impl_->printer.reset();
    if (!impl_->tempFile.empty()) {
      QFile::remove(QString::fromStdString(impl_->tempFile));
      impl_->tempFile.clear();
    }
    return Fail(kErrorGeneralFailure, "Nie można rozpocząć wydruku na \"" + target + "\"");
  }
  impl_->canvas = std::move(canvas);
  page_ = 1;
  return true;
}

bool TPrinter::Printing() const { return impl_->canvas != nullptr; }

TCanvas& TPrinter::Canvas() {
  if (!impl_->canvas) throw std::logic_error("TPrinter::Canvas outside a print job");
  return *impl_->canvas;
}

bool TPrinter::NewPage() {
  if (!Printing()) return Fail(kErrorInvalidHandle, "Drukowanie nie trwa");
  // Keeps other users of the canvas from drawing while the page changes.
  TCanvasLock lock(*impl_->canvas);
  // On failure the job goes on and the page number stays; the caller still has to call EndDoc or
  // Abort.
  if (!impl_->printer->newPage()) return Fail(kErrorGeneralFailure, "Nie można rozpocząć nowej strony wydruku");
  ++page_;
  return true;
}

bool TPrinter::EndDoc() {
  if (!Printing()) return Fail(kErrorInvalidHandle, "Drukowanie nie trwa");
  errorText_.clear();
  // Ending the painter makes the toolkit finish its output, so the file can be checked only after
  // this. The printer's state is read next, before the device is freed.
  EndCanvas(*impl_->canvas);
  const bool deviceOk = impl_->printer->printerState() != QPrinter::Error;
  impl_->canvas.reset();
  impl_->printer.reset();
  std::string temp = std::move(impl_->tempFile);
  // A moved-from string has no guaranteed content; clearing it makes sure that the next job does
  // not see an old temporary name.
  impl_->tempFile.clear();
  if (!temp.empty()) {
    // Only a complete file, flushed to disk, takes the file's name.
    const std::string& file = jobFile_;
    bool ok = deviceOk && PdfComplete(temp);
    // A failed device or a file without its end marker is reported as a full disk; a failure in
    // the steps below replaces this with its own code.
    std::uint32_t code = ok ? kErrorSuccess : kErrorDiskFull;
    if (ok) {
      File f;
      // The chain stops at the first failure, so LastError belongs to that step. The file is
      // closed before it is renamed.
      ok = f.Open(temp, FileAccess::ReadWrite, FileShare::DenyWrite) && f.Flush() && f.Close() &&
           RenameFile(temp, file);
      if (!ok) code = LastError();
    }
    if (!ok) {
      QFile::remove(QString::fromStdString(temp));
      return Fail(code, "Nie można zapisać pliku \"" + file + "\": " + platform::ErrorText(code));
    }
    return true;
  }
  // The toolkit hands the job to the print server as it ends and keeps the
  // server's answer to itself; the client library still holds it.
  if (!deviceOk)
    return Fail(kErrorGeneralFailure, "Drukarka \"" + settings_.PrinterName + "\" nie przyjęła wydruku");
  std::string why;
  const services::TServices* server = services::LoadServices(why);
  if (server == nullptr || server->LastRequestRefused(why)) {
    return Fail(kErrorGeneralFailure, "Drukarka \"" + settings_.PrinterName + "\" nie przyjęła wydruku" +
                                          (!why.empty() ? ": " + why : std::string()));
  }
  return true;
}

void TPrinter::Abort() {
  if (!Printing()) return;
  // Comes before the canvas is ended: ending the painter first would complete the job and send it
  // off.
  impl_->printer->abort();
  EndCanvas(*impl_->canvas);
  impl_->canvas.reset();
  impl_->printer.reset();
  // Removed only after the printer is freed, when the toolkit no longer writes to it. JobFile and
  // PageNumber keep the aborted job's values.
  if (!impl_->tempFile.empty()) QFile::remove(QString::fromStdString(impl_->tempFile));
  impl_->tempFile.clear();
}

namespace {

// The device of the next job, made when first measured.
QPrinter& Device(std::unique_ptr<QPrinter>& printer, const TPrinterSettings& s) {
  // During a job this is the job's own device, so measures match what is being printed. Const
  // methods can fill the pointer because it lives behind impl_.
  if (!printer) printer = MakeDevice(s);
  return *printer;
}

}  // namespace

int TPrinter::DpiX() const { return Device(impl_->printer, settings_).logicalDpiX(); }
int TPrinter::DpiY() const { return Device(impl_->printer, settings_).logicalDpiY(); }

// The layout already accounts for orientation. An upright A4 PDF at 600 dots per inch is about
// 4960 dots wide.
int TPrinter::PageWidth() const {
  QPrinter& p = Device(impl_->printer, settings_);
  return p.pageLayout().paintRectPixels(p.resolution()).width();
}

int TPrinter::PageHeight() const {
  QPrinter& p = Device(impl_->printer, settings_);
  return p.pageLayout().paintRectPixels(p.resolution()).height();
}

// The paint rectangle is given in paper coordinates, so its left side is the offset itself; a PDF,
// with zero margins, gives 0.
int TPrinter::PhysicalOffsetX() const {
  QPrinter& p = Device(impl_->printer, settings_);
  return p.pageLayout().paintRectPixels(p.resolution()).left();
}

int TPrinter::PhysicalOffsetY() const {
  QPrinter& p = Device(impl_->printer, settings_);
  return p.pageLayout().paintRectPixels(p.resolution()).top();
}

int TPrinter::PaperWidth() const {
  QPrinter& p = Device(impl_->printer, settings_);
  return p.pageLayout().fullRectPixels(p.resolution()).width();
}

int TPrinter::PaperHeight() const {
  QPrinter& p = Device(impl_->printer, settings_);
  return p.pageLayout().fullRectPixels(p.resolution()).height();
}

TGdiRect TPrinter::TextArea() const {
  QPrinter& p = Device(impl_->printer, settings_);
  const QRect paper = p.pageLayout().fullRectPixels(p.resolution());
  const QRect printable = p.pageLayout().paintRectPixels(p.resolution());
  // At 600 dots per inch this is 6.35 / 25.4 * 600 = 150 dots.
  const int edgeX = static_cast<int>(std::lround(kTextEdgeMm / 25.4 * p.logicalDpiX()));
  const int edgeY = static_cast<int>(std::lround(kTextEdgeMm / 25.4 * p.logicalDpiY()));
  // The clear edge in paper dots, then in the canvas's, inside the
  // printable area; a paper too small for it keeps the printable area.
  QRect clear = paper.adjusted(edgeX, edgeY, -edgeX, -edgeY).intersected(printable);
  if (clear.isEmpty()) clear = printable;
  // With a printable area starting 100 dots in and an edge of 150, the text starts at 50 on the
  // canvas; on a PDF it starts at 150.
  clear.translate(-printable.topLeft());
  // The right and bottom sides are exclusive, hence left plus width: QRect's right() is one less.
  return TGdiRect{clear.left(), clear.top(), clear.left() + clear.width(), clear.top() + clear.height()};
}

TPrinter& Printer() {
  // Never deleted, so no destructor runs at program exit. The system's default printer is read
  // once; a later change of it is not followed.
  static TPrinter* printer = new TPrinter(PrinterDefaults(DefaultPrinterName()));  // lives with the program
  return *printer;
}

// Named, not anonymous: a member of a class with linkage has this type.
namespace metafile_picture {

// A picture that reports the resolution of its reference device, so that
// what measures the recording canvas (its dots per inch, its size in
// millimetres) measures the device the recording is meant for.
class TReferencePicture : public QPicture {
 public:
  double DotsPerMmX = 10.0;
  double DotsPerMmY = 10.0;

 protected:
  // Painters and fonts ask the device through this. At 10 dots per millimetre it reports 254 dots
  // per inch, and a frame 1000 wide as 100 mm. The resolution is at least 1, since callers may
  // divide by it.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return std::max(1, static_cast<int>(std::lround(DotsPerMmX * 25.4)));
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return std::max(1, static_cast<int>(std::lround(DotsPerMmY * 25.4)));
      case PdmWidthMM:
        return static_cast<int>(std::lround(boundingRect().width() / DotsPerMmX));
      case PdmHeightMM:
        return static_cast<int>(std::lround(boundingRect().height() / DotsPerMmY));
      default:
        return QPicture::metric(m);
    }
  }
};

}  // namespace metafile_picture

using metafile_picture::TReferencePicture;

namespace {

// Hundredths of a millimetre of pixels at dotsPerMm, within the int range.
int Hundredths(int pixels, double dotsPerMm) {
  // 1000 pixels at 10 dots per millimetre give 10000. The product is a double, so it cannot
  // overflow an int, and it is clamped before the cast, which is undefined for values out of
  // range.
  const double v = std::round(pixels * 100.0 / dotsPerMm);
  return static_cast<int>(std::clamp(v, 0.0, 2147483647.0));
}

}  // namespace

struct TMetafile::Impl {
  TReferencePicture picture;
  // Declared after the picture so that it is destroyed before it.
  std::unique_ptr<TCanvas> canvas;
  // False from the first BeginRecording on, even if nothing is then drawn.
  bool empty = true;
};

TMetafile::TMetafile(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(std::max(width, 0)), height_(std::max(height, 0)) {
  FollowFrame();
}

TMetafile::~TMetafile() {
  if (impl_->canvas) EndCanvas(*impl_->canvas);
}

// Overwrites any size given to SetPhysicalSize, so that call must come after the frame and
// resolution are set.
void TMetafile::FollowFrame() {
  physicalWidth_ = Hundredths(width_, dotsPerMmX_);
  physicalHeight_ = Hundredths(height_, dotsPerMmY_);
}

// A finished recording is kept and not rescaled; only the frame that Play and PlayStretched
// measure by changes.
bool TMetafile::SetSize(int width, int height) {
  if (Recording()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  FollowFrame();
  return true;
}

void TMetafile::SetPhysicalSize(int width, int height) {
  physicalWidth_ = std::max(width, 0);
  physicalHeight_ = std::max(height, 0);
}

bool TMetafile::SetReferenceResolution(double dotsPerMmX, double dotsPerMmY) {
  const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
  // Both values are checked before either is stored, so a refused call changes nothing; the finite
  // test also rejects NaN.
  if (Recording() || !usable(dotsPerMmX) || !usable(dotsPerMmY)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  dotsPerMmX_ = dotsPerMmX;
  dotsPerMmY_ = dotsPerMmY;
  FollowFrame();
  return true;
}

TCanvas& TMetafile::BeginRecording() {
  EnsureApplication();
  // The old painter must end before its picture is replaced. A canvas reference from an earlier
  // BeginRecording is invalid after this.
  if (impl_->canvas) EndCanvas(*impl_->canvas);
  impl_->canvas.reset();
  // Assigns through the base class, replacing the recorded data alone; the resolution fields are
  // set next, before the canvas is made and can measure them.
  static_cast<QPicture&>(impl_->picture) = QPicture();
  impl_->picture.DotsPerMmX = dotsPerMmX_;
  impl_->picture.DotsPerMmY = dotsPerMmY_;
  // The canvas needs an area to draw on even for an empty frame.
  const int w = std::max(width_, 1);
  const int h = std::max(height_, 1);
  impl_->picture.setBoundingRect(QRect(0, 0, w, h));
  impl_->canvas = MakeCanvas(&impl_->picture, nullptr, TCanvasTarget::Metafile, w, h);
  impl_->empty = false;
  return *impl_->canvas;
}

void TMetafile::EndRecording() {
  if (!impl_->canvas) return;
  EndCanvas(*impl_->canvas);
  impl_->canvas.reset();
  // Whatever was drawn, the finished picture's bounds are the frame.
  impl_->picture.setBoundingRect(QRect(0, 0, std::max(width_, 1), std::max(height_, 1)));
}

bool TMetafile::Recording() const { return impl_->canvas != nullptr; }
bool TMetafile::Empty() const { return impl_->empty; }

// The rectangle has exactly the frame's size, so PlayStretched takes its unscaled path.
bool TMetafile::Play(TCanvas& dest, int x, int y) const {
  return PlayStretched(dest, {x, y, x + width_, y + height_});
}

bool TMetafile::PlayStretched(TCanvas& dest, const TGdiRect& r) const {
  if (Recording() || width_ <= 0 || height_ <= 0 || r.Width() <= 0 || r.Height() <= 0) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Locked before the session begins painting; the locals end in reverse order, so painting stops
  // before the lock is released.
  TCanvasLock lock(dest);
  TPaintSession session(dest);
  if (session.Painter() == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // Nothing recorded is a success, but only once the destination has proved drawable.
  if (impl_->empty) return true;
  QPainter& p = *session.Painter();
  p.save();
  // A 100 by 50 frame played into 200 by 100 is scaled by 2 about the rectangle's corner. Equal
  // sizes skip the scaling, which keeps the playback exact to the pixel.
  if (r.Width() != width_ || r.Height() != height_) {
    p.translate(r.Left, r.Top);
    p.scale(static_cast<double>(r.Width()) / width_, static_cast<double>(r.Height()) / height_);
    p.drawPicture(0, 0, impl_->picture);
  } else {
    p.drawPicture(r.Left, r.Top, impl_->picture);
  }
  // Gives the destination's painter back the transform it had before.
  p.restore();
  return true;
}

}  // namespace platform
