/*
 * Keeps an ini file as a vector of lines, each holding its text beside the parsed name and value,
 * so that an edit touches just the lines concerned and Compose can put the others back. Lookups
 * and edits go through Load, which parses the file again when its stamp differs; FindSection,
 * SectionEnd and FindKey then turn names into indexes in lines_. An edit sets modified_, which
 * holds the image against reloading until UpdateFile or DiscardChanges clears it. Such an index is
 * good only until the next Load or the next change of lines_.
 */
#include "platform/files/inifile.h"

#include <unistd.h>

#include <string>
#include <unordered_set>

#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"

namespace platform {
namespace {

// The result is a view into the caller's text and lives no longer than it. Only spaces and tabs
// count as blanks; a text of nothing else gives an empty view.
std::string_view Trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Parse ends a section name at the first ']', so "a]b" would be read back as "a"; names that would
// not survive the round trip are refused here.
std::string CheckedSection(std::string_view section) {
  std::string_view name = Trim(section);
  if (name.empty() || HasLineBreak(name) || name.find(']') != std::string_view::npos)
    throw EIniFileError("Nieprawidłowa nazwa sekcji: \"" + std::string(section) + "\"");
  return std::string(name);
}

// Refuses keys that Parse would read differently: "a=b" with value 1 would come back as key "a"
// with value "b=1", and a leading '[' or ';' would turn the line into a header or a comment.
std::string CheckedKey(std::string_view ident) {
  std::string_view name = Trim(ident);
  if (name.empty() || HasLineBreak(name) || name.find('=') != std::string_view::npos ||
      name.front() == '[' || name.front() == ';')
    throw EIniFileError("Nieprawidłowa nazwa klucza: \"" + std::string(ident) + "\"");
  return std::string(name);
}

// Trimmed before it is stored, so that the image holds the same value that Parse will find after
// the file is written and read again.
std::string CheckedValue(std::string_view value) {
  if (HasLineBreak(value))
    throw EIniFileError("Nieprawidłowa wartość klucza (znak końca wiersza)");
  return std::string(Trim(value));
}

// Decimal or hexadecimal ("$1F", "0x1F") whole 32-bit number.
bool ParseInteger(std::string_view text, std::int32_t& result) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // A lone sign, "$" or "0x" has no digits left at this point and is not a number.
  if (text.empty()) return false;
  std::int64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * base + digit;
    // Tested after each digit, so value is at most 4294967295 before the next step, and 4294967295
    // * 16 + 15 still fits 64 bits however long the text is.
    if (value > std::int64_t{UINT32_MAX}) return false;
  }
  if (negative) value = -value;
  // Hexadecimal texts stand for the 32 bits as written ("$FFFFFFFF" is -1).
  if (base == 16 && !negative && value > INT32_MAX) value -= std::int64_t{1} << 32;
  // The loop lets magnitudes up to 4294967295 through so that "-2147483648" can pass; decimal
  // "4294967295" and "-$FFFFFFFF" are turned down here. On every false return result is left
  // untouched.
  if (value < INT32_MIN || value > INT32_MAX) return false;
  result = static_cast<std::int32_t>(value);
  return true;
}

[[noreturn]] void ThrowWriteError(const std::string& path, std::uint32_t code) {
  throw EIniFileError("Błąd zapisu pliku " + path + ": " + ErrorText(code));
}

}  // namespace

TIniFile::TIniFile(std::string_view fileName) : fileName_(fileName) {}

TIniFile::TIniFile(InMemoryTag, std::string_view bytes) : inMemory_(true), memoryBytes_(bytes) {}

TIniFile::~TIniFile() {
  if (!modified_ || inMemory_) return;
  // An exception leaving a destructor would end the program, so a failed write has to stop here.
  try {
    UpdateFile();
  } catch (...) {
    // Nobody is left to tell; callers that care call UpdateFile first.
  }
}

