/*
 * Reads and writes the KEY=value text that describes a raster, in code page 1250, for two raster
 * kinds with a namespace each. In tvn the text is parsed straight into the raster's header. In tvr
 * it is parsed into a record first, and ApplyDanRecord then copies that record into the header.
 * Both parsers go line by line through the shared dan helpers, stop at the first bad line with a
 * message, and check placement, fit and generalization after the last line. The writers turn a
 * header back into such text, cutting names and remarks to their limits in code page characters.
 */
#include "rasters/formats/danfile.h"

#include <algorithm>
#include <cstdint>

#include "foundation/errors.h"
#include "foundation/storage/real48.h"
#include "foundation/text/datetime.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace tvn {

namespace {

// Both bounds belong to the range; a NaN fails the comparisons and so lies in no range.
bool InRange(float g, float low, float high) { return g >= low && g <= high; }

}  // namespace

// Writes into Header while it reads, so a field whose key does not occur keeps the caller's value,
// and of two lines with the same key the later one counts. The name is the exception: it is
// rebuilt once all lines are read. BitsPerPixel has no key here but decides which generalization
// numbers pass, so it must be set before the call. After false, Header may already hold values
// from the lines before the bad one.
bool ParseDanText(std::string_view Text, TTvnHeader& Header, std::string& Message) {
  std::string designation;
  std::string description;
  // Starts from the caller's tile side, which stays in force when the text has no Kwadrat line.
  // Kept wider than the header field so that the number is checked before it is narrowed.
  std::int64_t side = Header.TileSide;
  std::string_view line;
  dan::TLine entry;
  while (NextLine(Text, line)) {
    const dan::TLineKind kind = dan::SplitLine(line, dan::TBlanks::BothEnds, entry);
    if (kind == dan::TLineKind::Blank) continue;
    if (kind == dan::TLineKind::NoEqual) {
      Message = dan::BadLineMessage(line);
      return false;
    }
    const std::optional<dan::TKey> key = dan::FindKey(entry.Key);
    if (!key) continue;  // unknown keys are ignored
    const std::string_view value = entry.Value;
    std::int32_t integer = 0;
    bool ok = true;
    switch (*key) {
      case dan::TKey::Godlo: designation = std::string(value); break;
      case dan::TKey::Opis: description = std::string(value); break;
      case dan::TKey::X1: ok = dan::ReadReal(value, Header.X1); break;
      case dan::TKey::Y1: ok = dan::ReadReal(value, Header.Y1); break;
      case dan::TKey::X2: ok = dan::ReadReal(value, Header.X2); break;
      case dan::TKey::Y2: ok = dan::ReadReal(value, Header.Y2); break;
      case dan::TKey::RzeczX1: ok = dan::ReadReal(value, Header.RealX1); break;
      case dan::TKey::RzeczY1: ok = dan::ReadReal(value, Header.RealY1); break;
      case dan::TKey::RzeczX2: ok = dan::ReadReal(value, Header.RealX2); break;
      case dan::TKey::RzeczY2: ok = dan::ReadReal(value, Header.RealY2); break;
      case dan::TKey::Jakosc: ok = dan::ReadReal(value, Header.Quality); break;
      case dan::TKey::Generalizacja: {
        double g = 0;
        ok = dan::ReadReal(value, g);
        if (ok) Header.Generalization = static_cast<float>(g);
        break;
      }
      case dan::TKey::Pozyskanie:
        ok = dan::ReadInteger(value, integer);
        if (ok) Header.Acquisition = static_cast<std::uint8_t>(integer);
        break;
      case dan::TKey::Wpasowanie:
        ok = dan::ReadInteger(value, integer);
        if (ok) Header.FitKind = static_cast<std::uint8_t>(integer);
        break;
      case dan::TKey::Rozdzielczosc:
        ok = dan::ReadInteger(value, integer);
        if (ok) Header.Resolution = static_cast<std::uint16_t>(integer);
        break;
      case dan::TKey::Kwadrat:
        ok = dan::ReadInteger(value, integer);
        if (ok) side = integer;
        break;
      case dan::TKey::Data:
        // A date that cannot be converted is turned into the same bad-line answer as an unreadable
        // number, instead of an exception leaving the parser.
        try {
          ParsePackedDate(Header.Date, platform::Cp1250ToUtf8(value), "0");
        } catch (const EConvertError&) {
          ok = false;
        }
        break;
      // Cut before the conversion: in code page 1250 a character is one byte, while a cut in UTF-8
      // could split a Polish letter in two.
      case dan::TKey::Uwagi: Header.Remarks = platform::Cp1250ToUtf8(value.substr(0, kRemarksLength)); break;
      case dan::TKey::Kompresja: break;  // written for the reader's eyes, not read back
    }
    if (!ok) {
      Message = dan::BadLineMessage(line);
      return false;
    }
  }

  // The name has fixed columns: the designation is filled with blanks to its full width so that
  // the description starts at a known position, where NewDanText splits the two again. Padding and
  // cutting work on code page bytes; the conversion to UTF-8 comes last.
  std::string name = designation;
  if (name.size() < kDesignationLength) name.resize(kDesignationLength, ' ');
  name += description;
  Header.Name = platform::Cp1250ToUtf8(std::string_view(name).substr(0, kNameLength));

  // The corners go in as Y before X, unlike the X, Y order of the keys; all four are reals, so the
  // compiler would not notice a swap.
  if (!dan::CheckPlacement(Header.RealY1, Header.RealX1, Header.RealY2, Header.RealX2, Message)) return false;
  if (Header.FitKind > 6) {
    Message = "Błędny numer wpasowania";
    return false;
  }
  // Zero and 0.25 to 1.0 pass for every raster; -1 and 1.25 to 2.0 need 8 bits per pixel. So 1.5
  // is accepted at 8 bits and refused at 1 bit, and 1.1 falls between the ranges and is refused
  // for both. The bounds are exact in float, so a bound written in the text compares equal.
  const float g = Header.Generalization;
  const bool generalizationOk = g == 0 || InRange(g, 0.25f, 1.0f) ||
                                (Header.BitsPerPixel == 8 && (g == -1 || InRange(g, 1.25f, 2.0f)));
  if (!generalizationOk) {
    Message = "Błędny numer generalizacji";
    return false;
  }
  // Zero, from the text or from the caller's header, stands for the default side.
  if (side == 0) side = kDefaultTileSide;
  // A number outside 0 to 65535 is put to the check as 0, because the 16-bit field would wrap it:
  // 65600 would end up as 64 there.
  if (!IsValidTileSide(side > 0xFFFF || side < 0 ? 0 : static_cast<std::uint32_t>(side))) {
    Message = "Błędna wielkość kwadratu";
    return false;
  }
  Header.TileSide = static_cast<std::uint16_t>(side);
  return true;
}

