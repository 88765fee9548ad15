/*
 * Turns the text of an answer, split into lines, into a new hatched-area set. Read takes the kind
 * from the first line, lets ReadHeader gather title, palette and filter name up to the "**" line,
 * then hands the rest to the record reader of that kind. They share the one position next_, so a
 * record has to be consumed whole before it is skipped. A missing line or an unreadable count or
 * coordinate throws EStructure, which Read turns into a message; a null set_ signals a refused
 * palette.
 */
#include "fills/sources/fillanswer.h"

#include <algorithm>
#include <utility>

#include "fills/layers/filledarea.h"
#include "foundation/geometry/extent.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillanswer {

// A structure error of the answer: an unreadable number or an early end.
struct EStructure {};

// These limits count Cp1250 bytes, one per character: text is cut before Utf8 converts it, so a
// cut cannot split a character.
constexpr std::size_t kTitleLength = 255;
constexpr std::size_t kPaletteTextLength = 255;
constexpr std::size_t kFilterNameLength = 200;
constexpr std::size_t kLotNumberLength = 25;
constexpr std::size_t kObjectLineLength = 255;
constexpr std::size_t kIdentifierLength = 100;
// The highest colour slot a "PALETA" line may name, and a record.
constexpr std::int32_t kMaxPaletteSlot = 999;
constexpr std::int32_t kMaxColourSlot = kFillColourSlots - 1;
constexpr std::int32_t kMaxStyleSlot = kFillStyleSlots - 1;
// The colour slots that take the standard colours.
constexpr std::int32_t kStandardColours = 16;

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

std::string_view Prefix(std::string_view S, std::size_t N) { return S.substr(0, std::min(N, S.size())); }

std::string Utf8(std::string_view Cp1250) { return platform::Cp1250ToUtf8(Cp1250); }

// The words of a line, separated by blanks or tabs.
std::vector<std::string_view> Words(std::string_view Line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && IsBlank(Line[i])) ++i;
    const std::size_t start = i;
    while (i < Line.size() && !IsBlank(Line[i])) ++i;
    if (i > start) words.push_back(Line.substr(start, i - start));
  }
  return words;
}

bool ToInt(std::string_view S, std::int32_t& N) { return TryStrToInt(Trim(S), N); }

// A record's line A: the colour slot and the style, the colour replaced by
// a third integer; false when the first two are not integers.
bool RecordLine(std::string_view Line, std::int32_t& Colour, std::int32_t& Style) {
  // "5 2 7" gives colour 7 and style 2, "5 2 x" keeps colour 5. On false the outputs may already
  // be changed, so callers must not use them.
  const std::vector<std::string_view> words = Words(Line);
  if (words.size() < 2 || !ToInt(words[0], Colour) || !ToInt(words[1], Style)) return false;
  std::int32_t third = 0;
  if (words.size() >= 3 && ToInt(words[2], third)) Colour = third;
  return true;
}

// The set is filled before it joins the tree; the lock keeps to the set's
// rule for changes of its polygons all the same.
void AddPolygon(TFilledArea& Set, std::int32_t Colour, std::int32_t Style, const TPolygonExtent& Extent,
                std::vector<TFillPoint> Points, const std::string& Description) {
  Set.AddPolygon(static_cast<std::uint16_t>(Colour), static_cast<std::uint16_t>(Style), Extent, std::move(Points),
                 {}, Description);
}

// The filter opened for one reading; closed when the reading ends.
struct TFilterHold {
  std::unique_ptr<TAnswerFilterI> Filter;
};

}  // namespace fillanswer

using namespace fillanswer;

// lines_ holds views into Bytes, so the caller's buffer must outlive the reader. Both LF and CR LF
// end a line, blank lines are kept, and a final line end adds no empty line: "a", CR LF, LF, "b",
// LF gives "a", "" and "b".
TAnswerReader::TAnswerReader(std::string_view Bytes, TAnswerEnvI& Env) : env_(Env) {
  std::size_t start = 0;
  while (start < Bytes.size()) {
    std::size_t end = Bytes.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = Bytes.size();
    std::string_view line = Bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    start = last ? Bytes.size() : end + 1;
  }
}

