/*
 * Gives raster layers their shared behaviour: node duties in the layer tree, colour and
 * visibility, the dialogs, the fit report kept with a saved raster, and the painting of one-bit
 * images. Many operations are stubs here that end in NotImplemented, which throws with the name
 * from the virtual KindName. Colour and visibility live in atomics, and a change is stored first
 * and then reported to Owner, whose group also carries out the removal in Unload. DrawMonoRaster
 * turns the pixels onto a work bitmap when the view is rotated, tries one bitmap transfer, and
 * falls back to single pixels.
 */
#include "rasters/layers/rasterbase.h"

#include <cmath>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "layers/tree/treehost.h"
#include "platform/files/files.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdi.h"
#include "shell/config/config.h"

namespace {

// Not owned, so whoever destroys the installed window must first install another or null.
// EditDescription treats null as a cancelled edit.
TRasterDescriptionWindowI* gDescriptionWindow = nullptr;

// Brush, text and background colours of a canvas put back when the scope
// ends, whatever happens meanwhile.
class TCanvasColoursScope {
public:
  explicit TCanvasColoursScope(platform::TCanvas& Canvas)
      : canvas_(Canvas), brush_(Canvas.Brush()), text_(Canvas.TextColor()), background_(Canvas.BkColor()) {}
  ~TCanvasColoursScope() {
    canvas_.SetBrush(brush_);
    canvas_.SetTextColor(text_);
    canvas_.SetBkColor(background_);
  }
  // A copy would put the colours back a second time, at the end of its own scope.
  TCanvasColoursScope(const TCanvasColoursScope&) = delete;
  TCanvasColoursScope& operator=(const TCanvasColoursScope&) = delete;

private:
  platform::TCanvas& canvas_;
  platform::TBrush brush_;
  platform::TColor text_;
  platform::TColor background_;
};

// The leftmost pixel is the top bit of its byte: X = 10 reads byte 1 with mask 0x20. There is no
// bounds check, so the caller keeps X inside the row.
bool BitSet(const std::uint8_t* Row, std::int64_t X) { return (Row[X >> 3] & (0x80u >> (X & 7))) != 0; }

}  // namespace

void SetRasterDescriptionWindow(TRasterDescriptionWindowI* Window) { gDescriptionWindow = Window; }

// Negative sizes become an empty bitmap. Rows round up to whole 32-bit words: a width of 32 takes
// 4 bytes, 33 takes 8.
TMonoBitmap::TMonoBitmap(std::int32_t W, std::int32_t H)
    : Width(std::max(W, 0)), Height(std::max(H, 0)), RowBytes(((std::max(W, 0) + 31) / 32) * 4) {
  Bits.assign(static_cast<std::size_t>(RowBytes) * static_cast<std::size_t>(Height), 0);
}

// Coordinates are 64-bit so that a turned pixel far outside the client area is compared as it is,
// without wrapping back into the bitmap.
bool SetMonoPixel(TMonoBitmap& Bitmap, std::int64_t X, std::int64_t Y) {
  if (X < 0 || Y < 0 || X >= Bitmap.Width || Y >= Bitmap.Height) return false;
  Bitmap.Bits[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Bitmap.RowBytes) +
              static_cast<std::size_t>(X >> 3)] |= static_cast<std::uint8_t>(0x80u >> (X & 7));
  return true;
}

// F comes from truncation toward zero and so carries the sign of the coordinate. For 7.9 the pixel
// is 7 and F is 0.9, giving +1, so 8 is filled too; for 7.1 the answer is -1 and 6 is filled.
int EdgeNeighbourOffset(bool Negate, double F) {
  int d = 0;
  if (F < -0.8 || (F >= 0.0 && F < 0.2))
    d = -1;
  else if ((F > -0.2 && F < 0.0) || F > 0.8)
    d = 1;
  return Negate ? -d : d;
}

TRasterBase::TRasterBase(std::string FileName, std::uint32_t Colour, const TConfig* Settings)
    : FileName(std::move(FileName)), settings_(Settings), colour_(Colour) {}

TRasterBase::~TRasterBase() = default;

// The defaults are a single function-local static, so the returned reference stays valid after the
// call and is shared by rasters made without settings.
const TConfig& TRasterBase::Settings() const {
  static const TConfig kDefaults{};
  return settings_ != nullptr ? *settings_ : kDefaults;
}