// Const for callers, yet it may replace the mutable lines_, so references into it from before the
// call must not be used afterwards.
void TIniFile::Load() const {
  // Changes not yet written are the object's view of the file.
  if (modified_ && loaded_) return;
  if (inMemory_) {
    if (!loaded_) Parse(memoryBytes_);
    loaded_ = true;
    return;
  }
  std::string path = ResolvePath(fileName_);
  // Taken before the bytes are read: if the file changes in between, the older stamp is the one
  // kept, and the next Load can still see a difference and read again.
  const FileStamp stamp = StampOf(path);
  if (loaded_ && stamp == stamp_) return;

  std::string bytes;
  if (stamp.exists) {
    File file;
    if (file.Open(path, FileAccess::Read, FileShare::DenyNone)) {
      std::int64_t size = file.Size();
      if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        std::int64_t got = file.ReadAt(0, bytes.data(), bytes.size());
        // A read may give fewer bytes than asked for, or fail; the cut removes the zero bytes that
        // resize put in their place.
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      }
    }
  }

  Parse(bytes);
  stamp_ = stamp;
  loaded_ = true;
}

// Name and match must change together, since lookups compare match alone: a name assigned directly
// would not be found.
void TIniFile::Line::SetName(std::string n) {
  name = std::move(n);
  match = TextMatchKey(name);
}

void TIniFile::Parse(const std::string& bytes) const {
  lines_.clear();
  // One line end serves the whole file when it is written: a single "\r\n" anywhere selects it for
  // every line, and so does a text with no line end at all.
  crlf_ = bytes.find('\n') == std::string::npos || bytes.find("\r\n") != std::string::npos;
  for (std::string_view raw : SplitLines(bytes)) {
    // A carriage return left inside a line is damage (the writer never puts
    // one there): dropped, so that the value can be written back.
    std::string clean(raw);
    std::erase(clean, '\r');
    // Starts as Kind::Other and stays so for comments, blank lines and lines such as "=5" whose
    // key is empty; these are carried by their text alone.
    Line line;
    line.text = Cp1250ToUtf8(clean);
    std::string_view trimmed = Trim(line.text);
    if (!trimmed.empty() && trimmed.front() == '[') {
      std::string_view inner = trimmed.substr(1);
      std::size_t close = inner.find(']');
      line.kind = Line::Kind::Section;
      // "[Main] x" and the unclosed "[Main" both give the name "Main"; the text keeps the line's
      // own spelling.
      line.SetName(std::string(Trim(close == std::string_view::npos ? inner : inner.substr(0, close))));
    } else if (!trimmed.empty() && trimmed.front() != ';') {
      // Only the first '=' separates: "path = a=b" gives key "path" and value "a=b".
      std::size_t eq = trimmed.find('=');
      if (eq != std::string_view::npos && !Trim(trimmed.substr(0, eq)).empty()) {
        line.kind = Line::Kind::Key;
        line.SetName(std::string(Trim(trimmed.substr(0, eq))));
        line.value = Trim(trimmed.substr(eq + 1));
      }
    }
    lines_.push_back(std::move(line));
  }
}

long TIniFile::FindSection(std::string_view section) const {
  std::string_view name = Trim(section);
  // A header without a name ("[]", or a lone "[") is damage: it ends the
  // section before it, its keys are kept in the file, but no name reaches it.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Kind::Section && HasMatchKey(name, lines_[i].match))
      return static_cast<long>(i);
  return -1;
}

// With headers at 0 and 3 the section at 0 ends at 3; the last section ends at lines_.size().
// Comment and blank lines up to the next header belong to the section.
std::size_t TIniFile::SectionEnd(std::size_t header) const {
  std::size_t end = header + 1;
  while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) ++end;
  return end;
}

