/*
 * Reads name files line by line and turns them into sorted lookup tables or layer-description
 * records. LoadTable opens a TNameFile and passes it to ReadTransLines, which pulls lines through
 * the TNameLines interface, splits them into tokens and adds one entry per line. The table is
 * sorted at the end, which FindTrans relies on. Line-producing helpers and an extent accumulator
 * complete the set.
 */
#include "exchange/dxf/namefiles.h"

#include <algorithm>

#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// Line ends count as blanks, so skipping blanks before a line also skips empty lines.
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Code page 1250 bytes of one line (cut to kNameLineMax) as UTF-8, without
// the carriage returns that end it.
std::string LineOf(std::string_view Raw) {
  while (!Raw.empty() && Raw.back() == '\r') Raw.remove_suffix(1);
  return platform::Cp1250ToUtf8(Raw);
}

bool LoadTable(TStrSOList& Table, const std::string& FileName, TTransKind Kind, TTransUse Use) {
  Table.Clear();
  // No file name means no transcription, which is a valid choice and not an error.
  if (FileName.empty()) return true;
  TNameFile File(FileName);
  if (!File.Open()) {
    platform::MessageBox(kDxfCannotOpenFile + FileName, "", platform::MB_ICONERROR);
    return false;
  }
  std::string bad;
  const bool ok = ReadTransLines(Table, File, Kind, Use, bad);
  // A read error also makes ReadTransLines return false, so it is told apart here and reported
  // first; otherwise it would appear as a mistake in the file's contents.
  const bool failed = File.Failed();
  File.Close();
  if (failed) {
    platform::MessageBox(kDxfReadError + FileName, "", platform::MB_ICONERROR);
    return false;
  }
  if (!ok) {
    platform::MessageBox((Kind == TTransKind::Symbols ? kDxfSymbolTransError : kDxfLineTransError) + FileName, "",
                         platform::MB_ICONERROR);
    return false;
  }
  return true;
}

}  // namespace

bool TNameText::NextLine(std::string& Line) {
  while (pos_ < bytes_.size() && IsBlank(bytes_[pos_])) ++pos_;
  if (pos_ >= bytes_.size()) return false;
  const std::size_t end = bytes_.find('\n', pos_);
  const std::size_t stop = end == std::string::npos ? bytes_.size() : end;
  Line = LineOf(std::string_view(bytes_).substr(pos_, std::min(stop - pos_, kNameLineMax)));
  // The position moves past the whole line, even when only its first kNameLineMax bytes were kept,
  // so the rest is not taken for another line.
  pos_ = end == std::string::npos ? bytes_.size() : end + 1;
  return true;
}

bool TNameFile::Open() {
  Close();
  if (!file_.Open(path_, platform::FileAccess::Read, platform::FileShare::DenyNone)) return false;
  // Everything left from an earlier pass is reset, so a reopened file is read again from its
  // start.
  buffer_.clear();
  pos_ = 0;
  offset_ = 0;
  eof_ = false;
  failed_ = false;
  return true;
}

void TNameFile::Close() noexcept {
  if (file_.IsOpen()) file_.Close();
}

bool TNameFile::Fill() {
  if (eof_ || !file_.IsOpen()) return false;
  // Only consumed bytes are dropped; the new block is appended after the unread ones, and pos_
  // must return to 0 together with this.
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kBufferSize);
  const std::int64_t got = file_.ReadAt(offset_, buffer_.data() + old, kBufferSize);
  // Zero is the end of the file and a negative count an error. Both set eof_, so no further read
  // is tried.
  if (got <= 0) {
    buffer_.resize(old);
    eof_ = true;
    failed_ = got < 0;
    return false;
  }
  buffer_.resize(old + static_cast<std::size_t>(got));
  offset_ += static_cast<std::uint64_t>(got);
  return true;
}

bool TNameFile::NextLine(std::string& Line) {
  if (failed_) return false;
  for (;;) {
    while (pos_ < buffer_.size() && IsBlank(buffer_[pos_])) ++pos_;
    if (pos_ < buffer_.size()) break;
    if (!Fill()) return false;
  }
  // The line up to its end; what lies beyond kNameLineMax is passed over
  // without being kept.
  std::string raw;
  for (;;) {
    const std::size_t end = buffer_.find('\n', pos_);
    const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    // With 4000 bytes collected, room is 96; at 4096 it is 0 and the loop only moves on to the
    // line end, so memory stays bounded.
    const std::size_t room = kNameLineMax - std::min(raw.size(), kNameLineMax);
    raw.append(buffer_, pos_, std::min(stop - pos_, room));
    pos_ = stop;
    if (end != std::string::npos) {
      ++pos_;
      break;
    }
    // The last line may lack a line end: at the end of the file, what was collected still counts
    // as a line.
    if (!Fill()) break;
  }
  // A line cut short by a read error is dropped rather than given as if complete.
  if (failed_) return false;
  Line = LineOf(raw);
  return true;
}

