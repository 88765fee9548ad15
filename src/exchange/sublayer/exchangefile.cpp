/*
 * Buffers text files in both directions over a file addressed by explicit offsets. On output,
 * bytes gather in buffer_ and reach the file once 64 KB are held, or at Flush or Close; offset_
 * counts what has been written. On input, NextLine scans buffer_ from pos_ and calls Fill when it
 * runs dry, while offset_ counts what has been read. Output needs Create first and Close last,
 * since only a completed Close guarantees that the tail was written.
 */
#include "exchange/sublayer/exchangefile.h"

#include "foundation/errors.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// The error code is taken before anything else, because building the message could itself change
// the platform's last error.
[[noreturn]] void RaiseIo(const char* What, const std::string& Path) {
  const std::uint32_t Code = platform::LastError();
  throw EInOutError(std::string(What) + Path + " (" + platform::ErrorText(Code) + ")", static_cast<int>(Code));
}

}  // namespace

// Bytes still buffered are dropped here, so a caller that wants the whole file must call Close
// first.
TExchangeOutFile::~TExchangeOutFile() { Abandon(); }

bool TExchangeOutFile::Create() {
  buffer_.clear();
  offset_ = 0;
  if (!file_.Open(path_, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                  platform::FileCreation::CreateAlways)) {
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

void TExchangeOutFile::Write(std::string_view Bytes) {
  buffer_.append(Bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TExchangeOutFile::WriteLine(std::string_view Line) {
  buffer_.append(Line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) Flush();
}

void TExchangeOutFile::Flush() {
  if (buffer_.empty()) return;
  if (!file_.IsOpen()) {
    // Without a system call there is no fresh error code, so one is set for RaiseIo to report.
    platform::SetLastError(platform::kErrorInvalidHandle);
    RaiseIo("Błąd zapisu pliku: ", path_);
  }
  const std::int64_t Written = file_.WriteAt(offset_, buffer_.data(), buffer_.size());
  // A short write counts as a failure; offset_ and buffer_ move on only after a full one.
  if (Written != static_cast<std::int64_t>(buffer_.size())) RaiseIo("Błąd zapisu pliku: ", path_);
  offset_ += buffer_.size();
  buffer_.clear();
}

void TExchangeOutFile::Close() {
  if (!file_.IsOpen()) return;
  try {
    Flush();
  } catch (...) {
    // The handle must be released even when the last flush fails; the error then goes on to the
    // caller.
    Abandon();
    throw;
  }
  if (!file_.Close()) RaiseIo("Błąd zapisu pliku: ", path_);
}

void TExchangeOutFile::Abandon() noexcept {
  buffer_.clear();
  if (file_.IsOpen()) file_.Close();
}

bool TExchangeInFile::Open() {
  Close();
  if (!file_.Open(path_, platform::FileAccess::Read, platform::FileShare::DenyNone)) return false;
  buffer_.clear();
  pos_ = 0;
  offset_ = 0;
  eof_ = false;
  return true;
}

void TExchangeInFile::Close() noexcept {
  if (file_.IsOpen()) file_.Close();
}

bool TExchangeInFile::Fill() {
  if (eof_) return false;
  // Drops the consumed bytes and keeps the unread tail, which moves to the front; views into
  // buffer_ become invalid.
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t Old = buffer_.size();
  buffer_.resize(Old + kBufferSize);
  const std::int64_t Got = file_.ReadAt(offset_, buffer_.data() + Old, kBufferSize);
  if (Got < 0) {
    buffer_.resize(Old);
    RaiseIo("Błąd odczytu pliku: ", path_);
  }
  buffer_.resize(Old + static_cast<std::size_t>(Got));
  offset_ += static_cast<std::uint64_t>(Got);
  // Only a read of zero bytes marks the end, so a short read is simply followed by another.
  if (Got == 0) eof_ = true;
  return Got > 0;
}

bool TExchangeInFile::NextLine(std::string_view& Line, bool& Overlong) {
  for (;;) {
    // Blanks and line ends before the next line.
    for (;;) {
      while (pos_ < buffer_.size()) {
        const char C = buffer_[pos_];
        if (C != ' ' && C != '\t' && C != '\r' && C != '\n') break;
        ++pos_;
      }
      if (pos_ < buffer_.size()) break;
      if (!Fill()) return false;
    }
    // A whole line in the buffer is given as it stands there.
    Overlong = false;
    const std::size_t Whole = buffer_.find('\n', pos_);
    if (Whole != std::string::npos && Whole - pos_ <= kMaxLine) {
      std::string_view View(buffer_.data() + pos_, Whole - pos_);
      pos_ = Whole + 1;
      while (!View.empty() && View.back() == '\r') View.remove_suffix(1);
      Line = View;
      return true;
    }
    // The line up to its end; a line longer than kMaxLine is cut.
    line_.clear();
    for (;;) {
      const std::size_t End = buffer_.find('\n', pos_);
      const std::size_t Stop = End == std::string::npos ? buffer_.size() : End;
      // With 4000 bytes already in line_, Room is 96; once it reaches 0 the rest of the line is
      // consumed but not kept.
      const std::size_t Room = kMaxLine - std::min(line_.size(), kMaxLine);
      const std::size_t Take = std::min(Stop - pos_, Room);
      if (Stop - pos_ > Room) Overlong = true;
      line_.append(buffer_, pos_, Take);
      pos_ = Stop;
      if (End != std::string::npos) {
        ++pos_;
        break;
      }
      // A last line without a line feed ends here and is still returned.
      if (!Fill()) break;
    }
    while (!line_.empty() && (line_.back() == '\r')) line_.pop_back();
    Line = line_;
    return true;
  }
}
