/*
 * Builds the text lines of the query files for interface programs and parses the answers those
 * programs leave behind. The approval and notification queries put their header lines around the
 * record block that WriteObjectRecord appends; the other queries are plain fixed lists of lines.
 * On the way back, raw bytes go through ExchangeAnswerLines, which splits, cuts and converts them
 * to UTF-8, and the parsers then pick leading integers and names out of the lines. Reading a file
 * and parsing it are separate steps, so a caller fetches the bytes first and passes them to the
 * parser that matches its query.
 */
#include "topo/store/objexchange.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"

namespace {

// "NN value": the code right-aligned in two characters.
std::string Numbered(int Code, const std::string& Value) {
  // A code of 1 gives " 1 " and 21 gives "21 ", so values start in the fourth column for every
  // code of one or two digits.
  char code[8];
  std::snprintf(code, sizeof code, "%2d ", Code);
  return code + Value;
}

// Text cut to Count characters (each one byte of the code page).
std::string CutChars(std::string_view Text, std::size_t Count) { return platform::TruncateCp1250(Text, Count); }

// The leading blank-separated integers of Line, at most Max of them; stops
// at the first token that is not one.
std::vector<std::int32_t> LeadingIntegers(std::string_view Line, std::size_t Max) {
  // The count is tested before a token is read, so whatever follows the Max-th integer cannot
  // spoil the result: "100 2 abc" with Max 2 gives 100 and 2.
  TTokenizer tokens;
  tokens.InitEx(Line);
  std::vector<std::int32_t> values;
  std::int32_t value = 0;
  while (values.size() < Max && tokens.NextInt(value)) values.push_back(value);
  return values;
}

// Only the first two characters count: text after the stars is ignored, but a blank before them
// keeps the line from ending the section.
bool IsSectionEnd(std::string_view Line) { return Line.starts_with("**"); }

// The 16 standard colours, the rest black.
std::array<std::uint32_t, kMarkingPaletteSize> StandardPalette() {
  std::array<std::uint32_t, kMarkingPaletteSize> palette{};
  for (std::uint16_t i = 0; i < 16; ++i) palette[i] = StdColor(i);
  return palette;
}

// A "PALETA" n "=" R "," G "," B line into the palette; false when the
// entry lies above the palette (the reading stops). Lines that do not read
// are skipped.
bool ReadPaletteLine(std::string_view Line, TMarkingAnswer& Answer) {
  // Returning true means "go on with the next line", whether or not an entry was set.
  const std::size_t equals = Line.find('=');
  if (equals == std::string_view::npos) return true;
  std::int32_t entry = 0;
  // The 6 is the length of "PALETA", which the caller has already matched, so the equals sign
  // cannot stand before position 6.
  if (!TryStrToInt(TrimBlanks(Line.substr(6, equals - 6)), entry)) return true;
  const std::string_view rest = Line.substr(equals + 1);
  const std::size_t comma1 = rest.find(',');
  if (comma1 == std::string_view::npos) return true;
  const std::size_t comma2 = rest.find(',', comma1 + 1);
  if (comma2 == std::string_view::npos) return true;
  const std::string_view third = rest.substr(comma2 + 1);
  const std::size_t comma3 = third.find(',');
  std::int32_t r = 0, g = 0, b = 0;
  // Blue ends at a third comma or after three characters, whichever comes first, and a blank in
  // front counts as one of the three. "255;x" therefore still reads as 255.
  if (!TryStrToInt(TrimBlanks(rest.substr(0, comma1)), r) ||
      !TryStrToInt(TrimBlanks(rest.substr(comma1 + 1, comma2 - comma1 - 1)), g) ||
      !TryStrToInt(TrimBlanks(third.substr(0, std::min<std::size_t>(3, comma3))), b))
    return true;
  // Tested only once the colour has been read: "PALETA 1000=0,0,0" stops the reading, while
  // "PALETA 1000=x,0,0" has already been skipped above.
  if (entry > static_cast<std::int32_t>(kMarkingPaletteSize) - 1) return false;
  // A negative entry has no place in the palette: skipped like an entry
  // that is not a number.
  if (entry < 0) return true;
  // Red goes into the lowest byte, so "255,128,0" becomes 0x0080FF. The masks keep one byte of
  // each part, so that 256 turns into 0 and does not spill into the next colour.
  Answer.Palette[static_cast<std::size_t>(entry)] =
      static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
      static_cast<std::uint32_t>(b & 0xFF) << 16;
  return true;
}

}  // namespace

