/*
 * Loads stroke fonts from binary files and turns a string into polylines, or into its measurements
 * alone, in font units. A TStrokeFont is parsed in its constructor and then only read; the manager
 * keeps one default font plus a list searched by font number. Text operations reach the font
 * through WithFont, which hands it to a callback while the lock is held, shared if the font is
 * loaded and exclusive if it must be loaded first. FilePath, LoadedFont and ActiveFont take no
 * lock themselves and rely on their caller for it. StrokeTextDistance works on finished strokes
 * and needs no font.
 */
#include "drawing/strokefont.h"

#include <cstdlib>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"

namespace {

constexpr const char* kNoFontFile = "Brak pliku z fontem:";
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kRecordHeadSize = 5;

// Reads the font file as a sequence of bytes; every read is checked against
// the end, so a short or damaged file ends in Refuse, never past the data.
class TFontReader {
public:
  TFontReader(const std::vector<std::uint8_t>& Data, const std::string& FileName)
      : data_(Data), fileName_(FileName) {}

  [[noreturn]] void Refuse() const { throw EWindowsIOError(kNoFontFile + fileName_); }

  // pos_ never passes the data size, so the subtraction cannot wrap; comparing with what is left
  // also avoids an overflow of pos_ + Count.
  void Need(std::size_t Count) const {
    if (Count > data_.size() - pos_) Refuse();
  }
  std::uint8_t Byte() {
    Need(1);
    return data_[pos_++];
  }
  std::uint16_t Word() {
    Need(2);
    const std::uint16_t w = GetU16(data_.data() + pos_);
    pos_ += 2;
    return w;
  }
  void Skip(std::size_t Count) {
    Need(Count);
    pos_ += Count;
  }
  std::size_t Pos() const { return pos_; }
  // Unchecked: the caller must have passed Need for the bytes it goes on to read there.
  const std::uint8_t* At(std::size_t Offset) const { return data_.data() + Offset; }

private:
  // Borrowed, like the name below; both must outlive the reader.
  const std::vector<std::uint8_t>& data_;
  const std::string& fileName_;
  std::size_t pos_ = 0;
};

std::vector<std::uint8_t> ReadFontFile(const std::string& FileName) {
  platform::File file;
  if (!file.Open(FileName, platform::FileAccess::Read, platform::FileShare::DenyNone))
    throw EWindowsIOError(kNoFontFile + FileName);
  const std::int64_t size = file.Size();
  if (size < 0) throw EWindowsIOError(kNoFontFile + FileName);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  // An empty file skips the read and comes back as an empty vector, which the header check of the
  // constructor then refuses.
  if (size > 0 && file.ReadAt(0, data.data(), data.size()) != size)
    throw EWindowsIOError(kNoFontFile + FileName);
  return data;
}

}  // namespace

