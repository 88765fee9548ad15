// The batch-control file (shell/remote/batchfile.h), read from disk as the poll
// reads it and parsed against two database sets: no more records than
// lines, a record with an unknown identifier has no lines, an identifier
// starts with no blank and ends with no control character, every line has
// a number without blanks and a text that starts with it or its kind; a
// second parse gives the same records; the window of a record's extent is
// never empty unless it is passed on as it is (or the group's extent was
// turned over).
//
// Input: the file.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "shell/remote/batchfile.h"

namespace {

bool Blank(char C) { return C == ' ' || C == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TDBIds ids = [] {
    TDBIds made;
    made.push_back(std::make_unique<TDBId>("Przyklad", "\xC5\xBB\xC3\xB3\xC5\x82ta"));  // "Żółta"
    made.push_back(std::make_unique<TDBId>("Druga", "B2"));
    return made;
  }();
  const std::string path = fuzz::PutFile("wsad.txt", data, size);
  std::string bytes;
  fuzz::Check(ReadBatchFile(path, bytes) == TBatchRead::Ok, "a small file not read");
  fuzz::Check(bytes == std::string(reinterpret_cast<const char*>(data), size), "the bytes read differ");

  const std::vector<TBatchRecord> records = ParseBatchFile(bytes, ids);
  const auto lines = std::count(bytes.begin(), bytes.end(), '\n') + 1;
  std::ptrdiff_t items = static_cast<std::ptrdiff_t>(records.size());
  for (const TBatchRecord& record : records) {
    items += static_cast<std::ptrdiff_t>(record.Lines.size());
    fuzz::Check(record.Id != nullptr || record.Lines.empty(), "lines in a skipped record");
    fuzz::Check(record.Identifier.empty() || !Blank(record.Identifier.front()), "an identifier starting with a blank");
    fuzz::Check(record.Identifier.empty() || static_cast<unsigned char>(record.Identifier.back()) > ' ',
                "an identifier ending with a control character");
    for (const TBatchLine& line : record.Lines) {
      fuzz::Check(!line.Number.empty(), "a line without a number");
      fuzz::Check(std::none_of(line.Number.begin(), line.Number.end(), Blank), "a number with a blank");
      fuzz::Check(!line.Text.empty() && !Blank(line.Text.front()), "a line text starting with a blank");
      fuzz::Check(line.Text.find(line.Number) != std::string::npos, "a number not in its line");
    }
  }
  fuzz::Check(items <= lines, "more records and lines than lines in the file");

  const std::vector<TBatchRecord> again = ParseBatchFile(bytes, ids);
  fuzz::Check(again.size() == records.size(), "a second parse differs");
  for (std::size_t i = 0; i < again.size(); ++i)
    fuzz::Check(again[i].Identifier == records[i].Identifier && again[i].Id == records[i].Id &&
                    again[i].Lines == records[i].Lines,
                "a second parse differs");

  // The window of an extent made from the input's first bytes.
  fuzz::Choices choices(data, size);
  TBatchExtent texts;
  const int points = choices.Byte() % 3;
  for (int i = 0; i < points; ++i) texts.Include(static_cast<std::int16_t>(choices.Word()), static_cast<std::int16_t>(choices.Word()));
  const TRealRect group{static_cast<double>(static_cast<std::int16_t>(choices.Word())),
                        static_cast<double>(static_cast<std::int16_t>(choices.Word())),
                        static_cast<double>(static_cast<std::int16_t>(choices.Word())),
                        static_cast<double>(static_cast<std::int16_t>(choices.Word()))};
  const TRealRect window = BatchWindow(texts, group);
  // Only a turned-over group extent (Top below Bottom) may give a turned-over
  // window; the view normalises what it is given.
  if (group.Left <= group.Right && group.Top <= group.Bottom)
    fuzz::Check((window.Left < window.Right && window.Top < window.Bottom) || window.Left == 0,
                "an empty window not passed on as it is");
  return 0;
}
