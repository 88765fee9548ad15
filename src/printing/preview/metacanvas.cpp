/*
 * Records a printout as one picture and sets up the world-to-pixel mapping it is drawn with. The
 * canvas and the page set-ups share one dimensions object: the canvas writes its scales and client
 * size, from which the set-ups work out origin, window and clip. Recalc has to come before
 * BeginMapPage, which starts from the window saved there. Buffered lines are flushed or dropped
 * before a recording ends, because ending it also unbinds the canvas they belong to.
 */
#include "printing/preview/metacanvas.h"

#include <algorithm>
#include <cmath>

#include "foundation/errors.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiprint.h"

namespace {

// A margin the preview never leaves at 0, in millimetres.
constexpr double kHairMargin = 0.2;
// The recording of a canvas without reference device: pixels a millimetre.
constexpr double kMetafileResolution = 10.0;
// What a printer's recording keeps of a coordinate.
constexpr std::int64_t kMinRecorded = -32768;
constexpr std::int64_t kMaxRecorded = 32767;

// Only an exact 0 is replaced; a margin of 0.1 stays 0.1.
double Hair(double Margin) { return Margin == 0.0 ? kHairMargin : Margin; }

double DotsPerMm(double Dpi) { return Dpi / 25.4; }

}  // namespace

// --- TMetafileWindowDim ---

bool TMetafileWindowDim::Recalc(const TRealRect& R) {
  TPrintWindowDimImp::Recalc(R);
  // Both page set-ups overwrite X1 to Y2, so without this copy a map page would start from an
  // already grown window or from the frame's.
  FSaved = R;
  return true;
}

void TMetafileWindowDim::SetMargins(double Top, double Left, double Bottom, double Right) {
  TPrintWindowDimImp::SetMargins(Hair(Top), Hair(Left), Hair(Bottom), Hair(Right));
}

void TMetafileWindowDim::BeginMapPage(const TPageOffset&, platform::TCanvas* Dc) {
  WorldOrigin = ReferencePoint;
  X1 = FSaved.Left;
  Y1 = FSaved.Top;
  X2 = FSaved.Right;
  Y2 = FSaved.Bottom;
  SetDivisorMode(true);
  SetRotatedFlag(true);
  if (Rotated()) {
    // The window about the origin, grown to cover the area turned.
    const double dX = std::fabs(X2 - X1);
    const double dY = std::fabs(Y2 - Y1);
    const double r = DiagonalRatio(dX, dY);
    // A ratio that is not finite leaves the saved window as it is. With dX = 200, dY = 100 and a
    // ratio of 1.5, the window becomes 300 by 150 about WorldOrigin.
    if (std::isfinite(r)) {
      X1 = WorldOrigin.X - dX * r / 2;
      X2 = WorldOrigin.X + dX * r / 2;
      Y1 = WorldOrigin.Y - dY * r / 2;
      Y2 = WorldOrigin.Y + dY * r / 2;
    }
  }

  // Taken as 64-bit so that the sums below cannot overflow before they are saturated.
  const std::int64_t W = Width;
  const std::int64_t H = Height;
  const std::int64_t aw = AreaWidth;
  const std::int64_t ah = AreaHeight;
  const std::int64_t left = MarginLeft;
  const std::int64_t top = MarginTop;
  // ReferencePoint lands in the middle of the area: 2000 pixels wide with a left margin of 20
  // gives 1020.
  DeviceOriginX = SaturateInt32(aw / 2 + left);
  DeviceOriginY = SaturateInt32(ah / 2 + top);

  std::int64_t r1[4] = {0, 0, aw + left, ah + top};
  std::int64_t r2[4] = {left, top, W - MarginRight, H - MarginBottom};
  SelectPageClip(r1, r2, Dc);
}

void TMetafileWindowDim::BeginFramePage(const TPageOffset&, int Anchor, platform::TCanvas* Dc) {
  WorldOrigin = TRealPoint{0.0, 0.0};
  SetDivisorMode(false);
  SetRotatedFlag(false);
  const TPoint a = PageAnchor(Anchor);
  // a.X counts half widths: for an area of 2000 and a margin of 20, 0 gives 20, 1 gives 1020 and 2
  // gives 2020.
  DeviceOriginX = SaturateInt32(a.X * static_cast<std::int64_t>(AreaWidth) / 2 + MarginLeft);
  DeviceOriginY = SaturateInt32(a.Y * static_cast<std::int64_t>(AreaHeight) / 2 + MarginTop);
  // Mirroring swaps the left and right device edges, so X1 then comes from the right one.
  const TPoint c1 = IsMirrored() ? TPoint{Width, Height} : TPoint{0, Height};
  const TPoint c2 = IsMirrored() ? TPoint{0, 0} : TPoint{Width, 0};
  // The conversion depends on the modes and the origin set above, so it must stay after them.
  const TRealPoint w1 = DeviceToWorldPt(c1);
  const TRealPoint w2 = DeviceToWorldPt(c2);
  X1 = w1.X;
  Y1 = w1.Y;
  X2 = w2.X;
  Y2 = w2.Y;
  SelectClip(TRect{0, 0, Width, Height}, Dc);
}

// --- TSkrMetafileWindowDim ---

TPoint TSkrMetafileWindowDim::WorldToDevicePt(const TRealPoint& P) const { return TurnedWorldToDevicePt(P); }

// BeginFramePage gets here through the virtual call, so a turned view's frame window uses the
// turned conversion too.
TRealPoint TSkrMetafileWindowDim::DeviceToWorldPt(const TPoint& D) const { return TurnedDeviceToWorldPt(D); }

