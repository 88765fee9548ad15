// The labels of the codes of an objects database ("KODATR.TXT",
// topo/store/dictlines.h ReadLabelCodeFile), read as the database reads
// them. Oracles: those of dictionary_common.h; codes and label codes upper
// case within their fields, the description within its field, the priority
// a byte.
//
// Input: the file.
#include <cstdint>

#include "dictionary_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const TRecCodeAttrC& rec :
       fuzz::ReadDictionaryInput<TRecCodeAttrC>(kLabelCodesFile, data, size, ReadLabelCodeFile)) {
    fuzz::Check(fuzz::UpperWithin(rec.Code, kCodeWidth), "a code out of its field: " + rec.Code);
    fuzz::Check(fuzz::UpperWithin(rec.LabelCode, kLabelCodeWidth), "a label code out of its field: " + rec.LabelCode);
    fuzz::Check(platform::Cp1250Length(rec.Description) <= kLabelDescriptionWidth, "a description too long");
    fuzz::Check(rec.Priority <= 0xFF, "a priority beyond a byte");
  }
  return 0;
}
