#include "rasters/layers/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/layers/rasterlamp.h"
#include "shell/config/config.h"

namespace {

// Rounds halves to the even neighbour (the default rounding mode).
std::int64_t Round(double V) {
  const double r = std::nearbyint(V);
  if (!(r > -9.0e15 && r < 9.0e15)) return r > 0 ? INT64_C(9000000000000000) : INT64_C(-9000000000000000);
  return static_cast<std::int64_t>(r);
}

// Count units spread over Slots slots as evenly as integers allow: each
// slot gets Count div Slots, and Count mod Slots of them one more (the
// error term of a line drawn from (0, 0) to (Slots, Count)).
std::vector<std::int32_t> SpreadSteps(std::int64_t Count, std::int64_t Slots) {
  std::vector<std::int32_t> steps(static_cast<std::size_t>(Slots));
  const std::int64_t c = Count / Slots;
  const std::int64_t r = Count - Slots * c;
  std::int64_t e = 2 * r - Slots;
  for (auto& step : steps) {
    if (e >= 0) {
      step = static_cast<std::int32_t>(c + 1);
      e += 2 * (r - Slots);
    } else {
      step = static_cast<std::int32_t>(c);
      e += 2 * r;
    }
  }
  return steps;
}

bool Bit(const std::uint8_t* Row, std::int64_t P) { return (Row[P >> 3] & (0x80u >> (P & 7))) != 0; }

void SetBits(std::uint8_t* Row, std::int64_t P, std::int64_t Count) {
  const std::int64_t end = P + Count;
  while (P < end && (P & 7) != 0) {
    Row[P >> 3] |= static_cast<std::uint8_t>(0x80u >> (P & 7));
    ++P;
  }
  while (P + 8 <= end) {
    Row[P >> 3] = 0xFF;
    P += 8;
  }
  while (P < end) {
    Row[P >> 3] |= static_cast<std::uint8_t>(0x80u >> (P & 7));
    ++P;
  }
}

// Copies Count bits from bit From of Src to the start of Dest (zeroed).
void CopyBits(const std::uint8_t* Src, std::int64_t From, std::int64_t Count, std::uint8_t* Dest) {
  const std::uint8_t* s = Src + (From >> 3);
  const int shift = static_cast<int>(From & 7);
  const std::int64_t bytes = (Count + 7) / 8;
  if (shift == 0) {
    std::memcpy(Dest, s, static_cast<std::size_t>(bytes));
  } else {
    // The byte after the last one read lies within the row whenever a bit
    // of it is copied.
    const std::int64_t srcBytes = (From + Count + 7) / 8 - (From >> 3);
    for (std::int64_t i = 0; i < bytes; ++i) {
      const unsigned hi = s[i];
      const unsigned lo = i + 1 < srcBytes ? s[i + 1] : 0u;
      Dest[i] = static_cast<std::uint8_t>((hi << shift) | (lo >> (8 - shift)));
    }
  }
  if ((Count & 7) != 0) Dest[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (Count & 7));
}

}  // namespace

TRaster::TRaster(std::string FileName, std::uint32_t Colour, const TConfig* Settings)
    : TRasterBase(std::move(FileName), Colour, Settings) {
  FastDisplay = this->Settings().FastRasters;
  DisabledCommands = kDisabledOldRaster;
}

TRaster::~TRaster() = default;

TRealRect TRaster::GetObszar() {
  const tvr::TTvrHeader& h = file_.Header;
  return RealRect(h.PlaceX1, h.PlaceY1, h.PlaceX2, h.PlaceY2);
}

int TRaster::GetImageIndex() const { return IsVisible() ? 19 : 20; }

TRealRect TRaster::GetStoredRect() {
  const tvr::TTvrHeader& h = file_.Header;
  return RealRect(h.FrameY1, h.FrameX1, h.FrameY2, h.FrameX2);
}