TStrokeFont::TStrokeFont(std::uint16_t Number, const std::string& FileName) : FontNumber(Number) {
  const std::vector<std::uint8_t> data = ReadFontFile(FileName);
  TFontReader in(data, FileName);
  // The reads below take 4 + 1 + 2 + 1 + 1 + 1 + 1 + 5 = 16 bytes, exactly the header, so the
  // first record starts right after them.
  in.Need(kHeaderSize);
  in.Skip(4);
  FirstChar = in.Byte();
  const std::uint16_t count = in.Word();
  CellHeight = in.Byte();
  MetricA = in.Byte();
  MetricB = in.Byte();
  Descent = static_cast<std::int8_t>(in.Byte());
  Descent2 = Descent;
  in.Skip(5);
  if (count == 0 || CellHeight == 0) in.Refuse();
  Leading = MetricA + MetricB - Descent;
  Aspect = 0xC28F;

  for (std::uint16_t i = 0; i < count; ++i) {
    auto c = std::make_unique<TStrokeChar>();
    in.Need(kRecordHeadSize);
    c->AdvanceWidth = in.Byte();
    c->PartCount = in.Word();
    c->PointCount = in.Word();
    // Without parts the record ends after its five head bytes, even if PointCount is not zero, so
    // no point bytes may be consumed.
    if (c->PartCount > 0) {
      // Checks sizes and points together, which makes both unchecked At pointers below valid for
      // their whole range.
      in.Need(c->PartCount + 2u * c->PointCount);
      const std::uint8_t* sizes = in.At(in.Pos());
      c->PartSizes.assign(sizes, sizes + c->PartCount);
      in.Skip(c->PartCount);
      const std::uint8_t* points = in.At(in.Pos());
      c->Points.resize(2u * c->PointCount);
      for (std::size_t k = 0; k < c->Points.size(); ++k)
        c->Points[k] = static_cast<std::int8_t>(points[k]);
      in.Skip(2u * c->PointCount);

      std::size_t first = 0;
      // Part sizes 3, 1 and 2 give the segments 0-1, 1-2 and 4-5: point 3 stands alone and draws
      // nothing, but it still moves first on.
      for (std::uint8_t n : c->PartSizes) {
        if (first + n > c->PointCount) in.Refuse();
        for (std::size_t k = first + 1; n >= 2 && k < first + n; ++k)
          c->strokes_.AddLine(c->Points[2 * (k - 1)], c->Points[2 * (k - 1) + 1],
                              c->Points[2 * k], c->Points[2 * k + 1]);
        first += n;
      }
    }
    Add(std::move(c));
  }
}

// The index is computed as int, so a code below FirstChar turns negative instead of wrapping. With
// FirstChar 32, code 65 gives item 33. Item 0 exists because the constructor refuses an empty
// font.
const TStrokeChar& TStrokeFont::GetChar(std::uint8_t Code) const {
  const int index = static_cast<int>(Code) - FirstChar;
  if (index < 0 || index >= Count()) return *ItemAs<TStrokeChar>(0);
  return *ItemAs<TStrokeChar>(index);
}

std::unique_ptr<TVectorList> TVectorChar::Clone() const {
  return std::make_unique<TVectorChar>(*this);
}

// Uses Width and the offsets as they stand, so it must be called after they are filled in.
void TVectorChar::AddRuleLine(bool AtTop) {
  const std::int32_t y = AtTop ? TopOffset : BaseOffset;
  AddLine(0, y, Width, y);
}

TFontManager::TFontManager(std::string Folder) : folder_(std::move(Folder)) {}

TFontManager::~TFontManager() { Clear(); }

// The exclusive lock waits until no callback is still reading a font, since the fonts are
// destroyed here.
void TFontManager::SetFolder(const std::string& Folder) {
  std::unique_lock guard(lock_);
  folder_ = Folder;
  littFont_.reset();
  Clear();
}

std::string TFontManager::FilePath(const char* Name) const {
  return platform::JoinPath(folder_.empty() ? platform::ProgramFolder() : folder_, Name);
}

void TFontManager::EnsureFont(const TStrokeFontChoice& Font) {
  std::unique_lock guard(lock_);
  ActiveFont(Font);
}

// Even the default font counts as loaded only when the numbered font is in the list too, matching
// what ActiveFont loads.
const TStrokeFont* TFontManager::LoadedFont(const TStrokeFontChoice& Font) const {
  // As ActiveFont loads them: the numbered font always, "litt.ch1" for the
  // default font.
  if (!Font.Second && !littFont_) return nullptr;
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TStrokeFont* font = ItemAs<TStrokeFont>(i);
    if (font->FontNumber == Font.Number) return Font.Second ? font : littFont_.get();
  }
  return nullptr;
}