// --- TMetafileRealCanvas ---

TMetafileRealCanvas::TMetafileRealCanvas(TMetafileWindowDim& Dims, TKonfiguracja& Konfiguracja)
    : TPrintRealcanvas(Dims, Konfiguracja, nullptr),
      metaDims_(Dims),
      metafile_(std::make_unique<platform::TMetafile>(0, 0)) {
  SetupDevice();
}

TMetafileRealCanvas::TMetafileRealCanvas(TMetafileWindowDim& Dims, TKonfiguracja& Konfiguracja,
                                         double RefDotsPerMmX, double RefDotsPerMmY)
    : TPrintRealcanvas(Dims, Konfiguracja, nullptr),
      metaDims_(Dims),
      metafile_(std::make_unique<platform::TMetafile>(0, 0)) {
  // An unusable reference leaves the metafile at its own resolution.
  metafile_->SetReferenceResolution(RefDotsPerMmX, RefDotsPerMmY);
}

TMetafileRealCanvas::~TMetafileRealCanvas() {
  // Must run while metafile_ still exists: the base's destructor comes after the metafile is freed
  // and must not find its canvas bound.
  ClearLines();
  StopRecording();
}

bool TMetafileRealCanvas::Recording() const { return metafile_->Recording(); }

void TMetafileRealCanvas::SetupDevice() {
  metaDims_.SetDivisorMode(true);
  metaDims_.SetScales(kMetafileResolution, kMetafileResolution);
}

void TMetafileRealCanvas::StartRecording(std::int64_t Width, std::int64_t Height) {
  StopRecording();
  const std::int32_t w = SaturateInt32(Width);
  const std::int32_t h = SaturateInt32(Height);
  metafile_->SetSize(w, h);
  metaDims_.Width = w;
  metaDims_.Height = h;
  BindCanvas(&metafile_->BeginRecording());
}

void TMetafileRealCanvas::StopRecording() {
  // Makes a second call harmless, such as the destructor's after EndDocument.
  if (!metafile_->Recording()) return;
  // The canvas must not keep the recording canvas the metafile frees.
  BindCanvas(nullptr);
  metafile_->EndRecording();
}

void TMetafileRealCanvas::BeginDocument() {
  const TPrintExtent total = metaDims_.GetTotalExtent();
  // The physical size: the extent in millimetres of paper.
  metaDims_.SetDivisorMode(false);
  // Divisor mode stays off after this; each page set-up chooses its own.
  const TRealPoint mm = metaDims_.DeviceToWorldSize(
      TPoint{SaturateInt32(total.Width), SaturateInt32(total.Height)});
  StartRecording(total.Width, total.Height);
  // Hundredths of a millimetre: 210 mm becomes 21000. The clamp keeps the cast within int.
  metafile_->SetPhysicalSize(static_cast<int>(std::clamp(std::round(mm.Y * 100.0), 0.0, 2147483647.0)),
                             static_cast<int>(std::clamp(std::round(mm.X * 100.0), 0.0, 2147483647.0)));
}

void TMetafileRealCanvas::EndDocument() {
  // Flushed first, while the recording canvas is still bound; later the lines would miss the
  // picture.
  FlushLines();
  StopRecording();
  if (metafile_->Width() <= 0 || metafile_->Height() <= 0)
    throw EDrawError("Metafile width or height =0");
}

void TMetafileRealCanvas::AbortDocument() {
  ClearLines();
  StopRecording();
}

void TMetafileRealCanvas::NewPage() {}

std::unique_ptr<platform::TMetafile> TMetafileRealCanvas::DetachMetafile() {
  FlushLines();
  StopRecording();
  // Built before the old metafile is given up, so its reference can be copied and metafile_ is
  // never left null.
  auto fresh = std::make_unique<platform::TMetafile>(0, 0);
  fresh->SetReferenceResolution(metafile_->ReferenceDotsPerMmX(), metafile_->ReferenceDotsPerMmY());
  std::unique_ptr<platform::TMetafile> detached = std::move(metafile_);
  metafile_ = std::move(fresh);
  return detached;
}

// --- TPreviewRealCanvas ---

TPreviewRealCanvas::TPreviewRealCanvas(TMetafileWindowDim& Dims, const TPrinterGeometry& Reference,
                                       TKonfiguracja& Konfiguracja)
    : TMetafileRealCanvas(Dims, Konfiguracja, DotsPerMm(Reference.DpiX), DotsPerMm(Reference.DpiY)),
      reference_(Reference) {
  // The base's constructor cannot reach this override, so the scales are set here.
  SetupDevice();
}

void TPreviewRealCanvas::SetupDevice() {
  MetaDims().SetDivisorMode(true);
  // Read back from the metafile, not from reference_, so the scales match the resolution it really
  // took.
  MetaDims().SetScales(Metafile().ReferenceDotsPerMmY(), Metafile().ReferenceDotsPerMmX());
}

void TPreviewRealCanvas::BeginDocument() {
  const TPrintExtent total = MetaDims().GetTotalExtent();
  const auto outside = [](std::int64_t V) { return V < kMinRecorded || V > kMaxRecorded; };
  // Thrown before StartRecording, so nothing is resized. At 600 dpi, about 23.6 pixels a
  // millimetre, the limit is near 1387 mm.
  if (outside(total.Width) || outside(total.Height)) throw EBeginDocError("Zaduży obszar");
  StartRecording(total.Width, total.Height);
}