std::string TRaster::GetName() {
  // The first 13 characters (UTF-8 letters count as one).
  const std::string& t = file_.Header.Title;
  std::size_t i = 0;
  for (int n = 0; n < 13 && i < t.size(); ++n) {
    ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
  }
  return t.substr(0, i);
}

std::string TRaster::KindName() const { return "TRaster"; }

bool TRaster::ChangeColors() { return PickColorInDialog(); }

std::size_t TRaster::ReadRow(int Level, std::uint32_t Row, std::span<std::uint8_t> Buffer) const {
  if (Level < 0 || Level >= LevelCount() || Row >= file_.Levels[static_cast<std::size_t>(Level)].Height)
    throw EInternalError("TRaster.ReadRow: wiersz poza rastrem");
  const tvr::TTvrLevel& level = file_.Levels[static_cast<std::size_t>(Level)];
  // The row's length at most: a blank row (no coded bytes) fills what it is given.
  const std::int64_t n = DecodeRow(level.CodedRow(Row), Buffer.first(std::min(tvr::RowBytes(level.Width), Buffer.size())));
  if (n < 0) throw EInternalError("TRaster.ReadRow: wiersz dłuższy niż bufor");
  return static_cast<std::size_t>(n);
}

std::size_t TRaster::ReadRowPrefix(int Level, std::uint32_t Row, std::span<std::uint8_t> Buffer) const {
  if (Level < 0 || Level >= LevelCount() || Row >= file_.Levels[static_cast<std::size_t>(Level)].Height)
    throw EInternalError("TRaster.ReadRow: wiersz poza rastrem");
  const std::int64_t n = tvr::DecodeRowPrefix(file_.Levels[static_cast<std::size_t>(Level)].CodedRow(Row),
                                              file_.Header.Codes, file_.Header.Escape, Buffer);
  if (n < 0) throw EInternalError("TRaster.ReadRow: wiersz uszkodzony");
  return static_cast<std::size_t>(n);
}

std::int64_t TRaster::DecodeRow(std::span<const std::uint8_t> Coded, std::span<std::uint8_t> Buffer) const {
  return tvr::DecodeRow(Coded, file_.Header.Codes, file_.Header.Escape, Buffer);
}

// --- Drawing ---

namespace {

// One drawing's work: the level drawn, the rectangles, the device bitmap.
struct TPartDraw {
  TRaster& Raster;
  TRealCanvas& Canvas;
  const TWindowDim& Dims;
  int Level;
  std::int64_t DevLeft, DevBottom, Wd, Hd;  // device
  std::int64_t SrcLeft, SrcTop, Ws, Hs;     // source
  std::int32_t BitmapRowBytes = 0;
  std::vector<std::uint8_t> Bitmap;
  std::vector<std::uint8_t> Decoded;

  void Allocate() {
    BitmapRowBytes = static_cast<std::int32_t>(((Wd + 31) / 32) * 4);
    Bitmap.assign(static_cast<std::size_t>(BitmapRowBytes) * static_cast<std::size_t>(Hd), 0);
    Decoded.assign(tvr::RowBytes(Raster.Level(Level).Width) + 8, 0);
  }
  // The bytes of a source row up to the part's right edge.
  std::size_t NeededBytes() const {
    return std::min(tvr::RowBytes(Raster.Level(Level).Width), static_cast<std::size_t>((SrcLeft + Ws + 7) / 8));
  }
  // The bytes of source row Row up to the part's right edge (a row checked
  // at loading decodes to its whole length; the rest stays as it was).
  const std::uint8_t* Decode(std::int64_t Row) {
    Raster.ReadRowPrefix(Level, static_cast<std::uint32_t>(Row), std::span(Decoded).first(NeededBytes()));
    return Decoded.data();
  }
  bool RowInside(std::int64_t Row) const { return Row >= SrcTop && Row < SrcTop + Hs; }
  std::uint8_t* BitmapRow(std::int64_t K) { return Bitmap.data() + K * BitmapRowBytes; }
  void Show() {
    const TRect part{static_cast<int>(DevLeft), static_cast<int>(Dims.Height - (DevBottom + Hd)),
                     static_cast<int>(DevLeft + Wd - 1), static_cast<int>(Dims.Height - DevBottom - 1)};
    Raster.DrawMonoRaster(Canvas, TRealPoint{Dims.X1, Dims.Y1}, Bitmap, BitmapRowBytes, part);
  }

