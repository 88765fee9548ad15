// The area file of the building-area extraction ("Obj.txt"), as the
// transfer to objects reads it after its header line: for each closed area
// an object line (the area's identifier), element lines (one integer each:
// a line object of the file's layer), "-1" after its elements; "-2" ends the
// list. The reader is a state machine over an abstract source of lines, so
// that the transfer reads a file and the tests and the fuzz harness read
// texts.
//
//   state  line read  next  action
//   1      any        2     object line
//   2      "-1"       4     the area ends without elements
//   2      other      3     element line
//   3      "-1"       4     the area ends: its elements are written
//   3      other      3     element line
//   4      "-2"       0     the list ends
//   4      other      2     object line
//   0                       reading has ended
//
// Every line is taken without blanks and tabs around it. An element line is
// kept only when it is a whole number from 0 to 4294967295 (anything else,
// a negative number included, is passed over). Blank lines at the end of
// the source count as its end; a blank line with more after it is a line
// like any other. An area whose "-1" the source never reached is handed out
// with Ended false.
//
// Input is hostile: the reader keeps one area's elements and a count of
// blank lines, nothing more, and ends when the source ends.
//
// Plain classes without shared state; one thread uses a reader and its
// source at a time. A reader refers to its source, which must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTextFile;

// A source of lines.
class TLineSourceI {
 public:
  virtual ~TLineSourceI() = default;
  // The next line (without its line end) into Line; false at the end.
  virtual bool NextLine(std::string& Line) = 0;
};

// The lines of a text: split at LF, each without a CR before it; a final
// line end starts no line.
class TTextLineSource : public TLineSourceI {
 public:
  explicit TTextLineSource(std::string Text) : text_(std::move(Text)) {}
  bool NextLine(std::string& Line) override;

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// The lines of an open text file (read errors raise EInOutError, as the
// file's ReadLn does). The file is not owned.
class TTextFileLineSource : public TLineSourceI {
 public:
  explicit TTextFileLineSource(TTextFile& File) : file_(File) {}
  bool NextLine(std::string& Line) override;

 private:
  TTextFile& file_;
};

// One area of the file: its object line, the line identifiers read for it
// and whether its "-1" was read.
struct TAreaFileEntry {
  std::string ObjectLine;
  std::vector<std::uint32_t> Elements;
  bool Ended = false;
  friend bool operator==(const TAreaFileEntry&, const TAreaFileEntry&) = default;
};

class TAreaFileReader {
 public:
  explicit TAreaFileReader(TLineSourceI& Lines) : lines_(Lines) {}
  // The next area into Entry; false when the reading has ended ("-2", or
  // the end of the source before an object line).
  bool Next(TAreaFileEntry& Entry);

 private:
  // The next line, trimmed; false at the end (blank lines at the end
  // included).
  bool ReadLine(std::string& Line);

  TLineSourceI& lines_;
  int state_ = 1;
  std::size_t pendingBlanks_ = 0;
  bool held_ = false;
  std::string heldLine_;
};

// Line as an element identifier: a whole number from 0 to 4294967295.
bool AreaElementNumber(std::string_view Line, std::uint32_t& Number);
