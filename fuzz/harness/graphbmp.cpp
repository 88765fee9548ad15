// BMP files (read by the platform's row reader) through the graphic-file library; the oracles are
// those of fuzz/graphfile_common.h.
//
// Input: a choice byte (bits 0-1 the order of the rows asked), the file.
#include <cstdint>

#include "graphfile_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return graphfuzz::Run(data, size, "bmp");
}
