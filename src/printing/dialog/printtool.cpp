#include "printing/dialog/printtool.h"

#include <cmath>
#include <string>
#include <utility>

#include "drawing/windowdim.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiprint.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printdims.h"

namespace {

// Device extents beyond this are taken as not computable (2^52: every
// integer below it is exact in a double).
constexpr double kMaxDeviceExtent = 4503599627370496.0;

TRealPoint XYOf(const TLatchEntry& E) { return TRealPoint{E.X, E.Y}; }

TRealPoint operator+(const TRealPoint& A, const TRealPoint& B) { return TRealPoint{A.X + B.X, A.Y + B.Y}; }
TRealPoint operator-(const TRealPoint& A, const TRealPoint& B) { return TRealPoint{A.X - B.X, A.Y - B.Y}; }
TRealPoint operator*(double K, const TRealPoint& A) { return TRealPoint{K * A.X, K * A.Y}; }
double Dot(const TRealPoint& A, const TRealPoint& B) { return A.X * B.X + A.Y * B.Y; }

// The print's map scales of Dims (device pixels per world unit, vertical
// and horizontal): the resolution over the scale divisor, whatever mode a
// page set-up left the dimensions in.
struct TMapScales {
  double V = 0.0;
  double H = 0.0;
  bool Usable() const { return std::isfinite(V) && std::isfinite(H) && V > 0.0 && H > 0.0; }
};

TMapScales MapScales(const TPrintWindowDimImp& Dims) {
  const double divisor = Dims.GetScaleDivisor();
  return TMapScales{Dims.ResolutionV() / divisor, Dims.ResolutionH() / divisor};
}

// A world vector as a device vector in real pixels (x to the right, y up
// the page), turned as the view is.
TRealPoint ToDevice(const TPrintWindowDimImp& Dims, const TMapScales& S, const TRealPoint& V) {
  TExtPoint t;
  Dims.Rotate(TExtPoint{V.X, V.Y}, +1, t);
  return TRealPoint{static_cast<double>(t.Y * S.H), static_cast<double>(t.X * S.V)};
}

// The way back.
TRealPoint ToWorld(const TPrintWindowDimImp& Dims, const TMapScales& S, const TRealPoint& D) {
  TExtPoint t{static_cast<long double>(D.Y) / S.V, static_cast<long double>(D.X) / S.H};
  Dims.Rotate(t, -1, t);
  return TRealPoint{static_cast<double>(t.X), static_cast<double>(t.Y)};
}

}  // namespace

// --- TPrintWskKrzyz ---------------------------------------------------------

TPrintWskKrzyz::TPrintWskKrzyz(const TPrintWskKrzyz& Source) : TLWskRectNSKrzyz(Source) {}

TPrintWskKrzyz::~TPrintWskKrzyz() {
  // The canvas may already be gone: nothing is drawn from here on (the view
  // takes the figures off when it deactivates the tool).
  Canvas = nullptr;
  Deactivate();
  if (printDlg_) {
    printDlg_->SetTool(nullptr);
    printDlg_.reset();
  }
}

std::unique_ptr<TKrzyz> TPrintWskKrzyz::Clone() const { return std::make_unique<TPrintWskKrzyz>(*this); }

std::unique_ptr<TLatchDialog> TPrintWskKrzyz::CreateDialog() { return std::make_unique<TPrintKrzyzDialog>(); }

void TPrintWskKrzyz::SetPrintDlg(std::unique_ptr<TPrintAreaDialogI> Dialog) {
  if (!Dialog) {
    // The dialog is going by itself: only forget it.
    (void)printDlg_.release();
    TakeSizeLimit();
    return;
  }
  if (printDlg_ && printDlg_.get() != Dialog.get()) {
    printDlg_->SetTool(nullptr);
    printDlg_.reset();
  }
  printDlg_ = std::move(Dialog);
  printDlg_->SetTool(this);
  TakeSizeLimit();
}

