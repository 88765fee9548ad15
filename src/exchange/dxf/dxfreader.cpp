/*
 * Walks the entities of a DXF file as group pairs and counts the line types, symbols and layers
 * they name. FindEntities comes first, then NextEntity for a type and NextGroup for its pairs;
 * inEntity_ and atType_ record what the next line is, so NextEntity or NextGroup called too early
 * returns false. TDxfInputFile feeds the reader, cutting blocks of the file into lines with
 * TDxfLineSplitter. ScanDxfSource drives the reader and turns an EInOutError into a status.
 */
#include "exchange/dxf/dxfreader.h"

#include <charconv>

#include "foundation/errors.h"
#include "platform/files/codepage.h"

namespace {

constexpr std::size_t kDxfInputBlock = 1 << 16;

std::string_view ReaderTrim(std::string_view S) {
  const std::size_t B = S.find_first_not_of(" \t");
  if (B == std::string_view::npos) return {};
  const std::size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

std::string_view ReaderLeftTrim(std::string_view S) {
  const std::size_t B = S.find_first_not_of(" \t");
  return B == std::string_view::npos ? std::string_view{} : S.substr(B);
}

bool ReaderStartsWith(std::string_view S, std::string_view P) { return S.substr(0, P.size()) == P; }

}  // namespace

int DxfGroupCode(std::string_view Line) {
  const std::string_view T = ReaderTrim(Line);
  if (T.empty()) return 1;
  const char* B = T.data();
  const char* E = T.data() + T.size();
  // std::from_chars accepts no leading plus sign, so it is stepped over here.
  if (*B == '+') ++B;
  long long V = 0;
  const auto [Ptr, Ec] = std::from_chars(B, E, V);
  // A number too large for the type is still a number and gives 99, as 100 and -1 do; "12a" stops
  // short of the end and gives 1.
  if (Ec == std::errc::result_out_of_range) return 99;
  if (Ec != std::errc() || Ptr != E) return 1;
  return V < 0 || V > 99 ? 99 : static_cast<int>(V);
}

bool TDxfEntityReader::ReadLine(std::string& Line) {
  if (ended_) return false;
  if (!source_.GetLine(Line)) {
    ended_ = true;
    return false;
  }
  return true;
}

bool TDxfEntityReader::FindEntities() {
  // A code line 2 (trimmed) followed by a line that begins with ENTITIES;
  // the lines are looked at one pair after another, as the scan of the
  // import window reads them, whatever their parity.
  bool AfterTwo = false;
  std::string Line;
  while (ReadLine(Line)) {
    const std::string_view T = ReaderLeftTrim(Line);
    // A blank line leaves AfterTwo as it was, so "2", an empty line and "ENTITIES" still match.
    if (T.empty()) continue;
    if (AfterTwo && ReaderStartsWith(T, "ENTITIES")) {
      // The group code line of the first entity.
      if (!ReadLine(line_)) return false;
      // Whatever the code line held, the line after it is taken as the first type; an empty
      // section gives ENDSEC.
      atType_ = true;
      inEntity_ = false;
      return true;
    }
    // The prefix test rejects "02" and "+2", the code test rejects "20".
    AfterTwo = ReaderStartsWith(T, "2") && DxfGroupCode(T) == 2;
  }
  return false;
}

bool TDxfEntityReader::NextEntity(std::string& Type) {
  // The groups not taken of the entity before.
  std::string Value;
  int Code = 0;
  // NextGroup ends this loop by clearing inEntity_. It sets atType_ only on a code 0, so when the
  // source ended inside the entity the test below returns false.
  while (inEntity_ && NextGroup(Code, Value)) {
  }
  if (!atType_ || !ReadLine(Type)) return false;
  Type = std::string(ReaderTrim(Type));
  atType_ = false;
  inEntity_ = true;
  return true;
}

bool TDxfEntityReader::NextGroup(int& Code, std::string& Value) {
  if (!inEntity_) return false;
  if (!ReadLine(line_)) {
    inEntity_ = false;
    return false;
  }
  Code = DxfGroupCode(line_);
  if (Code == 0) {
    inEntity_ = false;
    atType_ = true;
    return false;
  }
  // A code line at the very end of the source, without a value line, is dropped.
  if (!ReadLine(Value)) {
    inEntity_ = false;
    return false;
  }
  return true;
}

// --- The file source ---

TDxfInputFile::TDxfInputFile(std::string Path) : path_(std::move(Path)) {}

TDxfInputFile::~TDxfInputFile() { Close(); }

bool TDxfInputFile::Open() { return file_.Open(path_, platform::FileAccess::Read, platform::FileShare::DenyWrite); }

void TDxfInputFile::Close() noexcept {
  if (file_.IsOpen()) file_.Close();
}

bool TDxfInputFile::GetLine(std::string& Line) {
  for (;;) {
    // Tried once more after eof_ is set, which delivers a last line that has no line end.
    if (TDxfLineSplitter::Take(buffer_, pos_, eof_, Line, path_)) return true;
    if (eof_) return false;
    // Only the unfinished line is carried over. Take raises when that exceeds kMaxDxfLine, so the
    // buffer stays within 65536 + 65536 bytes.
    buffer_.erase(0, pos_);
    pos_ = 0;
    const std::size_t Old = buffer_.size();
    buffer_.resize(Old + kDxfInputBlock);
    const std::int64_t Got = file_.ReadAt(offset_, buffer_.data() + Old, kDxfInputBlock);
    if (Got < 0) {
      buffer_.resize(Old);
      const std::uint32_t Code = platform::LastError();
      throw EInOutError("Błąd odczytu pliku: " + path_ + " (" + platform::ErrorText(Code) + ")",
                        static_cast<int>(Code));
    }
    buffer_.resize(Old + static_cast<std::size_t>(Got));
    offset_ += static_cast<std::uint64_t>(Got);
    // A read shorter than the block does not mean the end; only one of 0 bytes does.
    if (Got == 0) eof_ = true;
  }
}

// Each read names its own offset, so resetting the fields is enough and the file stays open.
void TDxfInputFile::Rewind() {
  buffer_.clear();
  pos_ = 0;
  offset_ = 0;
  eof_ = false;
}

// --- The light scan ---

namespace {

bool ScanLinearType(std::string_view T) {
  return T == "LINE" || T == "ARC" || T == "CIRCLE" || T == "POLYLINE" || T == "VERTEX" || T == "SOLID" ||
         T == "3DFACE";
}

void ScanCount(std::map<std::string, std::int32_t>& Map, std::string_view Cp1250Name) {
  // A new name starts at 0, and the count stops at INT32_MAX instead of overflowing.
  std::int32_t& N = Map[platform::Cp1250ToUtf8(Cp1250Name)];
  if (N < INT32_MAX) ++N;
}

}  // namespace

TDxfScanResult ScanDxfSource(TDxfSource& Source, const std::string& FileName, bool ImportAttributes) {
  TDxfScanResult R;
  try {
    TDxfEntityReader Reader(Source);
    if (!Reader.FindEntities()) {
      R.Status = TDxfScanStatus::BadStructure;
      R.Message = kDxfBadStructure + FileName;
      return R;
    }
    std::string Type;
    std::string Value;
    int Code = 0;
    while (Reader.NextEntity(Type)) {
      const bool Linear = ScanLinearType(Type);
      const bool Text = Type == "INSERT" || Type == "TEXT" || (ImportAttributes && Type == "ATTRIB");
      // Types such as SEQEND or ENDSEC are skipped here; the following NextEntity reads past their
      // groups.
      if (!Linear && !Text) continue;
      std::string LineType;
      std::string Name;
      std::string Layer;
      // When a code occurs twice in one entity, its last value counts.
      while (Reader.NextGroup(Code, Value)) {
        if (Code == 6) LineType = std::string(ReaderTrim(Value));
        else if (Code == 2) Name = std::string(ReaderTrim(Value));
        else if (Code == 8) Layer = std::string(ReaderTrim(Value));
      }
      const std::string Upper = platform::UpperCase(platform::Cp1250ToUtf8(LineType));
      // An entity adds to the line types or to the symbols, not to both: a LINE with DASHED and a
      // name counts DASHED, one with ByLayer counts the name.
      if (Linear && !LineType.empty() && Upper != "BYLAYER" && Upper != "BYBLOCK")
        ScanCount(R.LineTypes, LineType);
      else if (!Name.empty())
        ScanCount(R.Symbols, Name);
      if (!Layer.empty()) ScanCount(Linear ? R.LinearLayers : R.TextLayers, Layer);
    }
  } catch (EInOutError& E) {
    // Counts gathered before the failure are discarded, so a ReadError carries no partial result.
    R = TDxfScanResult{};
    R.Status = TDxfScanStatus::ReadError;
    R.Message = E.Message();
  }
  return R;
}

TDxfScanResult ScanDxfFile(const std::string& FileName, bool ImportAttributes) {
  TDxfScanResult R;
  if (FileName.empty()) {
    R.Status = TDxfScanStatus::NoFileName;
    R.Message = kDxfNoImportFile;
    return R;
  }
  TDxfInputFile File(FileName);
  if (!File.Open()) {
    R.Status = TDxfScanStatus::CannotOpen;
    R.Message = std::string("Nie można otworzyć pliku: ") + FileName;
    return R;
  }
  R = ScanDxfSource(File, FileName, ImportAttributes);
  File.Close();
  return R;
}
