/*
 * Reads the text dictionaries of an objects database into record lists, in two separate ways. For
 * three of the files one loop hands each line to its parser, which pulls fields off it through a
 * scanner; the first bad line empties the list and shows a message. Interface lines are cut at
 * commas instead, and a number that does not convert there falls back to a default without failing
 * the line. Both ways share the number conversions, which set their Error argument but do not
 * clear it, so a caller must start it at false.
 */
#include "topo/store/dictlines.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr char kDictBadFile[] = "Błąd w pliku: ";

bool IsDictSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// Upper case, cut to Width code-page bytes.
std::string DictUpperCut(std::string_view Text, std::size_t Width) {
  // Upper-casing comes first, so the width is measured on the text that is stored.
  return platform::TruncateCp1250(platform::UpperCase(Text), Width);
}

// One dictionary line read field by field; the first failure sticks.
class TDictFieldScanner {
 public:
  // Only a view is kept, so the text behind Line must outlive the scanner.
  explicit TDictFieldScanner(std::string_view Line) : line_(Line) {}
  // Whether a field follows.
  bool More() const { return !error_ && pos_ < line_.size(); }
  // The next field unquoted into Text.
  bool Text(std::string& Text) {
    std::string field;
    if (!NextConfigField(field, line_, pos_)) error_ = true;
    else UnquoteConfigField(field, error_, Text);
    return !error_;
  }
  // The next field as a byte or a 32-bit integer.
  template <typename T>
  bool Number(T& Value) {
    // The size of T picks the conversion: a one-byte target refuses 256, a 32-bit one takes it.
    std::string field;
    if (!NextConfigField(field, line_, pos_)) error_ = true;
    else if constexpr (sizeof(T) == 1) Value = ConfigFieldToByte(field, error_);
    else Value = ConfigFieldToInt(field, error_);
    return !error_;
  }
  // The first field of a line that is not too long, as an upper-case code.
  bool Code(std::string& Code) {
    std::string text;
    // The length test covers the whole line, not just this field; it can sit here because each
    // parser reads its code first.
    if (platform::Cp1250Length(line_) > kDictLineMax || !Text(text)) return false;
    Code = DictUpperCut(text, kCodeWidth);
    return true;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
  bool error_ = false;
};

// The loop of the three dictionary readers: every line that holds more than
// blanks, its leading blanks dropped, handed to Parse. Answers 0, Missing
// when the file does not open, or kDictErrorBadLine after the message. A
// read failure after the file opened answers Missing when that is an error,
// else it is said as a bad line: entries are never lost silently.
template <typename Rec, typename Parser>
std::uint32_t ReadDictionaryLines(std::string_view Directory, const char* Name, std::vector<Rec>& List,
                             std::uint32_t Missing, Parser Parse, const TBaseMessageBox& Hook) {
  List.clear();
  // Nothing is put between the two parts, so Directory must bring its own closing separator.
  TTextFile file(std::string(Directory) + Name);
  try {
    FileOpener().ResetText(file);
  } catch (const EInOutError&) {
    return Missing;
  }
  // Entries read before the bad line are dropped too, so a failed read leaves no partial list.
  auto badLine = [&]() {
    List.clear();
    ShowBaseMessage(Hook, kDictBadFile + StripAccountMark(file.Name), "", platform::MB_OK | platform::MB_ICONERROR);
    return kDictErrorBadLine;
  };
  try {
    std::string line;
    while (file.ReadLn(line)) {
      const std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos) continue;
      Rec rec;
      if (!Parse(std::string_view(line).substr(start), rec)) {
        // Closed first, so the file is not held open while the message waits for an answer.
        file.Close();
        return badLine();
      }
      List.push_back(std::move(rec));
    }
    file.Close();
  } catch (const EInOutError&) {
    // Answering a Missing of 0 here would pass a half-read file off as a good one, hence the
    // message in that case.
    if (Missing != 0) {
      List.clear();
      return Missing;
    }
    return badLine();
  }
  return 0;
}

}  // namespace

// From "A B",5 with its quotes, the first call gives "A B", quotes kept, and leaves Position at
// the 5. A run of separators counts as one, so X,,5 holds two fields; an empty text has to be
// written as a pair of quotes.
bool NextConfigField(std::string& Field, std::string_view Line, std::size_t& Position) {
  Field.clear();
  bool quoted = false;
  while (Position < Line.size()) {
    const char c = Line[Position];
    if (!quoted && IsDictSeparator(c)) break;
    if (c == '"') quoted = !quoted;
    Field += c;
    ++Position;
  }
  while (Position < Line.size() && IsDictSeparator(Line[Position])) ++Position;
  return !quoted;
}