TPrintWindowDimImp* TPrintWskKrzyz::PrintDims() const {
  if (!printDlg_) return nullptr;
  TPrintRealcanvas* canvas = printDlg_->GetPrintCanvas();
  return canvas != nullptr ? &canvas->PrintDims() : nullptr;
}

void TPrintWskKrzyz::TakeSizeLimit() { SetSizeLimit(printDlg_ ? printDlg_->GetFramePrintSize() : TRealPoint{}); }

void TPrintWskKrzyz::SetSizeLimit(const TRealPoint& SizeMm) {
  LimitOn = false;
  LimitH = 0.0;
  LimitV = 0.0;
  if (SizeMm.X == 0.0 && SizeMm.Y == 0.0) return;
  TPrintRealcanvas* canvas = printDlg_ ? printDlg_->GetPrintCanvas() : nullptr;
  if (canvas == nullptr) return;
  const TPrintWindowDimImp& dims = canvas->PrintDims();
  const platform::TPrinter* printer = canvas->Printer();
  const double dpiX = printer != nullptr ? static_cast<double>(printer->DpiX()) : dims.ResolutionH() * 25.4;
  const double dpiY = printer != nullptr ? static_cast<double>(printer->DpiY()) : dims.ResolutionV() * 25.4;
  // A size the frame does not give (not positive) leaves that way free
  // rather than pressing the rectangle flat.
  const auto limit = [](double Mm, double Dpi) {
    const double v = Mm * Dpi / 25.4;
    return std::isfinite(v) && v > 0.0 ? v : HUGE_VAL;
  };
  LimitH = limit(SizeMm.Y, dpiX);
  LimitV = limit(SizeMm.X, dpiY);
  LimitOn = LimitH != HUGE_VAL || LimitV != HUGE_VAL;
}

TRealPoint TPrintWskKrzyz::Limited(const TRealPoint& P) const {
  if (!LimitOn || !FirstCornerFixed()) return P;
  const TPrintWindowDimImp* dims = PrintDims();
  if (dims == nullptr) return P;
  const TMapScales s = MapScales(*dims);
  if (!s.Usable()) return P;
  TLatchEntry first;
  GetPrevEntry(first);
  const TRealPoint origin = XYOf(first);
  TRealPoint d = ToDevice(*dims, s, P - origin);
  if (!IsFinitePoint(d)) return P;
  bool held = false;
  if (std::fabs(d.X) > LimitH) {
    d.X = d.X < 0 ? -LimitH : LimitH;
    held = true;
  }
  if (std::fabs(d.Y) > LimitV) {
    d.Y = d.Y < 0 ? -LimitV : LimitV;
    held = true;
  }
  if (!held) return P;
  return origin + ToWorld(*dims, s, d);
}

void TPrintWskKrzyz::CountPages() {
  PagesAcross = 1;
  PagesDown = 1;
  if (!FirstCornerFixed() || !printDlg_ || printDlg_->Obciecie()) return;
  const TPrintWindowDimImp* dims = PrintDims();
  if (dims == nullptr) return;
  TLatchEntry prev;
  GetPrevEntry(prev);
  const TMapScales s = MapScales(*dims);
  const TRealPoint d = ToDevice(*dims, s, XYOf(CurrentEntry()) - XYOf(prev));
  const double dx = std::fabs(d.X);
  const double dy = std::fabs(d.Y);
  if (!s.Usable() || !(dx <= kMaxDeviceExtent) || !(dy <= kMaxDeviceExtent) || dims->Width <= 0 ||
      dims->Height <= 0) {
    PagesAcross = kPrintPagesInvalid;
    PagesDown = kPrintPagesInvalid;
    return;
  }
  std::int64_t w = std::llround(dx);
  std::int64_t h = std::llround(dy);
  if (!printDlg_->IsFrameFitted()) {
    w += static_cast<std::int64_t>(dims->MarginLeft) + dims->MarginRight;
    h += static_cast<std::int64_t>(dims->MarginTop) + dims->MarginBottom;
  }
  PagesAcross = PageCount(w, dims->Width);
  PagesDown = PageCount(h, dims->Height);
}

