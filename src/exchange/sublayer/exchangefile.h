// The files of the layer exchange: a text file written line by line with
// CR LF through a buffer, every write and the close checked, and a text
// file read line by line (blank lines and the blanks that begin a line
// skipped), with a bound on the length of a line kept.
//
// Threads: one thread uses an object at a time. Each object owns its file
// handle and buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/files.h"

// "Nie można utworzyć pliku: " and "Nie można otworzyć pliku: ", followed
// by the file name, in a stop box.
inline constexpr char kCannotCreateFile[] = "Nie można utworzyć pliku: ";
inline constexpr char kCannotOpenFile[] = "Nie można otworzyć pliku: ";

class TExchangeOutFile {
 public:
  explicit TExchangeOutFile(std::string Path) : path_(std::move(Path)) {}
  ~TExchangeOutFile();
  TExchangeOutFile(const TExchangeOutFile&) = delete;
  TExchangeOutFile& operator=(const TExchangeOutFile&) = delete;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // Creates the file, emptying it; false (platform last error set) when it
  // cannot be created.
  bool Create();
  // Appends bytes, or bytes and CR LF; raise EInOutError "Błąd zapisu
  // pliku: " with the name and the system's text when a write fails.
  void Write(std::string_view Bytes);
  void WriteLine(std::string_view Line);
  // Writes the buffer out; raises as Write.
  void Flush();
  // Flushes and closes; raises as Write (the file is closed all the same).
  void Close();
  // Closes without writing what is buffered and without raising (a path
  // that already fails).
  void Abandon() noexcept;

 private:
  std::string path_;
  platform::File file_;
  std::string buffer_;
  std::uint64_t offset_ = 0;
};

class TExchangeInFile {
 public:
  // Lines longer than this are cut to it and marked Overlong.
  static constexpr std::size_t kMaxLine = 4096;

  explicit TExchangeInFile(std::string Path) : path_(std::move(Path)) {}
  const std::string& Path() const { return path_; }
  // Opens for reading from the beginning (again when open); false with the
  // platform last error set.
  bool Open();
  void Close() noexcept;
  // The next non-blank line without its leading blanks and its line end;
  // false at the end of the file. The view stays valid until the next call. Raises EInOutError "Błąd odczytu pliku: "
  // with the name when a read fails.
  bool NextLine(std::string_view& Line, bool& Overlong);

 private:
  bool Fill();

  std::string path_;
  platform::File file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;
  bool eof_ = false;
  std::string line_;
};
