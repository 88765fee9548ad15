/*
 * Reads areas one at a time: Next builds an entry from the lines ReadLine hands it, and ReadLine
 * looks ahead to tell blank lines inside the source from those at its end.
 */
#include "topo/store/areafile.h"

#include <charconv>

#include "foundation/storage/fileopener.h"
#include "foundation/text/textutil.h"

bool TTextLineSource::NextLine(std::string& Line) {
  if (at_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', at_);
  if (end == std::string::npos) end = text_.size();
  Line.assign(text_, at_, end - at_);
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  // After a last line without LF this is size + 1, which the >= test above also takes as the end.
  at_ = end + 1;
  return true;
}

bool TTextFileLineSource::NextLine(std::string& Line) { return file_.ReadLn(Line); }

bool AreaElementNumber(std::string_view Line, std::uint32_t& Number) {
  if (Line.empty()) return false;
  const char* end = Line.data() + Line.size();
  std::uint32_t value = 0;
  const auto [at, error] = std::from_chars(Line.data(), end, value);
  // Conversion stops at the first non-digit, so "12a" is refused only by the test of at.
  if (error != std::errc() || at != end) return false;
  Number = value;
  return true;
}

bool TAreaFileReader::ReadLine(std::string& Line) {
  if (pendingBlanks_ > 0) {
    --pendingBlanks_;
    Line.clear();
    return true;
  }
  if (held_) {
    held_ = false;
    Line = std::move(heldLine_);
    return true;
  }
  std::string raw;
  if (!lines_.NextLine(raw)) return false;
  Line = std::string(TrimBlanks(raw));
  if (!Line.empty()) return true;
  // A blank line counts only when a line that is not blank follows it.
  std::size_t blanks = 1;
  for (;;) {
    if (!lines_.NextLine(raw)) return false;
    heldLine_ = std::string(TrimBlanks(raw));
    if (!heldLine_.empty()) break;
    ++blanks;
  }
  held_ = true;
  // For two blanks and then "7", this call answers the first blank and leaves 1 pending with "7"
  // held; the next two calls answer the second blank and "7".
  pendingBlanks_ = blanks - 1;
  return true;
}

bool TAreaFileReader::Next(TAreaFileEntry& Entry) {
  Entry = {};
  if (state_ == 0) return false;
  std::string line;
  // "-2" ends the list only after a finished area; as the very first line it is taken as an object
  // line.
  if (!ReadLine(line) || (state_ == 4 && line == "-2")) {
    state_ = 0;
    return false;
  }
  Entry.ObjectLine = line;
  state_ = 2;
  while (ReadLine(line)) {
    if (line == "-1") {
      Entry.Ended = true;
      state_ = 4;
      return true;
    }
    std::uint32_t number = 0;
    if (AreaElementNumber(line, number)) Entry.Elements.push_back(number);
    state_ = 3;
  }
  state_ = 0;
  return true;
}
