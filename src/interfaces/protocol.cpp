/*
 * Builds and reads the texts exchanged with interface programs: temporary query and answer files,
 * and the one-line records sent to endpoints. A query goes from header and data lines through
 * QueryFrame to WriteExchangeFile, which converts it to code page 1250. The way back is
 * ReadSelectionAnswer, which reads a bounded piece of the file and leaves the parsing to
 * ParseSelectionAnswer. Failures are reported as false.
 */
#include "interfaces/protocol.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/text/filenames.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

bool CreateExchangeFile(std::string_view Prefix, std::string_view Ext, std::string& Name) {
  if (!CreateTempFile(Prefix, Ext, Name)) return false;
  // A program gets the name in a record and on a line of code page 1250: an
  // absolute path that code page can hold, or none at all.
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(Name, error).lexically_normal().string();
  // The round trip finds characters the code page lacks: they do not come back unchanged, so the
  // paths differ and the file just created is erased.
  if (error || platform::Cp1250ToUtf8(platform::Utf8ToCp1250(absolute)) != absolute) {
    EraseExchangeFile(Name);
    Name.clear();
    return false;
  }
  Name = absolute;
  return true;
}

bool CreateExchangeFiles(std::string_view Ext, TExchangeFiles& Files) {
  Files = {};
  if (!CreateExchangeFile(kQueryPrefix, Ext, Files.Query)) return false;
  if (!CreateExchangeFile(kAnswerPrefix, Ext, Files.Answer)) {
    // Either both files exist or neither: the query file must not stay behind when the answer file
    // cannot be made.
    EraseExchangeFile(Files.Query);
    Files = {};
    return false;
  }
  return true;
}

void EraseExchangeFile(const std::string& Path) {
  if (!Path.empty()) platform::DeleteFile(Path);
}

// Item kind 3 with option 1 gives "3 0 50 1".
std::string PickingQueryHeader(int ItemKind, int Option) {
  return std::to_string(ItemKind) + " 0 50 " + std::to_string(Option);
}

std::string DataLine(std::string_view Folder) {
  if (Folder.empty()) return kEmptyDataLine;
  std::string line(Folder);
  // "/dane/mapa" becomes "/dane/mapa/", while a folder already ending in a slash or backslash
  // stays as it is.
  if (line.back() != '/' && line.back() != '\\') line += '/';
  return line;
}

std::vector<std::string> QueryFrame(std::string_view Header, std::string_view AnswerFile,
                                    const std::vector<std::string>& DataLines) {
  std::vector<std::string> lines;
  // Three lines come on top of the data: header, answer file and section end, so two data lines
  // make a frame of five.
  lines.reserve(DataLines.size() + 3);
  lines.emplace_back(Header);
  lines.emplace_back(AnswerFile.empty() ? std::string_view(kNoAnswerFile) : AnswerFile);
  lines.insert(lines.end(), DataLines.begin(), DataLines.end());
  lines.emplace_back(kSectionEnd);
  return lines;
}

std::string ExchangeFileBytes(const std::vector<std::string>& Lines) {
  std::string bytes;
  for (const std::string& line : Lines) {
    bytes += platform::Utf8ToCp1250(line);
    // The last line gets its line end too; an empty list gives no bytes at all.
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteExchangeFile(const std::string& Path, const std::vector<std::string>& Lines) {
  const std::string bytes = ExchangeFileBytes(Lines);
  platform::File file;
  if (!file.Open(Path, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                 platform::FileCreation::CreateAlways)) {
    return false;
  }
  // A short write counts as a failure, and with no bytes the write is skipped, leaving an empty
  // file.
  const bool written = bytes.empty() || file.WriteAt(0, bytes.data(), bytes.size()) ==
                                            static_cast<std::int64_t>(bytes.size());
  // Closed before the results are combined, so the file is closed after a failed write as well,
  // and a failing close also makes the result false.
  const bool closed = file.Close();
  return written && closed;
}

std::vector<std::string> ProgramArguments(const std::string& QueryFile, const std::string& DatabaseId) {
  std::vector<std::string> arguments{QueryFile};
  if (!DatabaseId.empty()) arguments.push_back(DatabaseId);
  return arguments;
}

std::string QueryRecord(const std::string& RunEndpoint, const std::string& QueryFile) {
  return std::to_string(kMsgInterfaceQuery) + " " + RunEndpoint + " " + QueryFile;
}

std::string NoticeRecord(std::uint32_t Message) { return std::to_string(Message) + " 0 0"; }

bool ParseQueryRecord(std::string_view Line, std::string& RunEndpoint, std::string& QueryFile) {
  // The line feed has to go first, as the carriage return is the last character only after that.
  // At most one of each is removed.
  if (!Line.empty() && Line.back() == '\n') Line.remove_suffix(1);
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  const std::string prefix = std::to_string(kMsgInterfaceQuery) + " ";
  if (Line.substr(0, prefix.size()) != prefix) return false;
  Line.remove_prefix(prefix.size());
  // The first blank separates the fields, so the endpoint cannot contain one but the file name
  // can: "/tmp/run /tmp/a b.txt" gives "/tmp/run" and "/tmp/a b.txt". Either field being empty
  // refuses the line.
  const std::size_t blank = Line.find(' ');
  if (blank == 0 || blank == std::string_view::npos || blank + 1 == Line.size()) return false;
  // Without the cast, bytes from 0x80 up, such as accented letters, would be negative where char
  // is signed and be taken for control characters.
  if (std::any_of(Line.begin(), Line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return false;
  }
  RunEndpoint.assign(Line.substr(0, blank));
  QueryFile.assign(Line.substr(blank + 1));
  return true;
}

bool ParseSelectionAnswer(std::string_view Bytes, std::string& ListFile) {
  std::string_view line;
  // Both passes fill the same variable, so after the loop it holds the second line; the first only
  // has to exist and keep within the length limit.
  for (int k = 0; k < 2; ++k) {
    if (!NextLine(Bytes, line) || line.size() > kMaxAnswerLine) return false;
  }
  ListFile = platform::Cp1250ToUtf8(line);
  return true;
}

bool ReadSelectionAnswer(const std::string& Path, std::string& ListFile) {
  // Two lines at most kMaxAnswerLine long with their ends: whatever follows
  // is not read.
  std::string bytes(2 * (kMaxAnswerLine + 2), '\0');
  platform::File file;
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) return false;
  // An overlong second line cannot pass as a shortened one: even after a first line of full
  // length, kMaxAnswerLine + 2 bytes remain for it, enough to exceed the limit.
  const std::int64_t read = file.ReadAt(0, bytes.data(), bytes.size());
  file.Close();
  if (read < 0) return false;
  // Cuts off the unused zero bytes, which would otherwise be parsed as part of the answer.
  bytes.resize(static_cast<std::size_t>(read));
  return ParseSelectionAnswer(bytes, ListFile);
}
