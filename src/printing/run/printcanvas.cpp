/*
 * Draws on a printer's pages, cutting lines to the page window, an optional region and the text
 * outlines, and keeping pen widths in device pixels. Until BeginDocument binds the printer's
 * canvas, and again once the document has ended, output goes to a small scratch bitmap. PrintFlags
 * holds the options of the job, while State holds what is in force for the next line. Lines are
 * buffered, so a change of canvas or page flushes them first, except that an abort throws them
 * away. Within a document, BeginHandleOutput opens the map part of a page and EndHandleOutput
 * turns to its frame.
 */
#include "printing/run/printcanvas.h"

#include <cmath>
#include <string>

#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/geometry/rounding.h"
#include "foundation/settings/settings.h"
#include "platform/files/files.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "printing/run/occlusion.h"

namespace {

// The second typeface: stroke texts print in it.
constexpr std::uint8_t kPrintKroj = 2;
constexpr int kPenWidthCount = 3;

// Why the printer's last call failed, for the user: the printer's own text
// names the file or the queue; the system's text of the last error else.
std::string PlatformText(const platform::TPrinter& Printer) {
  return !Printer.ErrorText().empty() ? Printer.ErrorText() : platform::ErrorText(platform::LastError());
}

}  // namespace

// --- TPrintPenI ---

void TPrintPenI::SetColor(std::uint32_t C) {
  // A ForcedColor of -1 means no override; other values win over the colour asked for.
  TPenI::SetColor(ForcedColor != -1 ? static_cast<std::uint32_t>(ForcedColor) : C);
}

void TPrintPenI::SetWidthByIndex(int I) {
  if (I < 0 || I >= kPenWidthCount) {
    SetWidth(1);
    return;
  }
  SetWidth(Widths[static_cast<std::size_t>(I)]);
}

// Only stores the width; the pen itself changes when SetWidthByIndex next selects this index.
void TPrintPenI::SetIndexedWidth(int I, int W) {
  if (I < 0 || I >= kPenWidthCount) return;
  Widths[static_cast<std::size_t>(I)] = W;
}

// --- Drawing parameters ---

std::uint8_t TPrintDrawParams::GetKroj() const { return kPrintKroj; }
std::uint8_t TPrintSkrDrawParams::GetKroj() const { return kPrintKroj; }

// --- TPrintRealcanvas ---

TPrintScratch::TPrintScratch() : Scratch(std::make_unique<platform::TBitmap>(8, 8)) {}
TPrintScratch::~TPrintScratch() = default;

TPrintRealcanvas::TPrintRealcanvas(TPrintWindowDimImp& Dims, TKonfiguracja& Konfiguracja,
                                   platform::TPrinter* Printer)
    : TDefRealCanvas(&Scratch->Canvas(), Konfiguracja, &Dims), dims_(Dims), printer_(Printer) {
  // PrintPen casts Pen to TPrintPenI, so this state has to be in place before a print colour is
  // set. The base constructor cannot install it, because this class's overrides are not yet in
  // effect there.
  ReplacePenState(CreatePenState());
  dims_.SetScaleDivisor(static_cast<float>(TDefRealCanvas::GetCfgScale()));
  SetupDevice();
}

TPrintRealcanvas::~TPrintRealcanvas() {
  // A job left running is ended by its printer; the lock goes with it.
  if (canvasLocked_ && Canvas != nullptr) Canvas->Unlock();
}

std::uint8_t TPrintRealcanvas::GetKroj() const { return kPrintKroj; }

double TPrintRealcanvas::GetCfgScale() const {
  return dims_.GetDivisorMode() ? TDefRealCanvas::GetCfgScale() : 1.0;
}

bool TPrintRealcanvas::IsPrinting() const { return true; }

bool TPrintRealcanvas::IsMirrored() const { return dims_.IsMirrored(); }

void TPrintRealcanvas::Arc(const TRealEnds& Ends, const TRealPoint& Centre, double R) {
  if (!IsMirrored()) {
    TDefRealCanvas::Arc(Ends, Centre, R);
    return;
  }
  // Segments go through the mirrored conversion, so the arc keeps its
  // centre and runs the other way on paper; the device's own arc would run
  // its usual way between the mirrored ends.
  if (!CircleShows(Centre, R)) return;
  const TArcAngles angles = ArcAngles(Ends, Centre);
  ArcSegments(Centre, R, angles.Start, angles.Sweep);
}