// Both names are stored in upper case, while FindTrans compares exactly, so a key to look up has
// to be in upper case too.
TTransEntry::TTransEntry(std::string_view Key, std::string_view Value, std::int32_t Count)
    : TSObject(platform::UpperCase(Key)), Value(platform::UpperCase(Value)), Count(Count) {}

bool TSymbolTrans::LoadFile(TStrSOList& Table, const std::string& FileName, TTransUse Use) {
  return LoadTable(Table, FileName, TTransKind::Symbols, Use);
}

bool TLineTrans::LoadFile(TStrSOList& Table, const std::string& FileName, TTransUse Use) {
  return LoadTable(Table, FileName, TTransKind::LineTypes, Use);
}

bool ReadTransLines(TStrSOList& Table, TNameLines& Lines, TTransKind Kind, TTransUse Use, std::string& BadLine) {
  BadLine.clear();
  std::string line;
  bool ok = true;
  while (Lines.NextLine(line)) {
    TTokenizer t;
    t.Init(line);
    std::string first;
    std::string second;
    std::string third;
    const bool hasFirst = t.NextToken(first);
    const bool hasSecond = hasFirst && t.NextToken(second);
    const bool hasThird = hasSecond && t.NextToken(third);
    if (!hasFirst || (Kind == TTransKind::LineTypes && hasThird)) {
      BadLine = line;
      ok = false;
      break;
    }
    // A single name stands for itself: a line "DOM" gives DOM as both key and value.
    if (!hasSecond) second = first;
    // Export: the program's name is the key; import: the DXF name.
    const std::string& key = Use == TTransUse::Export ? first : second;
    const std::string& value = Use == TTransUse::Export ? second : first;
    if (Kind == TTransKind::Symbols)
      Table.Add(std::make_unique<TSymbolTrans>(key, value, 0));
    else
      Table.Add(std::make_unique<TLineTrans>(key, value, 0));
  }
  // Sorting also after a bad line keeps the entries read before it findable.
  Table.Sort();
  return ok && !Lines.Failed();
}

const TTransEntry* FindTrans(const TStrSOList& Table, std::string_view Key) {
  std::int32_t index = 0;
  if (!Table.Find(Key, index)) return nullptr;
  // The cast needs a table that holds only TTransEntry objects. The entry still belongs to the
  // table.
  return static_cast<const TTransEntry*>(Table.Items(index));
}

std::string TransFileLine(std::string_view ProgramName, std::string_view DxfName) {
  std::string line(ProgramName);
  line += ' ';
  line += DxfName;
  return line;
}

bool ParseDxfDescrLine(std::string_view Line, TDxfDescrLine& Out) {
  // Resetting first gives absent fields their defaults: "drogi roads 3" yields DROGI, ROADS and 3,
  // while "drogi" alone yields DROGI twice and -1.
  Out = TDxfDescrLine{};
  TTokenizer t;
  t.Init(Line);
  std::string token;
  if (!t.NextToken(token)) return false;
  Out.Ignored = token == "-";
  Out.Name = platform::UpperCase(token);
  Out.DxfName = t.NextToken(token) ? platform::UpperCase(token) : Out.Name;
  std::int32_t n = -1;
  // Not an integer counts as absent; a negative number as "all sublayers".
  if (t.NextInt(n) && n >= 0) Out.Sublayer = n;
  return true;
}

std::string DxfDescrLineText(std::string_view Name, std::string_view DxfName, std::int32_t Sublayer) {
  std::string line(Name);
  line += ' ';
  line += DxfName;
  if (!Name.empty()) line += ' ' + std::to_string(Sublayer);
  return line;
}

// The first point added to an empty extent sets all four limits. A NaN coordinate changes nothing,
// because its comparisons are false.
void TDxfExtent::Add(double X, double Y) {
  MinX = std::min(MinX, X);
  MaxX = std::max(MaxX, X);
  MinY = std::min(MinY, Y);
  MaxY = std::max(MaxY, Y);
}