// Declared noreturn, which lets the value-returning stubs below end without a return statement; it
// must therefore leave by the exception. The text reads like "TRasterBase.Rotate90", with the
// derived name where KindName is overridden.
void TRasterBase::NotImplemented(const char* Operation) const {
  throw ENotImplemented(KindName() + "." + Operation);
}

std::string TRasterBase::KindName() const { return "TRasterBase"; }

// --- The generic layer operations ---

bool TRasterBase::IsVisible() const { return visible_.load(std::memory_order_relaxed); }

void TRasterBase::SetVisible(bool B) {
  // The exchange stores the value and yields the old one in a single step, so setting the same
  // state again does not disturb the owner. Relaxed order is enough because the flag publishes no
  // other data.
  if (visible_.exchange(B, std::memory_order_relaxed) == B) return;
  if (Owner == nullptr) return;
  Owner->ChildStateChanged(B, true);
  Owner->FillWindowList();
}

bool TRasterBase::IsLoaded() const { return true; }

std::uint32_t TRasterBase::GetColor() const { return colour_.load(std::memory_order_relaxed); }

platform::TTreeNode* TRasterBase::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  // The tree item receives the pointer as TWarstwaOgolna*, so code that takes it back from the
  // item should expect that type and not TRasterBase*.
  TWarstwaOgolna* self = this;
  platform::TTreeNode* item = Items.AddChild(Parent, Name, self);
  NodeState.AttachTreeNode(item);
  return item;
}

void TRasterBase::ShowInfo(TLayerInfo& Panel) {
  Panel.Page = TLayerInfo::TPage::Raster;
  Panel.SampleColour = GetColor();
}

std::uint32_t TRasterBase::GetTypeMask() { return kMaskRaster; }

