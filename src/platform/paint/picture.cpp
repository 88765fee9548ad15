/*
 * Loads EMF, WMF and SVG pictures and draws them all through one SVG renderer. The leading bytes
 * decide the kind: metafiles have their headers checked and are then converted to SVG by the
 * services library, and anything else is taken as SVG text. The physical size comes from the
 * metafile's header, or from the renderer once an SVG is loaded. A picture is returned only after
 * its size and its drawing have both been accepted, so drawing needs no further checks of the
 * data.
 */
#include "platform/paint/picture.h"

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/smallfile.h"
#include "platform/paint/gdiimpl.h"
#include "platform/services/services.h"

namespace platform {

namespace {

// The largest picture accepted: 100 m of paper either way, in hundredths
// of a millimetre, and 64 MiB of file.
constexpr std::int64_t kMaxSizeHmm = 10'000'000;
constexpr std::size_t kMaxFileBytes = 64u << 20;

constexpr std::uint32_t kEmfHeaderType = 1;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kEmfHeaderSize = 88;
constexpr std::uint32_t kWmfPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kWmfPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;

// Builds the value from little-endian bytes, whatever the machine's order or the alignment of the
// offset. The casts to unsigned char stop a byte such as 0xFF from spreading its sign over the
// higher bits. There is no range check: the caller must know that four bytes exist at the offset.
std::uint32_t ReadU32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::int32_t ReadI32(std::string_view b, std::size_t at) { return static_cast<std::int32_t>(ReadU32(b, at)); }
std::uint16_t ReadU16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::int16_t ReadI16(std::string_view b, std::size_t at) { return static_cast<std::int16_t>(ReadU16(b, at)); }

bool IsEmf(std::string_view b) {
  // The size test comes first because the signature is read at offset 40.
  return b.size() >= kEmfHeaderSize && ReadU32(b, 0) == kEmfHeaderType && ReadU32(b, 40) == kEmfSignature;
}
// Proves only four bytes; LoadFromBytes checks the length again before it reads further fields.
bool IsWmf(std::string_view b) { return b.size() >= 4 && ReadU32(b, 0) == kWmfPlaceableKey; }

// Whether the WMF after its placeable header is sound enough for the
// library to read: the header's size within the file, its largest record
// within that size, and records of at least their own header that stay
// within the size and the largest record, ending with the end record. The
// library sizes its buffers by the header's counts, so a header that lies
// would make it allocate gigabytes.
bool WmfRecordsSound(std::string_view b) {
  // The caller must have made sure of 40 bytes, 22 and 18 for the two headers; with fewer than 22
  // the subtraction below would wrap around.
  const std::size_t start = kWmfPlaceableSize;
  // WMF sizes count 16-bit words, hence the doubling, done in 64 bits so that a huge count cannot
  // overflow.
  const std::uint64_t sizeBytes = std::uint64_t{ReadU32(b, start + 6)} * 2;
  const std::uint32_t maxRecord = ReadU32(b, start + 12);
  if (sizeBytes < kWmfHeaderSize || sizeBytes > b.size() - start) return false;
  // Three words are the smallest record: four bytes of size and two of function number.
  if (maxRecord < 3 || std::uint64_t{maxRecord} * 2 > sizeBytes) return false;
  const std::size_t end = start + static_cast<std::size_t>(sizeBytes);
  std::size_t at = start + kWmfHeaderSize;
  // Each accepted record moves on by at least 6 bytes, so the walk ends. A record of 5 words at
  // offset 40 puts the next at 50. Running out of data without an end record is a refusal.
  while (at + 6 <= end) {
    const std::uint32_t words = ReadU32(b, at);
    if (words < 3 || words > maxRecord || std::uint64_t{words} * 2 > end - at) return false;
    if (ReadU16(b, at + 4) == 0) return true;  // the end record
    at += std::size_t{words} * 2;
  }
  return false;
}

// A size in hundredths of a millimetre within the accepted range.
bool SizeOk(std::int64_t w, std::int64_t h) { return w > 0 && h > 0 && w <= kMaxSizeHmm && h <= kMaxSizeHmm; }

}  // namespace

bool LoadSvg(QSvgRenderer& renderer, std::string_view svg) {
  return !svg.empty() && renderer.load(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
}

// Parses the text on each call and stretches the drawing to the given rectangle. Text that does
// not load leaves the painter untouched, and the painter's own state is restored after drawing.
bool RenderSvg(QPainter& painter, std::string_view svg, double x, double y, double width, double height,
               double opacity) {
  QSvgRenderer renderer;
  if (!LoadSvg(renderer, svg)) return false;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
  renderer.render(&painter, QRectF(x, y, width, height));
  painter.restore();
  return true;
}

struct TPicture::Impl {
  // Holds the parsed drawing, so repeated draws need no new parsing.
  QSvgRenderer renderer;
};

TPicture::TPicture() : impl_(std::make_unique<Impl>()) {}
TPicture::~TPicture() = default;

std::unique_ptr<TPicture> TPicture::LoadFromFile(const std::string& path, std::string& error) {
  std::string bytes;
  switch (ReadSmallFile(ResolvePath(path), kMaxFileBytes, bytes)) {
    // Errors in the content are reported by LoadFromBytes; the cases below cover only reading the
    // file.
    case TSmallFileRead::Read: return LoadFromBytes(bytes, error);
    case TSmallFileRead::CannotOpen: error = "Nie można otworzyć pliku rysunku"; break;
    case TSmallFileRead::TooLarge: error = "Plik rysunku jest za duży"; break;
    case TSmallFileRead::ReadFailed: error = "Błąd odczytu pliku rysunku"; break;
  }
  return nullptr;
}

std::unique_ptr<TPicture> TPicture::LoadFromBytes(std::string_view bytes, std::string& error) {
  std::unique_ptr<TPicture> picture(new TPicture);
  std::string svg;
  std::int64_t w = 0;
  std::int64_t h = 0;
  if (IsEmf(bytes)) {
    picture->kind_ = TPictureKind::Emf;
    const std::uint32_t headerSize = ReadU32(bytes, 4);
    const std::uint32_t total = ReadU32(bytes, 48);
    // The frame's edges are in hundredths of a millimetre: 0 to 21000 gives 210 mm. Widening
    // before the subtraction keeps extreme edges from overflowing.
    w = static_cast<std::int64_t>(ReadI32(bytes, 32)) - ReadI32(bytes, 24);
    h = static_cast<std::int64_t>(ReadI32(bytes, 36)) - ReadI32(bytes, 28);
    if (headerSize < kEmfHeaderSize || headerSize > bytes.size() || total < headerSize || total > bytes.size() ||
        !SizeOk(w, h)) {
      error = "Uszkodzony nagłówek metapliku EMF";
      return nullptr;
    }
    const services::TServices* converter = services::LoadServices(error);
    if (converter == nullptr) return nullptr;
    // Only the length stated in the header is converted; bytes after it are left out.
    svg = converter->EmfToSvg(bytes.substr(0, total));
  } else if (IsWmf(bytes)) {
    picture->kind_ = TPictureKind::Wmf;
    if (bytes.size() < kWmfPlaceableSize + kWmfHeaderSize) {
      error = "Uszkodzony nagłówek metapliku WMF";
      return nullptr;
    }
    const std::int64_t inch = ReadU16(bytes, 14);
    const std::int64_t bw = static_cast<std::int64_t>(ReadI16(bytes, 10)) - ReadI16(bytes, 6);
    const std::int64_t bh = static_cast<std::int64_t>(ReadI16(bytes, 12)) - ReadI16(bytes, 8);
    const std::uint16_t type = ReadU16(bytes, kWmfPlaceableSize);
    const std::uint16_t words = ReadU16(bytes, kWmfPlaceableSize + 2);
    // A zero inch must be refused before the divisions below, and the header must be exactly 9
    // words, because the record walk starts at that fixed distance.
    if (inch <= 0 || (type != 1 && type != 2) || words != kWmfHeaderSize / 2 || !WmfRecordsSound(bytes)) {
      error = "Uszkodzony nagłówek metapliku WMF";
      return nullptr;
    }
    // Converts units to hundredths of a millimetre: 2880 units at 1440 per inch give 2880 * 2540 /
    // 1440 = 5080, or 50.8 mm. The absolute value accepts a box with swapped edges.
    w = std::llabs(bw) * 2540 / inch;
    h = std::llabs(bh) * 2540 / inch;
    if (!SizeOk(w, h)) {
      error = "Uszkodzony nagłówek metapliku WMF";
      return nullptr;
    }
    const services::TServices* converter = services::LoadServices(error);
    if (converter == nullptr) return nullptr;
    svg = converter->WmfToSvg(bytes);
  } else {
    picture->kind_ = TPictureKind::Svg;
    svg.assign(bytes);
  }
  // An empty result from a converter is refused here too, since LoadSvg rejects empty text.
  if (!LoadSvg(picture->impl_->renderer, svg)) {
    error = "Nieczytelny rysunek";
    return nullptr;
  }
  if (picture->kind_ == TPictureKind::Svg) {
    const QSize px = picture->impl_->renderer.defaultSize();
    // Pixels count as 96 to the inch, so 960 pixels become 25400, or 254 mm.
    w = std::llround(px.width() * 2540.0 / 96.0);
    h = std::llround(px.height() * 2540.0 / 96.0);
    if (!SizeOk(w, h)) {
      error = "Rysunek SVG bez rozmiaru";
      return nullptr;
    }
  }
  // SizeOk has passed on each path to here, so both values are at most 10,000,000 and fit an int.
  picture->widthHmm_ = static_cast<int>(w);
  picture->heightHmm_ = static_cast<int>(h);
  return picture;
}

bool TPicture::Draw(TCanvas& canvas, const TGdiRect& r) const {
  if (r.Width() <= 0 || r.Height() <= 0) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Taken before the session and, being declared first, released after it, so the lock covers the
  // whole drawing.
  TCanvasLock lock(canvas);
  TPaintSession session(canvas);
  QPainter* painter = session.Painter();
  if (painter == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  painter->save();
  // The drawing fills the rectangle whatever its proportions; a caller wanting them kept must
  // choose the rectangle to match.
  impl_->renderer.render(painter, QRectF(r.Left, r.Top, r.Width(), r.Height()));
  painter->restore();
  return true;
}

}  // namespace platform