// Works through the record in rising order of line codes. Empty texts and zeros count as not set
// and get no line; only the number (1) and the object type (9) are written unconditionally.
void WriteObjectRecord(std::vector<std::string>& Lines, const TObjectRecord& R, const TObjectRecordBlock& Block) {
  const auto real = [&](double X) { return RealToStr(X, Block.Decimals); };
  const auto text = [](const std::string& T, std::size_t Max) { return "\"" + CutChars(T, Max) + "\""; };
  Lines.push_back(Numbered(1, std::to_string(Block.Number)));
  if (!R.Code.empty()) Lines.push_back(Numbered(2, R.Code));
  if (R.BaseType != NoBaseType) {
    // Only "~" alone means no base type. In a longer one a leading tilde is dropped, so "~AB" is
    // written as "AB".
    const std::string_view letters = std::string_view(R.BaseType).substr(R.BaseType.starts_with('~') ? 1 : 0);
    Lines.push_back(Numbered(3, CutChars(letters, 20)));
  }
  if (R.Parent != 0) Lines.push_back(Numbered(4, std::to_string(R.Parent)));
  if (!R.Identifier.empty()) Lines.push_back(Numbered(5, R.Identifier));
  if (R.Created != 0) Lines.push_back(Numbered(6, ObjectDateToStr(R.Created)));
  if (R.Modified != 0) Lines.push_back(Numbered(7, ObjectDateToStr(R.Modified)));
  if (R.Source != 0) Lines.push_back(Numbered(8, std::to_string(R.Source)));
  Lines.push_back(Numbered(9, std::to_string(R.ObjectType)));
  if (R.FieldType != 0) Lines.push_back(Numbered(10, std::to_string(R.FieldType)));
  if (R.VolumeKind != 0) Lines.push_back(Numbered(11, std::to_string(R.VolumeKind)));
  // The values the field type has (the record's typed fields).
  const std::uint8_t f = R.FieldType;
  // The numbers come first and the text takes the next code, in step with FieldTypeNumbers and the
  // text slots of the record. Type 4 gives numbers at 21 and 22 and a quoted text at 23, type 5 a
  // number at 21 and a text at 22, type 6 a text at 21 alone. R.Text serves all three types, so
  // the type also picks the cut length.
  if (f >= 1 && f <= 5) Lines.push_back(Numbered(21, real(R.Values[0])));
  if (f == 6) Lines.push_back(Numbered(21, text(R.Text, ValueText6Length)));
  if (f >= 2 && f <= 4) Lines.push_back(Numbered(22, real(R.Values[1])));
  if (f == 5) Lines.push_back(Numbered(22, text(R.Text, ValueText5Length)));
  if (f == 3) Lines.push_back(Numbered(23, real(R.Values[2])));
  if (f == 4) Lines.push_back(Numbered(23, text(R.Text, ValueText4Length)));
  // A measure of exactly 0 is known and is written; only negative values are left out.
  if (Block.Length >= 0) Lines.push_back(Numbered(30, real(Block.Length)));
  if (Block.Area >= 0) Lines.push_back(Numbered(31, real(Block.Area)));
  if (Block.Volume >= 0) Lines.push_back(Numbered(32, real(Block.Volume)));
  // Previous is borrowed for the length of the call. Both lines appear whenever it is set, even if
  // the old code or identifier is empty.
  if (Block.Previous != nullptr) {
    Lines.push_back(Numbered(92, Block.Previous->Code));
    Lines.push_back(Numbered(95, Block.Previous->Identifier));
  }
}

std::vector<std::string> ObjectQueryLines(const std::string& AnswerPath, const std::string& CatalogueDir,
                                          const TObjectRecord& Record, bool FullId) {
  // 36 is a code of 11, a blank and an identifier of 24, so texts that fit their record fields are
  // not shortened.
  return {"4 0 65 1", AnswerPath, CatalogueDir, "**",
          FullId ? CutChars(Record.Code + " " + Record.Identifier, 36) : Record.Identifier};
}