TAnswerReader::~TAnswerReader() = default;

bool TAnswerReader::NextLine(std::string_view& Line) {
  if (next_ >= lines_.size()) return false;
  Line = lines_[next_++];
  return true;
}

// For lines a record cannot do without: the end of the answer throws EStructure, which Read
// catches.
std::string_view TAnswerReader::RequireLine() {
  std::string_view line;
  if (!NextLine(line)) throw EStructure{};
  return line;
}

bool TAnswerReader::AtEnd() const {
  for (std::size_t i = next_; i < lines_.size(); ++i)
    if (!Trim(lines_[i]).empty()) return false;
  return true;
}

std::unique_ptr<TFilledArea> TAnswerReader::Read(const std::string& Name, bool FilterLots) {
  // Nothing but blanks and line ends: no answer, no message.
  if (AtEnd()) return nullptr;
  filterLots_ = FilterLots;
  bool read = false;
  try {
    const std::vector<std::string_view> first = Words(RequireLine());
    std::int32_t unused = 0;
    // Two integers are required; the first is only checked and the second picks the kind.
    if (first.size() < 2 || !ToInt(first[0], unused) || !ToInt(first[1], kind_)) throw EStructure{};
    // This line must be taken before ReadHeader, which would otherwise consume it. It names the
    // lots base for external lots and is the default code for objects.
    if (kind_ == kAnswerExternalLots || kind_ == kAnswerObjects) line2_ = std::string(RequireLine());
    set_ = std::make_unique<TFilledArea>(Name);
    filterName_.clear();
    ReadHeader();
    if (set_ == nullptr) return nullptr;  // the palette message was shown
    switch (kind_) {
      case kAnswerCurrentLots: read = FillCurrentBaseLots(); break;
      case kAnswerExternalLots: read = FillExternalBaseLots(); break;
      case kAnswerPolygons: read = ReadPolygonRecords(); break;
      case kAnswerObjects: read = ReadObjectRecords(Name); break;
      default: env_.Say(kAnswerUnknownKindText, "", true); return nullptr;
    }
  } catch (const EStructure&) {
    env_.Say(kAnswerStructureText, "", true);
    return nullptr;
  }
  if (!read) return nullptr;
  if (set_->Polygons.empty()) {
    env_.Say(kAnswerNothingFilledText, "", true);
    return nullptr;
  }
  return std::move(set_);
}

// Stops behind the "**" line. Lines with other beginnings are passed over, and without "**" the
// header runs to the end and leaves the record readers nothing.
void TAnswerReader::ReadHeader() {
  std::string_view line;
  while (NextLine(line)) {
    if (line.starts_with("**")) return;
    if (line.starts_with("NAZWA")) {
      // Skips the five letters and one separator; the min keeps substr in range for a bare
      // "NAZWA", whose title becomes empty.
      set_->SetTitle(Utf8(Prefix(line.substr(std::min<std::size_t>(6, line.size())), kTitleLength)));
    } else if (line.starts_with("PALETA")) {
      ReadPalette(line);
      if (set_ == nullptr) return;
    } else if (line.starts_with("FILTR")) {
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos) filterName_ = Utf8(Trim(Prefix(line.substr(eq + 1), kFilterNameLength)));
    }
  }
}

