// The text filter an interface library leaves in OpenInterf's buffer for
// the picking of layer texts (ParseLibraryTextFilter), taken from the buffer
// as the descriptor takes it (up to its first zero byte, code page 1250).
// Oracles: the layer is -1 or a number; the node is upper-cased and has no
// blanks at its ends; a filter with a layer number reads back the same from
// its own text.
//
// Input: the buffer's bytes (at most the 1024 a library can leave).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "interfaces/builders.h"
#include "interfaces/interfindescr.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> buffer(kInterfFilterBufferSize, '\0');
  for (std::size_t i = 0; i < size && i + 1 < buffer.size(); ++i) buffer[i] = static_cast<char>(data[i]);
  const std::string text = platform::TextOfBuffer(buffer.data(), buffer.size());
  const TTextFilter filter = ParseLibraryTextFilter(text);

  fuzz::Check(filter.Layer >= -1, "a layer number below -1");
  fuzz::Check(filter.Node == platform::UpperCase(filter.Node), "a node name not upper-cased");
  if (!filter.Node.empty()) {
    const char first = filter.Node.front(), last = filter.Node.back();
    fuzz::Check(first != ' ' && first != '\t' && last != ' ' && last != '\t', "a node name with blanks at an end");
  }
  if (filter.Layer >= 0) {
    const std::string again =
        "x\\" + (filter.Node.empty() ? std::string("*") : filter.Node) + "\\" + std::to_string(filter.Layer);
    const TTextFilter back = ParseLibraryTextFilter(again);
    fuzz::Check(back.Node == filter.Node && back.Layer == filter.Layer, "a filter does not read back: " + again);
  }
  return 0;
}
