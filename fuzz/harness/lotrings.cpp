// The parcel search of the texts-with-parcels listing (exchange/lots/
// lotrings.h, TLotsServiceRings::ReadAllLotRings) over a hostile parcel
// base: the record files with their headers and records, the ring file and
// the link file as the input gives them (the indexes made anew by the open),
// and a list of texts at positions of the input, some numbered already.
// A damaged record, extent or ring must end as a parcel passed over or as
// the read error: never a crash, another raise, a sanitizer report or an
// endless walk.
//
// Oracles: the search ends with a count or raises Exception with
// kLotsReadErrorText; the count is the number of texts it numbered, each
// one without a number before, now with the search's tag and the number of
// an active parcel record of the file whose extent holds the text's
// position; the texts numbered before keep their number and tag, the
// others stay without; the progress window is shown once, captioned with
// the base's name, and gone at the end.
//
// Input: one choice byte (bit 0 the record files' record sizes as given,
// not put right), then four parts, each a u16 length and its bytes:
// Dzialki.dat, Punkty.dat, Polaczen.dat, PunktDz.dat; the rest: texts, five
// bytes each (i16 X and i16 Y in tenths, a byte whose bit 0 numbers the
// text beforehand), at most kMaxTexts.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "exchange/lots/lotrings.h"
#include "exchange/sublayer/exchangeui.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "fuzz_common.h"
#include "store_common.h"

namespace {

constexpr std::uint16_t kClient = 3;
constexpr int kMaxTexts = 256;
constexpr std::int32_t kTag = 2;
constexpr std::int32_t kEarlierTag = 1;
const char kBaseName[] = "Baza działek";

// The window interface, counting.
class CountingUi : public TExchangeUi {
 public:
  void Error(const std::string&) override { ++errors; }
  void ProgressStart(const std::string& Caption, std::int64_t) override {
    ++starts;
    open = true;
    caption = Caption;
  }
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() noexcept override { open = false; }

  int errors = 0;
  int starts = 0;
  bool open = false;
  std::string caption;
};

int ByX(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 0;
}

std::vector<std::uint8_t> RecordFile(const std::vector<std::uint8_t>& Part, std::uint16_t RecSize, bool AsGiven) {
  std::vector<std::uint8_t> file = Part;
  if (AsGiven) return file;
  if (file.size() < RecSize) file.resize(RecSize);
  PutU16(file.data() + 12, RecSize);
  return file;
}

// Whether an active record of the parcel file image has Number and an
// extent holding (X, Y).
bool ActiveParcelHolds(const std::vector<std::uint8_t>& Lots, const std::string& Number, double X, double Y) {
  for (std::size_t at = LotRecSize; at + LotRecSize <= Lots.size(); at += LotRecSize) {
    TLotRecord lot;
    DecodeLotRecord(Lots.data() + at, lot);
    const TExtent& e = lot.Extent;
    if (lot.Archive == RecordActive && lot.Number == Number && X >= e.MinX && X <= e.MaxX && Y >= e.MinY &&
        Y <= e.MaxY)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const bool asGiven = (choice & 1) != 0;
  const auto parts = fuzz::TakeParts<4>(in);

  fuzz::EmptyScratch();
  fuzz::ResetEngine(false);
  const auto lotsFile = RecordFile(parts[0], LotRecSize, asGiven);
  const auto pointsFile = RecordFile(parts[1], PointRecSize, asGiven);
  fuzz::PutFile(LotsDataFileName, lotsFile.data(), lotsFile.size());
  fuzz::PutFile(PointsDataFileName, pointsFile.data(), pointsFile.size());
  fuzz::PutFile(RingFileName, parts[2].data(), parts[2].size());
  fuzz::PutFile(LinkFileName, parts[3].data(), parts[3].size());

  TSortedObjList texts(100, ByX);
  for (int n = 0; n < kMaxTexts && in.RestSize() >= 5; ++n) {
    auto text = std::make_unique<TTextElem>();
    text->X = static_cast<std::int16_t>(in.Word()) / 10.0;
    text->Y = static_cast<std::int16_t>(in.Word()) / 10.0;
    if ((in.Byte() & 1) != 0) {
      text->Tag = kEarlierTag;
      text->LotNumber = "wcześniej";
    }
    texts.Add(std::move(text));
  }
  texts.Sort();

  auto base = std::make_unique<TDataBase>(fuzz::Scratch(), kClient, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) return 0;
  // The file as the search reads it (the open may have put it right).
  const std::vector<std::uint8_t> lotsImage = fuzz::ReadFile(fuzz::PathOf(LotsDataFileName));
  TLotsService lots(*base);
  TLotsServiceRings rings(kBaseName, lots);
  CountingUi ui;
  std::int32_t given = 0;
  try {
    given = rings.ReadAllLotRings(texts, kTag, ui);
  } catch (const Exception& e) {
    fuzz::Check(e.Message() == kLotsReadErrorText, "the search raised " + e.Message());
    fuzz::Check(!ui.open, "the progress window stayed after an error");
    return 0;
  }
  fuzz::Check(ui.starts == 1 && !ui.open && ui.caption == kBaseName, "the progress window was not shown once");
  fuzz::Check(ui.errors == 0, "the search told an error");
  std::int32_t numbered = 0;
  for (std::int32_t i = 0; i < texts.Count(); ++i) {
    const TTextElem& t = *texts.ItemAs<TTextElem>(i);
    if (t.Tag == kEarlierTag) {
      fuzz::Check(t.LotNumber == "wcześniej", "a text numbered before was numbered again");
    } else if (t.Tag == kTag) {
      ++numbered;
      fuzz::Check(ActiveParcelHolds(lotsImage, t.LotNumber, t.X, t.Y),
                  "a text got the number of no active parcel around it: " + t.LotNumber);
    } else {
      fuzz::Check(t.Tag == 0 && t.LotNumber.empty(), "a text not found was changed");
    }
  }
  fuzz::Check(numbered == given, "the count is not the number of texts numbered");
  return 0;
}