  // The outline of the device rectangle only.
  void Frame() {
    Canvas.TestAbort();
    Allocate();
    for (std::int64_t k = 0; k < Hd; ++k) {
      std::uint8_t* row = BitmapRow(k);
      if (k == 0 || k == Hd - 1) {
        SetBits(row, 0, Wd);
      } else {
        SetBits(row, 0, 1);
        SetBits(row, Wd - 1, 1);
      }
    }
    Show();
  }

  // Several source pixels to one device pixel each way, or the rows
  // magnified by steps of 0 and 1.
  void Reduced(bool Fast) {
    const std::vector<std::int32_t> cols = SpreadSteps(Ws, Wd);
    const std::vector<std::int32_t> rows = SpreadSteps(Hs, Hd);
    Allocate();
    // The precise display ORs the step-many source rows of a device row
    // byte by byte first, then reduces their columns once.
    std::vector<std::uint8_t> ored(Decoded.size(), 0);
    const std::size_t used = NeededBytes();
    std::int64_t next = SrcTop;
    for (std::int64_t k = 0; k < Hd; ++k) {
      const std::int32_t step = rows[static_cast<std::size_t>(k)];
      if (Fast) {
        if (RowInside(next)) ReduceColumns(Decode(next), cols, true, BitmapRow(k));
        next += step;
      } else {
        bool any = false;
        for (std::int32_t i = 0; i < step; ++i, ++next) {
          if (!RowInside(next)) continue;
          const std::uint8_t* src = Decode(next);
          if (!any)
            std::memcpy(ored.data(), src, used);
          else
            for (std::size_t b = 0; b < used; ++b) ored[b] |= src[b];
          any = true;
        }
        if (any) ReduceColumns(ored.data(), cols, false, BitmapRow(k));
      }
      Canvas.TestAbort();
    }
    Show();
  }

  // Device column j is the source pixel at p (Sample) or whether any of the
  // step-many from p is ink; p from the part's left edge on. Reads 8 bytes
  // from the byte of p: the decode buffers have 8 bytes to spare.
  void ReduceColumns(const std::uint8_t* Src, const std::vector<std::int32_t>& Cols, bool Sample, std::uint8_t* Out) {
    std::int64_t p = SrcLeft;
    std::uint8_t acc = 0;
    for (std::int64_t j = 0; j < Wd; ++j) {
      const std::int32_t step = Cols[static_cast<std::size_t>(j)];
      std::uint64_t window;
      std::memcpy(&window, Src + (p >> 3), 8);
      static_assert(std::endian::native == std::endian::little);
      window = __builtin_bswap64(window) << (p & 7);
      const bool ink = Sample ? (window >> 63) != 0 : step > 0 && (window >> (64 - step)) != 0;
      acc = static_cast<std::uint8_t>(acc | (ink ? 0x80u >> (j & 7) : 0u));
      if ((j & 7) == 7) {
        Out[j >> 3] = acc;
        acc = 0;
      }
      p += step;
    }
    if ((Wd & 7) != 0) Out[Wd >> 3] = acc;
  }