TFixedMatrix TPrintRealcanvas::GetTextDeviceTransform(const TVectorChar& Strokes,
                                                      const TRealPoint& Origin, float Angle) {
  TFixedMatrix m = TDefRealCanvas::GetTextDeviceTransform(Strokes, Origin, Angle);
  if (!IsMirrored()) return m;
  const std::int64_t dx = Device(Origin).X;
  // Replaces the sum A*x + B*y + C by 512 * dx minus that sum, which mirrors it. With dx = 10, a C
  // of 5000 becomes 120. The product is formed in 64 bits, as 512 * dx leaves the 32-bit range
  // from dx = 4194304 on.
  m.A = -m.A;
  m.B = -m.B;
  m.C = SaturateInt32(512 * dx - static_cast<std::int64_t>(m.C));
  return m;
}

void TPrintRealcanvas::DrawTextOriginMark(const TRealPoint&) {}
void TPrintRealcanvas::DrawLineEndMark(const TPoint&) {}

std::unique_ptr<TPenI> TPrintRealcanvas::CreatePenState() {
  const platform::TPen pen = Canvas != nullptr ? Canvas->Pen() : platform::TPen{};
  return std::make_unique<TPrintPenI>(pen.Mode, pen.Color, pen.Style, pen.Width, [] { return true; });
}

bool TPrintRealcanvas::SetThickEmulation(bool) {
  State &= static_cast<std::uint16_t>(~csThickEmulation);
  return false;
}

bool TPrintRealcanvas::PointInOutputArea(const TRealPoint& P) {
  return region_ == nullptr || region_->ContainsPoint(P);
}

void TPrintRealcanvas::DrawPiece(const TRealPoint& A, const TRealPoint& B) {
  // The list is tested as well as the flag, because PrepareOcclusion can drop it while csOcclusion
  // is still set from an earlier sublayer.
  const TRealEnds seg{A, B};
  if ((State & csOcclusion) != 0 && occluders_ != nullptr)
    occluders_->DrawClippedLine(seg, *this);
  else
    LineOrDot(seg);
}

void TPrintRealcanvas::Line(double X1, double Y1, double X2, double Y2) {
  const bool restricted = (State & csOutputRestricted) != 0 && region_ != nullptr;
  const bool occluded = (State & csOcclusion) != 0 && occluders_ != nullptr;
  // Strokes of a symbol take the base path uncut: DrawSymbol has already accepted or refused the
  // symbol as a whole by its point P.
  if ((State & csDrawingSymbol) != 0 || (!restricted && !occluded)) {
    TDefRealCanvas::Line(X1, Y1, X2, Y2);
    return;
  }
  TestAbort();
  TRealPoint a{X1, Y1};
  TRealPoint b{X2, Y2};
  const TWindowDim& dims = *Dims();
  if (!ClipRealSegment(a, b, TRealRect{dims.X1, dims.Y1, dims.X2, dims.Y2})) return;
  if (!restricted) {
    DrawPiece(a, b);
    return;
  }
  const std::unique_ptr<TRealPointsList> pieces = region_->ClipSegment(a, b);
  if (pieces == nullptr || pieces->Count() < 2) return;
  // The points come in pairs, one pair for each piece to draw: four points draw 0-1 and 2-3 and
  // leave the gap 1-2 blank. An odd last point is ignored.
  for (std::int32_t i = 0; i + 1 < pieces->Count(); i += 2) DrawPiece(pieces->GetPoint(i), pieces->GetPoint(i + 1));
}

void TPrintRealcanvas::VectorTextOut(std::string_view Text, std::uint8_t Mode, const TRealPoint& Origin,
                                     float Angle, const TRealPoint& ConnectTo) {
  // A text is printed whole or not at all, decided by its origin alone, so one that starts inside
  // may reach past the region.
  if ((State & csOutputRestricted) != 0 && !PointInOutputArea(Origin)) return;
  TDefRealCanvas::VectorTextOut(Text, Mode, Origin, Angle, ConnectTo);
}

void TPrintRealcanvas::VectorFractionOut(const TRealPoint& Origin, std::string_view Upper,
                                         std::string_view Lower, float Angle, std::uint8_t Mode,
                                         const TRealPoint& ConnectTo) {
  if ((State & csOutputRestricted) != 0 && !PointInOutputArea(Origin)) return;
  TDefRealCanvas::VectorFractionOut(Origin, Upper, Lower, Angle, Mode, ConnectTo);
}

void TPrintRealcanvas::DrawSymbol(TObject* Symbol, const TRealPoint& P, double Angle) {
  if ((State & csOutputRestricted) != 0 && !PointInOutputArea(P)) return;
  TDefRealCanvas::DrawSymbol(Symbol, P, Angle);
}