// A font is stored only after its constructor succeeds, so a failed file is tried again next time.
// The number is just the search key: two numbers give two fonts read from the same "font.ch1".
const TStrokeFont& TFontManager::ActiveFont(const TStrokeFontChoice& Font) {
  if (!Font.Second && !littFont_)
    littFont_ = std::make_unique<TStrokeFont>(Font.Number, FilePath("litt.ch1"));
  const TStrokeFont* numbered = nullptr;
  for (std::int32_t i = 0; i < Count() && numbered == nullptr; ++i) {
    const TStrokeFont* font = ItemAs<TStrokeFont>(i);
    if (font->FontNumber == Font.Number) numbered = font;
  }
  if (numbered == nullptr) {
    auto font = std::make_unique<TStrokeFont>(Font.Number, FilePath("font.ch1"));
    // The raw pointer is taken before ownership moves to the list and stays valid, as the object
    // itself does not move.
    numbered = font.get();
    Add(std::move(font));
  }
  return Font.Second ? *numbered : *littFont_;
}

// Read runs under a lock that is not recursive, so it must not call back into a locking operation
// of the manager.
template <class TRead>
auto TFontManager::WithFont(const TStrokeFontChoice& Font, const TRead& Read) {
  {
    std::shared_lock reading(lock_);
    if (const TStrokeFont* font = LoadedFont(Font)) return Read(*font);
  }
  // A shared lock cannot be upgraded, so it is released first. Another thread may load the font in
  // between, which is why ActiveFont searches again.
  std::unique_lock loading(lock_);
  return Read(ActiveFont(Font));
}

std::unique_ptr<TVectorChar> TFontManager::Build(const TStrokeFontChoice& Font,
                                                 std::string_view Text, bool Strokes) {
  const std::string codes = platform::Utf8ToCp1250(Text);
  return WithFont(Font, [&](const TStrokeFont& font) {
    // Reserves room by a guess of 8 per character; measuring adds no strokes and asks for none.
    const std::int32_t capacity = Strokes ? static_cast<std::int32_t>(codes.size()) * 8 : 0;
    auto result = std::make_unique<TVectorChar>(capacity, 16, 0);
    std::int32_t x = 0;
    for (char code : codes) {
      const TStrokeChar& c = font.GetChar(static_cast<std::uint8_t>(code));
      if (Strokes && c.Strokes().PointCount() > 0) result->AppendOffset(c.Strokes(), TPoint{x, 0});
      x += c.AdvanceWidth;
    }
    // With h = 30, a = 20, b = 12 and d = -4, Leading is 36, so Depth and BaseOffset become 34 and
    // TopOffset -6.
    const std::int32_t h = font.CellHeight;
    result->Height = h;
    result->LineHeight = h;
    result->Width = x;
    result->Depth = h - font.Descent;
    result->BaseOffset = h - font.Descent2;
    result->TopOffset = h - font.Leading;
    result->WidthFactor = font.Aspect / 65536.0;
    return result;
  });
}

std::unique_ptr<TVectorChar> TFontManager::BuildText(const TStrokeFontChoice& Font,
                                                     std::string_view Text) {
  return Build(Font, Text, true);
}

std::unique_ptr<TVectorChar> TFontManager::MeasureText(const TStrokeFontChoice& Font,
                                                       std::string_view Text) {
  return Build(Font, Text, false);
}

std::unique_ptr<TVectorChar> TFontManager::Fraction(const TStrokeFontChoice& Font,
                                                    std::string_view Upper,
                                                    std::string_view Lower, bool Strokes) {
  std::unique_ptr<TVectorChar> u = Build(Font, Upper, Strokes);
  const std::unique_ptr<TVectorChar> l = Build(Font, Lower, Strokes);
  if (l->Width > u->Width) u->Width = l->Width;
  // Shifts the lower line so that its TopOffset falls on the upper line's BaseOffset: with 34 and
  // -6 it moves down by 40. Both lines start at x = 0.
  if (l->PointCount() > 0) u->AppendOffset(*l, TPoint{0, u->BaseOffset - l->TopOffset});
  // In the same example Depth becomes 6 + 34 + 34 = 74, the lower line's base after the shift, and
  // Height (6 + 30) * 2 = 72. LineHeight and both offsets stay those of the upper line.
  u->Depth = std::abs(u->TopOffset) + u->Depth + u->BaseOffset;
  u->Height = (std::abs(u->TopOffset) + u->Height) * 2;
  return u;
}

