// The code descriptions of an objects database ("OPISY.TXT",
// topo/store/dictlines.h ReadDescriptionFile), read as the database reads
// them. Oracles: those of dictionary_common.h; every code and base type is
// upper case within its field, the base type begins with "~", the texts fit
// their fields.
//
// Input: the file.
#include <cstdint>

#include "dictionary_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const TRecDescrC& rec : fuzz::ReadDictionaryInput<TRecDescrC>(kDescriptionsFile, data, size, ReadDescriptionFile)) {
    fuzz::Check(fuzz::UpperWithin(rec.Code, kCodeWidth), "a code out of its field: " + rec.Code);
    fuzz::Check(fuzz::UpperWithin(rec.BaseType, kBaseTypeWidth) && rec.BaseType.starts_with("~"),
                "a base type out of its field: " + rec.BaseType);
    fuzz::Check(rec.KindFlags <= 0xFF, "kind flags beyond a byte");
    fuzz::Check(platform::Cp1250Length(rec.Description) <= kDescriptionWidth, "a description too long");
    for (const std::string& name : rec.ValueNames)
      fuzz::Check(platform::Cp1250Length(name) <= kValueNameWidth, "a value name too long");
  }
  return 0;
}