std::unique_ptr<TDrawParams> TPrintRealcanvas::CreateDrawParams() {
  std::unique_ptr<TDrawParams> params;
  if (dims_.Rotated())
    params = std::make_unique<TPrintSkrDrawParams>(nullptr, nullptr);
  else
    params = std::make_unique<TPrintDrawParams>(nullptr, nullptr);
  params->Assign(*this);
  params->ScaleAnchors = ScaleAnchors;
  return params;
}

void TPrintRealcanvas::SetPrintPenWidths(const std::array<float, 3>& W) {
  // A pen has one width, so the mean of both scales is used. With both at 10, a divisor of 2 and a
  // width of 0.25, the pen gets 0.25 * 2 * 10 = 5 pixels.
  const double scale = (dims_.ScaleX + dims_.ScaleY) / 2;
  for (int i = 0; i < kPenWidthCount; ++i) {
    double v = W[static_cast<std::size_t>(i)];
    if (dims_.GetDivisorMode()) v *= dims_.GetScaleDivisor();
    // The limits are tested before the cast, because converting NaN or a value beyond the int32
    // range is undefined; the comparisons are negated so that NaN falls into the first branch.
    const double pixels = v * scale;
    std::int32_t width;
    if (!(pixels > 0.0))  // negative, zero and NaN
      width = 0;
    else if (!(pixels < kMaxPrintPenWidth))  // infinite too
      width = kMaxPrintPenWidth;
    else
      width = static_cast<std::int32_t>(Round(pixels));
    Pen->SetIndexedWidth(i, width);
  }
}

void TPrintRealcanvas::SelectPrintPen(int I) { Pen->SetWidthByIndex(I); }

TPrintPenI& TPrintRealcanvas::PrintPen() const { return static_cast<TPrintPenI&>(*Pen); }

void TPrintRealcanvas::SetPrintColor(std::uint32_t Colour) {
  TPrintPenI& pen = PrintPen();
  // Monochrome wins over print colours. ForcedColor is set before SetColor, which consults it. A
  // colour of 0xFFFFFFFF would read as -1, the mark for no override, but the sign test below turns
  // it into 0.
  if (GetMonochrome()) {
    pen.ForcedColor = 0;
    pen.SetColor(0);
  } else if (GetPrintColors()) {
    // The stored word is a signed colour: negative (none given) prints black.
    pen.ForcedColor = static_cast<std::int32_t>(Colour) < 0 ? 0 : Colour;
    pen.SetColor(Colour);
  } else {
    pen.ForcedColor = -1;
  }
}

void TPrintRealcanvas::PrepareOcclusion(TObject* Root) {
  if ((PrintFlags & pfOcclusion) == 0) {
    occluders_.reset();
    return;
  }
  occluders_ = std::make_unique<TTextBoundsList>(CreateDrawParams());
  occluders_->Collect(Root);
}

void TPrintRealcanvas::UpdateOcclusion(TObject* Sublayer) {
  bool applies = false;
  if ((PrintFlags & pfOcclusion) != 0 && occluders_ != nullptr) {
    occluders_->SelectSublayer(Sublayer);
    // The answer is kept in the csOcclusion bit, so Line need not ask the groups again for every
    // segment; it therefore has to be renewed for each sublayer.
    applies = !occluders_->NothingApplies();
  }
  if (applies)
    State |= csOcclusion;
  else
    State &= static_cast<std::uint16_t>(~csOcclusion);
}

void TPrintRealcanvas::SetupDevice() {}

void TPrintRealcanvas::BindCanvas(platform::TCanvas* C) {
  // Buffered lines are flushed while the old canvas is still bound; after SetCanvas they would
  // land on the new one.
  FlushLines();
  platform::TCanvas* target = C != nullptr ? C : &Scratch->Canvas();
  SetCanvas(target);
  {
    platform::TCanvasLock lock(*target);
    platform::TBrush brush = target->Brush();
    brush.Style = platform::bsClear;
    target->SetBrush(brush);
  }
  ApplyPen();
}

void TPrintRealcanvas::BeginDocument() {
  if (printer_ == nullptr) throw EPrintError("Brak drukarki dla wydruku");
  if (!printer_->BeginDoc()) throw EPrintError("Nie można rozpocząć wydruku: " + PlatformText(*printer_));
  BindCanvas(&printer_->Canvas());
  Canvas->Lock();
  canvasLocked_ = true;
}

void TPrintRealcanvas::EndDocument() {
  if (printer_ == nullptr) throw EPrintError("Brak drukarki dla wydruku");
  FlushLines();
  // Unlocking has to come before BindCanvas, which replaces the canvas the lock was taken on. The
  // scratch canvas is back in use even if EndDoc fails.
  if (canvasLocked_) {
    Canvas->Unlock();
    canvasLocked_ = false;
  }
  BindCanvas(nullptr);
  if (!printer_->EndDoc()) throw EPrintError("Nie można zakończyć wydruku: " + PlatformText(*printer_));
}

