// The small name files of the DXF exchange, taken apart without the layer
// tree: the symbol and line-type transcription files (which DXF block or
// line type stands for which symbol or line style of the libraries) and the
// lines of the DXF layers-description file (which program layer and
// sublayer goes to which DXF layer).
//
// The files are code page 1250 text, one entry a line; a line is split into
// tokens by the word-mode tokenizer (foundation/text/tokenizer.h), so
// characters that cannot begin a token are skipped before one. Blank lines
// and the blanks that begin a line are passed over.
//
// Threads: plain values and free functions, any thread; a reader is used by
// one thread at a time. LoadFile shows its messages in stop boxes and is for
// the GUI thread. A table owns its entries (TStrSOList); a reader owns its
// file handle.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/containers/sortedlist.h"
#include "platform/files/files.h"

// Messages, followed by the file's name.
inline constexpr char kDxfCannotOpenFile[] = "Nie można otworzyć pliku: ";
inline constexpr char kDxfSymbolTransError[] = "Błąd w pliku z traskrypcją symboli: ";
inline constexpr char kDxfLineTransError[] = "Błąd w pliku z traskrypcją linii: ";
inline constexpr char kDxfReadError[] = "Błąd odczytu pliku: ";

// --- Lines of a name file ---

// The lines of a name file, in UTF-8, each without its line end and its
// leading blanks; blank lines are not given.
class TNameLines {
 public:
  virtual ~TNameLines() = default;
  // False at the end (or after a read error, see Failed).
  virtual bool NextLine(std::string& Line) = 0;
  // A read error ended the lines early.
  virtual bool Failed() const { return false; }
};

// Lines longer than this are cut to it (a name file has short lines; a
// hostile one cannot make a line grow without bound).
inline constexpr std::size_t kNameLineMax = 4096;

// The lines of code page 1250 bytes held in memory (tests, fuzzing, the
// temporary tables of the DXF windows).
class TNameText : public TNameLines {
 public:
  explicit TNameText(std::string Bytes) : bytes_(std::move(Bytes)) {}
  bool NextLine(std::string& Line) override;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// The lines of a file, read through a buffer.
class TNameFile : public TNameLines {
 public:
  explicit TNameFile(std::string Path) : path_(std::move(Path)) {}
  const std::string& Path() const { return path_; }
  // False (platform last error set) when the file cannot be opened.
  bool Open();
  void Close() noexcept;
  bool NextLine(std::string& Line) override;
  bool Failed() const override { return failed_; }

 private:
  bool Fill();

  std::string path_;
  platform::File file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;
  bool eof_ = false;
  bool failed_ = false;
};

// --- Transcription tables ---

// Whose names a table is keyed by: for the export the program's name is the
// key and the DXF name the value, for the import the other way round.
enum class TTransUse { Export, Import };
enum class TTransKind { Symbols, LineTypes };

// One entry of a transcription table: Key (TSObject) and Value, both upper
// case; Count is 0 for entries of a file, the number of occurrences in a DXF
// file for the import's entries.
class TTransEntry : public TSObject {
 public:
  TTransEntry(std::string_view Key, std::string_view Value, std::int32_t Count);
  std::string Value;
  std::int32_t Count = 0;
};

class TSymbolTrans : public TTransEntry {
 public:
  using TTransEntry::TTransEntry;
  // Fills Table from the symbol transcription file FileName (emptied
  // first). An empty name gives an empty table and true. False after a stop
  // box: "Nie można otworzyć pliku: " or "Błąd w pliku z traskrypcją
  // symboli: " with the name (the entries before the bad line stay). A
  // line's tokens after the second are ignored.
  static bool LoadFile(TStrSOList& Table, const std::string& FileName, TTransUse Use = TTransUse::Export);
};

class TLineTrans : public TTransEntry {
 public:
  using TTransEntry::TTransEntry;
  // As TSymbolTrans::LoadFile with "Błąd w pliku z traskrypcją linii: ";
  // a line with a third token is an error.
  static bool LoadFile(TStrSOList& Table, const std::string& FileName, TTransUse Use = TTransUse::Export);
};

// The entries of Lines appended to Table, then Table sorted by key (also
// after an error). False at the first line without a token, or, for line
// types, with a third token; BadLine then holds that line. Does not empty
// Table, shows nothing.
bool ReadTransLines(TStrSOList& Table, TNameLines& Lines, TTransKind Kind, TTransUse Use, std::string& BadLine);

// The entry of Table (sorted) whose key is exactly Key (byte order, case
// significant), or none.
const TTransEntry* FindTrans(const TStrSOList& Table, std::string_view Key);

// One line of a transcription file as the transcription editor saves it:
// the program name, a blank, the DXF name.
std::string TransFileLine(std::string_view ProgramName, std::string_view DxfName);

// --- The DXF layers-description file ---

// One line: program layer name (or "-"), DXF layer name (the program
// layer's when absent), sublayer number (-1 when absent or no integer).
struct TDxfDescrLine {
  bool Ignored = false;  // the first token is "-"
  std::string Name;      // upper case
  std::string DxfName;   // upper case
  std::int32_t Sublayer = -1;
};

// False when the line has no token.
bool ParseDxfDescrLine(std::string_view Line, TDxfDescrLine& Out);

// A line as the DXF layers window writes it: the program layer name, a
// blank, the DXF layer name, and, when the program name is not empty, a
// blank and the sublayer number.
std::string DxfDescrLineText(std::string_view Name, std::string_view DxfName, std::int32_t Sublayer);

// An extent that points accumulate into: empty with both minima at
// +1.7e308 and both maxima at -1.7e308.
struct TDxfExtent {
  double MinX = 1.7e308;
  double MaxX = -1.7e308;
  double MinY = 1.7e308;
  double MaxY = -1.7e308;
  void Clear() { *this = TDxfExtent{}; }
  bool Empty() const { return MinX > MaxX; }
  void Add(double X, double Y);
};
