// The interface keys of the database sets in "baza.ini" (ReadInterfaceKeys:
// "Identyfikator bazy dla interfejsow", "Kartoteka z danymi dla
// interfejsow"), read for every set of the file and for one it lacks, and
// put where the query builders put them: the data line of a query file and
// the arguments of an interface program. Oracles: a set without the keys
// reads as empty; the data line is "xxx" or the folder with a separator at
// its end; the query file's bytes hold exactly the frame's lines (no line
// break comes in with a key); the identifier is one argument of its own.
//
// Input: the ini file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "interfaces/protocol.h"
#include "platform/files/inifile.h"
#include "shell/document/nmdichild.h"

namespace {

// The lines of an exchange file's bytes, each ended by CR LF.
std::size_t ExchangeLines(std::string_view Bytes) {
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = Bytes.find("\r\n", at)) != std::string_view::npos; at += 2) ++lines;
  return lines;
}

void CheckKeys(const TInterfaceKeys& Keys) {
  const std::string line = DataLine(Keys.DataDir);
  fuzz::Check(Keys.DataDir.empty() ? line == kEmptyDataLine
                                   : line.size() >= Keys.DataDir.size() &&
                                         (line.back() == '/' || line.back() == '\\'),
              "a data line without its separator: " + line);
  const std::vector<std::string> frame = QueryFrame(PickingQueryHeader(3, 0), "", {line, std::string(kSectionEnd)});
  const std::string bytes = ExchangeFileBytes(frame);
  fuzz::Check(ExchangeLines(bytes) == frame.size(), "a key breaks the lines of the query file");
  std::size_t breaks = 0;
  for (char c : bytes)
    if (c == '\r' || c == '\n') ++breaks;
  fuzz::Check(breaks == 2 * frame.size(), "a key brings a line break into the query file");
  const std::vector<std::string> arguments = ProgramArguments("/tmp/tv_q1.tmp", Keys.Id);
  fuzz::Check(arguments.size() == (Keys.Id.empty() ? 1u : 2u) && (Keys.Id.empty() || arguments[1] == Keys.Id),
              "the identifier is not one argument");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("baza.ini", data, size);
  const platform::TIniFile ini(path);
  const TInterfaceKeys none = ReadInterfaceKeys(ini, "\x01 brak zestawu");
  fuzz::Check(none.Id.empty() && none.DataDir.empty(), "a missing set has interface keys");
  for (const std::string& section : ini.ReadSections()) {
    const TInterfaceKeys keys = ReadInterfaceKeys(ini, section);
    CheckKeys(keys);
  }
  return 0;
}