std::unique_ptr<TVectorChar> TFontManager::BuildFraction(const TStrokeFontChoice& Font,
                                                         std::string_view Upper,
                                                         std::string_view Lower) {
  return Fraction(Font, Upper, Lower, true);
}

std::unique_ptr<TVectorChar> TFontManager::MeasureFraction(const TStrokeFontChoice& Font,
                                                           std::string_view Upper,
                                                           std::string_view Lower) {
  return Fraction(Font, Upper, Lower, false);
}

TPoint TFontManager::Extent(const TStrokeFontChoice& Font, std::string_view Text) {
  const std::string codes = platform::Utf8ToCp1250(Text);
  return WithFont(Font, [&](const TStrokeFont& font) {
    std::int64_t sum = 0;
    for (char code : codes) sum += font.GetChar(static_cast<std::uint8_t>(code)).AdvanceWidth;
    // Widths adding up to 100 give 100 * 49807 >> 16 = 75, as the shift drops the fraction. Build
    // leaves Width unscaled and passes the factor on in WidthFactor instead.
    return TPoint{static_cast<std::int32_t>((sum * font.Aspect) >> 16),
                  static_cast<std::int32_t>(font.MetricA - font.Descent)};
  });
}

TPoint TFontManager::TextExtent(const TStrokeFontChoice& Font, std::string_view Text) {
  return Extent(Font, Text);
}

TPoint TFontManager::FractionExtent(const TStrokeFontChoice& Font, std::string_view Upper,
                                    std::string_view Lower) {
  const TPoint e1 = Extent(Font, Upper);
  const TPoint e2 = Extent(Font, Lower);
  return TPoint{e1.X > e2.X ? e1.X : e2.X, e1.Y + e2.Y};
}

std::int32_t TFontManager::GetHeight(const TStrokeFontChoice& Font) {
  return WithFont(Font, [](const TStrokeFont& font) { return font.CellHeight; });
}

TFontManager& FontManager() {
  // Constructed with an empty folder, so fonts come from the program folder until SetFolder is
  // called. Initialization of a local static is thread-safe.
  static TFontManager manager;
  return manager;
}

bool StrokeTextDistance(const TVectorList& Strokes, const TRealPoint& P, const TRealPoint& Tol,
                        const TAffineMatrix& M, IStrokeSegmentHit& Segment, double& D) {
  // Set before the early return, so D is defined even when there is nothing to test.
  D = 1.7e308;
  bool hit = false;
  if (Strokes.PointCount() < 2) return false;
  std::int32_t first = 0;
  for (std::int32_t part = 0; part < Strokes.PartCount(); ++part) {
    const std::int32_t n = Strokes.Part(part);
    // Starting at first + 1 keeps the end of one part from being joined to the start of the next:
    // parts of 3 and 2 points test 0-1, 1-2 and 3-4.
    for (std::int32_t k = first + 1; k < first + n; ++k) {
      const TPoint a = Strokes.Point(k - 1);
      const TPoint b = Strokes.Point(k);
      // M is a text matrix: it takes (U, V) = (-y, x), U upwards and V along
      // the text, as the strokes are drawn.
      const TRealPoint wa = AffineTransformPoint(M, TRealPoint{-double(a.Y), double(a.X)});
      const TRealPoint wb = AffineTransformPoint(M, TRealPoint{-double(b.Y), double(b.X)});
      double d = 0.0;
      if (Segment.SegmentHitDistance(wa, wb, P, Tol, d) && d < D) {
        D = d;
        hit = true;
      }
    }
    first += n;
  }
  return hit;
}
