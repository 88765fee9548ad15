// Fill files and their companion interface lists (fills/store/fillfile.h,
// fills/store/dfafile.h). A fill file is read whole or refused with the
// reader's error, never read past its end; an accepted one keeps its tables
// within the slots of a set and every polygon's points within the file; the
// header alone reads as the whole file's header; written back and read again
// it gives the same sets, and a second write the same bytes. A companion's
// values are written and read back unchanged, and each interface line
// written from a read line reads back to the same line.
//
// Input: a choice byte (bit 0: the rest is a companion list, else a fill
// file), then the file.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fills/store/dfafile.h"
#include "fills/store/fillfile.h"
#include "fuzz_common.h"

namespace {

void Companion(std::string_view bytes) {
  const std::vector<std::string> values = ReadDfaValues(bytes);
  std::string written;
  try {
    written = WriteDfaValues(values);
  } catch (const std::exception&) {
    return;  // a value the ini format cannot hold again
  }
  fuzz::Check(ReadDfaValues(written) == values, "companion values changed by a write");
  for (const std::string& v : values) {
    const TFilledInterface once = TFilledInterface::FromLine(v);
    fuzz::Check(once.DataDirectory.empty() || once.DataDirectory.back() == '\\', "a data directory without its backslash");
    const std::string line = once.ToLine();
    fuzz::Check(TFilledInterface::FromLine(line).ToLine() == line, "an interface line changed by reading it back");
  }
}

void FillFile(std::span<const std::uint8_t> bytes) {
  TFillFileContent first;
  try {
    ReadFillFile(bytes, first);
  } catch (const EFillFileError&) {
    fuzz::Check(first.Polygons.empty() && first.Palette.empty(), "a refused file left something read");
    return;
  }
  fuzz::Check(first.Palette.size() <= static_cast<std::size_t>(kFillColourSlots), "more palette entries than slots");
  fuzz::Check(first.Styles.size() <= static_cast<std::size_t>(kFillStyleSlots), "more styles than slots");
  std::size_t pointBytes = 0;
  for (const TFillPolygonRecord& p : first.Polygons) pointBytes += p.Points.size() * kFillPointLength;
  fuzz::Check(pointBytes + first.Polygons.size() * kFillRecordLength <= bytes.size(), "more read than the file holds");
  const TFillHeader header = ReadFillHeader(bytes.first(std::min<std::size_t>(bytes.size(), kFillHeaderLength)));
  fuzz::Check(header.Title == first.Header.Title && header.FirstPolygon == first.Header.FirstPolygon,
              "the header alone read otherwise");

  const std::string written = WriteFillFile(first);
  TFillFileContent second;
  ReadFillFile(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), second);
  fuzz::Check(second.Polygons.size() == first.Polygons.size() && second.Palette == first.Palette &&
                  second.Styles == first.Styles && second.Header.Title == first.Header.Title,
              "a written file read back otherwise");
  fuzz::Check(WriteFillFile(second) == written, "a second write gave other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  if (choice & 1)
    Companion(std::string_view(reinterpret_cast<const char*>(in.Rest()), in.RestSize()));
  else
    FillFile(std::span(in.Rest(), in.RestSize()));
  return 0;
}