// For "PALETA 3=255,128,100|Las" slot 3 gets the description "Las" and the colour 0x6480FF, red in
// the lowest byte. ReadHeader calls this only for lines that begin with the six letters, so eq is
// at least 6 below.
void TAnswerReader::ReadPalette(std::string_view Line) {
  const std::size_t eq = Line.find('=');
  if (eq == std::string_view::npos) return;
  std::int32_t slot = 0;
  // A slot that is no number, or a negative one, names no slot of the set.
  if (!ToInt(Line.substr(6, eq - 6), slot) || slot < 0) return;
  if (slot > kMaxPaletteSlot) {
    // Dropping the set is the signal: ReadHeader and then Read stop on a null set_ without a
    // second message.
    set_.reset();
    env_.Say(kAnswerPaletteIndexText, kAnswerErrorCaption, true);
    return;
  }
  const std::string_view text = Prefix(Line.substr(eq + 1), kPaletteTextLength);
  // The description is taken before the colour, which may still be refused.
  if (const std::size_t bar = Line.find('|'); bar != std::string_view::npos)
    set_->SetColorDescription(slot, Utf8(Prefix(Line.substr(bar + 1), kPaletteTextLength)));
  std::string_view fields[3];
  std::size_t at = 0;
  // Missing fields stay empty and fail the conversion, so a short list leaves the colour
  // unchanged. The third field takes the rest of the text, further commas included.
  for (int i = 0; i < 3 && at <= text.size(); ++i) {
    const std::size_t comma = i < 2 ? text.find(',', at) : std::string_view::npos;
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    fields[i] = text.substr(at, end - at);
    at = end + 1;
  }
  std::int32_t r = 0, g = 0, b = 0;
  // Blue is read from the third field's first three characters.
  std::string_view blue = Prefix(fields[2], 3);
  while (!blue.empty() && blue.back() == ' ') blue.remove_suffix(1);
  if (!ToInt(fields[0], r) || !ToInt(fields[1], g) || !TryStrToInt(blue, b)) return;
  set_->SetColor(slot, static_cast<std::int32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)));
}

// Each accepted style number becomes the style slot of the same number. Colour slots 0 to 15 take
// their standard colour, over one from a "PALETA" line; higher slots keep what the header gave.
bool TAnswerReader::UseColourAndStyle(std::int32_t Colour, std::int32_t Style) {
  if (Colour < 0 || Colour > kMaxColourSlot || Style < 0) return false;
  if (Colour < kStandardColours) set_->SetColor(Colour, static_cast<std::int32_t>(StdColor(static_cast<std::uint16_t>(Colour))));
  set_->SetStyleSlot(Style, Style);
  return true;
}

bool TAnswerReader::FillCurrentBaseLots() {
  TAnswerLotsI* base = env_.ChosenBase();
  if (base == nullptr) {
    env_.Say(kAnswerNoLotsBaseText, "", true);
    return false;
  }
  return ReadLotRecords(*base, false);
}

bool TAnswerReader::FillExternalBaseLots() {
  std::int32_t error = 0;
  std::unique_ptr<TAnswerLotsI> base = env_.OpenBase(Utf8(line2_), error);
  if (base == nullptr) {
    if (IsBaseFormatError(error))
      env_.Say(kAnswerBaseFormatText, kAnswerBaseFormatCaption, false);
    else
      env_.Say(kAnswerBaseOpenText, kAnswerBaseOpenCaption, false);
    return false;
  }
  return ReadLotRecords(*base, true);
}

bool TAnswerReader::ReadLotRecords(TAnswerLotsI& Lots, bool External) {
  TFilterHold filter;
  // A filter is asked for only with the current base, when the caller wants it or the header names
  // one; a refusal ends the reading.
  if (!External && (filterLots_ || !filterName_.empty()) && !env_.ChooseFilter(false, filterName_, filter.Filter))
    return false;
  const bool loadedOnly = !External && env_.OnlyLoadedLots();
  // True with no polygons, so Read shows the nothing-filled message.
  if (loadedOnly && !Lots.AnyLoaded()) return true;
  std::string_view line;
  while (NextLine(line)) {
    std::int32_t colour = 0, style = 0;
    // A line that is no record is skipped alone, and the next line is tried as a record.
    if (!RecordLine(line, colour, style)) continue;
    // The lot number is taken before the tests below, so a record they refuse is still consumed
    // whole.
    const std::string number = Utf8(Trim(Prefix(Trim(RequireLine()), kLotNumberLength)));
    if (loadedOnly && !Lots.IsLoaded(number)) continue;
    if (!UseColourAndStyle(colour, style)) continue;
    std::vector<TFillPoint> ring;
    TPolygonExtent extent;
    if (!Lots.ReadLot(number, filter.Filter.get(), ring, extent)) continue;
    // A style past the last slot makes the polygon use slot 0.
    AddPolygon(*set_, colour, style > kMaxStyleSlot ? 0 : style, extent, std::move(ring), number);
  }
  return true;
}