  // One source pixel to one or more device pixels each way.
  void Magnified() {
    const std::int64_t m = Wd / Ws;
    const std::int64_t mRows = Hd / Hs;
    if (m > 250 || mRows > 250 || mRows == 0) return;
    const std::vector<std::int32_t> cols = SpreadSteps(Wd, Ws);
    const std::vector<std::int32_t> rows = SpreadSteps(Hd, Hs);
    Allocate();
    std::vector<std::uint8_t> expanded(static_cast<std::size_t>(BitmapRowBytes), 0);
    std::int64_t source = 0;  // rows of the source rectangle taken
    std::int32_t repeats = 0;
    for (std::int64_t k = 0; k < Hd; ++k) {
      if (repeats == 0 && source < Hs) {
        std::fill(expanded.begin(), expanded.end(), 0);
        const std::uint8_t* src = Decode(SrcTop + source);
        if (Wd == Ws) {
          CopyBits(src, SrcLeft, Ws, expanded.data());
        } else {
          std::int64_t x = 0;
          for (std::int64_t j = 0; j < Ws; ++j) {
            const std::int32_t step = cols[static_cast<std::size_t>(j)];
            if (Bit(src, SrcLeft + j)) SetBits(expanded.data(), x, step);
            x += step;
          }
        }
        repeats = rows[static_cast<std::size_t>(source)];
        ++source;
      }
      Canvas.TestAbort();
      std::memcpy(BitmapRow(k), expanded.data(), expanded.size());
      if (repeats > 0) --repeats;
    }
    Show();
  }
};

}  // namespace

void TRaster::Draw(TRealCanvas& Canvas) {
  DrawnLevel = -1;
  const TWindowDim* dims = Canvas.Dims();
  if (dims == nullptr || file_.Levels.empty()) return;
  const tvr::TTvrHeader& h = file_.Header;
  const double y1 = h.PlaceY1, x1 = h.PlaceX1, y2 = h.PlaceY2, x2 = h.PlaceX2;
  const double ymin = dims->Y1, xmin = dims->X1, ymax = dims->Y2, xmax = dims->X2;
  const double sx = dims->ScaleX, sy = dims->ScaleY;
  if (!std::isfinite(y1) || !std::isfinite(x1) || !std::isfinite(y2) || !std::isfinite(x2) || sx <= 0 || sy <= 0)
    return;
  if (y1 > ymax || y2 < ymin || x1 > xmax || x2 < xmin || y1 == y2 || x1 == x2) return;

  // Level 2 as soon as it has as many pixels per world unit as the device;
  // a one-level raster draws from level 1 at every scale.
  int level = 0;
  if (LevelCount() >= 2 && file_.Levels[1].Width / (y2 - y1) >= sy) level = 1;
  const tvr::TTvrLevel& lv = file_.Levels[static_cast<std::size_t>(level)];

  const double y1c = std::max(y1, ymin), x1c = std::max(x1, xmin), y2c = std::min(y2, ymax), x2c = std::min(x2, xmax);
  const std::int64_t devLeft = Round((y1c - ymin) * sy), devRight = Round((y2c - ymin) * sy);
  const std::int64_t devBottom = Round((x1c - xmin) * sx), devTop = Round((x2c - xmin) * sx);
  const double py = lv.Width / (y2 - y1), px = lv.Height / (x2 - x1);
  const auto clampTo = [](std::int64_t V, std::int64_t Hi) { return std::clamp<std::int64_t>(V, 0, Hi); };
  const std::int64_t srcLeft = clampTo(Round((y1c - y1) * py), lv.Width);
  const std::int64_t srcRight = clampTo(Round((y2c - y1) * py), lv.Width);
  const std::int64_t srcTop = clampTo(std::int64_t{lv.Height} - Round((x2c - x1) * px), lv.Height);
  const std::int64_t srcBottom = clampTo(std::int64_t{lv.Height} - Round((x1c - x1) * px), lv.Height);
  DeviceRect = {static_cast<std::int32_t>(std::clamp<std::int64_t>(devLeft, INT32_MIN, INT32_MAX)),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(devBottom, INT32_MIN, INT32_MAX)),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(devRight, INT32_MIN, INT32_MAX)),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(devTop, INT32_MIN, INT32_MAX))};
  SourceRect = {static_cast<std::int32_t>(srcLeft), static_cast<std::int32_t>(srcTop),
                static_cast<std::int32_t>(srcRight), static_cast<std::int32_t>(srcBottom)};

  TPartDraw d{*this, Canvas, *dims, level, devLeft, devBottom, devRight - devLeft, devTop - devBottom,
              srcLeft, srcTop, srcRight - srcLeft, srcBottom - srcTop, 0, {}, {}};
  // The bitmap covers at most the visible window; a window beyond the
  // painting's limit draws nothing.
  if (d.Wd > 65536 || d.Hd > 65536) return;
  if (!(d.Wd > 0 && d.Hd > 0 && d.Ws > 0 && d.Hs > 0)) {
    // No whole device pixel: the single device pixel (left, client height -
    // bottom).
    d.Wd = 1;
    d.Hd = 1;
    d.DevBottom -= 1;
    d.Allocate();
    d.Bitmap[0] = 0x80;
    d.Show();
    return;
  }
  DrawnLevel = level;
  // At most one raster pixel to a device pixel, 1:1 included: magnified.
  const std::int64_t c = d.Ws / d.Wd;
  if (d.Ws <= d.Wd) {
    if (!Canvas.IsPrinting()) ShowRasterLampGreen();
    d.Magnified();
    return;
  }
  if (c > 250 || d.Hs / d.Hd > 250) {
    d.Frame();
    return;
  }
  d.Reduced(FastDisplay || c > 24);
}