void UnquoteConfigField(std::string_view Field, bool& Error, std::string& Text) {
  // A lone quote is both first and last character; the size test refuses it and keeps size - 2
  // from wrapping below zero.
  if (Field.size() < 2 || Field.front() != '"' || Field.back() != '"') {
    Error = true;
    Text.clear();
    return;
  }
  Text.assign(Field.substr(1, Field.size() - 2));
}

std::int32_t ConfigFieldToInt(std::string_view Field, bool& Error) {
  std::string_view digits = Field;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  // from_chars accepts a minus but no plus, so one plus was removed above. The pointer comparison
  // shows that it was: "+-5" is refused here, while "-5" passes.
  if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && digits.data() != Field.data())) {
    Error = true;
    return 0;
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    Error = true;
    return 0;
  }
  return value;
}

std::uint8_t ConfigFieldToByte(std::string_view Field, bool& Error) {
  bool bad = false;
  const std::int32_t value = ConfigFieldToInt(Field, bad);
  // 300 converts well as an integer and is refused here; the cast alone would turn it into 44.
  if (bad || value < 0 || value > 255) {
    Error = true;
    return 0;
  }
  return static_cast<std::uint8_t>(value);
}

bool ParseDescriptionLine(std::string_view Line, TRecDescrC& Rec) {
  Rec = TRecDescrC{};
  Rec.BaseType = "~";
  TDictFieldScanner scan(Line);
  std::string text;
  // Read through a byte because Number would take the 16-bit KindFlags for a full integer and
  // narrow it without a range test.
  std::uint8_t flags = 0;
  if (!scan.Code(Rec.Code)) return false;
  if (scan.More() && !scan.Number(flags)) return false;
  Rec.KindFlags = flags;
  if (scan.More() && !scan.Text(text)) return false;
  Rec.Description = platform::TruncateCp1250(text, kDescriptionWidth);
  if (scan.More()) {
    if (!scan.Text(text)) return false;
    // The "~" is added before the cut and uses one of the four bytes: "budy" becomes "~BUD".
    Rec.BaseType = DictUpperCut("~" + text, kBaseTypeWidth);
  }
  // Once the line has run out, More stays false and the remaining bytes keep the 0 from the reset.
  for (std::uint8_t* byte : {&Rec.Reserved1, &Rec.Reserved2, &Rec.VolumeKind, &Rec.Rights, &Rec.FieldType})
    if (scan.More() && !scan.Number(*byte)) return false;
  for (std::string& name : Rec.ValueNames) {
    if (!scan.More()) break;
    if (!scan.Text(text)) return false;
    name = platform::TruncateCp1250(text, kValueNameWidth);
  }
  return true;
}

bool ParseLayerLabelLine(std::string_view Line, TRecCodeC& Rec) {
  Rec = TRecCodeC{};
  TDictFieldScanner scan(Line);
  std::int32_t layer = 0;
  if (!scan.Code(Rec.Code) || !scan.More() || !scan.Number(layer)) return false;
  // Going through unsigned makes the cut well defined for negative numbers: -1 becomes 65535, and
  // 65537 becomes 1.
  Rec.Layer = static_cast<std::uint16_t>(static_cast<std::uint32_t>(layer) & 0xFFFFu);
  if (scan.More() && !scan.Number(Rec.Sublayer)) return false;
  // The count test protects Labels from overrunning; what follows the fiftieth label is not looked
  // at, so it cannot fail the line.
  while (scan.More() && Rec.Count < kLayerLabelCount) {
    if (!scan.Number(Rec.Labels[Rec.Count])) return false;
    ++Rec.Count;
  }
  return true;
}

bool ParseLabelCodeLine(std::string_view Line, TRecCodeAttrC& Rec) {
  Rec = TRecCodeAttrC{};
  TDictFieldScanner scan(Line);
  std::string text;
  if (!scan.Code(Rec.Code) || !scan.More() || !scan.Number(Rec.Number) || !scan.More() || !scan.Text(text))
    return false;
  Rec.LabelCode = DictUpperCut(text, kLabelCodeWidth);
  // Without this, a line that ends after the label code would get that code as its description.
  text.clear();
  if (scan.More() && !scan.Text(text)) return false;
  Rec.Description = platform::TruncateCp1250(text, kLabelDescriptionWidth);
  // A byte again, so that a priority above 255 fails the line instead of being narrowed into the
  // 16-bit field.
  std::uint8_t priority = 0;
  if (scan.More() && !scan.Number(priority)) return false;
  Rec.Priority = priority;
  if (scan.More() && !scan.Number(Rec.LabelType)) return false;
  return true;
}