bool TPrintWskKrzyz::DrawPageGrid(bool Complete) {
  if (Canvas == nullptr || !printDlg_) return false;
  const TPrintWindowDimImp* dims = PrintDims();
  if (dims == nullptr || dims->Width <= 0 || dims->Height <= 0) return false;
  const TMapScales s = MapScales(*dims);
  if (!s.Usable()) return false;
  CountPages();
  const bool fromTop = printDlg_->FromTop();
  // One page's width and height as world vectors.
  const TRealPoint pw = ToWorld(*dims, s, TRealPoint{static_cast<double>(dims->Width), 0.0});
  TRealPoint ph = ToWorld(*dims, s, TRealPoint{0.0, static_cast<double>(dims->Height)});
  const double pw2 = Dot(pw, pw);
  const double ph2 = Dot(ph, ph);
  if (!IsFinitePoint(pw) || !IsFinitePoint(ph) || !(pw2 > 0.0) || !(ph2 > 0.0)) return false;
  if (fromTop) ph = -1.0 * ph;
  const double across = static_cast<double>(PagesAcross);
  const double down = static_cast<double>(PagesDown);
  const auto line = [this](const TRealPoint& A, const TRealPoint& B) { Canvas->LineDirect(A.X, A.Y, B.X, B.Y); };

  if (!Complete) {
    // The far edges of the first page at the pointer.
    const TRealPoint o = XYOf(CurrentEntry());
    line(o + ph, o + ph + across * pw);
    line(o + pw, o + pw + down * ph);
    return true;
  }

  TLatchEntry prev;
  GetPrevEntry(prev);
  const TLatchEntry& cur = CurrentEntry();
  // The corners as the (possibly turned) view shows them.
  const TWindowDim& viewDims = Dims != nullptr ? *Dims : static_cast<const TWindowDim&>(*dims);
  const TRealRect r = viewDims.ViewAlignedRect(TRealRect{prev.X, prev.Y, cur.X, cur.Y});
  const TRealPoint r1{r.Left, r.Top};      // lower left
  const TRealPoint r2{r.Right, r.Bottom};  // upper right
  const TRealPoint o = fromTop ? viewDims.GetTopLeft(r) : r1;
  const TRealPoint diagonal = r1 - r2;
  const double t = Dot(pw, diagonal) / pw2;
  const double sd = Dot(ph, diagonal) / ph2;

  if (PagesAcross + PagesDown < kPrintGridLimit) {
    for (std::int64_t i = 0; i <= PagesAcross; ++i) {
      const TRealPoint a = o + static_cast<double>(i) * pw;
      line(a, a + down * ph);
    }
    for (std::int64_t j = 0; j <= PagesDown; ++j) {
      const TRealPoint b = o + static_cast<double>(j) * ph;
      line(b, b + across * pw);
    }
    // The area's edges the grid does not lie on.
    if (fromTop)
      line(r1, r1 - t * pw);
    else
      line(r2, r2 + t * pw);
    line(r2, r2 + sd * ph);
    return true;
  }
  // Too many pages for a grid: the area's outline alone.
  line(r2, r2 + t * pw);
  line(r1, r1 - t * pw);
  line(r2, r2 + sd * ph);
  line(r1, r1 - sd * ph);
  return true;
}

void TPrintWskKrzyz::DrawCursor() {
  if (FirstCornerFixed() && DrawPageGrid(true)) return;
  TLWskRectNSKrzyz::DrawCursor();
}

void TPrintWskKrzyz::DrawMarker() {
  if (Stage != 0 && !FirstCornerFixed()) DrawPageGrid(false);
  TLWskRectNSKrzyz::DrawMarker();
}

std::int32_t TPrintWskKrzyz::Move(const TRealPoint& Point) { return TLWskRectNSKrzyz::Move(Limited(Point)); }