long TIniFile::FindKey(std::string_view section, std::string_view ident) const {
  long header = FindSection(section);
  if (header < 0) return -1;
  std::string_view name = Trim(ident);
  std::size_t end = SectionEnd(static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
    if (lines_[i].kind == Line::Kind::Key && HasMatchKey(name, lines_[i].match))
      return static_cast<long>(i);
  return -1;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const {
  Load();
  long key = FindKey(section, ident);
  // The default stands in for an absent key only; a key written as "name=" returns an empty
  // string.
  if (key < 0) return std::string(defaultValue);
  return lines_[static_cast<std::size_t>(key)].value;
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int32_t defaultValue) const {
  std::int32_t value;
  // The empty default cannot be parsed, so an absent key, an empty value and a malformed one all
  // take the same way to defaultValue. The variable is read only after a successful parse has set
  // it.
  if (!ParseInteger(ReadString(section, ident, ""), value)) return defaultValue;
  return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident,
                        bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  // All three checks come before the image is touched, so a throw cannot leave half an edit, such
  // as a new header without its key.
  std::string sectionName = CheckedSection(section);
  std::string key = CheckedKey(ident);
  std::string text = CheckedValue(value);
  Load();
  std::vector<Line>& lines = lines_;
  long found = FindKey(sectionName, key);
  if (found >= 0) {
    Line& line = lines[static_cast<std::size_t>(found)];
    // The same value again changes nothing: a save of unchanged settings
    // leaves the file alone.
    if (line.value == text) return;
    line.value = text;
    // The key keeps the spelling it has in the file, but blanks around '=' go: "Width = 5" set to
    // 7 becomes "Width=7".
    line.text = line.name + "=" + text;
  } else {
    Line line;
    line.kind = Line::Kind::Key;
    line.SetName(key);
    line.value = text;
    line.text = key + "=" + text;
    long header = FindSection(sectionName);
    if (header >= 0) {
      std::size_t end = SectionEnd(static_cast<std::size_t>(header));
      // Finds the place after the last non-blank line, so that blank lines before the next header
      // stay below the new key. With the header at 4, keys at 5 and 6, a blank at 7 and the next
      // header at 8, the key goes in at 7; in an empty section it goes right under the header.
      std::size_t at = static_cast<std::size_t>(header) + 1;
      for (std::size_t i = at; i < end; ++i)
        if (!Trim(lines[i].text).empty()) at = i + 1;
      lines.insert(lines.begin() + static_cast<long>(at), std::move(line));
    } else {
      // One blank line sets the new section apart, unless the image is empty or already ends with
      // a blank line.
      if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{});
      Line head;
      head.kind = Line::Kind::Section;
      head.SetName(sectionName);
      head.text = "[" + sectionName + "]";
      lines.push_back(std::move(head));
      lines.push_back(std::move(line));
    }
  }
  modified_ = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident,
                            std::int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  Load();
  std::vector<std::string> keys;
  long header = FindSection(section);
  if (header < 0) return keys;
  std::size_t end = SectionEnd(static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    if (lines_[i].kind != Line::Kind::Key) continue;
    bool seen = false;
    for (const std::string& k : keys) seen = seen || SameText(k, lines_[i].name);
    if (!seen) keys.push_back(lines_[i].name);
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  Load();
  std::vector<std::string> sections;
  for (const Line& line : lines_) {
    if (line.kind != Line::Kind::Section || line.name.empty()) continue;
    bool seen = false;
    for (const std::string& s : sections) seen = seen || SameText(s, line.name);
    if (!seen) sections.push_back(line.name);
  }
  return sections;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  // ReadSection has already loaded the image and nothing reloads it during the loop, so FindKey
  // finds each key and its index needs no test for -1.
  for (const std::string& key : ReadSection(section))
    values.push_back(key + "=" + lines_[static_cast<std::size_t>(FindKey(section, key))].value);
  return values;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionKeyValues(
    std::string_view section) const {
  Load();
  std::vector<std::pair<std::string, std::string>> entries;
  long header = FindSection(section);
  if (header < 0) return entries;
  // The upper-cased code-page bytes stand for the name as SameText sees it:
  // one pass over the section however many keys it holds.
  std::unordered_set<std::string> seen;
  std::size_t end = SectionEnd(static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    if (lines_[i].kind != Line::Kind::Key) continue;
    std::string folded = Utf8ToCp1250(lines_[i].name);
    for (char& c : folded) c = static_cast<char>(UpperCp1250(static_cast<unsigned char>(c)));
    // insert reports true for the first occurrence only, which keeps the first value and drops
    // later duplicates.
    if (seen.insert(std::move(folded)).second)
      entries.emplace_back(lines_[i].name, lines_[i].value);
  }
  return entries;
}

void TIniFile::EraseSection(std::string_view section) {
  Load();
  std::vector<Line> lines;
  bool erased = false;
  bool inErased = false;
  for (const Line& line : lines_) {
    // Decided anew at each header, so the skipping stops at the next section of another name and
    // resumes at a later one of the same name. Lines before the first header are kept.
    if (line.kind == Line::Kind::Section) inErased = SameText(line.name, Trim(section));
    if (inErased) {
      erased = true;
      continue;
    }
    lines.push_back(line);
  }
  if (erased) {
    lines_ = std::move(lines);
    modified_ = true;
  }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Load();
  long header = FindSection(section);
  if (header < 0) return;
  std::size_t end = SectionEnd(static_cast<std::size_t>(header));
  std::vector<Line> lines;
  bool deleted = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // Takes out every key line of that name in the section, not just the first; a duplicate left
    // behind would otherwise become the value that reads return.
    bool match = i > static_cast<std::size_t>(header) && i < end &&
                 lines_[i].kind == Line::Kind::Key && SameText(lines_[i].name, Trim(ident));
    if (match) deleted = true;
    else lines.push_back(lines_[i]);
  }
  if (deleted) {
    lines_ = std::move(lines);
    modified_ = true;
  }
}

void TIniFile::Clear() {
  Load();
  if (lines_.empty()) return;
  lines_.clear();
  modified_ = true;
}

// Both flags must fall: with loaded_ still set and an unchanged stamp, Load would keep the edited
// lines. An in-memory object parses memoryBytes_ again, so it returns to its last UpdateFile or,
// before one, to the bytes it was given.
void TIniFile::DiscardChanges() {
  modified_ = false;
  loaded_ = false;
}

bool TIniFile::SectionExists(std::string_view section) const {
  Load();
  return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  Load();
  return FindKey(section, ident) >= 0;
}

std::string TIniFile::Text() const {
  Load();
  return Compose(lines_);
}

void TIniFile::UpdateFile() {
  if (!modified_) return;
  if (inMemory_) {
    memoryBytes_ = Compose(lines_);
    modified_ = false;
    return;
  }
  // Save throws on failure, so the lines after it run only once the file is replaced, and until
  // then modified_ keeps the changes waiting.
  Save(lines_);
  modified_ = false;
  ++replacements_;
  // The image is the file now: later reads go by the new file's stamp.
  stamp_ = StampOf(ResolvePath(fileName_));
}

// Every line gets a line end, the last one included, even if the file that was read did not end
// with one.
std::string TIniFile::Compose(const std::vector<Line>& lines) const {
  std::string bytes;
  const char* newline = crlf_ ? "\r\n" : "\n";
  for (const Line& line : lines) {
    bytes += Utf8ToCp1250(line.text);
    bytes += newline;
  }
  return bytes;
}

void TIniFile::Save(const std::vector<Line>& lines) {
  const std::string bytes = Compose(lines);
  // A link stays a link and a read-only file stays unwritten, as it would on
  // Windows, although the rename would replace it.
  std::uint32_t code = 0;
  if (!ReplaceSharedFile(fileName_, bytes, "~ini", code)) ThrowWriteError(ResolvePath(fileName_), code);
}

}  // namespace platform