void TPrintRealcanvas::AbortDocument() {
  // Buffered lines are discarded first, since BindCanvas would otherwise flush them to the page
  // being abandoned.
  ClearLines();
  if (canvasLocked_) {
    Canvas->Unlock();
    canvasLocked_ = false;
  }
  BindCanvas(nullptr);
  if (printer_ != nullptr) printer_->Abort();
}

void TPrintRealcanvas::NewPage() {
  if (printer_ == nullptr) throw EPrintError("Brak drukarki dla wydruku");
  // What is buffered belongs to the page that ends.
  FlushLines();
  if (!printer_->NewPage()) throw EPrintError("Nie można rozpocząć nowej strony wydruku: " + PlatformText(*printer_));
}

void TPrintRealcanvas::SetPrintColors(bool On) {
  if (On)
    PrintFlags |= pfPrintColors;
  else
    PrintFlags &= static_cast<std::uint8_t>(~pfPrintColors);
}

void TPrintRealcanvas::SetMonochrome(bool On) {
  if (On)
    PrintFlags |= pfMonochrome;
  else
    PrintFlags &= static_cast<std::uint8_t>(~pfMonochrome);
}

void TPrintRealcanvas::SetNoOcclusion(bool Off) {
  if (Off)
    PrintFlags &= static_cast<std::uint8_t>(~pfOcclusion);
  else
    PrintFlags |= pfOcclusion;
}

void TPrintRealcanvas::SetClipRegion(const TRealPolygon* Region) {
  // Only the pointer is kept, so the polygon must outlive its use here. Fewer than three points
  // enclose no area and lift the restriction.
  region_ = Region;
  constexpr std::uint16_t bits = csOutputRestricted | csOutputRestrictable;
  if (Region != nullptr && Region->Count() >= 3)
    State |= bits;
  else
    State &= static_cast<std::uint16_t>(~bits);
}

void TPrintRealcanvas::SetArcsAsSegments(bool On) {
  if (On)
    State |= csPrintOption;
  else
    State &= static_cast<std::uint16_t>(~csPrintOption);
}

double TPrintRealcanvas::GetPrintScale() const {
  return dims_.GetDivisorMode() ? dims_.GetScaleDivisor() : 1.0;
}

void TPrintRealcanvas::SetPrintScale(double Value) { dims_.SetScaleDivisor(static_cast<float>(Value)); }

void TPrintRealcanvas::SetReferencePoint(const TRealPoint& P) { dims_.ReferencePoint = P; }

void TPrintRealcanvas::BeginHandleOutput(const TPageOffset& Page) {
  FlushLines();
  dims_.BeginMapPage(Page, Canvas);
  // csOutputRestrictable records that a usable region is set, so the restriction that
  // EndHandleOutput lifted for the frame comes back for the next map page.
  if ((State & csOutputRestrictable) != 0) State |= csOutputRestricted;
}

void TPrintRealcanvas::EndHandleOutput(const TPageOffset& Page, int Anchor) {
  // The map's lines are drawn under the map's clip before the frame's.
  FlushLines();
  dims_.BeginFramePage(Page, Anchor, Canvas);
  State &= static_cast<std::uint16_t>(~csOutputRestricted);
}

void TPrintRealcanvas::ResetPenWidths() {
  // With a Size of 2 the first width is 0.2 before scaling, and the other two come out as 0.
  // Storing widths does not change the pen, so index 0 is selected again afterwards.
  const float w = static_cast<float>(0.1 * Size);
  SetPrintPenWidths({w, 0.0f, 0.0f});
  Pen->SetWidthByIndex(0);
}

// --- TPrintRealCanvasPr ---

TPrintRealCanvasPr::TPrintRealCanvasPr(TPrintWindowDimImp& Dims, TKonfiguracja& Konfiguracja,
                                       platform::TPrinter& Printer, const TPrinterGeometry& Geometry)
    : TPrintRealcanvas(Dims, Konfiguracja, &Printer), geometry_(Geometry) {
  // The base constructor ran its own empty SetupDevice, at a time when geometry_ was not yet
  // initialised, so the printer's values are set here.
  SetupDevice();
}

void TPrintRealCanvasPr::SetupDevice() {
  TPrintWindowDimImp& d = PrintDims();
  // An inch has 25.4 millimetres, so 254 dots per inch give a scale of 10 dots per millimetre.
  d.SetScales(geometry_.DpiY / 25.4, geometry_.DpiX / 25.4);
  d.SetDivisorMode(true);
  d.Width = geometry_.Width;
  d.Height = geometry_.Height;
}
