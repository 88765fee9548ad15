#include "shell/remote/batchfile.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// A cursor over the file's bytes; every call that reads moves on by at
// least one byte or reports the end.
class TCursor {
 public:
  explicit TCursor(std::string_view Bytes) : bytes_(Bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // Skips blanks, tabs and line ends; false when only those were left.
  bool SkipBlanks() {
    while (pos_ < bytes_.size()) {
      const char c = bytes_[pos_];
      if (!IsBlank(c) && c != '\r' && c != '\n') return true;
      ++pos_;
    }
    return false;
  }
  // The rest of the current line, without its LF and a CR before it; the
  // cursor goes to the start of the next line.
  std::string_view ReadLine() {
    const std::size_t start = pos_;
    std::size_t end = bytes_.find('\n', start);
    if (end == std::string_view::npos) {
      end = bytes_.size();
      pos_ = end;
    } else {
      pos_ = end + 1;
    }
    std::string_view line = bytes_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Blanks, tabs and every other control character cut off at the end.
std::string_view TrimRightControls(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return Text;
}

std::string_view NextToken(std::string_view Text, std::size_t& Pos) {
  while (Pos < Text.size() && IsBlank(Text[Pos])) ++Pos;
  const std::size_t start = Pos;
  while (Pos < Text.size() && !IsBlank(Text[Pos])) ++Pos;
  return Text.substr(start, Pos - start);
}

}  // namespace

TBatchLine ParseBatchLine(std::string_view Text) {
  TBatchLine line;
  line.Text = std::string(Text);
  std::size_t pos = 0;
  const std::string_view first = NextToken(Text, pos);
  const std::string_view second = NextToken(Text, pos);
  if (!first.empty() && (first.front() == 'P' || first.front() == 'p')) line.Kind = TBatchItemKind::Point;
  line.Number = std::string(second.empty() ? first : second);
  return line;
}

std::vector<TBatchRecord> ParseBatchFile(std::string_view Bytes, const TDBIds& Ids) {
  std::vector<TBatchRecord> records;
  TCursor cursor(Bytes);
  while (cursor.SkipBlanks()) {
    TBatchRecord record;
    record.Identifier = platform::Cp1250ToUtf8(TrimRightControls(cursor.ReadLine()));
    record.Id = FindDBId(Ids, record.Identifier);
    if (record.Id != nullptr) {
      // The line after the identifier is read and not used.
      if (!cursor.AtEnd()) cursor.ReadLine();
      while (cursor.SkipBlanks()) {
        const std::string_view line = cursor.ReadLine();
        if (line == "**") break;
        record.Lines.push_back(ParseBatchLine(platform::Cp1250ToUtf8(line)));
      }
    } else {
      // Skipped up to a line that is exactly the end line.
      while (!cursor.AtEnd())
        if (cursor.ReadLine() == "**") break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

TBatchRead ReadBatchFile(const std::string& Path, std::string& Bytes) {
  Bytes.clear();
  platform::File file;
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) return TBatchRead::CannotOpen;
  const std::int64_t size = file.Size();
  if (size < 0) return TBatchRead::CannotOpen;
  if (size > kMaxBatchFileSize) return TBatchRead::TooLarge;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) {
    const std::int64_t read = file.ReadAt(0, bytes.data(), bytes.size());
    if (read < 0) return TBatchRead::CannotOpen;
    // A file cut short meanwhile is taken as far as it reaches.
    bytes.resize(static_cast<std::size_t>(read));
  }
  Bytes = std::move(bytes);
  return TBatchRead::Ok;
}

void TBatchExtent::Include(double X, double Y) {
  if (Points == 0) {
    Rect = TRealRect{X, Y, X, Y};
  } else {
    Rect.Left = std::min(Rect.Left, X);
    Rect.Right = std::max(Rect.Right, X);
    Rect.Top = std::min(Rect.Top, Y);
    Rect.Bottom = std::max(Rect.Bottom, Y);
  }
  ++Points;
}

namespace {
bool IsEmptyRect(const TRealRect& R) { return R.Left >= R.Right || R.Top >= R.Bottom; }
}  // namespace

TRealRect BatchWindow(const TBatchExtent& Texts, const TRealRect& GroupExtent) {
  TRealRect window = GroupExtent;
  if (Texts.Points > 0) {
    window = Texts.Rect;
    if (!IsEmptyRect(GroupExtent)) {
      window.Left = std::min(window.Left, GroupExtent.Left);
      window.Top = std::min(window.Top, GroupExtent.Top);
      window.Right = std::max(window.Right, GroupExtent.Right);
      window.Bottom = std::max(window.Bottom, GroupExtent.Bottom);
    }
  }
  if (IsEmptyRect(window) && window.Left != 0) {
    const double left = window.Left;
    const double top = window.Top;
    const double bottom = window.Bottom;
    window = TRealRect{left - 50, top - 50, left + 50, bottom + 50};
  }
  return window;
}