std::vector<std::string> NotificationQueryLines(const std::string& CatalogueDir, const TObjectRecord& Record,
                                                int Decimals) {
  // "nul", the Windows null device, stands where other queries name the answer file, so there is
  // nothing to read back.
  std::vector<std::string> lines{"0 3 0", "nul", CatalogueDir, "**"};
  TObjectRecordBlock block;
  block.Decimals = Decimals;
  WriteObjectRecord(lines, Record, block);
  // 0 lies outside TApprovalOperation, whose values start at 1.
  lines.push_back("99 0");
  lines.push_back("**");
  return lines;
}

std::vector<std::string> ApprovalQueryLines(const std::string& AnswerPath, const std::string& CatalogueDir,
                                            const TObjectRecord& Record, const TObjectRecordBlock& Block,
                                            TApprovalOperation Operation) {
  std::vector<std::string> lines{"100 2 0", AnswerPath, CatalogueDir, "**"};
  WriteObjectRecord(lines, Record, Block);
  // The enum's numeric value goes into the file, so renumbering TApprovalOperation would change
  // the exchange format.
  lines.push_back("99 " + std::to_string(static_cast<std::int32_t>(Operation)));
  lines.push_back("**");
  return lines;
}

std::vector<std::string> MarkingQueryLines(const std::string& AnswerPath, const std::string& CatalogueDir) {
  return {"0 0", AnswerPath, CatalogueDir, "**"};
}

std::vector<std::string> NumberingQueryLines(bool NewObject, const std::string& Code,
                                             const std::string& CatalogueDir, const std::string& Identifier,
                                             const std::optional<std::pair<double, double>>& StartPoint,
                                             int Decimals) {
  const std::string point = StartPoint ? RealToStr(StartPoint->first, Decimals) + " " +
                                             RealToStr(StartPoint->second, Decimals)
                                       : std::string("0 0");
  // Eight lines in every case: an empty code or identifier still takes up its line, which keeps
  // the later ones in place.
  return {"0", NewObject ? "3" : "1", Code, CatalogueDir, Identifier, "0", point, "**"};
}

// --- Answers ---

