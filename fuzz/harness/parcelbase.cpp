// The stored layouts of a parcel base and the number keys made from stored
// number texts (cadbase/files/basefiles.h, cadbase/files/numbers.h): a point or parcel
// record read is written back to the same bytes it reads as; a number format
// header read is a valid format that is written back to the same widths; a
// ring or link chain read from a file image never reaches outside the image,
// holds no more entries than asked for, and walks no node twice; a key built
// from a number text has the key length of its format.
//
// Input: one choice byte (the layout), the choices that layout takes, then
// the bytes of the record, header or file image.
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"

namespace {

std::uint32_t Dword(fuzz::Choices& choices) {
  const std::uint32_t lo = choices.Word();
  return lo | (std::uint32_t{choices.Word()} << 16);
}

// Decoded, encoded, decoded and encoded again: the two encodings are equal
// (doubles compared as bytes, so that NaN payloads count too).
template <typename TRecord, std::size_t Size, typename Decode, typename Encode>
void RoundTrip(const std::uint8_t* bytes, Decode decode, Encode encode, const char* what) {
  TRecord first;
  decode(bytes, first);
  std::array<std::uint8_t, Size> once{}, twice{};
  fuzz::Check(encode(first, once.data()), std::string("a ") + what + " record read cannot be written back");
  TRecord second;
  decode(once.data(), second);
  fuzz::Check(encode(second, twice.data()), std::string("a ") + what + " record written cannot be written again");
  fuzz::Check(once == twice, std::string("a ") + what + " record written back reads differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const std::uint8_t layout = choices.Byte() % 6;
  switch (layout) {
    case 0:
      if (choices.RestSize() >= PointRecSize)
        RoundTrip<TPointRecord, PointRecSize>(choices.Rest(), DecodePointRecord, EncodePointRecord, "point");
      break;
    case 1:
      if (choices.RestSize() >= LotRecSize)
        RoundTrip<TLotRecord, LotRecSize>(choices.Rest(), DecodeLotRecord, EncodeLotRecord, "parcel");
      break;
    case 2: {
      const TBaseFileKind kind = choices.Byte() % 2 ? TBaseFileKind::Points : TBaseFileKind::Lots;
      if (choices.RestSize() < NumberFormatHeaderSize) break;
      TNumberFormat widths{};
      if (!DecodeNumberFormatHeader(kind, choices.Rest(), widths)) break;
      fuzz::Check(ValidWidths(kind, widths), "a header read gives widths that are no format");
      const auto header = EncodeNumberFormatHeader(kind, widths);
      TNumberFormat again{};
      fuzz::Check(DecodeNumberFormatHeader(kind, header.data(), again) && again == widths,
                  "a number format written back reads differently");
      break;
    }
    case 3: {
      const std::uint32_t offset = Dword(choices);
      const std::uint16_t count = choices.Word();
      const std::span<const std::uint8_t> image(choices.Rest(), choices.RestSize());
      std::vector<std::uint32_t> entries;
      const TRingResult result = ReadRing(image, offset, count, entries);
      if (result == TRingResult::Unreadable) {
        fuzz::Check(entries.empty(), "an unreadable ring left entries");
      } else {
        fuzz::Check(entries.size() == count, "a ring read holds another count of entries");
        // An empty ring reads nothing, wherever it is said to lie.
        fuzz::Check(count == 0 || std::uint64_t{offset} + std::uint64_t{count} * RingEntrySize <= image.size(),
                    "a ring was read from outside the file");
        if (result == TRingResult::Ok && count > 0)
          fuzz::Check(entries.front() == entries.back(), "a ring that is not closed read as whole");
      }
      break;
    }
    case 4: {
      const std::uint32_t head = Dword(choices);
      const std::uint16_t count = choices.Word();
      const std::span<const std::uint8_t> image(choices.Rest(), choices.RestSize());
      std::vector<TLinkChainItem> items;
      const bool whole = ReadLinkChain(image, head, count, items);
      fuzz::Check(items.size() <= count, "a chain gave more nodes than its count");
      if (whole) fuzz::Check(items.size() == count, "a chain read whole gave fewer nodes than its count");
      std::set<std::uint32_t> walked;
      for (const TLinkChainItem& item : items) {
        fuzz::Check(std::uint64_t{item.Offset} + LinkNodeSize <= image.size(), "a node was read from outside the file");
        fuzz::Check(walked.insert(item.Offset).second, "a chain walked one node twice");
      }
      break;
    }
    default: {
      // A number text as a record stores it (code page 1250) under either
      // default format.
      const bool points = choices.Byte() % 2 != 0;
      const std::string text = platform::Cp1250ToUtf8(
          std::string_view(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize()));
      const TNumberFormat& format = points ? kDefaultPointNumberFormat : kDefaultLotNumberFormat;
      std::string key;
      if (FormatNumberKey(text, format, key)) {
        fuzz::Check(platform::Cp1250Length(key) == (points ? kPointKeyLength : kLotKeyLength),
                    "a key of a default format has another length");
        std::string again;
        fuzz::Check(FormatNumberKey(text, format, again) && again == key, "one text gave two keys");
      }
      break;
    }
  }
  return 0;
}
