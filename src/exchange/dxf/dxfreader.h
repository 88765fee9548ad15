// The reading side of the DXF codec: the ENTITIES section of an ASCII DXF
// file read entity by entity over a line source (exchange/dxf/dxftemplate.h),
// and the light scan of a file that tells which layers, blocks and line
// types its entities use.
//
// Group code lines are read as integers after trimming (a line that is no
// integer counts as code 1, codes outside 0 to 99 as 99); value lines are
// read whole. The ENTITIES section is found after a group code 2 line, with
// or without leading blanks, followed by a line that begins with
// "ENTITIES" (leading blanks passed over). Nothing but the current entity's
// group pair is held, so memory stays flat with the file's size; every loop
// ends with the source.
//
// Threads: plain objects and functions, any thread; one thread uses a reader
// at a time. A reader refers to its source, which is the caller's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "exchange/dxf/dxftemplate.h"
#include "platform/files/files.h"

// Messages, followed by the file's name.
inline constexpr char kDxfBadStructure[] = "Błędna struktura pliku DXF: ";
inline constexpr char kDxfNoImportFile[] = "Nie wybrano pliku do importu";

// The group code of a code line: the trimmed line as an integer; 1 when it
// is none, 99 when outside 0 to 99.
int DxfGroupCode(std::string_view Line);

class TDxfEntityReader {
 public:
  explicit TDxfEntityReader(TDxfSource& Source) : source_(Source) {}

  // Reads up to and with the section name ENTITIES and the group code line
  // of the first entity; false when the source ends first.
  bool FindEntities();
  // The next entity's type (trimmed); false at the end of the source. The
  // groups of the entity before that were not taken are passed over.
  bool NextEntity(std::string& Type);
  // The next group pair of the current entity: false at the code 0 that
  // ends it (its value line is the next entity's type) or at the end.
  bool NextGroup(int& Code, std::string& Value);

 private:
  bool ReadLine(std::string& Line);

  TDxfSource& source_;
  std::string line_;
  bool inEntity_ = false;  // the groups of an entity are being read
  bool atType_ = false;    // a code 0 was read: the next line is a type
  bool ended_ = false;
};

// --- The light scan ---

enum class TDxfScanStatus {
  Ok,
  NoFileName,    // "Nie wybrano pliku do importu"
  CannotOpen,    // "Nie można otworzyć pliku: " + name
  BadStructure,  // "Błędna struktura pliku DXF: " + name (no ENTITIES)
  ReadError,     // "Błąd odczytu pliku: " + name (a failed read, an overlong line)
};

// What the scan found in the entities: names trimmed, in UTF-8 (the file's
// bytes read as code page 1250), case kept; each with its number of
// occurrences, sorted by name (byte order).
//  - LineTypes: the line type (group 6) of a linear entity (LINE, ARC,
//    CIRCLE, POLYLINE, VERTEX, SOLID, 3DFACE) when it is not empty,
//    "BYLAYER" or "BYBLOCK" (in any case);
//  - Symbols: otherwise the non-empty group 2 name of a linear or text
//    entity (INSERT, TEXT, and ATTRIB when attributes are imported);
//  - LinearLayers, TextLayers: the non-empty layer (group 8) of each linear
//    or text entity, counted in its role.
struct TDxfScanResult {
  TDxfScanStatus Status = TDxfScanStatus::Ok;
  std::string Message;  // the Polish message of a failure, with the name; empty for Ok
  std::map<std::string, std::int32_t> LineTypes;
  std::map<std::string, std::int32_t> Symbols;
  std::map<std::string, std::int32_t> LinearLayers;
  std::map<std::string, std::int32_t> TextLayers;
  bool Ok() const { return Status == TDxfScanStatus::Ok; }
};

// Scans the DXF file FileName (ImportAttributes: ATTRIB entities count as
// texts, "Import tekstów z atrybutów"). Shows nothing: the caller shows
// Message in a stop box. The file is closed on every path.
TDxfScanResult ScanDxfFile(const std::string& FileName, bool ImportAttributes);
// The same over a source (tests, fuzzing); FileName only names it in the
// messages. A source that raises EInOutError gives ReadError.
TDxfScanResult ScanDxfSource(TDxfSource& Source, const std::string& FileName, bool ImportAttributes);

// The lines of a DXF file read through a buffer (as the template's source):
// LF, CR LF; a failing read or a line longer than kMaxDxfLine raises
// EInOutError with the file's name.
class TDxfInputFile : public TDxfSource {
 public:
  explicit TDxfInputFile(std::string Path);
  ~TDxfInputFile() override;
  // False (platform last error set) when the file cannot be opened.
  bool Open();
  void Close() noexcept;
  bool GetLine(std::string& Line) override;
  void Rewind() override;

 private:
  std::string path_;
  platform::File file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;
  bool eof_ = false;
};