bool ReadExchangeAnswerBytes(const std::string& Path, std::string& Bytes) {
  Bytes.clear();
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  // Room for the largest answer is made first and trimmed to the count really read; whatever a
  // longer file holds beyond that is dropped without an error.
  Bytes.resize(kMaxExchangeAnswer);
  in.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // A file shorter than the buffer sets the end and fail flags on an ordinary read, so only the
  // bad flag can tell a real read error.
  if (in.bad()) {
    Bytes.clear();
    return false;
  }
  Bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

std::vector<std::string> ExchangeAnswerLines(std::string_view Bytes) {
  Bytes = Bytes.substr(0, std::min(Bytes.size(), kMaxExchangeAnswer));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < Bytes.size()) {
    std::size_t end = Bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = Bytes.size();
    const std::string_view line = Bytes.substr(pos, end - pos);
    // The cut comes before the conversion, while a character is still one byte, so it cannot split
    // one. The UTF-8 result may be longer than the limit.
    lines.push_back(platform::Cp1250ToUtf8(line.substr(0, std::min(line.size(), kMaxExchangeLine))));
    // At the end of the bytes the comparison fails and pos moves past the size, which ends the
    // loop. Empty lines are kept, as the parsers go by line position: "a\r\n\r\nb" gives "a", ""
    // and "b".
    pos = end + (Bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

bool ParseApprovalAnswer(std::string_view Bytes) {
  // Only the first line is split off and converted. If the bytes begin with a line end, it is
  // empty, no line results and the answer counts as a refusal.
  const std::vector<std::string> lines = ExchangeAnswerLines(Bytes.substr(0, Bytes.find_first_of("\r\n")));
  if (lines.empty()) return false;
  const std::vector<std::int32_t> first = LeadingIntegers(lines.front(), 1);
  return !first.empty() && first.front() == 100;
}

// One index, i, runs through the whole answer: the header line, the default code, the option lines
// up to "**", then the body pairs up to the next "**".
TMarkingAnswer ParseMarkingAnswer(std::string_view Bytes) {
  TMarkingAnswer answer;
  answer.Palette = StandardPalette();
  // A file of blanks alone is no answer, and no error.
  if (Bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return answer;
  const std::vector<std::string> lines = ExchangeAnswerLines(Bytes);
  // Some byte is not blank at this point, so there is at least one line for front() to return.
  const std::vector<std::int32_t> header = LeadingIntegers(lines.front(), 2);
  if (header.size() < 2 || header[1] != 4) {
    answer.Error = TMarkingError::BadHeader;
    return answer;
  }
  std::size_t i = 1;
  // Taken by position, whatever the line holds.
  if (i < lines.size()) answer.DefaultCode = std::string(TrimBlanks(lines[i++]));
  // The header lines up to "**".
  for (; i < lines.size() && !IsSectionEnd(lines[i]); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("PALETA")) {
      // Returns before the body is reached, so Items is still empty; options from earlier lines
      // stay set.
      if (!ReadPaletteLine(line, answer)) {
        answer.Error = TMarkingError::PaletteIndex;
        return answer;
      }
    } else if (line.starts_with("STATYSTYKA")) {
      // A '0' anywhere in the line switches the option off; without one it is on, even if no value
      // is given.
      answer.Statistics = line.find('0') == std::string_view::npos;
    } else if (line.starts_with("MARKERY")) {
      answer.Markers = line.find('0') == std::string_view::npos;
    } else if (line.starts_with("FILTR")) {
      // The text is cut before it is trimmed, so blanks after the equals sign count towards the
      // limit.
      const std::size_t equals = line.find('=');
      if (equals != std::string_view::npos)
        answer.Filter = std::string(TrimBlanks(CutChars(line.substr(equals + 1), kMaxMarkingFilter)));
    }
  }
  // The body pairs up to "**".
  if (i < lines.size()) ++i;
  while (i < lines.size() && !IsSectionEnd(lines[i])) {
    const std::vector<std::int32_t> numbers = LeadingIntegers(lines[i], 3);
    ++i;
    if (numbers.size() < 2) continue;
    // A pair cut short: what came before it stands.
    if (i >= lines.size() || IsSectionEnd(lines[i])) {
      answer.Error = TMarkingError::BadBody;
      break;
    }
    // The name line is consumed before the colour is checked; otherwise the name of a skipped pair
    // would be read as the next line of numbers.
    const std::string& name = lines[i++];
    // A third integer takes precedence over the first: "5 1" uses entry 5, "5 1 20" uses entry 20.
    const std::int32_t entry = numbers.size() == 3 ? numbers[2] : numbers[0];
    // A colour outside the palette names no colour: the pair is skipped.
    if (entry < 0 || entry >= static_cast<std::int32_t>(kMarkingPaletteSize)) continue;
    TMarkingItem item;
    item.Colour = answer.Palette[static_cast<std::size_t>(entry)];
    // Only the first semicolon splits: "A;1;2" gives code "A" and identifier "1;2". With ";1" the
    // code is empty, and the default code is not put in.
    const std::size_t semicolon = name.find(';');
    if (semicolon == std::string::npos) {
      item.Code = answer.DefaultCode;
      item.Identifier = CutChars(name, kMaxMarkingIdentifier);
    } else {
      item.Code = name.substr(0, semicolon);
      item.Identifier = CutChars(name.substr(semicolon + 1), kMaxMarkingIdentifier);
    }
    answer.Items.push_back(std::move(item));
  }
  return answer;
}

bool ParseNumberingAnswer(std::string_view Bytes, TNumberingAnswer& Answer) {
  const std::vector<std::string> lines = ExchangeAnswerLines(Bytes);
  if (lines.size() < 2) return false;
  const std::vector<std::int32_t> header = LeadingIntegers(lines[0], 2);
  if (header.size() < 2) return false;
  // The first integer must be there but its value is not used. Answer is changed only after both
  // checks, so a false result leaves it as it was.
  Answer.Status = header[1];
  Answer.Number = lines[1];
  return true;
}