// The lines come out in the fixed order of the calls below. Text fields are converted to code page
// 1250 before they are cut, since the limits count characters of that page.
std::string NewDanText(const TTvnHeader& Header) {
  using dan::AppendLine;
  using dan::IntegerText;
  using dan::RealText;
  using dan::TKey;
  std::string name = platform::Utf8ToCp1250(Header.Name);
  if (name.size() > kNameLength) name.resize(kNameLength);
  std::string remarks = platform::Utf8ToCp1250(Header.Remarks);
  if (remarks.size() > kRemarksLength) remarks.resize(kRemarksLength);
  const std::string_view n(name);
  std::string out;
  AppendLine(out, TKey::Godlo, n.substr(0, kDesignationLength));
  // substr throws when its start lies beyond the end, so a name shorter than the designation
  // column gives an empty description instead.
  AppendLine(out, TKey::Opis, n.size() > kDesignationLength ? n.substr(kDesignationLength) : std::string_view());
  AppendLine(out, TKey::X1, RealText(Header.X1));
  AppendLine(out, TKey::Y1, RealText(Header.Y1));
  AppendLine(out, TKey::X2, RealText(Header.X2));
  AppendLine(out, TKey::Y2, RealText(Header.Y2));
  AppendLine(out, TKey::RzeczX1, RealText(Header.RealX1));
  AppendLine(out, TKey::RzeczY1, RealText(Header.RealY1));
  AppendLine(out, TKey::RzeczX2, RealText(Header.RealX2));
  AppendLine(out, TKey::RzeczY2, RealText(Header.RealY2));
  AppendLine(out, TKey::Pozyskanie, IntegerText(Header.Acquisition));
  AppendLine(out, TKey::Rozdzielczosc, IntegerText(Header.Resolution));
  AppendLine(out, TKey::Data, PackedDateToStr(Header.Date));
  AppendLine(out, TKey::Uwagi, remarks);
  AppendLine(out, TKey::Jakosc, RealText(Header.Quality));
  AppendLine(out, TKey::Wpasowanie, IntegerText(Header.FitKind));
  AppendLine(out, TKey::Generalizacja, RealText(Header.Generalization));
  AppendLine(out, TKey::Kompresja, IntegerText(Header.Compression));
  AppendLine(out, TKey::Kwadrat, IntegerText(Header.TileSide));
  return out;
}

// Reports a failure to the user itself, in a message box, so a caller that gets false need not
// show another one.
bool ReadNewDanFile(TTvnHeader& Header, const std::string& RasterName) {
  const std::string name = DanFileName(RasterName);
  std::string bytes;
  std::string message;
  // The parser runs only when the file could be read; a failure of either step leaves its text in
  // message and falls through to the box.
  if (!dan::ReadControlFile(name, bytes)) {
    message = "Nie mozna otworzyć pliku: " + name;
  } else if (ParseDanText(bytes, Header, message)) {
    return true;
  }
  platform::MessageBox(message, "", platform::MB_ICONERROR);
  return false;
}

}  // namespace tvn