void TRasterBase::Unload() {
  // A null Owner also gives null here, so a raster outside any group is left alone.
  auto* group = dynamic_cast<TRasterGroupI*>(Owner);
  if (group == nullptr) return;
  // GetName is evaluated only for a changed raster, and it throws for a kind that does not
  // override it.
  if (Changed &&
      platform::MessageBox("Usuwany raster: " + GetName() + " nie został zapisany. Usunąć ?", "",
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  // The raster is freed inside this call, so nothing may touch its members afterwards.
  group->RemoveRaster(*this);
}

std::string TRasterBase::GetSortName() const { return Name; }

bool TRasterBase::RestoreOriginal() { return SetColor(Settings().RasterColour); }

bool TRasterBase::SetColor(std::uint32_t C) {
  const bool changed = colour_.exchange(C, std::memory_order_relaxed) != C;
  // Unlike SetVisible, the list is refilled even when the colour stays the same.
  if (Owner != nullptr) Owner->FillWindowList();
  return changed;
}

void TRasterBase::SetVisibleAll(bool) { NotImplemented("SetVisibleAll"); }
void TRasterBase::AddObject(TEGraphObj*) { NotImplemented("AddObject"); }

// --- The raster operations ---

TRealRect TRasterBase::GetStoredRect() { NotImplemented("GetStoredRect"); }
std::string TRasterBase::GetName() { NotImplemented("GetName"); }
bool TRasterBase::SaveAs() { NotImplemented("SaveAs"); }

bool TRasterBase::EditDescription() {
  if (gDescriptionWindow == nullptr || !gDescriptionWindow->Edit(*this)) return false;
  // The flag makes Unload ask before the raster is dropped.
  Changed = true;
  return true;
}

bool TRasterBase::ChangeColors() { return false; }

// True means the dialog was confirmed, even with the same colour picked. The choice goes through
// the virtual SetColor, so an override sees it as well.
bool TRasterBase::PickColorInDialog() {
  platform::TColorDialog dialog;
  dialog.SetFullOpen(true);
  dialog.SetColor(GetColor());
  if (!dialog.Execute()) return false;
  SetColor(dialog.Color());
  return true;
}

void TRasterBase::KeepReportBeside(const std::string& RasterPath) {
  // ReportFile keeps its name after a move, but the file is then gone, so saving again without a
  // new report ends here. The length check protects the subtraction below.
  if (ReportFile.empty() || !platform::FileExists(ReportFile) || RasterPath.size() < 3) return;
  // The dot stays in place: "map.ras" gives "map.rap".
  const std::string report = RasterPath.substr(0, RasterPath.size() - 3) + "rap";
  // The report lies in the temporary folder, often another file system:
  // moved by renaming, else by copying.
  platform::DeleteFile(report);
  // The temporary report is deleted only after the copy succeeded, so a failed copy does not lose
  // it.
  if (!platform::RenameFile(ReportFile, report) &&
      !(platform::CopyFileByName(ReportFile, report, true) && platform::DeleteFile(ReportFile)))
    platform::MessageBox("Nie można zapisać raportu wpasowania: " + report, "",
                         platform::MB_OK | platform::MB_ICONERROR);
}

bool TRasterBase::Generalize(float) { NotImplemented("Generalize"); }
void TRasterBase::Rotate90() { NotImplemented("Rotate90"); }
void TRasterBase::Rotate180() { NotImplemented("Rotate180"); }
void TRasterBase::Rotate270() { NotImplemented("Rotate270"); }
void TRasterBase::Mirror() { NotImplemented("Mirror"); }
void TRasterBase::ExportToGraphicFile() { NotImplemented("ExportToGraphicFile"); }
bool TRasterBase::FitByCorners() { NotImplemented("FitByCorners"); }
bool TRasterBase::FitByPoints(const TPointFitList&, std::uint8_t, TOrtoLandDescr*) { NotImplemented("FitByPoints"); }
double TRasterBase::ApplyFit(const TPointFitList&, std::uint8_t) { NotImplemented("ApplyFit"); }
bool TRasterBase::PrecisionFit() { NotImplemented("PrecisionFit"); }
bool TRasterBase::Cut(const TMapRect&) { NotImplemented("Cut"); }
bool TRasterBase::EditFragment(const TMapRect&) { NotImplemented("EditFragment"); }

// --- One-bit painting ---

void TRasterBase::DrawMonoRaster(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Bits,
                                 std::int32_t RowBytes, const TRect& Part) {
  // Bounds are inclusive: Left 10 and Right 19 make 10 pixels. An empty part returns before the
  // buffer is checked, so it raises no error.
  const std::int64_t w = static_cast<std::int64_t>(Part.Right) - Part.Left + 1;
  const std::int64_t h = static_cast<std::int64_t>(Part.Bottom) - Part.Top + 1;
  if (w <= 0 || h <= 0) return;
  // The 65536 limit also bounds the turned offsets below: the longest diagonal is about 92,682
  // pixels.
  if (RowBytes <= 0 || static_cast<std::int64_t>(RowBytes) * 8 < w || w > 65536 || h > 65536 ||
      Bits.size() < static_cast<std::size_t>(h) * static_cast<std::size_t>(RowBytes))
    throw EInternalError("TRasterBase.DrawMonoRaster: obraz krótszy niż jego część");
  platform::TCanvas* dc = Canvas.Canvas;
  const TWindowDim* dims = Canvas.Dims();
  if (dc == nullptr || dims == nullptr || dims->ScaleX == 0.0 || dims->ScaleY == 0.0) return;
  // What earlier layers left in the line buffer goes first: the raster lies
  // under what is drawn after it.
  Canvas.FlushLines();
  platform::TCanvasLock lock(*dc);
  // Read once, so the transfer and the pixel fallback use the same colour even if the GUI thread
  // changes it meanwhile.
  const std::uint32_t colour = GetColor();
  // X grows upward and Y to the right, hence the height minus Top. With height 600, Top 100, Left
  // 40 and both scales 2, the corner lies at Origin plus (250, 20).
  const TRealPoint corner{Origin.X + (dims->Height - Part.Top) / dims->ScaleX, Origin.Y + Part.Left / dims->ScaleY};
  const TPoint device = dims->WorldToDevicePt(corner);
  const bool mirrored = dims->IsMirrored();
  const bool rotated = dims->Rotated();

  // The picture to show: the bits themselves, or on a turned view the work
  // bitmap of the client area with every set pixel turned onto it.
  const std::uint8_t* bits = Bits.data();
  std::int64_t stride = RowBytes;
  std::int64_t width = w;
  std::int64_t height = h;
  std::int64_t x0 = device.X;
  std::int64_t y0 = device.Y;
  TMonoBitmap work(0, 0);
  if (rotated) {
    if (dims->Width <= 0 || dims->Height <= 0) return;
    work = TMonoBitmap(dims->Width, dims->Height);
    for (std::int64_t i = 0; i < h; ++i) {
      // Polled before each row, while the canvas colours are still untouched; an exception here
      // only has to release the lock and the work bitmap.
      Canvas.TestAbort();
      const std::uint8_t* row = Bits.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(RowBytes);
      for (std::int64_t j = 0; j < w; ++j) {
        if (!BitSet(row, j)) continue;
        TExtPoint turned;
        // The turn is about the part's top left pixel, so the result is an offset to add to x0 and
        // y0.
        dims->Rotate(TExtPoint{static_cast<long double>(j), static_cast<long double>(i)}, 1, turned);
        // Truncated toward zero by the conversion (the turned offsets stay
        // within the part's diagonal, below 2^17).
        const auto tx = static_cast<std::int64_t>(turned.X);
        const auto ty = static_cast<std::int64_t>(turned.Y);
        const std::int64_t x = mirrored ? x0 - tx : x0 + tx;
        const std::int64_t y = y0 + ty;
        // When the pixel itself falls outside the work bitmap, its neighbours are skipped too.
        if (!SetMonoPixel(work, x, y)) continue;
        // Mirroring subtracts tx, so the neighbour must change sides as well: with turned.X = 7.9
        // the pixels are x0 - 7 and x0 - 8.
        int d = EdgeNeighbourOffset(mirrored, static_cast<double>(turned.X - static_cast<long double>(tx)));
        if (d != 0) SetMonoPixel(work, x + d, y);
        d = EdgeNeighbourOffset(false, static_cast<double>(turned.Y - static_cast<long double>(ty)));
        if (d != 0) SetMonoPixel(work, x, y + d);
      }
    }
    bits = work.Bits.data();
    stride = work.RowBytes;
    width = work.Width;
    height = work.Height;
    // The work bitmap covers the client area from its corner, and the device position is already
    // included in its pixels.
    x0 = 0;
    y0 = 0;
  }
  if (width == 0 || height == 0) return;
  // On a turned view the mirroring was done pixel by pixel above; flipping again would undo it.
  const bool flip = mirrored && !rotated;

  // Declared after the lock and so destroyed before it: the colours are put back while the canvas
  // is still locked.
  TCanvasColoursScope colours(*dc);
  platform::TBrush brush;
  brush.Color = colour;
  dc->SetBrush(brush);
  dc->SetTextColor(platform::clBlack);
  dc->SetBkColor(platform::clWhite);

  bool shown = false;
  if (!(Canvas.IsPrinting() && Settings().PointRasterPrint) && x0 >= INT32_MIN && x0 <= INT32_MAX &&
      y0 >= INT32_MIN && y0 <= INT32_MAX) {
    // One transfer: rows of a device-independent bitmap are padded to 32
    // bits, the raster's rows to 16.
    const std::int64_t dibStride = ((width + 31) / 32) * 4;
    std::vector<std::uint8_t> padded;
    const std::uint8_t* dib = bits;
    if (dibStride != stride) {
      padded.assign(static_cast<std::size_t>(dibStride * height), 0);
      // The smaller length keeps the copy inside both rows when the source row is the longer one.
      const std::size_t rowBytes = static_cast<std::size_t>(std::min(dibStride, stride));
      for (std::int64_t i = 0; i < height; ++i)
        std::memcpy(padded.data() + i * dibStride, bits + i * stride, rowBytes);
      dib = padded.data();
    }
    platform::TDibInfo info;
    info.Width = static_cast<std::int32_t>(width);
    // A negative height marks a top-down bitmap, matching row 0 at the top; a positive one would
    // show the picture upside down.
    info.Height = -static_cast<std::int32_t>(height);
    info.BitCount = 1;
    info.Palette = {platform::clBlack, platform::clWhite};
    const auto w32 = static_cast<int>(width);
    const auto h32 = static_cast<int>(height);
    // The raster operation computes D ^ (S & (P ^ D)). A set bit is white, all ones, and yields
    // the brush colour P; a clear bit is black and leaves the destination D. The negative width
    // mirrors the output.
    shown = dc->StretchDIBits(static_cast<int>(x0), static_cast<int>(y0), flip ? -w32 : w32, h32, 0, 0, w32, h32,
                              dib, static_cast<std::size_t>(dibStride * height), info, platform::DSPDXAX);
  }
  if (shown) return;
  // Pixel by pixel: printing with "Punktowy wydruk rastra", or the transfer
  // failed.
  for (std::int64_t i = 0; i < height; ++i) {
    const std::uint8_t* row = bits + i * stride;
    for (std::int64_t j = 0; j < width; ++j) {
      if (!BitSet(row, j)) continue;
      const std::int64_t x = flip ? x0 - j : x0 + j;
      const std::int64_t y = y0 + i;
      // Positions are computed in 64 bits, and those that do not fit an int are skipped instead of
      // being wrapped by the cast.
      if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
      dc->SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
    }
  }
}