std::vector<std::string> SplitInterfaceLine(std::string_view Line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // A comma at the end of the line still yields an empty last field, and an empty line yields one
  // empty field.
  for (;;) {
    const std::size_t comma = Line.find(',', start);
    fields.emplace_back(Line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Only ever lengthens: a line with more fields keeps them, though ParseInterfaceFields reads
  // none past index 8.
  if (fields.size() < 9) fields.resize(9);
  return fields;
}

// A text that does not begin with a quote comes back unchanged, even if it ends with one; a lone
// quote gives an empty text.
std::string StripEnclosingQuotes(std::string_view Field) {
  if (Field.empty() || Field.front() != '"') return std::string(Field);
  Field.remove_prefix(1);
  // A field cut at a comma inside its quotes has lost its closing quote:
  // its last character is text then.
  if (!Field.empty() && Field.back() == '"') Field.remove_suffix(1);
  return std::string(Field);
}

void ParseInterfaceFields(const std::vector<std::string>& Fields, TInterfaceODescr& Entry) {
  Entry = TInterfaceODescr{};
  auto field = [&](std::size_t i) -> std::string_view {
    return i < Fields.size() ? std::string_view(Fields[i]) : std::string_view();
  };
  // Each call has its own error flag, so one bad number falls back alone. Trimming is needed
  // because the comma split keeps blanks: " 6" reads as 6.
  auto number = [&](std::size_t i, std::int32_t fallback) {
    bool error = false;
    const std::int32_t value = ConfigFieldToInt(TrimBlanks(field(i)), error);
    return error ? fallback : value;
  };
  auto byte = [&](std::size_t i, std::uint8_t fallback) {
    bool error = false;
    const std::uint8_t value = ConfigFieldToByte(TrimBlanks(field(i)), error);
    return error ? fallback : value;
  };
  // The type is read before the code because it decides whether the code keeps its case. A type
  // that is not a number gives -1, and the code is then upper-cased.
  Entry.Type = number(2, -1);
  Entry.Code = StripEnclosingQuotes(field(0));
  if (Entry.Type != kInterfaceMarking && Entry.Type != kInterfaceHatching)
    Entry.Code = platform::UpperCase(Entry.Code);
  Entry.Program = StripEnclosingQuotes(field(1));
  Entry.FullId = byte(4, 1);
  Entry.Modal = byte(5, 1);
  Entry.FontName = StripEnclosingQuotes(field(6));
  // A field added by the padding is empty and would otherwise wipe out the default font name.
  if (Entry.FontName.empty()) Entry.FontName = "Courier New";
  Entry.FontSize = number(7, 10);
  Entry.Charset = number(8, 238);
}

std::string InterfaceDirectory(std::string_view Directory, std::string_view ObjectsConfig) {
  if (ObjectsConfig.empty()) return std::string(Directory);
  std::string dir(ObjectsConfig);
  // back() needs a text that is not empty, which the return above ensures. Either slash counts as
  // a separator, so none is doubled.
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

std::uint32_t ReadDescriptionFile(std::string_view Directory, std::vector<TRecDescrC>& List,
                                  const TBaseMessageBox& Hook) {
  // The nonzero Missing makes this file compulsory: failing to open or read it gives that error,
  // without a message.
  return ReadDictionaryLines(Directory, kDescriptionsFile, List, kDictErrorNoDescriptions, ParseDescriptionLine, Hook);
}

std::uint32_t ReadLayerLabelFile(std::string_view Directory, std::vector<TRecCodeC>& List,
                                 const TBaseMessageBox& Hook) {
  // Missing is 0, so an absent file reads as an empty dictionary.
  return ReadDictionaryLines(Directory, kLayerLabelsFile, List, 0, ParseLayerLabelLine, Hook);
}

std::uint32_t ReadLabelCodeFile(std::string_view Directory, std::vector<TRecCodeAttrC>& List,
                                const TBaseMessageBox& Hook) {
  return ReadDictionaryLines(Directory, kLabelCodesFile, List, 0, ParseLabelCodeLine, Hook);
}

std::vector<std::string> ReadInterfaceLines(std::string_view Path) {
  std::vector<std::string> lines;
  TTextFile file{std::string(Path)};
  try {
    FileOpener().ResetText(file);
    std::string line;
    while (file.ReadLn(line)) {
      const std::size_t start = line.find_first_not_of(" \t");
      if (start != std::string::npos) lines.push_back(line.substr(start));
    }
    file.Close();
  } catch (const EInOutError&) {
    // Lines read before a failure are dropped, so the caller gets the whole file or nothing, and
    // cannot tell a failure from an empty file.
    lines.clear();
  }
  return lines;
}