bool TPrintWskKrzyz::AddPoint(const TLatchEntry& Entry) {
  TLatchEntry e = Entry;
  const TRealPoint p = Limited(XYOf(Entry));
  e.X = p.X;
  e.Y = p.Y;
  const bool complete = TLWskRectNSKrzyz::AddPoint(e);
  SetViewCursor();
  return complete;
}

void TPrintWskKrzyz::SetViewCursor() {
  if (View != nullptr) View->SetCursor(LimitOn && Stage >= 2 ? platform::crCross : platform::crNone);
}

std::string TPrintWskKrzyz::GetStatusText(const TRealPoint& Point) {
  if (&Point == &NoPoint()) return TLWskRectNSKrzyz::GetStatusText(Point);
  std::string text = TLWskRectNSKrzyz::GetStatusText(Limited(Point));
  if (!FirstCornerFixed()) return text;
  CountPages();
  return "s:" + std::to_string(PagesAcross) + "x" + std::to_string(PagesDown) + " " + text;
}

std::int32_t TPrintWskKrzyz::Backspace() {
  const std::int32_t r = TLWskRectNSKrzyz::Backspace();
  SetViewCursor();
  return r;
}

int TPrintWskKrzyz::RunQuietly(int (TPrintAreaDialogI::*Run)()) {
  if (!printDlg_) return platform::mrNone;
  HideAll();
  const auto finish = [this] {
    if (printDlg_) printDlg_->SetQuiet(false, false);
    SetViewCursor();
    ShowAll();
  };
  int result = platform::mrNone;
  try {
    // The first two points are the area; before the first corner there is
    // only the point under the pointer.
    const TLatchEntry& p1 = Entries[0];
    const TLatchEntry& p2 = PointIndex >= 1 ? Entries[1] : Entries[0];
    printDlg_->SetAreaWindow(TRealPoint{p2.X - p1.X, p2.Y - p1.Y}, RealRect(p1.X, p1.Y, p2.X, p2.Y));
    printDlg_->SetQuiet(true, true);
    result = ((*printDlg_).*Run)();
    if (result == 1) TakeSizeLimit();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

int TPrintWskKrzyz::EditPrintParams() { return RunQuietly(&TPrintAreaDialogI::ShowModal); }

int TPrintWskKrzyz::LoadFrame() { return RunQuietly(&TPrintAreaDialogI::RunFormatka); }

// --- TPrintKrzyzDialog ------------------------------------------------------

TPrintKrzyzDialog::TPrintKrzyzDialog() {
  using platform::TComponent;
  SetName("PrintKrzyzDialog");
  // Beside "Zamknij" and "Anuluj" in the bottom row, glyphs as the snap
  // buttons have.
  params_ = Create<platform::TSpeedButton>(this, "SpeedButton4");
  params_->SetBounds(4, 108, 25, 25);
  params_->SetFlat(true);
  params_->SetCaption("Pw");
  params_->SetHint(kParamsHint);
  params_->SetShowHint(true);
  params_->OnClick = [this](TComponent&) { RunHidden(&TPrintWskKrzyz::EditPrintParams); };
  frame_ = Create<platform::TSpeedButton>(this, "SpeedButton5");
  frame_->SetBounds(31, 108, 25, 25);
  frame_->SetFlat(true);
  frame_->SetCaption("Fr");
  frame_->SetHint(kFrameHint);
  frame_->SetShowHint(true);
  frame_->OnClick = [this](TComponent&) { RunHidden(&TPrintWskKrzyz::LoadFrame); };
}

void TPrintKrzyzDialog::RunHidden(int (TPrintWskKrzyz::*Action)()) {
  if (auto* tool = dynamic_cast<TPrintWskKrzyz*>(Krzyz())) {
    // The print dialog must not lie under this window, which stays on top.
    const bool shown = Visible();
    SetVisible(false);
    try {
      (tool->*Action)();
    } catch (...) {
      if (shown) SetVisible(true);
      throw;
    }
    if (shown) SetVisible(true);
  }
  SetModalResult(kLatchClose);
}
