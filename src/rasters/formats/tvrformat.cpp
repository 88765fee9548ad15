#include "rasters/formats/tvrformat.h"

#include "foundation/errors.h"

namespace tvr {

TTvrHeader DecodeHeader(std::span<const std::uint8_t>) { return {}; }
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const TTvrHeader&) { return {}; }
std::int64_t DecodeRow(std::span<const std::uint8_t>, const std::array<std::uint8_t, 256>&, std::uint8_t,
                       std::span<std::uint8_t>) {
  return -1;
}
TRunEncoder MakeEncoder(const std::array<std::uint8_t, 256>& Codes, std::uint8_t Escape) {
  TRunEncoder e;
  e.Codes = Codes;
  e.Escape = Escape;
  return e;
}
std::size_t EncodeRow(const TRunEncoder&, std::span<const std::uint8_t>, std::vector<std::uint8_t>&) { return 0; }
void ChooseRunCode(std::span<const std::uint8_t>, std::array<std::uint8_t, 256>&, std::uint8_t&) {}
std::string TvrFaultMessage(TTvrFault, const std::string&) { return {}; }
TTvrFault ReadTvrFile(tvn::TByteSource&, TTvrFile&) { return TTvrFault::CannotRead; }
TTvrFault ReadTvrFile(const std::string&, TTvrFile&) { return TTvrFault::CannotRead; }
void LayOut(TTvrFile&) {}
void WriteTvrFile(tvn::TByteSink&, TTvrFile&) {}
bool SaveTvrFile(const std::string&, TTvrFile&, std::string& Error) {
  Error = "not yet";
  return false;
}
void BuildLevels(TTvrFile&, std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) {}
std::string DateWordToText(std::uint16_t) { return {}; }
std::uint16_t TextToDateWord(const std::string&) { return 0; }

}  // namespace tvr