namespace tvr {

namespace {

// The texts of the record and the header's title, by their limits in code
// page 1250 characters.
constexpr std::size_t kDesignationLength = 13;
constexpr std::size_t kDescriptionLength = 37;
constexpr std::size_t kDateLength = 8;

// Value must still be in code page 1250, so that Length counts whole characters; a shorter value
// is taken as it is.
std::string Cut(std::string_view Value, std::size_t Length) {
  return platform::Cp1250ToUtf8(Value.substr(0, Length));
}

// A real the raster file's 6-byte reals hold.
bool ReadFileReal(std::string_view Value, double& X) {
  // Read into a local first, so that X keeps its old value when either step fails.
  double x = 0;
  if (!dan::ReadReal(Value, x)) return false;
  try {
    // Called just to see whether the conversion throws. The result is dropped, and X receives the
    // double without rounding to six bytes.
    DoubleToReal48(x);
  } catch (const EConvertError&) {
    return false;
  }
  X = x;
  return true;
}

}  // namespace

// Starts from an empty record, so a missing key gives the record's default and nothing survives
// from an earlier reading. Stricter than the tvn parser: an unknown key ends the reading with a
// bad-line message. The raster's header is not touched here; ApplyDanRecord does that afterwards.
bool ParseDanText(std::string_view Text, TDanRecord& Record, std::string& Message) {
  Record = TDanRecord{};
  // The checked numbers are kept whole until checked: a fit kind of 259
  // is no fit kind 3.
  std::int32_t fitKind = 0;
  std::int32_t degree = 0;
  std::string_view line;
  dan::TLine entry;
  while (NextLine(Text, line)) {
    const dan::TLineKind kind = dan::SplitLine(line, dan::TBlanks::Leading, entry);
    if (kind == dan::TLineKind::Blank) continue;
    // A line without an equals sign gets no key, so it takes the same path to the bad-line message
    // as an unknown key.
    const std::optional<dan::TKey> key =
        kind == dan::TLineKind::Entry ? dan::FindKey(entry.Key) : std::nullopt;
    const std::string_view value = entry.Value;
    std::int32_t integer = 0;
    bool ok = key.has_value();
    if (ok) {
      switch (*key) {
        case dan::TKey::Godlo: Record.Designation = Cut(value, kDesignationLength); break;
        case dan::TKey::Opis: Record.Description = Cut(value, kDescriptionLength); break;
        case dan::TKey::X1: ok = ReadFileReal(value, Record.FrameX1); break;
        case dan::TKey::Y1: ok = ReadFileReal(value, Record.FrameY1); break;
        case dan::TKey::X2: ok = ReadFileReal(value, Record.FrameX2); break;
        case dan::TKey::Y2: ok = ReadFileReal(value, Record.FrameY2); break;
        case dan::TKey::RzeczX1: ok = ReadFileReal(value, Record.PlaceX1); break;
        case dan::TKey::RzeczY1: ok = ReadFileReal(value, Record.PlaceY1); break;
        case dan::TKey::RzeczX2: ok = ReadFileReal(value, Record.PlaceX2); break;
        case dan::TKey::RzeczY2: ok = ReadFileReal(value, Record.PlaceY2); break;
        case dan::TKey::Jakosc: ok = ReadFileReal(value, Record.MeanError); break;
        case dan::TKey::Pozyskanie:
          ok = dan::ReadInteger(value, integer);
          if (ok) Record.Acquisition = static_cast<std::uint8_t>(integer);
          break;
        case dan::TKey::Rozdzielczosc:
          ok = dan::ReadInteger(value, integer);
          if (ok) Record.Resolution = static_cast<std::uint16_t>(integer);
          break;
        case dan::TKey::Wpasowanie: ok = dan::ReadInteger(value, fitKind); break;
        case dan::TKey::Generalizacja: ok = dan::ReadInteger(value, degree); break;
        // The date is cut to eight characters but not checked; it stays text until ApplyDanRecord
        // converts it.
        case dan::TKey::Data: Record.Date = Cut(value, kDateLength); break;
        case dan::TKey::Uwagi: Record.Remarks = Cut(value, kRemarksLength); break;
        case dan::TKey::Kompresja:
        case dan::TKey::Kwadrat: ok = false; break;  // a tiled raster's file
      }
    }
    if (!ok) {
      Message = dan::BadLineMessage(line, kBadLineShown);
      return false;
    }
  }
  // Y goes before X for each corner, as in the tvn parser.
  if (!dan::CheckPlacement(Record.PlaceY1, Record.PlaceX1, Record.PlaceY2, Record.PlaceX2, Message)) return false;
  if (fitKind < 0 || fitKind > 3) {
    Message = "Błędny numer wpasowania";
    return false;
  }
  if (degree < 0 || degree > 15) {
    Message = "Błędny numer generalizacji";
    return false;
  }
  // Both numbers are now known to fit, 0 to 3 and 0 to 15, so the narrowing loses nothing.
  Record.FitKind = static_cast<std::uint8_t>(fitKind);
  Record.Generalization = static_cast<std::uint8_t>(degree);
  // Set last, after every check has passed, so it marks a record that was read completely.
  Record.Read = true;
  return true;
}

// Copies a parsed record into the header. Fields are overwritten even where the text had no line
// for them; Generalization and State are the exceptions and change only under the conditions at
// the end.
void ApplyDanRecord(const TDanRecord& Record, TTvrHeader& Header) {
  // Converted back to code page 1250 so that the padding counts characters: a designation of 4
  // characters gets 9 blanks, and the description starts at position 13. On UTF-8 text each Polish
  // letter would count twice and shift that column.
  std::string title = platform::Utf8ToCp1250(Record.Designation);
  if (title.size() < kDesignationLength) title.resize(kDesignationLength, ' ');
  title += platform::Utf8ToCp1250(Record.Description);
  Header.Title = Cut(title, kTitleLength);
  Header.Date = TextToDateWord(Record.Date);
  Header.FrameY1 = Record.FrameY1;
  Header.FrameX1 = Record.FrameX1;
  Header.FrameY2 = Record.FrameY2;
  Header.FrameX2 = Record.FrameX2;
  Header.PlaceY1 = Record.PlaceY1;
  Header.PlaceX1 = Record.PlaceX1;
  Header.PlaceY2 = Record.PlaceY2;
  Header.PlaceX2 = Record.PlaceX2;
  Header.Acquisition = Record.Acquisition;
  Header.Resolution = Record.Resolution;
  Header.Remarks = Record.Remarks;
  Header.FitKind = Record.FitKind;
  Header.MeanError = Record.MeanError;
  // Zero is also what the parser leaves when the text has no Generalizacja line, so it must not
  // erase the header's own degree.
  if (Record.Generalization != 0) Header.Generalization = Record.Generalization;
  // DanText writes the fit kind from state 2 upward, so this lets a fit taken from the record
  // appear in the text again.
  if (Record.FitKind > 0) Header.State = 2;
}

// Builds the text from the header alone. It leaves out Kompresja and Kwadrat, which this
// namespace's parser refuses.
std::string DanText(const TTvrHeader& Header) {
  using dan::AppendLine;
  using dan::RealText;
  using dan::TKey;
  const std::string title = platform::Utf8ToCp1250(Header.Title).substr(0, kTitleLength);
  const std::string_view t(title);
  std::string out;
  AppendLine(out, TKey::Godlo, t.substr(0, kDesignationLength));
  // The start is limited to the title's length, because substr throws beyond the end; a title of
  // 13 characters or fewer gives an empty description.
  AppendLine(out, TKey::Opis, t.substr(std::min(t.size(), kDesignationLength)));
  AppendLine(out, TKey::X1, RealText(Header.FrameX1));
  AppendLine(out, TKey::Y1, RealText(Header.FrameY1));
  AppendLine(out, TKey::X2, RealText(Header.FrameX2));
  AppendLine(out, TKey::Y2, RealText(Header.FrameY2));
  AppendLine(out, TKey::RzeczX1, RealText(Header.PlaceX1));
  AppendLine(out, TKey::RzeczY1, RealText(Header.PlaceY1));
  AppendLine(out, TKey::RzeczX2, RealText(Header.PlaceX2));
  AppendLine(out, TKey::RzeczY2, RealText(Header.PlaceY2));
  AppendLine(out, TKey::Pozyskanie, dan::IntegerText(Header.Acquisition));
  AppendLine(out, TKey::Rozdzielczosc, dan::IntegerText(Header.Resolution));
  // Zero stands for no date and gives an empty value rather than a converted one.
  AppendLine(out, TKey::Data, Header.Date == 0 ? std::string() : DateWordToText(Header.Date));
  AppendLine(out, TKey::Uwagi, platform::Utf8ToCp1250(Header.Remarks).substr(0, kRemarksLength));
  AppendLine(out, TKey::Jakosc, RealText(Header.MeanError));
  if (Header.State >= 2) AppendLine(out, TKey::Wpasowanie, dan::IntegerText(Header.FitKind));
  // Written in state 3 alone, and a degree of 0 goes out as 5; other degrees go out unchanged.
  if (Header.State == 3)
    AppendLine(out, TKey::Generalizacja, dan::IntegerText(Header.Generalization == 0 ? 5 : Header.Generalization));
  return out;
}

}  // namespace tvr