bool TAnswerReader::ReadPolygonRecords() {
  std::string_view line;
  // Blank lines are accepted at the end only; between records RecordLine fails on one and the
  // reading answers false.
  while (!AtEnd() && NextLine(line)) {
    std::int32_t colour = 0, style = 0;
    if (!RecordLine(line, colour, style)) return false;
    std::int32_t count = 0;
    if (!ToInt(RequireLine(), count)) throw EStructure{};
    // The count must fit the lines that are left.
    if (count < 0 || static_cast<std::size_t>(count) > lines_.size() - next_) throw EStructure{};
    std::vector<TFillPoint> points;
    // The check above bounds the reservation by the number of lines that are left.
    points.reserve(static_cast<std::size_t>(count));
    TPolygonExtent extent{kEmptyExtentBound, -kEmptyExtentBound, kEmptyExtentBound, -kEmptyExtentBound};
    for (std::int32_t i = 0; i < count; ++i) {
      const std::vector<std::string_view> words = Words(RequireLine());
      double x = 0, y = 0;
      if (words.size() < 2 || !TryStrToReal(words[0], x) || !TryStrToReal(words[1], y)) throw EStructure{};
      // The text gives x before y, the point takes y first.
      points.push_back(TFillPoint{y, x});
      extent.MinY = std::min(extent.MinY, y);
      extent.MaxY = std::max(extent.MaxY, y);
      extent.MinX = std::min(extent.MinX, x);
      extent.MaxX = std::max(extent.MaxX, x);
    }
    // Tested only after the points are read, so that a refused record leaves next_ at the
    // following one.
    if (!UseColourAndStyle(colour, style)) continue;
    AddPolygon(*set_, colour, style > kMaxStyleSlot ? 0 : style, extent, std::move(points), {});
  }
  return true;
}

bool TAnswerReader::ReadObjectRecords(const std::string& Name) {
  switch (env_.ObjectInterface(Name)) {
    case TAnswerEnvI::TObjectInterface::DatabasesClosed:
      env_.Say(kAnswerObjectsClosedText, kAnswerErrorCaption, false);
      return false;
    case TAnswerEnvI::TObjectInterface::NotListed:
      env_.Say(kAnswerNotListedText, kAnswerErrorCaption, true);
      return false;
    case TAnswerEnvI::TObjectInterface::NotObjectInterface:
      env_.Say(kAnswerNotObjectText, kAnswerErrorCaption, true);
      return false;
    case TAnswerEnvI::TObjectInterface::Ready: break;
  }
  TFilterHold filter;
  if ((env_.FilterObjectAnswers() || !filterName_.empty()) && !env_.ChooseFilter(true, filterName_, filter.Filter))
    return false;
  std::string_view line;
  while (NextLine(line)) {
    if (line.starts_with("**")) break;
    std::int32_t colour = 0, style = 0;
    if (!RecordLine(Prefix(line, kObjectLineLength), colour, style)) continue;
    const std::string_view b = RequireLine();
    std::string code, identifier;
    // "AB;17" gives code AB and identifier 17; "17" alone takes its code from the answer's second
    // line.
    if (const std::size_t semi = b.find(';'); semi != std::string_view::npos) {
      code = Utf8(Trim(b.substr(0, semi)));
      identifier = Utf8(Trim(Prefix(b.substr(semi + 1), kIdentifierLength)));
    } else {
      code = Utf8(Trim(line2_));
      identifier = Utf8(Trim(b));
    }
    // Unlike the other readers this one sets no slots itself: FillObject receives the numbers
    // together with the set.
    if (colour < 0 || colour > kMaxColourSlot || style < 0) continue;
    env_.FillObject(code, identifier, filter.Filter.get(), colour, style, *set_);
  }
  return true;
}
