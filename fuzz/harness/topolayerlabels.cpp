// The element labels per layer and sublayer of an objects database
// ("KODPOCZ.TXT", topo/store/dictlines.h ReadLayerLabelFile), read as the
// database reads them. Oracles: those of dictionary_common.h; every code is
// upper case within its field, at most 50 labels, none past the count.
//
// Input: the file.
#include <cstdint>

#include "dictionary_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const TRecCodeC& rec : fuzz::ReadDictionaryInput<TRecCodeC>(kLayerLabelsFile, data, size, ReadLayerLabelFile)) {
    fuzz::Check(fuzz::UpperWithin(rec.Code, kCodeWidth), "a code out of its field: " + rec.Code);
    fuzz::Check(rec.Count <= kLayerLabelCount, "more labels than the record holds");
    for (std::size_t i = rec.Count; i < kLayerLabelCount; ++i)
      fuzz::Check(rec.Labels[i] == 0, "a label past the count");
  }
  return 0;
}
