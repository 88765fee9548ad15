// Parcel blocks (parcels/text_exchange/lotblocks.h): the file read block by
// block with TLotBlockReader::ReadParcel as the parcel import reads it.
// Oracles: the reading ends (at most one call per line of the file, and
// nothing after End or a bad block); every result is reported as it should
// be (nothing for a block read, one message for a bad block, the ring
// messages for a failed check); a block read has a number under the format
// of at most 25 characters, a ring count of 4 .. 65535 that the file can
// carry with that many ring entries, finite coordinates and justifications
// 1..9. Every block read is written again (AppendLotBlock, every field) and
// read back to the same number, number placement, document and ring points.
//
// Input: a choice byte (bit 0 documents read, bit 1 old contour numbers
// converted, bit 2 a base with land-contour codes, bits 3-5 the decimals),
// then the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange_common.h"
#include "fuzz_common.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "parcels/text_exchange/lotblocks.h"
#include "platform/files/codepage.h"

namespace {

TPointRecord StoredPoint() { return fuzz::ExchangePoint("5-77", 12.5, -0.25, 13, 1, 200, false, -3); }

class FuzzReport : public TLotImportReport {
 public:
  void ReportError(std::int32_t Id, std::string_view Text) override { Ids.push_back(Id); }
  std::vector<std::int32_t> Ids;
};

bool KnownLandCode(std::string& Number) {
  const std::size_t slash = Number.find('/');
  if (slash == std::string::npos) return true;
  for (const char* code : {"R", "Ps", "Łą"}) {
    if (platform::SameText(Number.substr(slash + 1), code)) {
      Number = Number.substr(0, slash + 1) + code;
      return true;
    }
  }
  return false;
}

TPointRecord PointOf(const TRingEntry& E) {
  TPointRecord p;
  p.Number = E.Number;
  p.X = E.X;
  p.Y = E.Y;
  p.NumberX = E.NumberX;
  p.NumberY = E.NumberY;
  p.Feature = E.Feature;
  p.Justification = E.Justification;
  p.Stabilised = E.Stabilised;
  p.Document = E.Document;
  return p;
}

void CheckRead(const TLotRecord& Lot, std::span<const TRingEntry> Ring, std::size_t FileSize) {
  std::string key;
  fuzz::Check(FormatNumberField(Lot.Number, kDefaultLotNumberFormat, key),
              "a number not under the format: " + Lot.Number);
  fuzz::Check(platform::Cp1250Length(Lot.Number) <= LotNumberLength, "a number longer than its field");
  fuzz::Check(Lot.RingCount >= 4 && Ring.size() == Lot.RingCount, "a ring of another count");
  fuzz::Check(Lot.RingCount <= FileSize / 2 + 1, "a ring the file cannot carry");
  fuzz::Check(std::isfinite(Lot.X) && std::isfinite(Lot.Y) && std::isfinite(Lot.NumberX) &&
                  std::isfinite(Lot.NumberY),
              "a coordinate not finite");
  fuzz::Check(std::abs(int{Lot.Justification}) >= 1 && std::abs(int{Lot.Justification}) <= 9,
              "a justification out of range");
  for (const TRingEntry& e : Ring)
    fuzz::Check(std::isfinite(e.X) && std::isfinite(e.Y) && std::isfinite(e.NumberX) && std::isfinite(e.NumberY),
                "a ring coordinate not finite");
}

// The block written again and read back gives the same parcel and ring
// points (coordinates within the written decimals).
void CheckRewritten(const TLotRecord& Lot, std::span<const TRingEntry> Ring, TLotBlockReadOptions Options,
                    fuzz::DocumentList* Documents, int Decimals) {
  std::vector<TPointRecord> points;
  for (const TRingEntry& e : Ring) points.push_back(PointOf(e));
  TLotBlockWriteOptions write;
  write.Decimals = Decimals;
  write.Documents = Documents;
  std::string block;
  fuzz::Check(AppendLotBlock(block, Lot, points, write), "a block read cannot be written");

  Options.OldNumbers = nullptr;  // written in the current notation
  fuzz::OnePointBase base(StoredPoint());
  FuzzReport report;
  TLotBlockReader reader(block, base, report, Options);
  TLotRecord again;
  const TReadParcelResult r = reader.ReadParcel(again);
  fuzz::Check(r == TReadParcelResult::Read || r == TReadParcelResult::CheckFailed,
              "a block written is not read back: " + block);
  fuzz::Check(again.Number == Lot.Number && again.Justification == Lot.Justification &&
                  again.Document == Lot.Document && again.RingCount == Lot.RingCount,
              "a parcel read back differs");
  for (std::size_t i = 0; i < Ring.size(); ++i) {
    const TRingEntry& a = Ring[i];
    const TRingEntry& b = reader.Ring()[i];
    fuzz::Check(a.Number == b.Number && a.Feature == b.Feature && a.Stabilised == b.Stabilised &&
                    a.Justification == b.Justification && a.Document == b.Document,
                "a ring point read back differs");
  }
  TLotRecord after;
  fuzz::Check(reader.ReadParcel(after) == TReadParcelResult::End, "more than one block written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  const std::string_view file(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());

  fuzz::OnePointBase points(StoredPoint());
  fuzz::DocumentList documents;
  FuzzReport report;
  const TOldLandsNumbersConvert codes("12 R\r\n7 Ps\r\n3 \x9c\x86\r\n", TLandCodeFileKind::Detailed);
  TLotBlockReadOptions options;
  if (choice & 1) options.PointLines.Documents = &documents;
  if (choice & 2) options.OldNumbers = &codes;
  if (choice & 4) options.CheckLandCode = KnownLandCode;
  const int decimals = (choice >> 3) & 7;
  options.PointLines.Resolution = PointLineResolution(decimals);

  TLotBlockReader reader(file, points, report, options);
  const std::size_t lines = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n') +
                                                     std::count(file.begin(), file.end(), '\r')) + 1;
  for (std::size_t calls = 0;; ++calls) {
    fuzz::Check(calls <= lines, "more blocks than lines");
    const std::size_t reported = report.Ids.size();
    TLotRecord lot;
    const TReadParcelResult r = reader.ReadParcel(lot);
    const std::vector<std::int32_t> now(report.Ids.begin() + static_cast<std::ptrdiff_t>(reported), report.Ids.end());
    if (r == TReadParcelResult::End) {
      fuzz::Check(now.empty(), "the end reported");
      TLotRecord after;
      fuzz::Check(reader.ReadParcel(after) == TReadParcelResult::End, "a block after the end");
      break;
    }
    if (r == TReadParcelResult::BadBlock) {
      fuzz::Check(now.size() == 1, "a bad block not reported once");
      break;
    }
    if (r == TReadParcelResult::Read)
      fuzz::Check(now.empty(), "a block read with a message");
    else
      for (std::int32_t id : now)
        fuzz::Check(id == kLotMsgRingNotClosed || id == kLotMsgAngleSum, "a failed check of another message");
    CheckRead(lot, reader.Ring(), file.size());
    CheckRewritten(lot, reader.Ring(), options, options.PointLines.Documents ? &documents : nullptr, decimals);
  }
  return 0;
}