// --- TModRaster ---

TModRaster::TModRaster(std::string FileName, std::uint32_t Colour, const TConfig* Settings)
    : TRaster(std::move(FileName), Colour, Settings) {}

TModRaster::~TModRaster() = default;

tvr::TTvrFault TModRaster::ReadFile() {
  const tvr::TTvrFault fault = tvr::ReadTvrFile(FileName, file_);
  if (fault == tvr::TTvrFault::None) encoder_ = tvr::MakeEncoder(file_.Header.Codes, file_.Header.Escape);
  return fault;
}

bool TModRaster::LoadFromFile() {
  platform::THourGlassScope hourglass;
  const tvr::TTvrFault fault = ReadFile();
  if (fault == tvr::TTvrFault::None) return true;
  platform::MessageBox(tvr::TvrFaultMessage(fault, FileName), "", platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

namespace {
// The folder the save dialog last chose during this run (GUI thread).
std::string& LastSaveFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

bool TModRaster::SaveAs() {
  platform::TSaveDialog dialog;
  dialog.SetOptions(platform::ofOverwritePrompt | platform::ofHideReadOnly | platform::ofPathMustExist);
  dialog.SetFileName(FileName);
  dialog.SetDefaultExt("tvr");
  dialog.SetFilter("Rastry (*.tvr)|*tvr|Wszystkie pliki (*.*)|*.*");
  dialog.SetTitle("Podaj nazwę pliku rastra");
  const std::string folder = platform::ExtractFileDir(FileName);
  dialog.SetInitialDir(!folder.empty() ? folder : LastSaveFolder());
  if (!dialog.Execute() || dialog.FileName().empty()) return false;
  LastSaveFolder() = platform::ExtractFileDir(dialog.FileName());
  return SaveToFile(dialog.FileName());
}

bool TModRaster::SaveToFile(const std::string& Path) {
  std::string error;
  if (!tvr::SaveTvrFile(Path, file_, error)) {
    platform::MessageBox(error, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  FileName = Path;
  KeepReportBeside(Path);
  Changed = false;
  return true;
}

void TModRaster::SetImage(std::uint32_t Width, std::uint32_t Height, std::span<const std::uint8_t> Rows) {
  tvr::BuildLevels(file_, Width, Height, Rows);
  encoder_ = tvr::MakeEncoder(file_.Header.Codes, file_.Header.Escape);
}

std::size_t TModRaster::EncodeRow(std::span<const std::uint8_t> Row, std::vector<std::uint8_t>& Out) const {
  return tvr::EncodeRow(encoder_, Row, Out);
}
